#pragma once

#include <QWidget>

class AlignmentSimulation;
class QEvent;
class QShowEvent;
class QTimer;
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

    // The table's columns fit their texts again at most this long after a
    // change of its rows or cells (at once when the tab shows).
    static constexpr int kColumnFitDelayMs = 100;

signals:
    void deviceDoubleClicked(Pxl::DeviceObject *device);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The rows or cells changed: the columns are fitted once for all the
    // changes of the next moments (a change of every system's values comes
    // as one signal per value), and only while they are seen.
    void columnsChanged();
    void fitColumns();

    DelayAlignmentPlot *m_plot;
    RowWiseHoverTableView *m_table;
    DelayAlignmentControls *m_controls;
    DelayAlignmentModel *m_model;
    DelayAlignmentFilterModel *m_proxy;
    QTimer *m_columnFit;
    bool m_columnsStale = true;
};
