#include "scenario/venue/splmappasses.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "pxa/core/turnbudget.h"
#include "pxa/future/finishedresults.h"
#include "scenario/venue/venuesimulation.h"

// The turns of the GUI thread's event loop as the views' map starts use
// them: starts beyond a turn's budget wait, and run in the next turns, as
// many as each turn's budget takes.
class SplMapStartTurns : public QObject
{
public:
    static SplMapStartTurns &instance()
    {
        static QPointer<SplMapStartTurns> turns;
        if (!turns)
            turns = new SplMapStartTurns(QCoreApplication::instance());
        return *turns;
    }

    // Whether a start may be made in this turn.
    bool mayStartNow()
    {
        if (!m_waiting.isEmpty())
            return false;
        return m_budget.withinBudget();
    }
    void wait(SplMapPasses *passes)
    {
        if (!m_waiting.contains(passes))
            m_waiting.append(passes);
        m_budget.markTurn();
    }
    void forget(SplMapPasses *passes) { m_waiting.removeAll(passes); }

private:
    explicit SplMapStartTurns(QObject *parent)
        : QObject(parent), m_budget(SplMapPasses::startBudgetMs, [this] { startWaiting(); })
    {
    }

    void startWaiting()
    {
        while (!m_waiting.isEmpty() && m_budget.withinBudget()) {
            const QPointer<SplMapPasses> next = m_waiting.takeFirst();
            if (next)
                next->startWaiting();
        }
        if (!m_waiting.isEmpty())
            m_budget.markTurn();
    }

    QList<QPointer<SplMapPasses>> m_waiting;
    Pxa::TurnBudget m_budget;
};

SplMapPasses::SplMapPasses(Show show, QObject *parent) : QObject(parent), m_show(std::move(show))
{
    connect(&m_full, &QFutureWatcher<double>::finished, this, [this]() { deliver(true); });
    connect(&m_coarse, &QFutureWatcher<double>::finished, this, [this]() { deliver(false); });
    connect(&m_earlierCoarse, &QFutureWatcher<double>::finished, this, [this]() { deliverEarlierCoarse(); });
}

SplMapPasses::~SplMapPasses()
{
    // The passes work on copied points and the simulation's own data: they
    // are cancelled and left to end on their own.
    disconnect(&m_full, nullptr, this, nullptr);
    disconnect(&m_coarse, nullptr, this, nullptr);
    disconnect(&m_earlierCoarse, nullptr, this, nullptr);
    // Its waiting start too.
    cancel();
    // The view is gone: so are its points.
    if (m_simulation) {
        if (!m_points.isEmpty())
            m_simulation->pointsLeft(m_points);
        if (!m_coarsePoints.isEmpty())
            m_simulation->pointsLeft(m_coarsePoints);
    }
}

void SplMapPasses::start(VenueSimulation *simulation, const QVector<QVector3D> &points, int columns)
{
    SplMapStartTurns &turns = SplMapStartTurns::instance();
    if (m_waiting || !turns.mayStartNow()) {
        m_waiting = WaitingStart{simulation, points, columns};
        turns.wait(this);
        return;
    }
    startNow(simulation, points, columns);
}

void SplMapPasses::startWaiting()
{
    if (!m_waiting)
        return;
    const WaitingStart waiting = std::move(*m_waiting);
    m_waiting.reset();
    // As a view starts none once the simulation is off.
    if (waiting.simulation && waiting.simulation->isSimulationEnabled())
        startNow(waiting.simulation, waiting.points, waiting.columns);
}

void SplMapPasses::startNow(VenueSimulation *simulation, const QVector<QVector3D> &points, int columns)
{
    // Passes that ended before their end was delivered are shown first.
    if (m_full.isFinished())
        deliver(true);
    if (m_coarse.isFinished())
        deliver(false);
    m_full.cancel();
    if (m_coarse.isRunning() && !m_coarse.isCanceled() && !(m_earlierCoarse.isRunning() && !m_earlierCoarse.isCanceled())) {
        // Left to run (cancelFullPass). One such pass at a time: while an
        // earlier one runs, it ends first and is shown, so that changes
        // closer together than a coarse pass still show maps.
        m_earlierCoarse.setFuture(m_coarse.future());
        m_earlierMap = m_started;
        m_earlierColumns = coarseSize(m_columns);
        m_earlierRows = coarseSize(m_rows);
        m_earlierSpacing = m_coarseSpacing;
    } else {
        m_coarse.cancel();
    }
    ++m_started;
    m_columns = std::max(1, columns);
    m_rows = points.size() / m_columns;
    if (m_simulation == simulation && !m_points.isEmpty() && m_points != points) {
        // Before the new map asks for memory: the old raster's is given up.
        simulation->pointsLeft(m_points);
        if (!m_coarsePoints.isEmpty())
            simulation->pointsLeft(m_coarsePoints);
    }
    if (m_simulation != simulation) {
        disconnect(m_modelChanging);
        if (QFutureWatcherBase *model = simulation ? simulation->modelWatcher() : nullptr)
            m_modelChanging = connect(model, &QFutureWatcherBase::started, this, &SplMapPasses::cancelFullPass);
    }
    m_simulation = simulation;
    m_points = points;
    // Its coarse raster's points too, even when the map is answered at once:
    // a coarse raster of them kept from before is left with the points.
    m_coarseSpacing = coarseSpacing(simulation->bandFrequencyCount());
    m_coarsePoints = coarsePoints(points, m_columns, m_coarseSpacing);
    emit mapStarted(m_started);
    const QFuture<double> full = simulation->splAtPoints(points);
    m_full.setFuture(full);
    if (full.isFinished() && !full.isCanceled()) {
        // Answered at once (kept in memory): no coarse pass.
        m_coarse.setFuture(QFuture<double>());
        deliver(true);
        return;
    }
    const QFuture<double> coarse = simulation->splAtPointsAhead(m_coarsePoints);
    m_coarse.setFuture(coarse);
    if (coarse.isFinished())
        deliver(false);
}

void SplMapPasses::cancel()
{
    if (m_waiting) {
        m_waiting.reset();
        if (QCoreApplication::instance())
            SplMapStartTurns::instance().forget(this);
    }
    m_full.cancel();
    m_coarse.cancel();
    m_earlierCoarse.cancel();
}

void SplMapPasses::cancelFullPass()
{
    m_full.cancel();
}

bool SplMapPasses::isRunning() const
{
    return m_waiting || m_full.isRunning() || m_coarse.isRunning() || m_earlierCoarse.isRunning();
}

int SplMapPasses::coarseSpacing(int frequencies)
{
    int spacing = 1;
    while (frequencies > coarseFrequencies * spacing * spacing)
        ++spacing;
    return spacing;
}

QVector<QVector3D> SplMapPasses::coarsePoints(const QVector<QVector3D> &points, int columns, int spacing)
{
    QVector<QVector3D> coarse;
    if (columns <= 0)
        return coarse;
    const int rows = points.size() / columns;
    const int step = coarseStep * std::max(1, spacing);
    coarse.reserve(((columns + step - 1) / step) * ((rows + step - 1) / step));
    for (int j = 0; j < rows; j += step) {
        for (int i = 0; i < columns; i += step)
            coarse.append(points.at(j * columns + i));
    }
    return coarse;
}

QVector<double> SplMapPasses::spreadCoarse(const QVector<double> &levels, int columns, int rows, int spacing)
{
    spacing = std::max(1, spacing);
    const int spacedColumns = (columns + spacing - 1) / spacing;
    const int spacedRows = (rows + spacing - 1) / spacing;
    // Per cell along an axis: the samples before and after it and the weight of the one after.
    const auto along = [spacing](int cell, int samples) {
        const int before = cell / spacing;
        const int after = std::min(before + 1, samples - 1);
        const double t = after == before ? 0.0 : double(cell % spacing) / spacing;
        return std::make_tuple(before, after, t);
    };
    QVector<double> spread;
    spread.reserve(columns * rows);
    for (int j = 0; j < rows; ++j) {
        const auto [j0, j1, v] = along(j, spacedRows);
        for (int i = 0; i < columns; ++i) {
            const auto [i0, i1, u] = along(i, spacedColumns);
            const auto at = [&levels, spacedColumns](int i, int j) { return levels.at(j * spacedColumns + i); };
            spread.append((1.0 - v) * ((1.0 - u) * at(i0, j0) + u * at(i1, j0))
                          + v * ((1.0 - u) * at(i0, j1) + u * at(i1, j1)));
        }
    }
    return spread;
}

QwtInterval SplMapPasses::coarseInterval(const QwtInterval &full, int size)
{
    if (size <= 0)
        return full;
    const double cell = full.width() / size;
    const double start = full.minValue() - 0.5 * (coarseStep - 1) * cell;
    return QwtInterval(start, start + coarseSize(size) * coarseStep * cell);
}

void SplMapPasses::deliver(bool full)
{
    // Nothing started, or the map's full raster (or this coarse one) shown.
    if (m_started == 0 || (m_shown == m_started && (m_shownFull || !full)))
        return;
    const int columns = full ? m_columns : coarseSize(m_columns);
    const int rows = full ? m_rows : coarseSize(m_rows);
    if (columns * rows == 0)
        return;
    // The watchers hold the last map's passes: an older pass is never read.
    show((full ? m_full : m_coarse).future(), m_started, columns, rows, full, full ? 1 : m_coarseSpacing);
}

void SplMapPasses::show(const QFuture<double> &pass, quint64 map, int columns, int rows, bool full, int spacing)
{
    const int spaced = ((columns + spacing - 1) / spacing) * ((rows + spacing - 1) / spacing);
    const std::optional<QVector<double>> levels = Pxa::finishedResults(pass, spaced);
    if (!levels || !m_show(spacing > 1 ? spreadCoarse(*levels, columns, rows, spacing) : *levels, columns, full))
        return;
    m_shown = map;
    m_shownFull = full;
    emit mapShown(m_shown, full);
}

void SplMapPasses::deliverEarlierCoarse()
{
    // Shown only while no newer map (nor this one) is on screen.
    if (m_earlierMap <= m_shown || m_earlierColumns * m_earlierRows == 0)
        return;
    show(m_earlierCoarse.future(), m_earlierMap, m_earlierColumns, m_earlierRows, false, m_earlierSpacing);
}
