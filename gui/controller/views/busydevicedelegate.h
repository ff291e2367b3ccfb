#pragma once

#include "common/views/readonlydelegate.h"

class QAbstractItemView;

// Paints cells read-only and shows a small busy animation in every cell whose
// first user role reads true (a device that is busy).
class BusyDeviceDelegate : public PxaGui::ReadOnlyDelegate
{
    Q_OBJECT

public:
    // The cell's data for this role tells whether the cell is busy.
    static constexpr int BusyRole = Qt::UserRole;

    // The view is the one this delegate paints for; it is not owned.
    explicit BusyDeviceDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
};
