/*
 * Sets up what the curve plots share: a canvas of its own, a faint grid, titled bottom and left
 * axes, and curves that come ready to fill with samples. The grid and each curve are attached to
 * the plot, which from then on owns them.
 */
#include "common/plots/curveplot.h"

#include "common/plots/keptbordercanvas.h"
#include "common/plots/curveplotcurve.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

CurvePlot::CurvePlot(QWidget *parent, const QString &xTitle, const QString &yTitle)
    : QwtPlot(parent), m_grid(new QwtPlotGrid)
{
    // Replaces the canvas QwtPlot made for itself, so it comes before canvas() is used below.
    setCanvas(new KeptBorderCanvas(this));
    QColor colour(100, 100, 100);
    colour.setAlpha(50);
    m_grid->setMajorPen(colour, 0, Qt::SolidLine);
    m_grid->attach(this);
    plotLayout()->setAlignCanvasToScales(true);
    setAxisTitle(QwtPlot::xBottom, xTitle);
    setAxisTitle(QwtPlot::yLeft, yTitle);
    axisWidget(QwtPlot::xBottom)->setMargin(1);
    axisWidget(QwtPlot::yLeft)->setMargin(1);
    canvas()->setCursor(Qt::ArrowCursor);
}

// The grid and the curves are deleted with the plot's item dictionary.
CurvePlot::~CurvePlot() = default;

CurvePlotCurve *CurvePlot::addCurve(const QPen &pen, const QString &title)
{
    auto *curve = new CurvePlotCurve;
    curve->attach(this);
    curve->setPen(pen);
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    curve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
    if (!title.isEmpty())
        curve->setTitle(QwtText(title, QwtText::PlainText));
    curve->show();
    return curve;
}

QColor CurvePlot::gridColor() const
{
    return m_grid->majorPen().color();
}

void CurvePlot::setGridColor(const QColor &colour)
{
    // Sets the major and minor pens alike, while gridColor reads the major one.
    m_grid->setPen(colour, 0, Qt::SolidLine);
}
