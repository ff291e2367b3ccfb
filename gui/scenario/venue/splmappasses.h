#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QVector3D>
#include <QVector>

#include <functional>
#include <optional>

#include <qwt_interval.h>

class VenueSimulation;

// The SPL map of one view, in one or two passes. A map the simulation
// answers at once (one it keeps in memory) is shown at once. Otherwise a
// coarse raster, every coarseStep-th point of every coarseStep-th row of the
// full raster (its samples are samples of the full map), is asked for ahead
// of every full map and shown until the full map arrives. A point of a wide
// band costs as much as many narrow bands' points: there the coarse raster
// asks for every coarseSpacing-th of its own samples along both axes and
// interpolates the cells between them, so that it costs about what a band of
// coarseFrequencies frequencies does.
//
// The last map started is shown: its passes are the watchers' futures. A
// pass that ended before a change cancelled it is complete and shown until a
// newer map arrives; one stopped part way never is; and the coarse raster
// never replaces the full map of its own map, so the map on screen never
// goes back to an older change or to the coarse raster of the same one.
//
// A change of the model alone (a drag) cancels the full pass only: the
// coarse pass then runs on beside the next map's and is shown when it ends,
// unless a newer map is on screen by then, so that a steady stream of
// changes closer together than a coarse pass still shows maps. The full pass
// is cancelled as soon as the simulation's model watcher starts on a change
// (not only once the new model is there): its blocks would delay the build
// and the next model's maps on the pool.
class SplMapPasses : public QObject
{
    Q_OBJECT
public:
    // Every coarseStep-th sample along both axes.
    static constexpr int coarseStep = 4;
    static constexpr int coarseFrequencies = 32;
    // The views start a map once their changes have paused this long, or at
    // the latest this long after the first change that waits.
    static constexpr int quietMs = 10;
    static constexpr int longestWaitMs = 30;

    // Shows the levels of a map (row-major, `columns` per row); full is
    // false for the coarse raster. False when the view shows no map now.
    using Show = std::function<bool(const QVector<double> &levels, int columns, bool full)>;

    explicit SplMapPasses(Show show, QObject *parent = nullptr);
    ~SplMapPasses() override;

    // Starts the map of the points (row-major, `columns` per row). Other
    // points than the last map's tell the simulation that the view left
    // those (and their coarse raster's); so does the end of the passes.
    //
    // A start costs the GUI thread milliseconds where its points or their
    // parts' memory are new (every view's quiet time ends in the same turn
    // of the event loop after switching on or a new band): once the starts
    // of one turn took startBudgetMs, the next waits for the next turn (in
    // the order they came; a later start of the same view replaces its
    // waiting one), so that input and paints are handled between them.
    void start(VenueSimulation *simulation, const QVector<QVector3D> &points, int columns);
    static constexpr int startBudgetMs = 8;
    // Whether a start waits for the next turn.
    bool isStartWaiting() const { return m_waiting.has_value(); }
    // Cancels both passes and a waiting start (the next change is coming).
    void cancel();
    // Cancels the full pass; a coarse pass runs on and is shown when it ends
    // unless a newer map is on screen (the next change is one of the model,
    // which leaves the points as they are).
    void cancelFullPass();
    // Whether a pass (of the last map, or a coarse pass left to run) runs,
    // or a start waits.
    bool isRunning() const;

    // The full pass: its progress is the map's.
    QFutureWatcher<double> *watcher() { return &m_full; }
    QFutureWatcher<double> *coarseWatcher() { return &m_coarse; }

    // Maps are numbered from 1 in the order they start.
    quint64 lastStarted() const { return m_started; }
    // The map on screen (0 for none yet) and whether it is the full one.
    quint64 shownMap() const { return m_shown; }
    bool isShownFull() const { return m_shownFull; }

    // The coarse raster's size along an axis of `size` samples.
    static int coarseSize(int size) { return (size + coarseStep - 1) / coarseStep; }
    // The interval a coarse raster is drawn over, for a full raster of
    // `size` samples drawn over `full` (each sample at the centre of its
    // cell): coarse sample k, the full raster's sample coarseStep * k, sits
    // at that sample's centre. It starts (coarseStep - 1) / 2 full cells
    // before the full raster's and spans coarseSize(size) coarse cells.
    static QwtInterval coarseInterval(const QwtInterval &full, int size);
    // The spacing of the coarse raster's samples asked for in a band of that
    // many frequencies: the least with frequencies <= coarseFrequencies
    // spacing^2.
    static int coarseSpacing(int frequencies);
    // The points of the coarse raster of a raster (row-major, `columns` per
    // row), row-major with coarseSize(columns) per row; with a spacing,
    // those of every spacing-th of its samples along both axes.
    static QVector<QVector3D> coarsePoints(const QVector<QVector3D> &points, int columns, int spacing = 1);
    // The coarse raster (`columns` x `rows`, row-major) from the levels of
    // every spacing-th of its samples along both axes: the samples at their
    // cells, the cells between them interpolated linearly along both axes,
    // and those after the last sample of a row or column at its level.
    static QVector<double> spreadCoarse(const QVector<double> &levels, int columns, int rows, int spacing);

signals:
    void mapStarted(quint64 map);
    // After the view showed the map.
    void mapShown(quint64 map, bool full);

private:
    friend class SplMapStartTurns;
    struct WaitingStart
    {
        QPointer<VenueSimulation> simulation;
        QVector<QVector3D> points;
        int columns = 0;
    };

    void startNow(VenueSimulation *simulation, const QVector<QVector3D> &points, int columns);
    // The waiting start, made now (its turn came).
    void startWaiting();
    void deliver(bool full);
    void deliverEarlierCoarse();
    // Shows a finished pass as map `map` (columns x rows, the pass asked for
    // every spacing-th sample); nothing for a pass stopped part way.
    void show(const QFuture<double> &pass, quint64 map, int columns, int rows, bool full, int spacing);

    Show m_show;
    QFutureWatcher<double> m_full;
    QFutureWatcher<double> m_coarse;
    // The coarse pass of an earlier map, left to run, and its map and size.
    QFutureWatcher<double> m_earlierCoarse;
    quint64 m_earlierMap = 0;
    int m_earlierColumns = 0;
    int m_earlierRows = 0;
    int m_earlierSpacing = 1;
    int m_columns = 0;
    int m_rows = 0;
    // The last map's simulation and points, and its coarse raster's.
    QPointer<VenueSimulation> m_simulation;
    QMetaObject::Connection m_modelChanging;
    QVector<QVector3D> m_points;
    QVector<QVector3D> m_coarsePoints;
    int m_coarseSpacing = 1;
    std::optional<WaitingStart> m_waiting;
    quint64 m_started = 0;
    quint64 m_shown = 0;
    bool m_shownFull = false;
};
