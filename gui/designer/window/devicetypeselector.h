#pragma once

#include "common/inputs/cautiouscombobox.h"
#include <QList>

class PresetManager;
class ProjectManagementUI;

// The designer's choice of the project's device type: a combo box that keeps
// the project's type and the selection in step and lets the project
// management ask before the type of a project with presets changes.
class DeviceTypeSelector : public CautiousComboBox
{
    Q_OBJECT
public:
    explicit DeviceTypeSelector(QWidget *parent = nullptr);

    // The offered types in box order; 0 stands for a separator.
    static QList<int> offeredTypes();

    void init(PresetManager *presetManager, ProjectManagementUI *projectManagement);
    int currentDeviceTypeId() const;
    int indexOfDeviceType(int deviceTypeId) const;

private:
    void fill();
    void syncFromProject();
    void syncToProject();
    void onIndexChanged(int index);

    PresetManager *m_presetManager = nullptr;
    ProjectManagementUI *m_projectManagement = nullptr;
    int m_lastIndex = -1;
    bool m_syncing = false;
};
