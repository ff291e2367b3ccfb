/*
 * Computes one listener's spectrum in the background and shows it on a curve. recalculate() asks
 * the simulation for a future and gives it to the watcher, whose finished signal brings the points
 * to onResult() in the GUI thread. Signals from the simulation and the listener request a new
 * round through update(). The listener may be destroyed first and is held by a guarded pointer,
 * while the curve and the watcher are deleted in the destructor.
 */
#include "scenario/venue/listenercurve.h"

#include <QDebug>
#include <QPen>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <cmath>

#include "common/plots/plotfrequencygrid.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerposition.h"
#include "scenario/venue/spectrumcurvehost.h"
#include "scenario/venue/venuesimulation.h"
#include "scenario/views/scenariologcategories.h"
#include <qwt_text.h>

QVector<QPointF> bandEdgePoints(Pxa::Din::BandType bandType, const QVector<QPointF> &points)
{
    QVector<QPointF> edges;
    edges.reserve(points.size() * 2);
    const double b = Pxa::Din::bandsPerOctave(bandType);
    for (const QPointF &point : points) {
        if (b <= 0.0) {
            edges << QPointF(20.0, point.y()) << QPointF(20000.0, point.y());
            continue;
        }
        // Half a band up or down from the centre as a frequency ratio. With 3 bands per octave it
        // is 10^0.05, about 1.122, so 1000 Hz spans about 891 to 1122 Hz; with 1 it is about
        // 1.413, or 708 to 1413 Hz.
        const double factor = std::pow(10.0, 3.0 / (20.0 * b));
        edges << QPointF(point.x() / factor, point.y()) << QPointF(point.x() * factor, point.y());
    }
    return edges;
}

ListenerCurve::ListenerCurve(QwtPlotCurve *curve, Pxl::ListenerObject *listener, SpectrumCurveHost *plot)
    : AbstractSpectrumCurveUpdater(plot ? plot->scenarioDbManager() : nullptr, listener, plot, 10)
    , m_plot(plot)
    , m_listener(listener)
    , m_curve(curve)
    , m_watcher(new QFutureWatcher<QVector<QPointF>>(this))
{
    connect(m_watcher, &QFutureWatcher<QVector<QPointF>>::finished, this, &ListenerCurve::onResult);
    if (VenueSimulation *simulation = plot ? plot->simulation() : nullptr) {
        connect(simulation, &VenueSimulation::inputSignalChanged, this, &ListenerCurve::update);
        connect(simulation, &VenueSimulation::audioSystemChanged, this, &ListenerCurve::update);
    }
    if (listener) {
        connect(listener, &Pxl::ListenerObject::somethingChangedOnMember, this, [this](const QString &key) {
            qCDebug(lcScenarioViews) << "stom:" << key;
            // Neither a name nor a colour alters the levels, so these two keys request no new
            // computation here.
            if (key != QLatin1String("name") && key != QLatin1String("colour"))
                update();
        });
    }
}

ListenerCurve::~ListenerCurve()
{
    // The computation works on points copied in the GUI thread: it is
    // cancelled and not waited for, so no event loop runs in here.
    stopUpdating();
    // Disconnected before the cancel, so that no late signal reaches onResult() while the curve is
    // being deleted.
    disconnect(m_watcher, nullptr, this, nullptr);
    m_watcher->cancel();
    delete m_watcher;
    m_watcher = nullptr;
    delete m_curve;
    m_curve = nullptr;
}

QPen ListenerCurve::basePen() const
{
    const QColor colour = m_listener ? m_listener->colour() : QColor(Qt::gray);
    return QPen(QBrush(colour, Qt::SolidPattern), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QVector<QPointF> ListenerCurve::result() const
{
    // QFuture::result() would block on a running computation, so anything but a finished future
    // with a result gives an empty vector. The points are as computed: band levels stay at their
    // centres and are not widened to edges as in onResult().
    const QFuture<QVector<QPointF>> future = m_watcher->future();
    if (future.isCanceled() || !future.isFinished() || future.resultCount() == 0)
        return {};
    return future.result();
}

void ListenerCurve::setHighlighted(bool highlighted)
{
    m_curve->setPen(highlighted ? basePen() : dimmedPen(basePen()));
}

void ListenerCurve::cancel()
{
    if (m_watcher)
        m_watcher->cancel();
}

void ListenerCurve::setCurveVisible(bool visible)
{
    m_curve->setVisible(visible);
    if (QwtPlot *owner = m_curve->plot())
        owner->replot();
}

void ListenerCurve::recalculate()
{
    if (!m_listener) {
        qCDebug(lcScenarioViews) << "Listener object is deleted. We (" << this << ") should be deleted soon.";
        return;
    }
    VenueSimulation *simulation = m_plot ? m_plot->simulation() : nullptr;
    if (!simulation)
        return;
    // Each new computation puts the curve back to its dimmed pen, so a highlight has to be set
    // again afterwards.
    m_curve->setPen(dimmedPen(basePen()));
    // Plain text keeps characters such as < in the title from being read as markup.
    m_curve->setTitle(QwtText(m_listener->valueAt(2).toString(), QwtText::PlainText));
    const bool bands = m_plot->isBandMode();
    const Pxa::Din::BandType type = m_plot->bandType();
    QFuture<QVector<QPointF>> future;
    // A listener position needs the spectrum at a single point; any other listener object is
    // averaged over its weighted points.
    if (qobject_cast<Pxl::ListenerPosition *>(m_listener.data())) {
        const QVector3D position = m_listener->position();
        future = bands ? simulation->bandSpectrumAt(position, type)
                       : simulation->spectrumAt(position, plotFrequencyGrid());
    } else {
        const VenueSimulation::WeightedPoints points = m_listener->weightedPoints(1.0);
        future = bands ? simulation->averageBandSpectrum(points, type)
                       : simulation->averageSpectrum(points, plotFrequencyGrid());
    }
    // From here on the watcher reports only the new future. Replacing the old one does not cancel
    // its computation.
    m_watcher->setFuture(future);
}

void ListenerCurve::onResult()
{
    // Finished is also emitted for a cancelled future, which may hold no result. The curve then
    // keeps its old samples and the state does not become Shown.
    const QFuture<QVector<QPointF>> future = m_watcher->future();
    if (future.isCanceled() || future.resultCount() == 0)
        return;
    QVector<QPointF> points = future.result();
    if (m_plot && m_plot->isBandMode())
        points = bandEdgePoints(m_plot->bandType(), points);
    m_curve->setSamples(points);
    if (QwtPlot *owner = m_curve->plot())
        owner->replot();
    setState(Shown);
}
