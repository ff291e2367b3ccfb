#pragma once

#include <QComboBox>

// A combo box that takes wheel turns only while it has keyboard focus; without
// focus the wheel event travels on to the parent.
class CautiousComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CautiousComboBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
