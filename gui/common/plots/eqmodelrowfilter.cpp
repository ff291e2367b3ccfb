#include "common/plots/eqmodelrowfilter.h"

#include "common/models/eqtablemodel.h"

std::unique_ptr<Pxa::Filter> eqModelRowFilter(const QAbstractItemModel *model, int row)
{
    return filterForEqRow(model, row);
}
