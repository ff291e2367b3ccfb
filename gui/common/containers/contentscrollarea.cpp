/*
 * Wraps one content widget in a QScrollArea and passes the content's size wishes on to the layout
 * and window around it. Layout changes reach eventFilter() because QScrollArea filters the events
 * of the widget it is given; from there they refresh the size hints or queue one widening of the
 * window. scrollCentralWidget() switches the widening on, while setWidthFollowsContent() controls
 * the minimum width hint.
 */
#include "common/containers/contentscrollarea.h"

#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QMainWindow>
#include <QScrollBar>
#include <QTimer>

#include "common/utils/screenfit.h"

namespace PxaGui {

ContentScrollArea::ContentScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(content);
}

QSize ContentScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return content->sizeHint().expandedTo(content->minimumSizeHint()) + QSize(frame, frame);
}

QSize ContentScrollArea::minimumSizeHint() const
{
    // The height stays at QScrollArea's own minimum so that it can still scroll. With a content
    // minimum of 300, a scroll bar of 17 and no frame, the width becomes 317.
    QSize hint = QScrollArea::minimumSizeHint();
    const QWidget *content = widget();
    if (m_widthFollowsContent && content) {
        const int contentWidth = content->minimumSizeHint().expandedTo(content->minimumSize()).width();
        hint.setWidth(contentWidth + verticalScrollBar()->sizeHint().width() + 2 * frameWidth());
    }
    return hint;
}

void ContentScrollArea::setWidthFollowsContent(bool follows)
{
    if (follows == m_widthFollowsContent)
        return;
    m_widthFollowsContent = follows;
    setHorizontalScrollBarPolicy(follows ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateGeometry();
}

bool ContentScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's layout changed: its minimum width may have too.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        if (m_widthFollowsContent)
            updateGeometry();
        // Measured once the content's layout has taken the change.
        if (m_windowFollowsContentWidth && !m_wideningPosted) {
            // One timer serves a burst of layout requests; widenWindowToContent() clears the flag
            // so that later requests can queue again.
            m_wideningPosted = true;
            QTimer::singleShot(0, this, &ContentScrollArea::widenWindowToContent);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void ContentScrollArea::widenWindowToContent()
{
    m_wideningPosted = false;
    const QWidget *content = widget();
    QWidget *outer = window();
    if (!content || !outer->isVisible() || outer->isMaximized() || outer->isFullScreen())
        return;
    // A content minimum of 620 in a viewport of 500 lacks 120, so a window 700 wide asks for 820.
    // A negative result leaves the window as it is.
    const int lacking = content->minimumSizeHint().expandedTo(content->minimumSize()).width() - viewport()->width();
    if (lacking > 0)
        resizeWithinScreen(outer, QSize(outer->width() + lacking, outer->height()));
}

void ContentScrollArea::scrollCentralWidget(QMainWindow *window, const QSize &minimum)
{
    if (!window || !window->centralWidget())
        return;
    // What the window asks for with its content laid out whole.
    if (QLayout *layout = window->layout())
        layout->activate();
    // Measured before the content moves into the area, whose minimum hint no longer carries the
    // content's full minimum.
    const QSize wanted = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(minimum);
    // Taking the content out first keeps it alive, as setCentralWidget() disposes of the widget it
    // replaces.
    QWidget *content = window->takeCentralWidget();
    auto *area = new ContentScrollArea(content, window);
    area->setObjectName(QStringLiteral("centralScrollArea"));
    area->m_windowFollowsContentWidth = true;
    window->setCentralWidget(area);
    const QSize room = availableWindowSize(window);
    window->setMinimumSize(room.isValid() ? minimum.boundedTo(room) : minimum);
    resizeWithinScreen(window, wanted);
}

} // namespace PxaGui
