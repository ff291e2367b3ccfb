/*
 * Asks the current page alone for both size hints, falling back to QStackedWidget's own while
 * there is no page.
 */
#include "common/containers/flexiblesizestackedwidget.h"

QSize FlexibleSizeStackedWidget::sizeHint() const
{
    const QWidget *page = currentWidget();
    return page ? page->sizeHint() : QStackedWidget::sizeHint();
}

QSize FlexibleSizeStackedWidget::minimumSizeHint() const
{
    const QWidget *page = currentWidget();
    return page ? page->minimumSizeHint() : QStackedWidget::minimumSizeHint();
}
