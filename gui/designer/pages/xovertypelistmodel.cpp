/*
 * Offers the crossover types as a string list whose row numbers double as type codes, so the
 * strings must stay in enum order.
 */
#include "designer/pages/xovertypelistmodel.h"

XoverTypeListModel::XoverTypeListModel(QObject *parent)
    : QStringListModel({tr("Off"), tr("FIR (no speaker compensation)"), tr("FIR (with speaker compensation)"),
                        tr("IIR"), tr("Custom")},
                       parent)
{
}

Qt::ItemFlags XoverTypeListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QStringListModel::flags(index);
    if (!m_allTypesSelectable && (index.row() == Off || index.row() == Iir))
        flags &= ~Qt::ItemIsEnabled;
    return flags;
}

void XoverTypeListModel::setAllTypesSelectable(bool selectable)
{
    if (selectable == m_allTypesSelectable)
        return;
    m_allTypesSelectable = selectable;
    // The texts stay the same, but views must hear of a change to ask for flags() again.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}
