/*
 * Gives "button" cells a real push button, made the first time the cell is painted and kept as the
 * view's index widget. Later paints find that button again and only refresh its tool tip and
 * enabled state from the model. Other cells are painted by the base class. A click goes through a
 * persistent index to the uninstallRequested signal.
 */
#include "common/views/descriptionfilemanagerdelegate.h"

#include <QAbstractItemView>
#include <QPushButton>

#include "common/styleparams/globalstyleparams.h"

DescriptionFileManagerDelegate::DescriptionFileManagerDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

void DescriptionFileManagerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    if (!(index.flags() & Qt::ItemIsEditable))
        cell.state |= QStyle::State_ReadOnly;
    if (index.data(Qt::UserRole).toString() != QLatin1String("button")) {
        QStyledItemDelegate::paint(painter, cell, index);
        return;
    }
    auto *button = qobject_cast<QPushButton *>(m_view->indexWidget(index));
    if (!button) {
        button = new QPushButton;
        GlobalStyleParams *params = GlobalStyleParams::instance();
        if (params)
            button->setIcon(params->icon(QStringLiteral("stop32"), true));
        button->setIconSize(QSize(32, 32));
        // The id is read at the click: the button follows its row when rows move.
        const QPersistentModelIndex cellIndex(index);
        // paint is const, so the captured this is const too and emitting needs the const_cast.
        // Once the row is gone the index is invalid and a click emits nothing.
        connect(button, &QPushButton::clicked, this, [this, cellIndex] {
            if (cellIndex.isValid())
                emit const_cast<DescriptionFileManagerDelegate *>(this)->uninstallRequested(
                    cellIndex.data(Qt::UserRole + 1).toString());
        });
        // The button is made without a parent; the view takes ownership of it here.
        m_view->setIndexWidget(index, button);
    }
    button->setToolTip(index.data(Qt::ToolTipRole).toString());
    button->setEnabled(index.flags() & Qt::ItemIsEnabled);
}
