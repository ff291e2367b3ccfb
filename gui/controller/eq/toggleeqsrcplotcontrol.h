#pragma once

#include "common/containers/plotcontrol.h"
#include "controller/eq/pceqmode.h"

class QButtonGroup;
class QPushButton;

// Three buttons laid over a channel's EQ plot that choose what it shows: the
// channel's own EQ ("Local"), the custom controllers' EQ ("External") or both
// ("Total").
class ToggleEqSrcPlotControl : public PlotControl
{
    Q_OBJECT

public:
    explicit ToggleEqSrcPlotControl(QWidget *parent);

    QButtonGroup *buttonGroup() const { return m_group; }

signals:
    void modeChanged(Pc::EqMode mode);

private:
    QButtonGroup *m_group;
};
