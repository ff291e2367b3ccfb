#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>

#include "pxa/request/abstractrequest.h"

class BsaChannelTestDialog;
class CautiousComboBox;
class LedIndicator;
class PopUpExplicationIcon;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace Pxa {
class Device;
}

namespace Pxl {
class AbstractMappedDevice;
class DeviceMapper;
class DeviceObject;
class SystemConnectedDevicesModel;
class UserPresetNameValidator;
} // namespace Pxl

// The strip that ties one scenario device object (an amplifier of either
// generation or a beam-steering system) to the physical device it stands for:
// the state of the pair (text or progress, LED, tool tips) and the actions on
// it: identify, detach, sync in a direction dialog, recall a device preset,
// store the object's state as a new preset on the device, manage user presets,
// test the channels of a beam-steering array and repair an inconsistent
// preset list.
//
// A preset is recalled only when the user picks it from the open selector and
// confirms; a new preset is stored only on Return with a name the validator
// accepts, and its name reaches the object's preset only once the device has
// stored it.
class OrvSyncWidget : public QFrame
{
    Q_OBJECT
public:
    // Runs the dialog that binds the object to a found device; by default the
    // identify dialog, modally.
    using IdentifyHandler =
        std::function<void(Pxl::SystemConnectedDevicesModel *, Pxl::DeviceObject *, QWidget *parent)>;

    explicit OrvSyncWidget(QWidget *parent = nullptr);
    ~OrvSyncWidget() override;

    void setup(Pxl::SystemConnectedDevicesModel *model);
    void setObject(QObject *object);
    void setIdentifyHandler(IdentifyHandler handler) { m_identify = std::move(handler); }
    BsaChannelTestDialog *channelTestDialog() const { return m_channelTest; }
    // The request storing a new preset on the device while it runs, else null.
    Pxa::AbstractRequest *presetUpload() const { return m_upload; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void upmRequestedForDevice(Pxa::Device *device);
    void deviceDoctorRequested(Pxa::Device *device);
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Pxl::DeviceObject *object() const;
    Pxl::AbstractMappedDevice *mappedDevice() const;
    Pxa::Device *liveDevice() const;

    void updateState();
    void updateIdentifyButton();
    void updatePresetSelector();
    void updatePresetControls();
    void updateDiagnostics();
    void showPresetControls(bool shown);
    void hidePresetStrip();

    void onPresetPicked(int index);
    void startNewPreset();
    void uploadNewPreset();
    void reportUploadFailure(const QString &deviceName, Pxa::AbstractRequest::FailureReason reason, int errorCode);
    void onSyncClicked();
    void onDetachClicked();

    QPointer<Pxl::SystemConnectedDevicesModel> m_model;
    QPointer<Pxl::DeviceMapper> m_mapper;
    QPointer<QObject> m_object;
    QPointer<Pxl::AbstractMappedDevice> m_boundMapped;
    IdentifyHandler m_identify;

    LedIndicator *m_led;
    QStackedWidget *m_stateDisplay;
    QLineEdit *m_stateLabel;
    QProgressBar *m_progressBar;
    QStackedWidget *m_buttonStack;
    QPushButton *m_identifyButton;
    QPushButton *m_syncButton;
    QPushButton *m_detachButton;
    PopUpExplicationIcon *m_diagnosticIcon;
    QStackedWidget *m_presetSelectorStack;
    CautiousComboBox *m_presetSelector;
    QLabel *m_inconsistentListLabel;
    QPushButton *m_newPresetButton;
    QPushButton *m_menuButton;
    QStackedWidget *m_presetUploadStack;
    QLineEdit *m_presetAddingLineEdit;
    QProgressBar *m_presetUploadProgressBar;
    QAction *m_manageAction;
    QAction *m_testAction;
    Pxl::UserPresetNameValidator *m_nameValidator;
    BsaChannelTestDialog *m_channelTest;
    QWidget *m_labelPage;
    QWidget *m_progressPage;
    QWidget *m_unmappedPage;
    QWidget *m_mappedPage;
    QWidget *m_pageSelector;
    QWidget *m_pageInconsistent;
    QWidget *m_pagePresetName;
    QWidget *m_pageUpload;
    QPointer<Pxa::AbstractRequest> m_upload;
};
