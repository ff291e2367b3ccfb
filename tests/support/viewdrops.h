#pragma once

// Dropping data from outside onto a view, as a drag from another window does.

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

namespace HalcyraTest {

// Drags the data onto the centre of the view's viewport and drops it; false
// as soon as the view refuses the enter, the move or the drop.
inline bool dropOnView(QAbstractItemView *view, QMimeData *data)
{
    const QPoint at = view->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted();
}

// A widget of another part of the program (or of another program) that takes
// every drop, with the action it was given where the drag offers it and with
// the proposed one otherwise, and remembers what came.
class ForeignDropTarget : public QWidget
{
public:
    explicit ForeignDropTarget(Qt::DropAction action)
        : m_action(action)
    {
        setAcceptDrops(true);
    }

    int drops = 0;
    QString kind;        // the class of the last drop's data
    QStringList formats; // and its formats
    Qt::DropAction taken = Qt::IgnoreAction;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { take(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { take(event); }
    void dropEvent(QDropEvent *event) override
    {
        take(event);
        ++drops;
        kind = QString::fromLatin1(event->mimeData()->metaObject()->className());
        formats = event->mimeData()->formats();
        taken = event->dropAction();
    }

private:
    void take(QDropEvent *event)
    {
        if (event->possibleActions() & m_action)
            event->setDropAction(m_action);
        event->accept();
    }

    const Qt::DropAction m_action;
};

// What a windowing system does with a drag that the user lets go over the
// target: enter, move and drop events carrying the data, offering the
// actions. Returns the action the target took, IgnoreAction when it refused.
inline Qt::DropAction deliverDrag(const QMimeData *data, QWidget *target, Qt::DropActions offered)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(enter.dropAction());
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(move.dropAction());
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Presses the left button on the row's cell and moves the mouse away with it
// held until the view starts a drag, then lets go: a drag out of the view as
// a user starts it.
inline void dragRowOut(QAbstractItemView *view, const QModelIndex &index)
{
    QWidget *viewport = view->viewport();
    const QPoint from = view->visualRect(index).center();
    const QPoint step(0, QApplication::startDragDistance() + 2);
    QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    for (const QPoint &to : {from + step, from + 2 * step}) {
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    const QPoint end = from + 2 * step;
    QMouseEvent release(QEvent::MouseButtonRelease, end, viewport->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

} // namespace HalcyraTest
