/*
 * Supplies the text and the italic font of the one extra row that the base class is asked for;
 * other roles of that row give an empty value.
 */
#include "scenario/beamsteering/areasinsightplusextrarowproxymodel.h"

#include <QFont>

AreasInSightPlusExtraRowProxyModel::AreasInSightPlusExtraRowProxyModel(QAbstractItemModel *source, QObject *parent)
    : PxaGui::AbstractExtraRowProxyModel(source, 1, parent)
{
}

QVariant AreasInSightPlusExtraRowProxyModel::extraRowData(const QModelIndex &, int role) const
{
    if (role == Qt::DisplayRole)
        return tr("All Areas");
    if (role == Qt::FontRole) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    return QVariant();
}
