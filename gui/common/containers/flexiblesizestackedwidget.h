#pragma once

#include <QStackedWidget>

// A stacked widget that takes its size hints from the current page, so that a
// layout grows and shrinks with the page shown. It must hold a page.
class FlexibleSizeStackedWidget : public QStackedWidget
{
    Q_OBJECT

public:
    using QStackedWidget::QStackedWidget;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
