#include "common/containers/contentscrollarea.h"

#include <QFrame>
#include <QLayout>
#include <QMainWindow>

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

void ContentScrollArea::scrollCentralWidget(QMainWindow *window, const QSize &minimum)
{
    if (!window || !window->centralWidget())
        return;
    // What the window asks for with its content laid out whole.
    if (QLayout *layout = window->layout())
        layout->activate();
    const QSize wanted = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(minimum);
    QWidget *content = window->takeCentralWidget();
    auto *area = new ContentScrollArea(content, window);
    area->setObjectName(QStringLiteral("centralScrollArea"));
    window->setCentralWidget(area);
    const QSize room = availableWindowSize(window);
    window->setMinimumSize(room.isValid() ? minimum.boundedTo(room) : minimum);
    resizeWithinScreen(window, wanted);
}

} // namespace PxaGui
