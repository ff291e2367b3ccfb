#include "scenario/autoeq/autoeqcurvepens.h"

#include <qwt_plot_curve.h>

#include "common/plots/curveplotcurve.h"
#include "common/plots/eqgui.h"
#include "common/plots/hideablelegend.h"
#include "common/styleparams/globalstyleparams.h"

namespace {

// The EQ plot's main pen as its properties give it.
QPen autoEqMainPen(const EqGui *plot)
{
    return QPen(QBrush(plot->mainCurveColor()), plot->mainCurveWidth(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

AutoEqCurvePens::AutoEqCurvePens(EqGui *plot)
    : QObject(plot)
    , m_plot(plot)
    , m_legend(new HideableLegend(plot, true))
{
    plot->canvas()->setMouseTracking(true);
    // The curves are drawn relative to their level at 0 dB and fall off at
    // both ends (the model's low slope lies at the bottom left): the legend
    // sits above them, at the top right.
    m_legend->setCorner(Qt::AlignTop | Qt::AlignRight);
    connect(m_legend, &HideableLegend::hoveredItemChanged, this, &AutoEqCurvePens::hover);
}

void AutoEqCurvePens::setCurvePen(QwtPlotCurve *curve, const QPen &pen)
{
    const QPen dimmed = ::dimmedPen(pen);
    m_pens.insert(curve, {pen, dimmed});
    curve->setPen(dimmed);
}

void AutoEqCurvePens::drawMainCurve(bool full)
{
    const QPen main = autoEqMainPen(m_plot);
    m_plot->mainCurve()->setPen(full ? main : ::dimmedPen(main));
}

void AutoEqCurvePens::hover(QwtPlotItem *item, QwtPlotItem *previous)
{
    const auto apply = [this](QwtPlotItem *target, bool full) {
        if (!target)
            return;
        if (target == m_plot->mainCurve()) {
            drawMainCurve(full);
            return;
        }
        auto *curve = dynamic_cast<QwtPlotCurve *>(target);
        if (!curve || !m_pens.contains(curve))
            return;
        curve->setPen(full ? m_pens.value(curve).first : m_pens.value(curve).second);
    };
    apply(previous, false);
    apply(item, true);
    m_plot->replot();
}
