#pragma once

#include "common/containers/plotcontrol.h"

class QPushButton;

// The "Details" switch laid over the runtime window's device list.
class DetailsButton : public PlotControl
{
    Q_OBJECT
public:
    explicit DetailsButton(QWidget *parent);

    QPushButton *button() const { return m_button; }

signals:
    void toggled(bool checked);

private:
    QPushButton *m_button;
};
