#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;
class ExtendedBusyAnimation;
class UserPresetTableView;
class ValidatingDelegate;

namespace Pxa {
class Device;
class PresetListSyncer;
} // namespace Pxa

namespace Pxl {
class SyncManagerBase;
class UserPresetListModel;
class UserPresetNameValidator;
} // namespace Pxl

// The user presets stored on one device: the device's shared preset list in a
// table with its row actions, the space left on the device, the button that
// stores the current device state as a new preset, a busy animation while an
// action runs and the report of a failed one. A preset list that differs
// between the device's components disables the list and offers a repair link.
class UserPresetManagerWindow : public QDialog
{
    Q_OBJECT

public:
    // Neither the sync manager nor the model is owned.
    UserPresetManagerWindow(Pxl::SyncManagerBase *syncManager, Pxl::UserPresetListModel *model,
                            QWidget *parent = nullptr);
    ~UserPresetManagerWindow() override;

    Pxl::SyncManagerBase *syncManager() const;

signals:
    // The user followed the repair link of the inconsistency warning.
    void deviceDoctorRequested(Pxa::Device *device);

private:
    void setUpForm();
    void updateTitle();
    void updateFreeSpace();
    void updateLinkState();
    void editName(const QModelIndex &index);

    // The form.
    QVBoxLayout *m_verticalLayout = nullptr;
    QLabel *m_freeSpaceLabel = nullptr;
    UserPresetTableView *m_userPresetTable = nullptr;
    QPushButton *m_newPresetButton = nullptr;
    QLabel *m_statusLabel = nullptr;

    ExtendedBusyAnimation *m_busyAnimation = nullptr;
    QPointer<Pxl::SyncManagerBase> m_syncManager;
    QPointer<Pxa::PresetListSyncer> m_syncer;
    Pxl::UserPresetNameValidator *m_nameValidator = nullptr;
    QPointer<Pxl::UserPresetListModel> m_model;
    ValidatingDelegate *m_nameDelegate = nullptr;
    bool m_inconsistencyShown = false;
};
