/*
 * Turns values into whole slice angles and hands them, paired by index with the segment brushes,
 * to a marker that paints them. New segments and new values both pass through updateSlices before
 * the replot. The size and place of the pie take a separate path, from the widget size on show and
 * on resize.
 */
#include "common/plots/pieplot.h"

#include <QResizeEvent>
#include <QShowEvent>

#include <qwt_legend.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_layout.h>

#include <algorithm>
#include <cmath>

#include "common/plots/piemarker.h"

namespace PxaGui {

namespace {
constexpr int kFullCircle = 5760;
}

PiePlot::PiePlot(QWidget *parent)
    : QwtPlot(parent)
    , m_pie(new PieMarker)
{
    plotLayout()->setAlignCanvasToScales(true);
    insertLegend(new QwtLegend(this), QwtPlot::RightLegend);
    enableAxis(QwtPlot::yLeft, false);
    enableAxis(QwtPlot::xBottom, false);
    // By default the plot deletes its attached items, so m_pie needs no delete of its own.
    m_pie->attach(this);
}

QVector<int> PiePlot::sliceAngles(const QVector<double> &values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    // Written as a negation so that a NaN sum is turned away too. No angles means no slices.
    if (values.isEmpty() || !(sum > 0.0))
        return {};
    const double scale = kFullCircle / sum;
    QVector<int> angles;
    QVector<QPair<int, double>> remainders;
    double total = 0.0;
    for (int i = 0; i < values.size(); ++i) {
        const double a = scale * values.at(i);
        const int n = int(a);
        angles.append(n);
        remainders.append({i, a - n});
        // Sums the truncated angles. Seven equal values give 822.86 each, cut to 822, so total is
        // 5754 and 6 units are missing; the first six slices become 823.
        total = std::trunc(total + a);
    }
    // Stable, so that among equal remainders the earlier segments get the extra units.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto &x, const auto &y) { return x.second > y.second; });
    const int missing = kFullCircle - int(total);
    for (int k = 0; k < missing && k < remainders.size(); ++k)
        ++angles[remainders.at(k).first];
    return angles;
}

void PiePlot::updateSlices()
{
    QVector<double> values = m_values;
    // Resized before the angles are computed, so surplus values take no share of the circle. This
    // is a copy; m_values keeps them.
    values.resize(m_segments.size());
    const QVector<int> angles = sliceAngles(values);
    QList<PieMarker::Slice> slices;
    for (int i = 0; i < angles.size(); ++i)
        slices.append({angles.at(i), m_segments.at(i).first});
    m_pie->setSlices(slices);
}

void PiePlot::setSegments(const QList<Segment> &segments)
{
    m_segments = segments;
    m_values.resize(segments.size());
    updateSlices();
    replot();
}

void PiePlot::setValues(const QVector<double> &values)
{
    m_values = values;
    updateSlices();
    replot();
}

QColor PiePlot::separatorColor() const
{
    return m_pie->pen().color();
}

void PiePlot::setSeparatorColor(const QColor &colour)
{
    m_pie->setPen(QPen(colour));
    replot();
}

void PiePlot::updatePieGeometry()
{
    const int w = width();
    const int h = height();
    // A widget of 400 by 300 gives a diameter of 280 and offsets of 60 and 10.
    const int diameter = std::min(w, h) - 2 * m_margin;
    m_pie->setGeometry(diameter, int(std::lround((w - diameter) * 0.5)), int(std::lround((h - diameter) * 0.5)));
}

void PiePlot::showEvent(QShowEvent *event)
{
    updatePieGeometry();
    QwtPlot::showEvent(event);
}

void PiePlot::resizeEvent(QResizeEvent *event)
{
    updatePieGeometry();
    QwtPlot::resizeEvent(event);
}

} // namespace PxaGui
