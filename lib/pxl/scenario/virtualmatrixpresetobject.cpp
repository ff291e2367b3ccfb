/*
 * Names the virtual matrix's outputs from the auto-EQ model and makes removal do nothing.
 */
#include "pxl/scenario/virtualmatrixpresetobject.h"

#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"

namespace Pxl {

QString VirtualMatrixPresetObject::outputName(int index)
{
    ScenarioDbManager *manager = scenarioDbManager();
    ScenarioAutoEqsModel *autoEqs = manager ? manager->autoEqsModel() : nullptr;
    if (!autoEqs || index < 0 || index >= autoEqs->rowCount())
        return QString();
    // The output index is the model row, so reordering rows renames outputs.
    return autoEqs->data(autoEqs->index(index, 1), Qt::DisplayRole).toString();
}

void VirtualMatrixPresetObject::remove() {}

} // namespace Pxl
