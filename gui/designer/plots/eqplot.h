#pragma once

#include <QPixmap>
#include <QPointer>

#include "designer/plots/plotgroupplot.h"

class AxisAdjuster;
class QTimer;

namespace Pxl {
class ProjectSettings;
} // namespace Pxl

// The amplitude plot: sound pressure levels on the left axis, the gains of
// filter curves (with a translucent fill) on a right axis centred on 0 dB and
// as tall as the left one. The user's left-axis range goes to the project
// settings 90 ms after the last edit.
class EqPlot : public PlotGroupPlot
{
    Q_OBJECT
public:
    explicit EqPlot(Pxl::ProjectSettings *settings, QWidget *parent = nullptr);

    // Takes the range from the project settings; a store still pending is dropped.
    void loadRange();
    // The id's legend line on the panel's dark badge, 16 x 16.
    QPixmap curveIcon(const Pxl::FullCurveId &id) const;

    AxisAdjuster *axisAdjuster() const { return m_adjuster; }
    bool isStorePending() const;

private:
    void applyRange(double lo, double hi);
    void storeRange();

    QPointer<Pxl::ProjectSettings> m_settings;
    AxisAdjuster *m_adjuster;
    QTimer *m_storeTimer;
};
