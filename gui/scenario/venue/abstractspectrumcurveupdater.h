#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QVector>

class QwtPlotCurve;
class SpectrumCurveHost;

namespace Pxl {
class ListenerObject;
class ScenarioDbManager;
} // namespace Pxl

// Keeps one curve of a spectrum plot up to date: every change cancels the
// running computation and (while the watched object is computed) restarts a
// short delay after which the curve is computed anew; no computation starts
// while the scenario is adding or removing objects, nor while the plot is
// hidden (the curve stays pending until the plot shows it again). State: 0
// no curve, 1 recalculation pending or running, 2 result shown.
class AbstractSpectrumCurveUpdater : public QObject
{
    Q_OBJECT
public:
    enum State { NoCurve = 0, Pending = 1, Shown = 2 };

    AbstractSpectrumCurveUpdater(Pxl::ScenarioDbManager *manager, Pxl::ListenerObject *watched,
                                 SpectrumCurveHost *plot, int delayMs);
    ~AbstractSpectrumCurveUpdater() override;

    virtual QVector<QPointF> result() const = 0;
    virtual void setHighlighted(bool highlighted) = 0;
    virtual bool ownsCurve(const QwtPlotCurve *curve) const = 0;
    virtual void cancel() = 0;
    virtual void recalculate() = 0;
    virtual void setCurveVisible(bool visible) = 0;

    // Every change of the watched object or of the simulation.
    void update();
    void setState(int state);
    int state() const { return m_state; }
    QString objectName() const;
    const QTimer &delayTimer() const { return m_timer; }
    // The plot shows again: a recalculation held back while it was hidden
    // starts now.
    void resumeWhenShown();
    // A recalculation waits for the plot to show.
    bool isWaitingForShow() const { return m_waitingForShow; }

protected:
    // Call at the start of a derived destructor: the computation is cancelled
    // there, while the derived object still exists.
    void stopUpdating();

private:
    void onDelay();

    QPointer<Pxl::ScenarioDbManager> m_manager;
    QPointer<Pxl::ListenerObject> m_watched;
    // The plot, asked only while its object exists.
    SpectrumCurveHost *host() const { return m_hostObject ? m_host : nullptr; }

    SpectrumCurveHost *m_host;
    QPointer<QObject> m_hostObject;
    QTimer m_timer;
    int m_state = NoCurve;
    bool m_waitingForShow = false;
};
