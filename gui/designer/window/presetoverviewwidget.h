#pragma once

#include <QWidget>

class DeviceTypeSelector;
class PresetManager;
class ProjectManagementUI;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class ZorPresetListView;

namespace Pxl {
class PresetListSqlModel;
class ProjectSettings;
}

// The designer's project panel: what kind of device the project designs
// (device type, required DSP version, vendor, model id and name, bridging
// mode), the project's presets and the button that adds one. Every control
// writes into the project settings or asks the project model; every change of
// the project is mirrored back.
class PresetOverviewWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ModelIdDelayMs = 90;
    // The vendor ids offered besides "NOT SET".
    static QList<int> offeredVendors();
    // The bridging entries (text, code) of the device type; none: the box is hidden.
    static QList<QPair<QString, int>> bridgingModes(int deviceTypeId);

    PresetOverviewWidget(PresetManager *presetManager, Pxl::ProjectSettings *projectSettings,
                         ProjectManagementUI *projectManagement, QWidget *parent = nullptr);

    DeviceTypeSelector *deviceTypeSelector() const { return m_deviceTypeSelector; }
    QComboBox *hardwareVersionBox() const { return m_hardwareVersionBox; }
    QWidget *modelUi() const { return m_modelUi; }
    QComboBox *vendorComboBox() const { return m_vendorComboBox; }
    QSpinBox *modelIdSpinBox() const { return m_modelIdSpinBox; }
    QLineEdit *modelNameEdit() const { return m_modelNameEdit; }
    QLabel *modelLabel() const { return m_modelLabel; }
    QComboBox *bridgingModeBox() const { return m_bridgingModeBox; }
    ZorPresetListView *presetListView() const { return m_presetList; }
    QPushButton *newButton() const { return m_newButton; }
    QMenu *newMenu() const { return m_newMenu; }
    QTimer *modelIdTimer() const { return m_modelIdTimer; }

    void selectRow(int row);

private:
    void updateVendorBox();
    void updateBridgingModes();
    void showBridgingModeFromProject();
    void updateHardwareVersion();
    void updateModelUi();
    void showModelSettings();
    void updateModelIdPrefix();
    void startNewPreset();
    void checkCurrentPreset();
    void addPreset(bool clone);
    void onCurrentPresetChanged(const QModelIndex &current);
    void onNameCommitted(QWidget *editor);
    void onDeleteRequested(int row);
    void onSwapRequested(int rowA, int rowB);
    void onVendorChanged(int index);
    void onBridgingChanged(int index);
    void onHardwareVersionChanged(int index);
    int projectVendor() const;
    int currentRow() const;

    DeviceTypeSelector *m_deviceTypeSelector;
    QComboBox *m_hardwareVersionBox;
    QWidget *m_modelUi;
    QLabel *m_vendorLabel;
    QComboBox *m_vendorComboBox;
    QLabel *m_idLabel;
    QSpinBox *m_modelIdSpinBox;
    QLabel *m_modelLabel;
    QLineEdit *m_modelNameEdit;
    QComboBox *m_bridgingModeBox;
    ZorPresetListView *m_presetList;
    QPushButton *m_newButton;
    QMenu *m_newMenu;
    PresetManager *m_presetManager;
    Pxl::ProjectSettings *m_projectSettings;
    Pxl::PresetListSqlModel *m_presets;
    ProjectManagementUI *m_projectManagement;
    QTimer *m_modelIdTimer;
    bool m_updating = false;
};
