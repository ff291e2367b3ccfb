#pragma once

#include <QList>
#include <QVector>

#include "common/plots/curveplot.h"

class CurvePlotCurve;

namespace Pxa {
class CrossoverTarget;
}

// The target responses of the crossover of up to six outputs: one curve per
// output, gain in dB over frequency on a logarithmic axis. The frequencies are
// fixed: 500 points from 20 Hz, each 1.0139 times the one before.
class TargetFrPlot : public CurvePlot
{
    Q_OBJECT

public:
    static constexpr int ChannelCount = 6;
    static constexpr int PointCount = 500;

    explicit TargetFrPlot(QWidget *parent = nullptr);

    // Draws the target's gain as the channel's curve (channel below six).
    void setTarget(int channel, const Pxa::CrossoverTarget &target);
    void setChannelVisible(bool visible, int channel);

    const QVector<double> &frequencies() const { return m_frequencies; }
    CurvePlotCurve *curve(int channel) const { return m_curves.value(channel); }

    // f(k) = 20 * e^(k / 72.5) Hz.
    static QVector<double> targetFrequencies();

private:
    QVector<double> m_frequencies;
    QList<CurvePlotCurve *> m_curves;
};
