#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QComboBox;
class QPushButton;
class QStackedWidget;

namespace Pxa {
class Device;
class DPreset;
class TIAddr;
} // namespace Pxa

namespace Pxl {
class DCRUniversal;
class SyncManagerAmp2;
class UserPresetNameValidator;
} // namespace Pxl

namespace PxaGui {
class LineEdit;
}

namespace TarnixCon {

// The bar at the top of the controller window: the amplifier's name, the
// device preset with its menu (user presets on the device, preset files, the
// preset list report) and the sampling rate. Everything goes through the
// device's sync manager and preset-list syncer.
class Toolbar : public QWidget
{
    Q_OBJECT
public:
    // The controller action is shown last in the preset menu; it may be null.
    Toolbar(Pxa::DPreset *preset, Pxl::SyncManagerAmp2 *syncManager, Pxl::DCRUniversal *deviceConfigRepo,
            QAction *controllerAction, QWidget *parent = nullptr);
    ~Toolbar() override;

    // Binds the toolbar to the device; called once by the constructor.
    void setDevice(Pxa::Device *device);

    // The handlers of the preset file actions.
    void exportPreset();
    void importPreset();
    void exportPresetList();

    bool isNamingMode() const { return namingMode; }
    QAction *saveNewUserPresetAction() const { return m_saveNewUserPresetAction; }
    QAction *revertPresetAction() const { return m_revertPresetAction; }
    QAction *overwriteUserPresetAction() const { return m_overwriteUserPresetAction; }
    QAction *deleteUserPresetAction() const { return m_deleteUserPresetAction; }
    QAction *exportPresetAction() const { return m_exportPresetAction; }
    QAction *importPresetAction() const { return m_importPresetAction; }
    QAction *exportPresetListAction() const { return m_exportPresetListAction; }

private:
    void buildForm();
    void refillPresetSelector();
    void updateActions();
    void selectPreset(int position);
    void revert();
    void deleteUserPreset();
    void overwriteUserPreset();
    void startNaming();
    void finishNaming();
    void cancelNaming();
    void renameDevice();
    void resetName();
    void updateSampleRate();
    void showSampleRate();
    void chooseSampleRate(int index);
    void onStructureChanged(const Pxa::TIAddr &parent);
    void onValueChanged(const Pxa::TIAddr &address);

    // The form.
    PxaGui::LineEdit *m_deviceNameEdit = nullptr;
    QStackedWidget *m_presetStack = nullptr;
    QComboBox *m_presetSelector = nullptr;
    PxaGui::LineEdit *m_presetNameEdit = nullptr;
    QPushButton *m_presetMenuButton = nullptr;
    QComboBox *m_srSelector = nullptr;

    bool namingMode = false;
    QPointer<Pxl::SyncManagerAmp2> syncManager;
    QPointer<Pxa::DPreset> preset;
    Pxl::DCRUniversal *deviceConfigRepo = nullptr;
    QPointer<Pxa::Device> device;
    Pxl::UserPresetNameValidator *presetNameValidator = nullptr;
    QAction *m_saveNewUserPresetAction = nullptr;
    QAction *m_revertPresetAction = nullptr;
    QAction *m_overwriteUserPresetAction = nullptr;
    QAction *m_deleteUserPresetAction = nullptr;
    QAction *m_exportPresetAction = nullptr;
    QAction *m_importPresetAction = nullptr;
    QAction *m_exportPresetListAction = nullptr;
    QPointer<QAction> controllerAction;
    bool updatingSampleRate = false;
};

// The text of a sampling-rate code of the device ("?", "48 kHz" … "192 kHz",
// "Unsupported (<code>)") and its rate in Hz (0 for "?" and unsupported codes).
QString sampleRateText(int code);
double sampleRateOfCode(int code);

} // namespace TarnixCon
