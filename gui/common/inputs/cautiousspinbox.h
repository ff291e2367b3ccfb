#pragma once

#include <QSpinBox>

// A spin box that takes wheel turns only while it has keyboard focus, so that
// scrolling a page with the wheel never changes its value by accident. Without
// focus the wheel event travels on to the parent (a scroll area scrolls).
class CautiousSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit CautiousSpinBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
