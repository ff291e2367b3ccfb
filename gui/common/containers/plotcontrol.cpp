/*
 * Keeps a semi-transparent box in a corner of its parent and changes its opacity as the mouse
 * enters and leaves. The constructor runs place(), which computes the position from the current
 * sizes, and the parent's show and resize events run it again for the corners that depend on them.
 * A top right control also looks at its top left siblings, so those should be in position first.
 */
#include "common/containers/plotcontrol.h"

#include <QEvent>
#include <QRect>

#include "common/containers/keptopacityeffect.h"

namespace {

constexpr double kRestingOpacity = 0.7;
// Kept just below 1, so that KeptOpacityEffect::draw() stays on its pixmap path instead of handing
// over to the base class.
constexpr double kHoveredOpacity = 0.99;
constexpr int kMargin = PlotControl::edgeMargin;

} // namespace

PlotControl::PlotControl(QWidget *parent)
    : PlotControl(TopLeft, parent)
{
}

PlotControl::PlotControl(Corner corner, QWidget *parent)
    : QWidget(parent)
    , m_opacity(new KeptOpacityEffect(this))
    , m_corner(corner)
{
    m_opacity->setOpacity(kRestingOpacity);
    setGraphicsEffect(m_opacity);
    setCursor(Qt::ArrowCursor);
    // The top left position does not depend on the parent's size, so that corner needs no filter.
    if (corner != TopLeft && parent)
        parent->installEventFilter(this);
    place();
}

double PlotControl::opacity() const
{
    return m_opacity->opacity();
}

void PlotControl::place()
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return;
    switch (m_corner) {
    case TopLeft:
        move(kMargin, kMargin);
        break;
    case TopRight: {
        // Below a control of the top left corner that it would lie over (a
        // narrow plot).
        QRect wanted(QPoint(parent->width() - width() - kMargin, kMargin), size());
        for (const PlotControl *other : parent->findChildren<PlotControl *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A top left control at y 5 with height 30 has its bottom() at 34, so this one starts
            // at 34 + 1 + 5 = 40.
            if (other != this && other->corner() == TopLeft && !other->isHidden()
                && other->geometry().intersects(wanted))
                wanted.moveTop(other->geometry().bottom() + 1 + kMargin);
        }
        move(wanted.topLeft());
        break;
    }
    case BottomRight:
        move(parent->width() - width() - kMargin, parent->height() - height() - kMargin);
        break;
    }
}

bool PlotControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QWidget::eventFilter(watched, event);
}

void PlotControl::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    raise();
    m_opacity->setOpacity(kHoveredOpacity);
}

void PlotControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_opacity->setOpacity(kRestingOpacity);
}
