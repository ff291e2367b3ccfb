#pragma once

#include <QFutureWatcher>
#include <QPointer>

#include "pxa/tables/din.h"
#include "scenario/venue/abstractspectrumcurveupdater.h"

class QwtPlotCurve;

// The level edges of band levels: each (centre f, level L) becomes (lower
// edge, L) and (upper edge, L) of the band of the type centred on f, so the
// curve draws each band as a flat step. Broadband levels span their named
// range, 20 Hz to 20 kHz.
QVector<QPointF> bandEdgePoints(Pxa::Din::BandType bandType, const QVector<QPointF> &points);

// The spectrum curve of one listener object: at a listener position, or
// averaged over the points of an audience area or averaging group; a
// continuous curve, or band levels in band mode. The curve is owned here.
class ListenerCurve : public AbstractSpectrumCurveUpdater
{
    Q_OBJECT
public:
    ListenerCurve(QwtPlotCurve *curve, Pxl::ListenerObject *listener, SpectrumCurveHost *plot);
    ~ListenerCurve() override;

    QVector<QPointF> result() const override;
    void setHighlighted(bool highlighted) override;
    bool ownsCurve(const QwtPlotCurve *curve) const override { return curve == m_curve; }
    void cancel() override;
    void recalculate() override;
    void setCurveVisible(bool visible) override;

    QwtPlotCurve *curve() const { return m_curve; }
    QFutureWatcher<QVector<QPointF>> *watcher() { return m_watcher; }
    QPen basePen() const;

private:
    void onResult();

    SpectrumCurveHost *m_plot;
    QPointer<Pxl::ListenerObject> m_listener;
    QwtPlotCurve *m_curve;
    QFutureWatcher<QVector<QPointF>> *m_watcher;
};
