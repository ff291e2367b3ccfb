#pragma once

#include <QPointer>

#include "common/rescue/scenariorescuehelper.h"

class SystemProjectManagementUI;

// The scenario tool's rescue points as its window offers them: judged as the
// working scenario's helper judges them, restored through the project
// management, which asks about unsaved changes, judges the file like a
// project file and leaves an untitled state without unsaved changes.
class RescuePointHelper : public ScenarioRescueHelper
{
public:
    RescuePointHelper(Pxl::ScenarioDbManager *workingScenario, SystemProjectManagementUI *projectManagement,
                      QWidget *parent = nullptr);

    void restore(const QString &path) override;

private:
    QPointer<SystemProjectManagementUI> m_projectManagement;
};
