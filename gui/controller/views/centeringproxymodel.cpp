#include "controller/views/centeringproxymodel.h"

CenteringProxyModel::CenteringProxyModel(QObject *parent)
    : QIdentityProxyModel(parent)
{
}

QVariant CenteringProxyModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QIdentityProxyModel::data(index, role);
}
