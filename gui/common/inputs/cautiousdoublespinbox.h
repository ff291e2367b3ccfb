#pragma once

#include <QDoubleSpinBox>

// A double spin box that takes wheel turns only while it has keyboard focus;
// without focus the wheel event travels on to the parent.
class CautiousDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit CautiousDoubleSpinBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
