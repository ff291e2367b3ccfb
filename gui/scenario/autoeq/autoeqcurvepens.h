#pragma once

#include <QHash>
#include <QObject>
#include <QPen>

class EqGui;
class HideableLegend;
class QwtPlotItem;
class QwtPlotCurve;

// The emphasis of the auto-EQ plots: every curve a plot adds is drawn with
// the dimmed form of its pen and with its full pen while the mouse is over
// its legend entry; the EQ plot's main curve likewise with its main pen.
class AutoEqCurvePens : public QObject
{
    Q_OBJECT
public:
    // Puts a hideable legend on the plot and follows its hover.
    explicit AutoEqCurvePens(EqGui *plot);

    // The pen becomes the curve's full pen, its dimmed form the dimmed pen,
    // and the curve is drawn dimmed.
    void setCurvePen(QwtPlotCurve *curve, const QPen &pen);
    QPen fullPen(const QwtPlotCurve *curve) const { return m_pens.value(curve).first; }
    QPen dimmedPen(const QwtPlotCurve *curve) const { return m_pens.value(curve).second; }
    HideableLegend *legend() const { return m_legend; }
    // Applies the hover of item (drawn full) and previous (dimmed again).
    void hover(QwtPlotItem *item, QwtPlotItem *previous);

private:
    // The main curve drawn with the main pen or its dimmed form.
    void drawMainCurve(bool full);

    EqGui *m_plot;
    HideableLegend *m_legend;
    QHash<const QwtPlotCurve *, QPair<QPen, QPen>> m_pens;
};
