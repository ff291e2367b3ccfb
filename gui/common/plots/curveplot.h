#pragma once

#include <QColor>
#include <QPen>
#include <QString>

#include <qwt_plot.h>

class CurvePlotCurve;
class QwtPlotGrid;

// The base of the response, spectrum and meter plots: a plot with a grid and
// axis titles whose curves are made by addCurve.
class CurvePlot : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor)

public:
    CurvePlot(QWidget *parent, const QString &xTitle, const QString &yTitle);
    ~CurvePlot() override;

    // A curve with the pen, antialiased, shown as a line in the legend, titled
    // when the title is not empty, attached and shown. The plot owns it.
    CurvePlotCurve *addCurve(const QPen &pen, const QString &title = QString());

    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    QwtPlotGrid *grid() const { return m_grid; }

private:
    QwtPlotGrid *m_grid;
};
