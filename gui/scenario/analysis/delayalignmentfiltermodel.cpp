/*
 * Keeps the top-level rows that sameAutoEqAsReference accepts; without a reference that is each
 * row, and a row whose source has been deleted passes too.
 */
#include "scenario/analysis/delayalignmentfiltermodel.h"

#include "scenario/analysis/delayalignmentmodel.h"

DelayAlignmentFilterModel::DelayAlignmentFilterModel(DelayAlignmentModel *model, QObject *parent)
    : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(model);
}

bool DelayAlignmentFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid() || !m_model)
        return false;
    return m_model->sameAutoEqAsReference(m_model->sourceAt(sourceRow));
}
