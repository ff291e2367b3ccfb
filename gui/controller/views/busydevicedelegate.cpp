#include "controller/views/busydevicedelegate.h"

#include "common/views/busyindexlabel.h"

#include <QAbstractItemView>

BusyDeviceDelegate::BusyDeviceDelegate(QAbstractItemView *view)
    : PxaGui::ReadOnlyDelegate(view)
    , m_view(view)
{
}

void BusyDeviceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    PxaGui::ReadOnlyDelegate::paint(painter, option, index);
    QWidget *label = PxaGui::busyIndexLabel(m_view, index, QSizePolicy::Ignored);
    label->setVisible(index.data(BusyRole).toBool());
}
