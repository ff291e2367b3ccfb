#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "pxa/acoustics/precomputedbandaudiosystem.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerposition.h"
#include "scenario/venue/listenerareaplotitem.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/venue/mappingdata.h"
#include "scenario/venue/movers.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/simulationvenue.h"
#include "scenario/venue/splmappasses.h"
#include "scenario/venue/topviewwidget.h"
#include "pxl/soundfield/simulationrig.h"
#include "support/autosplayrig.h"
#include "support/conditionwait.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

template<typename T>
bool simulationVenueSettled(const QFuture<T> &future)
{
    const bool ended = HalcyraTest::waitForFuture(future, 60000);
    QCoreApplication::processEvents();
    return ended;
}

// A map of a view and the levels it must hold: the model's band form
// evaluated from scratch at its points.
QString simulationVenueFreshDifference(const QString &view, const QVector<double> &levels,
                                       const QVector<QVector3D> &points, const Pxa::PrecomputedBandAudioSystem &fresh)
{
    if (levels.size() != points.size())
        return QStringLiteral("%1: %2 levels for %3 points").arg(view).arg(levels.size()).arg(points.size());
    for (int i = 0; i < points.size(); ++i) {
        const QVector3D &p = points[i];
        const double expected = fresh.splAt({double(p.x()), double(p.y()), double(p.z())});
        if (!(std::abs(levels[i] - expected) <= 1e-9))
            return QStringLiteral("%1, point %2: %3 dB shown, %4 dB fresh").arg(view).arg(i).arg(levels[i]).arg(expected);
    }
    return QString();
}

} // namespace

// A floor of 16 x 12 m in front of three systems of two boxes with two
// listener positions on it, the real simulation and both views shown; every
// view's map computation and raster.
class SimulationVenueViews
{
public:
    struct View
    {
        QString name;
        SplMapPasses *passes;
        std::function<const MappingData &()> raster;
        std::function<QVector<QVector3D>()> points;
        // The coarse raster shown last and its map.
        QVector<double> coarse;
        quint64 coarseMap = 0;
    };

    bool open()
    {
        rig.library.routes = {{0}};
        QStringList rows = HalcyraTest::splayAreaRows(20, QStringLiteral("Seats"), 4.0, 0.0, 16.0, 12.0);
        rows << QStringLiteral("UPDATE listener_object SET is_computed = 1 WHERE id = 20;");
        for (int s = 0; s < 3; ++s)
            rows << SimulationTest::systemRows(5 + s, 0.0, 4.0 * s - 4.0, 3.0, 10.0 * s, 2, 0,
                                               QStringLiteral("PA.measured"));
        if (!rig.open(rows))
            return false;
        simulation = rig.simulation();
        venue = std::make_unique<SimulationVenue>(simulation);
        auto *layout = new QVBoxLayout(&window);
        top = new TopViewWidget(rig.manager.get(), venue.get(), &window);
        side = new SideViewWidget(rig.manager.get(), venue.get(), &window);
        layout->addWidget(top, 2);
        layout->addWidget(side, 1);
        window.resize(800, 900);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        systems = rig.manager->devicesModel()->loudspeakerSystems();
        if (systems.size() != 3)
            return false;
        side->setEditedObject(systems[1]);
        // After the top view's control set its default band.
        simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(5, 40));
        auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(rig.manager->listenerObjectsModel());
        if (!listeners)
            return false;
        for (const QVector3D &at : {QVector3D(6.0f, -2.0f, 1.2f), QVector3D(13.0f, 3.5f, 1.7f)}) {
            auto *position = qobject_cast<Pxl::ListenerPosition *>(
                listeners->objectAt(listeners->rowOfId(listeners->addListenerObject(0))));
            if (!position)
                return false;
            position->setValue(QStringLiteral("pos_x"), double(at.x()));
            position->setValue(QStringLiteral("pos_y"), double(at.y()));
            position->setValue(QStringLiteral("pos_z"), double(at.z()));
            positions.append(position);
        }
        for (Pxl::ListenerAreaObject *area : listeners->listenerAreas()) {
            ListenerAreaPlotItem *item = top->areaItem(area);
            if (!item || !area->isComputed())
                continue;
            views.push_back({area->name(), item->mapPasses(), [item]() -> const MappingData & { return item->raster(); },
                             [item, area]() {
                                 const QwtInterval xs = item->raster().interval(Qt::XAxis);
                                 const QwtInterval ys = item->raster().interval(Qt::YAxis);
                                 const Pxl::AreaShape shape = area->shape();
                                 return ListenerAreaPlotItem::mapPoints(
                                     QRectF(xs.minValue(), ys.minValue(), xs.width(), ys.width()),
                                     ListenerAreaPlotItem::rasterSide,
                                     [&shape](const QPointF &q) { return shape.heightAt(q); });
                             },
                             QVector<double>(), 0});
        }
        if (views.empty())
            return false;
        views.push_back({QStringLiteral("side view"), side->mapPasses(),
                         [this]() -> const MappingData & { return side->raster(); },
                         [this]() { return SideViewWidget::rasterPoints(side->plane(), side->appliedLayout()); },
                         QVector<double>(), 0});
        startedBefore.assign(views.size(), 0);
        return true;
    }

    // The simulation switched on, and every view's first full map shown.
    bool switchOnAndSettle()
    {
        markStarts();
        simulation->setSimulationEnabled(true);
        return QTest::qWaitFor([this]() { return settled(); }, 120000);
    }
    void markStarts()
    {
        for (std::size_t v = 0; v < views.size(); ++v)
            startedBefore[v] = views[v].passes->lastStarted();
    }
    bool anyStarted() const
    {
        for (std::size_t v = 0; v < views.size(); ++v) {
            if (views[v].passes->lastStarted() > startedBefore[v])
                return true;
        }
        return false;
    }
    // Every view shows the full map of a map started since the marks.
    bool settled() const
    {
        if (simulation->isBuilding())
            return false;
        for (std::size_t v = 0; v < views.size(); ++v) {
            const SplMapPasses *passes = views[v].passes;
            if (passes->lastStarted() <= startedBefore[v] || passes->shownMap() != passes->lastStarted()
                || !passes->isShownFull())
                return false;
        }
        return true;
    }
    // Where a view's map differs from one evaluated from scratch on the
    // current model (empty when none does).
    QString freshDifference() const
    {
        const Pxa::PrecomputedBandAudioSystem fresh(simulation->currentSystem().audioSystem,
                                                    simulation->frequencyBand());
        for (const View &view : views) {
            const QString failure =
                simulationVenueFreshDifference(view.name, view.raster().valueMatrix(), view.points(), fresh);
            if (!failure.isEmpty())
                return failure;
        }
        return QString();
    }
    // Where a listener position's level differs from its broadband level
    // evaluated from scratch on the current model (empty when none does).
    QString positionsDifference() const
    {
        const Pxa::PrecomputedBandAudioSystem fresh(simulation->currentSystem().audioSystem,
                                                    *Pxl::Simulation::bandOfType(0, 0));
        for (Pxl::ListenerPosition *position : positions) {
            const QVector3D p = position->position();
            const double shown = position->value(QStringLiteral("calc.spl_total")).toDouble();
            const double expected = fresh.splAt({double(p.x()), double(p.y()), double(p.z())});
            if (!(std::abs(shown - expected) <= 1e-9))
                return QStringLiteral("%1: %2 dB shown, %3 dB fresh").arg(position->name()).arg(shown).arg(expected);
        }
        return QString();
    }

    SimulationTest::Rig rig;
    Pxl::Simulation *simulation = nullptr;
    std::unique_ptr<SimulationVenue> venue;
    QWidget window;
    TopViewWidget *top = nullptr;
    SideViewWidget *side = nullptr;
    QList<Pxl::LoudspeakerSystemObject *> systems;
    QList<Pxl::ListenerPosition *> positions;
    std::vector<View> views;
    std::vector<quint64> startedBefore;
};

// The venue views' questions reach the scenario's simulation unchanged.
class TestSimulationVenue : public QObject
{
    Q_OBJECT

private slots:
    void answersAreTheSimulations()
    {
        SimulationTest::Rig rig;
        QVERIFY(rig.open(SimulationTest::systemRows(5, 0, 0, 0, 0)));
        Pxl::Simulation *simulation = rig.simulation();
        SimulationVenue venue(simulation);
        QSignalSpy built(&venue, &VenueSimulation::audioSystemChanged);
        QSignalSpy input(&venue, &VenueSimulation::inputSignalChanged);
        QSignalSpy band(&venue, &VenueSimulation::frequencyBandChanged);

        venue.setSimulationEnabled(true);
        QVERIFY(venue.isSimulationEnabled());
        QVERIFY(simulation->isSimulationEnabled());
        QVERIFY(built.wait(30000));
        QVERIFY(input.count() >= 1);
        venue.setFrequencyBand(Pxa::FractionalOctaveBands(9, -12, 24));
        QCOMPARE(band.count(), 1);

        const QVector<QVector3D> points{QVector3D(5, 0, 1), QVector3D(10, 2, 1), QVector3D(20, -3, 1)};
        const QFuture<double> viaVenue = venue.splAtPoints(points);
        const QFuture<double> direct = simulation->splValues(points);
        QVERIFY(simulationVenueSettled(viaVenue) && simulationVenueSettled(direct));
        QCOMPARE(viaVenue.results(), direct.results());
        QVERIFY(viaVenue.results().first() > viaVenue.results().last());

        // One point of weight 1 averages to the point's own spectrum.
        const QFuture<VenueSimulation::Spectrum> single = venue.bandSpectrumAt(points[0], Pxa::Din::Octave);
        const QFuture<VenueSimulation::Spectrum> averaged =
            venue.averageBandSpectrum({Pxl::ListenerObject::WeightedPoint{points[0], 1.0}}, Pxa::Din::Octave);
        const QFuture<VenueSimulation::Spectrum> curve = venue.spectrumAt(points[0], {100.0, 1000.0});
        QVERIFY(simulationVenueSettled(single) && simulationVenueSettled(averaged) && simulationVenueSettled(curve));
        QVERIFY(!single.result().isEmpty());
        QCOMPARE(averaged.result().size(), single.result().size());
        for (int i = 0; i < single.result().size(); ++i)
            QVERIFY(std::abs(averaged.result()[i].y() - single.result()[i].y()) < 1e-9);
        QCOMPARE(curve.result().size(), 2);

        QThreadPool::globalInstance()->waitForDone();
        rig.manager.reset();
        QVERIFY(!venue.isSimulationEnabled());
        QVERIFY(venue.splAtPoints(points).isCanceled());
        QVERIFY(venue.averageSpectrum({}, {100.0}).isCanceled());
    }

    // The maps the views end with after a sequence of changes made without
    // waiting for them (each change cancels the maps the one before started,
    // part way) equal maps evaluated from scratch on the final model, to
    // 1e-9 dB (they are the same sums), and so do the listener positions'
    // levels. A coarse raster shown on the way
    // holds the full map's levels at every fourth point of every fourth row;
    // a band mapped before comes back at once, without a coarse raster.
    void viewsEndWithFreshMapsAfterAnySequence_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("keptAtTheEnd");
        // Whether the sequence's full maps take no new memory for their
        // parts (a moved area's raster takes what the old one's parts leave).
        QTest::addColumn<bool>("noNewMemory");
        QTest::newRow("a drag of one system")
            << QStringList{"move 0", "move 0", "move 0", "move 0", "move 0"} << false << false;
        QTest::newRow("moves of two systems, a band change part way")
            << QStringList{"move 0", "band 41", "move 2", "move 0"} << false << false;
        QTest::newRow("switched off and on part way") << QStringList{"move 1", "off", "on"} << false << false;
        QTest::newRow("back to a band mapped before") << QStringList{"band 41", "settle", "band 40"} << true << false;
        QTest::newRow("moves of the area")
            << QStringList{"area", "settle", "area", "settle", "area"} << false << true;
    }
    void viewsEndWithFreshMapsAfterAnySequence()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, keptAtTheEnd);
        QFETCH(bool, noNewMemory);
        SimulationVenueViews fixture;
        QVERIFY(fixture.open());
        Pxl::Simulation *simulation = fixture.simulation;
        std::vector<SimulationVenueViews::View> &views = fixture.views;
        const QList<Pxl::LoudspeakerSystemObject *> &systems = fixture.systems;
        QWidget &window = fixture.window;
        int coarseShown = 0;
        bool coarseAtTheEnd = false;
        for (SimulationVenueViews::View &view : views) {
            connect(view.passes, &SplMapPasses::mapShown, this, [&, target = &view](quint64 map, bool full) {
                if (full)
                    return;
                if (coarseShown == 0 && target == &views.front())
                    SAVE_SCREENSHOT(&window, QStringLiteral("venue_views_coarse_%1").arg(QTest::currentDataTag()));
                ++coarseShown;
                coarseAtTheEnd = true;
                target->coarse = target->raster().valueMatrix();
                target->coarseMap = map;
            });
        }
        const auto markStarts = [&]() { fixture.markStarts(); };
        const auto anyStarted = [&]() { return fixture.anyStarted(); };
        const auto settled = [&]() { return fixture.settled(); };
        markStarts();
        simulation->setSimulationEnabled(true);
        // Settled, with no pass left to run and their ends delivered.
        const auto quiet = [&]() {
            if (!settled())
                return false;
            for (const SimulationVenueViews::View &view : views) {
                if (view.passes->isRunning())
                    return false;
            }
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 120000);
        // The maps of the sequence, and the new memory they take.
        const SimulationTest::MapLog maps;
        auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(fixture.rig.manager->listenerObjectsModel());
        QVERIFY(listeners);
        Pxl::ListenerAreaObject *area = nullptr;
        for (Pxl::ListenerAreaObject *candidate : listeners->listenerAreas()) {
            if (candidate->isComputed())
                area = candidate;
        }
        QVERIFY(area);

        double offset = 0.0;
        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            const int n = words.value(1).toInt();
            if (words.first() == QLatin1String("settle")) {
                QTRY_VERIFY_WITH_TIMEOUT(quiet(), 120000);
                continue;
            }
            markStarts();
            coarseAtTheEnd = false;
            if (words.first() == QLatin1String("move")) {
                offset += 0.37;
                systems[n]->setValue(QStringLiteral("ls.pos_x"), offset);
            } else if (words.first() == QLatin1String("area")) {
                offset += 0.37;
                ListenerObjectMover mover(area, QPointF(0, 0));
                mover.moveTo(QPointF(offset, 0.5 * offset));
            } else if (words.first() == QLatin1String("band")) {
                simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(5, n));
            } else if (words.first() == QLatin1String("off")) {
                simulation->setSimulationEnabled(false);
            } else if (words.first() == QLatin1String("on")) {
                simulation->setSimulationEnabled(true);
            }
            // The next change comes once this one's maps have started.
            if (words.first() != QLatin1String("off"))
                QTRY_VERIFY_WITH_TIMEOUT(anyStarted(), 60000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 120000);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QVERIFY(settled());
        SAVE_SCREENSHOT(&window, QStringLiteral("venue_views_after_a_sequence_%1").arg(QTest::currentDataTag()));

        const Pxa::PrecomputedBandAudioSystem fresh(simulation->currentSystem().audioSystem,
                                                    simulation->frequencyBand());
        for (const SimulationVenueViews::View &view : views) {
            const QVector<double> levels = view.raster().valueMatrix();
            const QString failure = simulationVenueFreshDifference(view.name, levels, view.points(), fresh);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            if (view.coarseMap != view.passes->shownMap())
                continue;
            // The coarse raster of the map on screen: its full map's levels
            // at every fourth point of every fourth row.
            const int columns = view.raster().numColumns();
            const int coarseColumns = SplMapPasses::coarseSize(columns);
            QCOMPARE(view.coarse.size(), coarseColumns * SplMapPasses::coarseSize(view.raster().numRows()));
            for (int k = 0; k < view.coarse.size(); ++k) {
                const double full = levels.at(4 * (k / coarseColumns) * columns + 4 * (k % coarseColumns));
                QVERIFY2(std::abs(view.coarse.at(k) - full) <= 1e-9, qPrintable(view.name));
            }
        }
        QTRY_VERIFY2_WITH_TIMEOUT(fixture.positionsDifference().isEmpty(),
                                  qPrintable(fixture.positionsDifference()), 60000);
        if (noNewMemory) {
            // The full rasters: each one before was mapped to its end (the
            // views settled between the moves). A coarse raster is asked
            // only while its full map is still running, and a full map that
            // ends before its view looks leaves it unasked (a busy
            // machine's GUI thread held up right after the start): the next
            // coarse raster then has no parts to take and takes new memory.
            QStringList taking;
            for (const SimulationTest::MapLog::Map &map : maps.maps()) {
                if (map.newMemory != 0 && !map.ahead)
                    taking << QStringLiteral("%1 points, %2 of %3 speakers evaluated: %4 bytes")
                                  .arg(map.points)
                                  .arg(map.evaluated)
                                  .arg(map.speakers)
                                  .arg(map.newMemory);
            }
            QVERIFY2(taking.isEmpty(), qPrintable(QStringLiteral("maps taking new memory: ") + taking.join("; ")));
        }
        if (keptAtTheEnd) {
            QVERIFY(!coarseAtTheEnd);
        } else {
            QVERIFY(coarseShown > 0);
        }
        window.close();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A change of the model cancels the views' full maps as soon as the
    // simulation starts to wait for its build, before the new model is
    // there: their blocks would delay the build and the next maps. The
    // views' coarse rasters run on, and every view ends with the next
    // model's map, equal to one evaluated from scratch.
    void changeCancelsTheFullMapsBeforeTheModel()
    {
        SimulationVenueViews fixture;
        QVERIFY(fixture.open());
        Pxl::Simulation *simulation = fixture.simulation;
        QVERIFY(fixture.switchOnAndSettle());
        // Broadband: full maps that run long enough to be cancelled; the
        // change comes as soon as every view has started its map.
        fixture.markStarts();
        simulation->setFrequencyBand(*Pxl::Simulation::bandOfType(0, 0));
        const auto allStarted = [&fixture]() {
            for (std::size_t v = 0; v < fixture.views.size(); ++v) {
                if (fixture.views[v].passes->lastStarted() <= fixture.startedBefore[v])
                    return false;
            }
            return true;
        };
        QElapsedTimer clock;
        clock.start();
        while (!allStarted() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QVERIFY(allStarted());
        fixture.markStarts();
        fixture.systems[0]->setValue(QStringLiteral("ls.pos_x"), 0.37);
        // The full maps still running at the change.
        std::vector<QFuture<double>> running;
        for (const SimulationVenueViews::View &view : fixture.views) {
            if (view.passes->watcher()->isRunning())
                running.push_back(view.passes->watcher()->future());
        }
        QVERIFY(!running.empty());
        QVERIFY(simulation->isBuilding());
        const auto allCancelled = [&running]() {
            return std::all_of(running.begin(), running.end(), [](const QFuture<double> &f) { return f.isCanceled(); });
        };
        while (!allCancelled() && simulation->isBuilding() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QVERIFY(simulation->isBuilding());
        QVERIFY(allCancelled());
        QTRY_VERIFY_WITH_TIMEOUT(fixture.settled(), 120000);
        const Pxa::PrecomputedBandAudioSystem fresh(simulation->currentSystem().audioSystem,
                                                    simulation->frequencyBand());
        for (const SimulationVenueViews::View &view : fixture.views) {
            const QString failure =
                simulationVenueFreshDifference(view.name, view.raster().valueMatrix(), view.points(), fresh);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        SAVE_SCREENSHOT(&fixture.window, QStringLiteral("venue_views_broadband_after_a_move"));
        fixture.window.close();
        QThreadPool::globalInstance()->waitForDone();
    }

    // The views' progress shows from the user's change, while the model is
    // built and before any map of it has started, and hides once the maps
    // of the new model have ended.
    void progressShowsFromTheChange()
    {
        SimulationVenueViews fixture;
        QVERIFY(fixture.open());
        Pxl::Simulation *simulation = fixture.simulation;
        QVERIFY(fixture.switchOnAndSettle());
        MappingProgressIndicator *indicators[] = {fixture.top->progressIndicator(),
                                                  fixture.side->progressIndicator()};
        for (MappingProgressIndicator *indicator : indicators)
            QTRY_VERIFY(!indicator->isVisible());
        fixture.markStarts();
        fixture.systems[0]->setValue(QStringLiteral("ls.pos_x"), 0.7);
        // What the watchers were told at once (the build itself waits for
        // its quiet time, a timer not run here).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        QVERIFY(simulation->isBuilding());
        QVERIFY(!fixture.anyStarted());
        for (MappingProgressIndicator *indicator : indicators)
            QVERIFY(indicator->isVisible());
        SAVE_SCREENSHOT(&fixture.window, QStringLiteral("venue_progress_during_the_build"));
        QTRY_VERIFY_WITH_TIMEOUT(fixture.settled(), 120000);
        for (MappingProgressIndicator *indicator : indicators)
            QTRY_VERIFY(!indicator->isVisible());
    }

    // A steady stream of moves of one system, one every `intervalMs`, never
    // pausing for the simulation's or the views' quiet time: while it lasts,
    // every view shows maps of states of the stream (on models whose builds
    // read a moved position), and once it stops the views end with maps
    // equal to maps evaluated from scratch on the final model, to 1e-9 dB.
    void streamOfMovesShowsMapsWhileItLasts_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("a drag, one move per frame") << 16;
        QTest::newRow("moves every 2 ms") << 2;
    }
    void streamOfMovesShowsMapsWhileItLasts()
    {
        QFETCH(int, intervalMs);
        SimulationVenueViews fixture;
        QVERIFY(fixture.open());
        Pxl::Simulation *simulation = fixture.simulation;
        QVERIFY(fixture.switchOnAndSettle());

        // Per view: the simulation's change count in the model of each map
        // started, and the maps of the stream's states shown while it ran.
        const std::size_t viewCount = fixture.views.size();
        std::vector<std::map<quint64, quint64>> modelChanges(viewCount);
        std::vector<int> streamMapsShown(viewCount, 0);
        bool streaming = true;
        const quint64 changesBefore = simulation->changeCount();
        for (std::size_t v = 0; v < viewCount; ++v) {
            SplMapPasses *passes = fixture.views[v].passes;
            connect(passes, &SplMapPasses::mapStarted, this,
                    [&, v](quint64 map) { modelChanges[v][map] = simulation->modelChangeCount(); });
            connect(passes, &SplMapPasses::mapShown, this, [&, v](quint64 map, bool) {
                if (streaming && modelChanges[v][map] > changesBefore)
                    ++streamMapsShown[v];
            });
        }
        const auto everyViewShowedTwo = [&]() {
            return std::all_of(streamMapsShown.begin(), streamMapsShown.end(), [](int n) { return n >= 2; });
        };
        QTimer stream;
        stream.setTimerType(Qt::PreciseTimer);
        stream.setInterval(intervalMs);
        int moves = 0;
        connect(&stream, &QTimer::timeout, this, [&]() {
            ++moves;
            fixture.systems[0]->setValue(QStringLiteral("ls.pos_x"), 0.01 * moves);
        });
        stream.start();
        // Two maps of the stream in every view, or a stream of 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(everyViewShowedTwo() || moves * intervalMs > 30000, 120000);
        stream.stop();
        streaming = false;
        SAVE_SCREENSHOT(&fixture.window, QStringLiteral("venue_views_during_a_stream_%1").arg(QTest::currentDataTag()));
        for (std::size_t v = 0; v < viewCount; ++v) {
            QVERIFY2(streamMapsShown[v] >= 2, qPrintable(QStringLiteral("%1: %2 maps of the stream's %3 moves")
                                                              .arg(fixture.views[v].name)
                                                              .arg(streamMapsShown[v])
                                                              .arg(moves)));
        }

        // Every view shows the full map of the last move's model. The last
        // move's maps may have started (and shown) before the stream
        // stopped: no new start is waited for.
        const auto settledOnTheLastMove = [&]() {
            if (simulation->isBuilding() || simulation->modelChangeCount() != simulation->changeCount())
                return false;
            for (std::size_t v = 0; v < viewCount; ++v) {
                const SplMapPasses *passes = fixture.views[v].passes;
                const auto started = modelChanges[v].find(passes->lastStarted());
                if (started == modelChanges[v].end() || started->second != simulation->modelChangeCount()
                    || passes->shownMap() != passes->lastStarted() || !passes->isShownFull())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settledOnTheLastMove(), 120000);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QVERIFY(settledOnTheLastMove());
        // The model of the last move.
        const Pxa::AudioSystem::Speaker moved = simulation->currentSystem().speakers.value(fixture.systems[0]->id());
        QVERIFY(std::abs(moved.placement().position.x - 0.01 * moves) < 1e-6);
        const QString failure = fixture.freshDifference();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QTRY_VERIFY2_WITH_TIMEOUT(fixture.positionsDifference().isEmpty(),
                                  qPrintable(fixture.positionsDifference()), 60000);
        SAVE_SCREENSHOT(&fixture.window, QStringLiteral("venue_views_after_a_stream_%1").arg(QTest::currentDataTag()));
        fixture.window.close();
        QThreadPool::globalInstance()->waitForDone();
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestSimulationVenue)
#include "tst_simulationvenue.moc"
