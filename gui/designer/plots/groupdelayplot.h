#pragma once

#include <QPointer>

#include "designer/plots/plotgroupplot.h"

class AxisAdjuster;
class QTimer;

namespace Pxl {
class ProjectSettings;
} // namespace Pxl

// The group-delay plot in ms; the user's left-axis range goes to the project
// settings 90 ms after the last edit.
class GroupDelayPlot : public PlotGroupPlot
{
    Q_OBJECT
public:
    explicit GroupDelayPlot(Pxl::ProjectSettings *settings, QWidget *parent = nullptr);

    // Takes the range from the project settings; a store still pending is dropped.
    void loadRange();

    AxisAdjuster *axisAdjuster() const { return m_adjuster; }
    bool isStorePending() const;

private:
    void storeRange();

    QPointer<Pxl::ProjectSettings> m_settings;
    AxisAdjuster *m_adjuster;
    QTimer *m_storeTimer;
};
