/*
 * Turns keys, clicks and the context menu on a preset list into requests to move or delete a row;
 * the model is only read here. The menu and the Ctrl+Shift+arrow keys both end in
 * presetSwapRequested with a row and its direct neighbour, after a check against the model's row
 * count. A change of the current row is passed on as a signal of its own.
 */
#include "designer/presetlist/zorpresetlistview.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace {

// The keypad flag is masked out because some platforms set it for the arrow keys. The comparison
// is exact, so an additional Alt or Meta does not match.
bool presetListCtrlShift(const QKeyEvent *event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

ZorPresetListView::ZorPresetListView(QWidget *parent) : QListView(parent)
{
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void ZorPresetListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // Losing the current row, as when the model is emptied, is not reported, so receivers can rely
    // on a valid current index.
    if (current.isValid())
        emit sigCurrentChanged(current, previous);
}

QMenu *ZorPresetListView::createRowMenu(int row, QWidget *parent)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const QString name = model() ? model()->index(row, modelColumn(), rootIndex()).data().toString() : QString();
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("presetRowMenu"));
    QAction *up = menu->addAction(QIcon(QStringLiteral("://resources/arrowup.png")), tr("Move \"%1\" up in list").arg(name));
    QAction *down =
        menu->addAction(QIcon(QStringLiteral("://resources/arrowdown.png")), tr("Move \"%1\" down in list").arg(name));
    menu->addSeparator();
    QAction *remove = menu->addAction(QIcon(QStringLiteral(":/pxa_icons/remove_icon")), tr("Delete \"%1\"").arg(name));
    // With three rows, row 0 can only move down and row 2 only up. The last remaining preset
    // cannot be deleted.
    up->setEnabled(row > 0);
    down->setEnabled(row < rows - 1);
    remove->setEnabled(rows > 1);
    connect(up, &QAction::triggered, this, [this, row] { emit presetSwapRequested(row, row - 1); });
    connect(down, &QAction::triggered, this, [this, row] { emit presetSwapRequested(row, row + 1); });
    connect(remove, &QAction::triggered, this, [this, row] { emit deleteRequested(row); });
    return menu;
}

void ZorPresetListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu *menu = createRowMenu(index.row(), this);
    menu->exec(event->globalPos());
    delete menu;
}

void ZorPresetListView::keyPressEvent(QKeyEvent *event)
{
    // The press is swallowed so that QListView does not move the current row itself; the release
    // then still finds the row the user started from.
    if (presetListCtrlShift(event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ZorPresetListView::keyReleaseEvent(QKeyEvent *event)
{
    if (presetListCtrlShift(event) && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        // The row is -1 without a current index. The test for row >= 0 is needed because -1 + 1
        // would pass as a valid neighbour.
        const int row = currentIndex().row();
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        if (event->key() == Qt::Key_Down && row >= 0 && row + 1 < rows)
            emit presetSwapRequested(row, row + 1);
        else if (event->key() == Qt::Key_Up && row >= 1)
            emit presetSwapRequested(row, row - 1);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void ZorPresetListView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons do not reach the base class, so a right click opens the menu of the row under
    // the mouse without changing the current row.
    if (event->button() == Qt::LeftButton)
        QListView::mousePressEvent(event);
}
