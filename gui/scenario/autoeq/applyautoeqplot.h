#pragma once

#include <QBrush>
#include <QColor>

#include "common/plots/eqgui.h"

class AutoEqCurvePens;
class AxisAdjuster;
class QwtPlotCurve;

// The plot of the apply page: curves in relative SPL on the left axis and
// gains on the right axis, where the EQ of the page's table ("IIR EQ") is
// drawn. Lowering or raising the left axis keeps the gain axis centred on 0
// with the same span.
class ApplyAutoEqPlot : public EqGui
{
    Q_OBJECT
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)
public:
    explicit ApplyAutoEqPlot(QWidget *parent = nullptr);

    // A curve on the relative-SPL axis when relativeSpl is set, else on the
    // gain axis, drawn dimmed until its legend entry is hovered.
    CurvePlotCurve *addCurve(const QPen &pen, const QString &title, bool relativeSpl);
    void setCurvePen(QwtPlotCurve *curve, const QPen &pen);
    void setLeftLimits(double lower, double upper);

    AutoEqCurvePens *pens() const { return m_pens; }
    AxisAdjuster *adjuster() const { return m_adjuster; }

    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);

protected:
    void applyMainCurvePen() override;

private:
    AutoEqCurvePens *m_pens;
    AxisAdjuster *m_adjuster;
};
