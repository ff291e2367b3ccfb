#pragma once

#include <QItemDelegate>
#include <QSize>

class QAbstractItemView;

// Draws a row of a scenario device list as an LED for the device's sync state
// (role Qt::UserRole + 2, optional) and its name, over the row's background
// brush (a rounded rectangle) or the default background. Each index gets a
// DspChanWidget as its index widget on its first paint.
class SyncStateDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    // Installs itself as the view's item delegate.
    SyncStateDelegate(QAbstractItemView *view, const QSize &ledSize);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
    QSize m_ledSize;
};
