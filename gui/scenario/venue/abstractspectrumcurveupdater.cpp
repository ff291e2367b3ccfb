/*
 * Recomputes one curve after a delay, using a single-shot timer. update() cancels the running
 * computation and, if the watched object is computed, starts the timer. When it fires, onDelay()
 * starts the timer again, parks the request in m_waitingForShow for resumeWhenShown(), or calls
 * the derived recalculate(). update() itself sets only NoCurve or Pending; Shown has to come
 * through setState().
 */
#include "scenario/venue/abstractspectrumcurveupdater.h"

#include <QDebug>

#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/venue/spectrumcurvehost.h"
#include "scenario/views/scenariologcategories.h"

AbstractSpectrumCurveUpdater::AbstractSpectrumCurveUpdater(Pxl::ScenarioDbManager *manager,
                                                           Pxl::ListenerObject *watched, SpectrumCurveHost *plot,
                                                           int delayMs)
    : m_manager(manager)
    , m_watched(watched)
    , m_host(plot)
    , m_hostObject(plot ? plot->hostObject() : nullptr)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &AbstractSpectrumCurveUpdater::onDelay);
}

AbstractSpectrumCurveUpdater::~AbstractSpectrumCurveUpdater()
{
    // The derived part is already gone here, so cancel() can no longer reach its override. The
    // state is reset first so that the host reads NoCurve while it refreshes its actions.
    if (m_state != NoCurve) {
        m_state = NoCurve;
        if (SpectrumCurveHost *plot = host())
            plot->updateActionsUnlessSuppressed();
    }
    m_timer.stop();
}

void AbstractSpectrumCurveUpdater::stopUpdating()
{
    m_timer.stop();
    m_waitingForShow = false;
}

void AbstractSpectrumCurveUpdater::update()
{
    cancel();
    m_waitingForShow = false;
    int next = NoCurve;
    if (m_watched && m_watched->isComputed()) {
        setCurveVisible(true);
        // Starting a running timer begins the delay again: with 300 ms, changes at 0 and 200 ms
        // give one timeout at 500 ms.
        m_timer.start();
        next = Pending;
    } else {
        setCurveVisible(false);
    }
    setState(next);
}

void AbstractSpectrumCurveUpdater::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (SpectrumCurveHost *plot = host())
        plot->updateActionsUnlessSuppressed();
}

QString AbstractSpectrumCurveUpdater::objectName() const
{
    return m_watched ? m_watched->valueAt(2).toString() : QString();
}

void AbstractSpectrumCurveUpdater::onDelay()
{
    if (m_manager && m_manager->transitionDepth() > 0) {
        qCDebug(lcScenarioViews) << "Delaying recalc due to tranistion...";
        // The timer is single-shot, so it is started again after each timeout until the depth is
        // back to 0.
        m_timer.start();
        return;
    }
    // A curve nobody sees costs nothing: it is computed once the plot shows.
    if (SpectrumCurveHost *plot = host(); plot && !plot->isShowingCurves()) {
        m_waitingForShow = true;
        return;
    }
    recalculate();
}

void AbstractSpectrumCurveUpdater::resumeWhenShown()
{
    if (!m_waitingForShow)
        return;
    // Cleared before the call, because onDelay() sets it again if the plot is still hidden.
    m_waitingForShow = false;
    onDelay();
}
