#pragma once

#include <QBrush>
#include <QColor>

#include "common/plots/eqgui.h"
#include "pxa/dsp/autoeqconfig.h"
#include "pxl/scenario/autoeqobject.h"

class AutoEqCurvePens;
class MappingProgressIndicator;
class QwtPlotCurve;
class QFutureWatcherBase;

// The plot of the model-curve page: the simulated source curve of the
// subsystem's listener object, the target response of its parameters with
// the bands of the page's EQ table (the plot's EQ model) as the main curve,
// and the model curve the subsystem computes.
class ModelCurvePlot : public EqGui
{
    Q_OBJECT
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)
    Q_PROPERTY(QColor modelCurveColor READ modelCurveColor WRITE setModelCurveColor)
    Q_PROPERTY(QColor srcCurveColor READ srcCurveColor WRITE setSrcCurveColor)
public:
    explicit ModelCurvePlot(QWidget *parent = nullptr);

    // The parameters without their bands (those come from the EQ model).
    void setConfig(const Pxa::AutoEqConfig &config);
    const Pxa::AutoEqConfig &config() const { return m_config; }
    void setModelCurves(const Pxl::Orv::AutoEqCurves &curves);
    void setProgressWatcher(QFutureWatcherBase *watcher);
    void setCurvePen(QwtPlotCurve *curve, const QPen &pen);

    CurvePlotCurve *sourceCurve() const { return m_sourceCurve; }
    CurvePlotCurve *modelCurve() const { return m_modelCurve; }
    AutoEqCurvePens *pens() const { return m_pens; }
    MappingProgressIndicator *progressIndicator() const { return m_progress; }

    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);
    QColor modelCurveColor() const;
    void setModelCurveColor(const QColor &colour);
    QColor srcCurveColor() const;
    void setSrcCurveColor(const QColor &colour);

protected:
    void applyMainCurvePen() override;
    std::unique_ptr<Pxa::Filter> additionalFilter() override;

private:
    Pxa::AutoEqConfig m_config;
    AutoEqCurvePens *m_pens;
    MappingProgressIndicator *m_progress;
    CurvePlotCurve *m_sourceCurve;
    CurvePlotCurve *m_modelCurve;
};
