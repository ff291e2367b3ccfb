#pragma once

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QListView;
class QPushButton;

namespace Pxl {
class DevicesModel;
class SpeakerLibraryModel;
class SpeakerSystemDescription;
} // namespace Pxl

// Adds a loudspeaker system of an installed speaker definition to the
// scenario. The definitions are installed and managed by the window that
// owns them; this dialog only asks for it through its two signals.
class AddSpeakerSystemDialog : public QDialog
{
    Q_OBJECT
public:
    // Neither model is owned.
    AddSpeakerSystemDialog(Pxl::SpeakerLibraryModel *library, Pxl::DevicesModel *devices, QWidget *parent = nullptr);

    // Adds the selected system under the name of newSystemName.
    void accept() override;

    // "My <system name>" ("-- unknown --" without a name), for systems with
    // their own signal processor fitted to what a device stores.
    static QString newSystemName(const Pxl::SpeakerSystemDescription &system);

    QListView *systemLibraryList() const { return m_systemLibraryList; }

signals:
    // "Install Speaker Definitions ...": the install dialog over this one.
    void installDefinitionsRequested(QWidget *parent);
    // "Manage Speaker Definitions ...".
    void manageDefinitionsRequested();

private:
    void updateOkButton();

    QPointer<Pxl::SpeakerLibraryModel> m_library;
    QPointer<Pxl::DevicesModel> m_devices;
    QListView *m_systemLibraryList;
    QPushButton *m_importDsdButton;
    QPushButton *m_manageDsdButton;
    QDialogButtonBox *m_buttonBox;
};
