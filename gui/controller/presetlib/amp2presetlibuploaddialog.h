#pragma once

#include <QDialog>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>

#include "pxa/request/abstractrequest.h"

class FirmwareGoodCheck;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace Pxa {
class Device;
}

namespace Pxl {
class DsdPresetLibFacade;
class ExtraPresetLib;
class ScenarioConfiguration;
class SyncCategoryDemand;
class SyncManagerAmp2;
} // namespace Pxl

namespace Ovu {
namespace Sui {

// Installs a preset library on one second-generation amplifier: the library
// the program carries for the device (update) or the one of a .plib file the
// user picks (upload). It shows the device's and the library's versions with
// the change log between them, and on "Upload" builds the library for the
// device and sends it with one preset-library upload request, showing its
// phases and progress. The openers check first and explain in a box why a
// library cannot be installed; only then is the dialog made.
class Amp2PresetLibUploadDialog : public QDialog
{
    Q_OBJECT
public:
    // The library the program carries, from the configuration's facade; null
    // after a box when it cannot go to the device. The firmware check may be
    // null (nothing is offered then).
    static Amp2PresetLibUploadDialog *openForUpdate(Pxl::SyncManagerAmp2 *syncManager,
                                                    const Pxl::ScenarioConfiguration *configuration,
                                                    FirmwareGoodCheck *firmwareCheck, QWidget *parent);
    // A .plib file the user picks; null when the choice was cancelled or
    // after a box when the file cannot go to the device.
    static Amp2PresetLibUploadDialog *openForFileUpload(Pxl::SyncManagerAmp2 *syncManager,
                                                        const Pxl::ScenarioConfiguration *configuration,
                                                        QWidget *parent);

    // showIgnore adds the testing-only button that closes with result 2.
    Amp2PresetLibUploadDialog(Pxl::SyncManagerAmp2 *syncManager, QSharedPointer<Pxl::DsdPresetLibFacade> facade,
                              bool showIgnore, QWidget *parent = nullptr);
    ~Amp2PresetLibUploadDialog() override;

    // The intro for the device's version word, the version to install and the
    // device's name (escaped here).
    static QString introHtml(quint16 deviceVersionWord, int versionToInstall, const QString &deviceName);
    // The change log of the versions after deviceVersion up to the library's.
    static QString changelogHtml(const Pxl::ExtraPresetLib &library, int deviceVersion);
    // The progress text of an upload phase.
    static QString phaseText(int phase);

public slots:
    // Starts the upload.
    void accept() override;

private slots:
    void updateOkButton();
    void onUploadProgressed(double fraction);
    void onUploadPhaseChanged();
    void onUploadFailed(Pxa::AbstractRequest::FailureReason reason);

private:
    void setUpWidgets();

    QStackedWidget *m_stack = nullptr;
    QLabel *m_introLabel = nullptr;
    QTextBrowser *m_changelog = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QPointer<QPushButton> m_okButton;
    QPointer<Pxl::SyncManagerAmp2> m_syncManager;
    QPointer<Pxa::Device> m_device;
    QSharedPointer<Pxl::DsdPresetLibFacade> m_facade;
    Pxl::ExtraPresetLib *m_library = nullptr;
    std::unique_ptr<Pxl::SyncCategoryDemand> m_demand;
    QPointer<Pxa::AbstractRequest> m_request;
};

} // namespace Sui
} // namespace Ovu
