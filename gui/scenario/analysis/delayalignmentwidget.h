#pragma once

#include <QWidget>

class AlignmentSimulation;
class DelayAlignmentControls;
class DelayAlignmentFilterModel;
class DelayAlignmentModel;
class DelayAlignmentPlot;
class RowWiseHoverTableView;

#include "pxl/scenario/deviceobject.h"

namespace Pxl {
class ScenarioDbManager;
}

// The "Delay Alignment" tab: the bars of the sources over time beside their
// table, for the listener and reference chosen in the strip over the plot.
class DelayAlignmentWidget : public QWidget
{
    Q_OBJECT
public:
    DelayAlignmentWidget(Pxl::ScenarioDbManager *manager, AlignmentSimulation *simulation,
                         QWidget *parent = nullptr);

    DelayAlignmentControls *controls() const { return m_controls; }
    DelayAlignmentModel *model() const { return m_model; }
    DelayAlignmentFilterModel *proxy() const { return m_proxy; }
    DelayAlignmentPlot *plot() const { return m_plot; }
    RowWiseHoverTableView *table() const { return m_table; }

signals:
    void deviceDoubleClicked(Pxl::DeviceObject *device);

private:
    DelayAlignmentPlot *m_plot;
    RowWiseHoverTableView *m_table;
    DelayAlignmentControls *m_controls;
    DelayAlignmentModel *m_model;
    DelayAlignmentFilterModel *m_proxy;
};
