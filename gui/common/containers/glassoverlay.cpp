/*
 * Lays a frame over its parent while active and stays hidden otherwise. setActive() installs an
 * event filter on the parent, through which resizes reach layOut() and shortcuts are held back,
 * and removes it again on deactivation.
 */
#include "common/containers/glassoverlay.h"

#include <QEvent>

GlassOverlay::GlassOverlay(QWidget *parent)
    : QFrame(parent)
{
    hide();
}

void GlassOverlay::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        layOut();
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        show();
        // Shown first: a hidden widget does not take the focus.
        setFocus();
    } else {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        hide();
    }
}

void GlassOverlay::setTopOffset(int offset)
{
    m_topOffset = offset;
    if (m_active)
        layOut();
}

void GlassOverlay::layOut()
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return;
    move(0, m_topOffset);
    // A parent 600 high with an offset of 40 gives a height of 560; an offset beyond the parent's
    // height gives 0.
    setFixedSize(parent->width(), qMax(0, parent->height() - m_topOffset));
}

bool GlassOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting the override tells Qt to treat the key as plain input instead of firing a
            // shortcut.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::Resize)
            layOut();
    }
    return QFrame::eventFilter(watched, event);
}

void GlassOverlay::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    raise();
}
