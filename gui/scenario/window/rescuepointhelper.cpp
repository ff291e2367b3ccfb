/*
 * Passes a chosen rescue point to the project management as a file to open; once that object is
 * destroyed, the QPointer makes restore() do nothing.
 */
#include "scenario/window/rescuepointhelper.h"

#include "scenario/window/systemprojectmanagementui.h"

RescuePointHelper::RescuePointHelper(Pxl::ScenarioDbManager *workingScenario,
                                     SystemProjectManagementUI *projectManagement, QWidget *parent)
    : ScenarioRescueHelper(workingScenario, parent), m_projectManagement(projectManagement)
{
}

void RescuePointHelper::restore(const QString &path)
{
    if (m_projectManagement)
        m_projectManagement->openProjectFile(path, true);
}
