// The parts of the venue views: the mapping progress indicator, the top
// view's plot control with its bands, the listener spectrum curves with their
// band edges, delay and postponement, and the item labels.

#include <QComboBox>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <qwt_color_map.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <limits>
#include <memory>

#include "common/plots/plotfrequencygrid.h"
#include "common/style/applicationstyle.h"
#include "pxl/core/metatypes.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/venue/listenercurve.h"
#include "scenario/venue/mappingdata.h"
#include "scenario/venue/mapspectrogram.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/venue/positiontopplotitem.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/spectrumcurvehost.h"
#include "scenario/venue/topviewwidget.h"
#include "scenario/venue/topviewplotcontrol.h"
#include "scenario/venue/venuelabels.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"
#include "venuerig.h"

using namespace VenueRig;

namespace {

// A plain plot offering what the listener curves ask of a spectrum plot.
class PlainSpectrumPlot : public QwtPlot, public SpectrumCurveHost
{
public:
    // Both pointers are stored as given and not deleted here, so the manager and the simulation
    // must outlive the plot.
    PlainSpectrumPlot(Pxl::ScenarioDbManager *manager, VenueSimulation *simulation)
        : m_manager(manager)
        , m_simulation(simulation)
    {
    }
    // The plot is itself the QObject, through QwtPlot, so it can stand for the host wherever a
    // QObject is wanted.
    QObject *hostObject() override { return this; }
    // The field is read afresh on each call, so a test can switch modes between two updates of the
    // same curve.
    bool isBandMode() const override { return bandMode; }
    Pxa::Din::BandType bandType() const override { return type; }
    VenueSimulation *simulation() const override { return m_simulation; }
    Pxl::ScenarioDbManager *scenarioDbManager() const override { return m_manager; }
    // Counts the calls and does nothing else; listenerCurveUpdates compares the count before and
    // after a step instead of relying on its absolute value.
    void updateActionsUnlessSuppressed() override { ++actionUpdates; }

    bool bandMode = false;
    Pxa::Din::BandType type = Pxa::Din::Octave;
    int actionUpdates = 0;

private:
    Pxl::ScenarioDbManager *m_manager;
    VenueSimulation *m_simulation;
};

// A watcher of a computation the test drives.
struct DrivenWatcher
{
    // The computation is started and given its range before the watcher gets its future. A watcher
    // set on a running future is told of the start and the range through posted events, so the
    // event loop must run before an indicator can react.
    DrivenWatcher(int minimum, int maximum)
    {
        work.reportStarted();
        work.setProgressRange(minimum, maximum);
        watcher.setFuture(work.future());
    }
    // Declared before the watcher and therefore destroyed after it: the watcher lets go of the
    // future while the computation still exists.
    QFutureInterface<double> work;
    QFutureWatcher<double> watcher;
};

// Kept at file scope because a Qt message handler is a plain function and cannot capture a local
// counter.
int s_delays = 0;

// Counts the postponements by their message. The comparison is exact, odd spelling included, so
// rewording the message where it is logged would leave the counter at zero. While this handler is
// installed other messages are swallowed, since nothing is passed on to the previous one.
void countDelays(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message == QLatin1String("Delaying recalc due to tranistion..."))
        ++s_delays;
}

} // namespace

// The class has no fields; each test builds its own widgets. What carries over from one test to
// the next is process-wide: the registered types, the logging rules, the application style and the
// default locale.
class TestVenueParts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Pxl::registerMetaTypes();
        // Qt drops the messages of a disabled category before a message handler sees them. With
        // this rule the debug output of the views can reach the handler that listenerCurveUpdates
        // installs.
        QLoggingCategory::setFilterRules(QStringLiteral("gui.scenario.views.debug=true"));
    }

    // The ranges column holds two numbers per watcher, minimum then maximum, while values and
    // finished hold one; ranges must therefore be twice as long as values.
    void progressMean_data()
    {
        QTest::addColumn<QVector<int>>("ranges");
        QTest::addColumn<QVector<int>>("values");
        QTest::addColumn<QVector<bool>>("finished");
        QTest::addColumn<int>("bar");
        // 50 of 100 is 50 % and 40 of 40 is 100 %, so the mean is 75. Each watcher weighs the
        // same, however long its range: summing the steps first would give 90 of 140, about 64.
        QTest::newRow("50 % and 100 %") << QVector<int>{0, 100, 0, 40} << QVector<int>{50, 40}
                                        << QVector<bool>{false, false} << 75;
        // The expected 50 is the value 5 over the span 20 - 10 = 10. With the minimum taken off
        // first the share would be (5 - 10) / 10, below zero.
        QTest::newRow("minimum not subtracted") << QVector<int>{10, 20} << QVector<int>{5} << QVector<bool>{false}
                                                << 50;
        // A range of no length has no share to divide out, so while running it counts as 0 %: the
        // mean of 0 and 100 is 50.
        QTest::newRow("empty range, running") << QVector<int>{0, 0, 0, 10} << QVector<int>{0, 10}
                                              << QVector<bool>{false, false} << 50;
        // The same empty range counts as 100 % once its watcher has finished.
        QTest::newRow("empty range, finished") << QVector<int>{0, 0} << QVector<int>{0} << QVector<bool>{true}
                                               << 100;
    }
    void progressMean()
    {
        QFETCH(QVector<int>, ranges);
        QFETCH(QVector<int>, values);
        QFETCH(QVector<bool>, finished);
        QFETCH(int, bar);
        QWidget canvas;
        canvas.resize(600, 400);
        auto *indicator = new MappingProgressIndicator(&canvas);
        // The indicator is handed the address of each watcher, so the objects must stay put while
        // the vector grows; hence pointers to them and not the objects themselves.
        std::vector<std::unique_ptr<DrivenWatcher>> watchers;
        for (int i = 0; i < values.size(); ++i) {
            watchers.push_back(std::make_unique<DrivenWatcher>(ranges.at(2 * i), ranges.at(2 * i + 1)));
            indicator->addWatcher(&watchers.back()->watcher);
        }
        canvas.show();
        // A row with a finished watcher passes this at once, without waiting for the indicator to
        // appear. The other rows wait until it is on screen.
        QTRY_VERIFY(indicator->isVisible() || finished.contains(true));
        for (int i = 0; i < values.size(); ++i) {
            // The value goes in before the finish, because a finished future ignores further
            // progress values.
            watchers.at(size_t(i))->work.setProgressValue(values.at(i));
            if (finished.at(i))
                watchers.at(size_t(i))->work.reportFinished();
        }
        // Progress travels from the future to the watcher as posted events, so the bar reaches its
        // value only after the event loop has run.
        QTRY_COMPARE(indicator->progressBar()->value(), bar);
        if (bar == 75)
            SAVE_SCREENSHOT(&canvas, QStringLiteral("venue_mapping_progress"));
        // The indicator hides when no computation is left running. Finishing a future a second
        // time, as happens in the last row, has no effect.
        for (auto &watcher : watchers)
            watcher->work.reportFinished();
        QTRY_VERIFY(!indicator->isVisible());
        // A destroyed watcher leaves the list.
        watchers.clear();
        QCOMPARE(indicator->watcherCount(), 0);
    }

    // A bar on screen follows the watchers' reports (one per block of every
    // map) at most every progressStepMs: a burst of them is one new value.
    void progressStepsNotEachReport()
    {
        QWidget canvas;
        canvas.resize(600, 400);
        auto *indicator = new MappingProgressIndicator(&canvas);
        DrivenWatcher watcher(0, 100);
        indicator->addWatcher(&watcher.watcher);
        canvas.show();
        QTRY_VERIFY(indicator->isVisible());
        // The spy starts after the indicator has appeared, so value changes made while it was
        // being shown are not counted against the burst.
        QSignalSpy values(indicator->progressBar(), &QProgressBar::valueChanged);
        QElapsedTimer burst;
        burst.start();
        for (int value = 1; value <= 60; ++value) {
            watcher.work.setProgressValue(value);
            // Events run inside the loop so that reports are delivered while the burst goes on.
            // Without this the bar could see a single value after the loop, and the limit below
            // would hold even for an indicator that follows each report.
            QCoreApplication::processEvents();
        }
        // One value a step at most (a loaded machine takes several steps).
        const qint64 steps = burst.elapsed() / MappingProgressIndicator::progressStepMs;
        // The division drops the unfinished step, and the extra one allows for the value shown at
        // the very start. With a step of 100 ms, for instance, a burst of 250 ms gives 2 whole
        // steps and may show 3 values.
        QVERIFY2(values.count() <= steps + 1, qPrintable(QStringLiteral("%1 values in %2 ms")
                                                             .arg(values.count())
                                                             .arg(burst.elapsed())));
        // The last report may fall inside a step. It must still arrive once the step is over, so
        // the bar may not stay at an earlier value.
        QTRY_COMPARE(indicator->progressBar()->value(), 60);
        watcher.work.reportFinished();
        QTRY_VERIFY(!indicator->isVisible());
    }

    // While maps compute, the progress bar shows in the top right corner of
    // the canvas; on a canvas too narrow for it beside the top view's
    // buttons it goes below them instead of over them.
    void progressBesideTheButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide canvas") << 1200;
        QTest::newRow("narrow canvas") << 420;
    }
    void progressBesideTheButtons()
    {
        QFETCH(int, width);
        FakeVenueSimulation simulation;
        QWidget canvas;
        canvas.resize(width, 400);
        auto *control = new TopViewPlotControl(&simulation, &canvas);
        auto *indicator = new MappingProgressIndicator(&canvas);
        DrivenWatcher watcher(0, 100);
        indicator->addWatcher(&watcher.watcher);
        canvas.show();
        // The positions are read after the window is exposed, when the layout has settled.
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QTRY_VERIFY(indicator->isVisible());
        const QRect buttons = control->geometry();
        const QRect progress = indicator->geometry();
        QVERIFY2(!buttons.intersects(progress), qPrintable(QStringLiteral("%1,%2 %3x%4 over %5,%6 %7x%8")
                                                               .arg(progress.x()).arg(progress.y())
                                                               .arg(progress.width()).arg(progress.height())
                                                               .arg(buttons.x()).arg(buttons.y())
                                                               .arg(buttons.width()).arg(buttons.height())));
        // QRect::right() is the last column inside the rectangle, so a margin of 5 pixels on a
        // canvas 1200 wide puts it at 1194.
        QCOMPARE(progress.right(), width - 1 - 5);
        // The widths depend on font and style, so the expected place is worked out from the
        // measured sizes. An indicator 200 wide on the canvas of 420 would start at column 215,
        // and the buttons would have to end at 214 or before to leave it beside them.
        const bool roomBeside = buttons.right() < width - 5 - progress.width();
        // bottom() is the last row of the buttons and the row after it is the first free one; the
        // 5 is the same margin as at the top. Buttons ending at row 30 would put the indicator at
        // 36.
        QCOMPARE(progress.top(), roomBeside ? 5 : buttons.bottom() + 1 + 5);
        SAVE_SCREENSHOT(&canvas, QStringLiteral("venue_mapping_progress_%1").arg(width));
        watcher.work.reportFinished();
        QTRY_VERIFY(!indicator->isVisible());
    }

    // At start: 1/12 octave near 2053.5 Hz, grid points 24 to 26; other
    // types keep the band below the centre.
    void bandChoice_data()
    {
        // The expected numbers fit a grid whose point n lies at 1000 * 10^(n/80) Hz, with a band
        // given by its first point and its number of points, both ends counted.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("first");
        // Points 12 to 36 have 24 in the middle, which is 1000 * 10^0.3, about 1995 Hz. Their 24
        // steps span 0.3 of a decade, one base-ten octave.
        QTest::newRow("octave: the 2 kHz band") << int(Pxa::Din::Octave) << 25 << 12;
        // Points -132 to 108 make 240 steps, three decades from about 22.4 Hz to 22.4 kHz. The
        // first point is negative because the grid counts from 1 kHz.
        QTest::newRow("broadband: the single entry") << int(Pxa::Din::Broadband) << 241 << -132;
        // Points 20 to 28 again have 24 in the middle; 8 steps are a tenth of a decade, one third
        // of an octave.
        QTest::newRow("third: 2 kHz") << int(Pxa::Din::Third) << 9 << 20;
    }
    void bandChoice()
    {
        QFETCH(int, type);
        QFETCH(int, points);
        QFETCH(int, first);
        FakeVenueSimulation simulation;
        QWidget canvas;
        TopViewPlotControl control(&simulation, &canvas);
        // The control has already sent its starting band to the simulation when its constructor
        // returns; nothing was chosen yet. Its middle point 25 gives the centre checked below,
        // 10^(25/80) being 10^0.3125.
        QCOMPARE(simulation.bandPoints, 3);
        QCOMPARE(simulation.bandFirst, 24);
        QVERIFY(std::abs(control.bandCentre() - 1000.0 * std::pow(10.0, 0.3125)) < 1e-6);
        auto *types = control.findChild<QComboBox *>(QStringLiteral("bandTypeBox"));
        // The value of the band type serves as the index in the box, so the box has to list the
        // types in the order of the enum.
        types->setCurrentIndex(type);
        QCOMPARE(simulation.bandPoints, points);
        QCOMPARE(simulation.bandFirst, first);
    }

    // The switch drives the simulation; a change elsewhere only moves the box.
    // Mode buttons: at most one checked, each change announced once.
    void switchAndModes()
    {
        FakeVenueSimulation simulation;
        QWidget canvas;
        canvas.resize(700, 200);
        TopViewPlotControl control(&simulation, &canvas);
        auto *signal = control.findChild<QComboBox *>(QStringLiteral("signalBox"));
        signal->setCurrentIndex(1);
        QVERIFY(simulation.isSimulationEnabled());
        QCOMPARE(simulation.switchWrites, 1);
        // This call is itself the second write. A box that wrote back when it was moved from
        // outside would bring the count to three.
        simulation.setSimulationEnabled(false);
        QCOMPARE(signal->currentIndex(), 0);
        QCOMPARE(simulation.switchWrites, 2);

        QSignalSpy modes(&control, &TopViewPlotControl::modeChanged);
        auto *move = control.findChild<QPushButton *>(QStringLiteral("moveButton"));
        auto *modify = control.findChild<QPushButton *>(QStringLiteral("modifyButton"));
        canvas.show();
        QTest::mouseClick(move, Qt::LeftButton);
        QTest::mouseClick(modify, Qt::LeftButton);
        // Going from move to modify unchecks the first button as well, yet it is announced as one
        // change, so two clicks give two signals.
        QCOMPARE(modes.size(), 2);
        QCOMPARE(modes.at(1).first().value<Pxl::Orv::UiMode>(), Pxl::Orv::ModifyMode);
        QVERIFY(!move->isChecked());
        // A click on the button that is already checked releases it, which leads back to the
        // default mode.
        QTest::mouseClick(modify, Qt::LeftButton);
        QCOMPARE(modes.last().first().value<Pxl::Orv::UiMode>(), Pxl::Orv::DefaultMode);
        SAVE_SCREENSHOT(&canvas, QStringLiteral("venue_top_plot_control"));
    }

    void bandEdges_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        // Base-ten octaves: the edges lie 10^(+-3/(20 b)) from the centre.
        QTest::newRow("octave at 1 kHz") << int(Pxa::Din::Octave) << 1000.0 << 707.9457843841379
                                         << 1412.537544622754;
        QTest::newRow("third at 1 kHz") << int(Pxa::Din::Third) << 1000.0 << 891.2509381337456
                                        << 1122.0184543019634;
        QTest::newRow("three octaves at 1 kHz") << int(Pxa::Din::ThreeOctaves) << 1000.0 << 354.8133892335755
                                                << 2818.382931264455;
        // The broadband edges are fixed and do not follow from the centre: 2000 Hz is not the
        // geometric middle of 20 Hz and 20 kHz, which is about 632 Hz.
        QTest::newRow("broadband: 20 Hz to 20 kHz") << int(Pxa::Din::Broadband) << 2000.0 << 20.0 << 20000.0;
    }
    void bandEdges()
    {
        QFETCH(int, type);
        QFETCH(double, centre);
        QFETCH(double, lower);
        QFETCH(double, upper);
        // One level gives two points of equal height, its lower and its upper edge, so the curve
        // runs flat across the band.
        const QVector<QPointF> edges = bandEdgePoints(Pxa::Din::BandType(type), {QPointF(centre, 93.0)});
        QCOMPARE(edges.size(), 2);
        QVERIFY(std::abs(edges.at(0).x() - lower) < 1e-9 * upper);
        QVERIFY(std::abs(edges.at(1).x() - upper) < 1e-9 * upper);
        QCOMPARE(edges.at(0).y(), 93.0);
        QCOMPARE(edges.at(1).y(), 93.0);
        QVERIFY(bandEdgePoints(Pxa::Din::BandType(type), {}).isEmpty());
    }

    void frequencyGrid()
    {
        const QVector<double> &grid = plotFrequencyGrid();
        QCOMPARE(grid.size(), 1000);
        QVERIFY(std::abs(grid.first() - 20.0) < 1e-9);
        QVERIFY(std::abs(grid.last() - 20000.0) < 1e-6);
        // The points are spaced by a constant factor: 1000 points make 999 steps over a ratio of
        // 1000, so each step multiplies by about 1.0069.
        QVERIFY(std::abs(grid.at(1) / grid.at(0) - std::pow(1000.0, 1.0 / 999.0)) < 1e-12);
    }

    // Ten changes within the delay give one recalculation; none starts while
    // objects are being added or removed; a curve that is not computed is
    // hidden with state 0.
    void listenerCurveUpdates()
    {
        Venue venue;
        QVERIFY(venue.ok());
        Pxl::ListenerPosition *position = venue.addPosition(QVector3D(1, 2, 1.2f), 0.0, "Mix");
        PlainSpectrumPlot plot(venue.rig.manager.get(), &venue.simulation);
        // An attached curve belongs to the plot, which deletes it. The updater is declared after
        // the plot and so is gone before that happens.
        auto *curve = new QwtPlotCurve;
        curve->attach(&plot);
        ListenerCurve updater(curve, position, &plot);
        for (int i = 0; i < 10; ++i)
            updater.update();
        // update() only marks the curve as pending and returns; no event has run since the first
        // of the ten calls, so they all fall within one delay.
        QCOMPARE(updater.state(), int(AbstractSpectrumCurveUpdater::Pending));
        QTRY_COMPARE(updater.state(), int(AbstractSpectrumCurveUpdater::Shown));
        QCOMPARE(venue.simulation.spectrumRequests, 1);
        // The number of frequencies asked for is the size of the grid checked in frequencyGrid.
        QCOMPARE(venue.simulation.lastFrequencyCount, 1000);
        QCOMPARE(curve->dataSize(), size_t(1));
        QCOMPARE(curve->title().text(), QStringLiteral("Mix"));

        // Band mode: octave levels become flat steps.
        plot.bandMode = true;
        // With octave bands each level becomes two points, as in bandEdges: 1000 Hz gives about
        // 708 and 1413 Hz, 2000 Hz about 1416 and 2825 Hz. That makes the four points expected
        // below.
        venue.simulation.spectrum = {{1000.0, 90.0}, {2000.0, 85.0}};
        updater.update();
        QTRY_COMPARE(updater.state(), int(AbstractSpectrumCurveUpdater::Shown));
        QCOMPARE(venue.simulation.bandSpectrumRequests, 1);
        QCOMPARE(curve->dataSize(), size_t(4));

        // While a transition is open, the delay is postponed again and again.
        {
            // The transition is open before the update is asked for, and it ends with this block.
            Pxl::ScenarioDbManager::TransitionGuard transition(venue.rig.manager.get());
            s_delays = 0;
            const QtMessageHandler previous = qInstallMessageHandler(countDelays);
            updater.update();
            // Three messages show that the delay starts over each time it runs out during the
            // transition, instead of being postponed once.
            QTRY_VERIFY(s_delays >= 3);
            qInstallMessageHandler(previous);
            // The band request counted earlier is still the only one.
            QCOMPARE(venue.simulation.bandSpectrumRequests, 1);
            QCOMPARE(updater.state(), int(AbstractSpectrumCurveUpdater::Pending));
        }
        // No further update() is called: the postponed one goes ahead by itself once the
        // transition has ended.
        QTRY_COMPARE(venue.simulation.bandSpectrumRequests, 2);

        const int updates = plot.actionUpdates;
        position->setValue(QStringLiteral("is_computed"), false);
        updater.update();
        // Read without waiting: a position that is not computed is settled inside update(), with
        // no delay and no request to the simulation.
        QCOMPARE(updater.state(), int(AbstractSpectrumCurveUpdater::NoCurve));
        QVERIFY(!curve->isVisible());
        QCOMPARE(plot.actionUpdates, updates + 1);
    }

    // The embedded application style gives the views their colours.
    void embeddedStyleSetsTheViewProperties()
    {
        initApplicationStyle(QString());
        Venue venue;
        QVERIFY(venue.ok());
        QWidget window;
        window.setStyleSheet(loadApplicationStyle(&window));
        auto *top = new TopViewWidget(venue.rig.manager.get(), &venue.simulation, &window);
        auto *side = new SideViewWidget(venue.rig.manager.get(), &venue.simulation, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Properties given in a style sheet are written while a widget is being polished, so both
        // views must be polished before their properties are read.
        top->ensurePolished();
        side->ensurePolished();
        struct Expected
        {
            QWidget *view;
            const char *name;
            QVariant value;
        };
        // Transparency is written as a share of 255; 0.1 gives 25.5, which rounds to 26.
        const Expected table[] = {
            {top, "gridColor", QColor(255, 255, 255, qRound(0.1 * 255))},
            {top, "fontColor", QColor(Qt::white)},
            {top, "aimLineBaseColor", QColor(223, 72, 200)},
            {top, "rubberBandWidth", 2},
            {top, "handleBorderColor", QColor(75, 44, 24)},
            {top, "groupMarkerColor", QColor(255, 246, 232, qRound(0.7 * 255))},
            {top, "listenerObjectBorderColor", QColor(Qt::white)},
            {side, "speakerEdgeColor", QColor(227, 227, 227)},
            {side, "speakerEdgeInactiveColor", QColor(126, 240, 78)},
            {side, "aimLineBaseColor", QColor(223, 72, 200)},
            {side, "fontBackground", QBrush(QColor(3, 21, 27, qRound(0.7 * 255)))},
        };
        for (const Expected &e : table) {
            const QVariant actual = e.view->property(e.name);
            // Colours may differ by one step per channel, because the style may turn a fractional
            // alpha into 25 where the table has 26. Values of other types, such as the band width,
            // must match exactly.
            if (e.value.type() == QVariant::Color) {
                const QColor a = actual.value<QColor>();
                const QColor b = e.value.value<QColor>();
                QVERIFY2(std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
                             std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1,
                         e.name);
            } else if (e.value.type() == QVariant::Brush) {
                QVERIFY2(std::abs(actual.value<QBrush>().color().alpha() - e.value.value<QBrush>().color().alpha()) <= 1,
                         e.name);
            } else {
                QCOMPARE(actual, e.value);
            }
        }
        SAVE_SCREENSHOT(&window, QStringLiteral("venue_styled_views"));
    }

    // A map's image is rendered with each pixel column's and row's raster
    // cells worked out once: the pixels are those Qwt's own rendering gives,
    // bit for bit, for rasters of any size (a coarse raster's shifted
    // intervals, a side view's oblong one), levels beyond the colour range
    // and missing (NaN), an image reaching past the raster, and maps that
    // zoom, pan or turn an axis over.
    void mapImagesAreQwtsPixels_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QRectF>("raster");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QSize>("image");
        QTest::newRow("area map") << 200 << 200 << QRectF(-4, -6, 12, 8) << QRectF(-4, -6, 12, 8) << QSize(301, 203);
        // The raster starts 0.03 and 0.02 before the drawn area, a fraction of its cells, which
        // are 0.24 wide and 0.16 high.
        QTest::newRow("coarse raster") << 50 << 50 << QRectF(-4.03, -6.02, 12, 8) << QRectF(-4, -6, 12, 8)
                                       << QSize(290, 190);
        QTest::newRow("side view") << 300 << 37 << QRectF(-1, 0, 60, 7.4) << QRectF(-1, 0, 60, 7.4)
                                   << QSize(640, 95);
        // The area reaches one unit past the raster on each side. At 20 pixels a unit this leaves
        // a border 20 pixels wide for which there are no levels.
        QTest::newRow("image past the raster") << 40 << 30 << QRectF(0, 0, 4, 3) << QRectF(-1, -1, 6, 5)
                                               << QSize(120, 100);
        // The cells are 0.05 wide and high, so the area holds 14 by 8 of them and each covers 25
        // by 25 pixels; neighbouring pixels mostly share their cells.
        QTest::newRow("zoomed in") << 200 << 200 << QRectF(0, 0, 10, 10) << QRectF(3.3, 4.1, 0.7, 0.4)
                                   << QSize(350, 200);
    }
    void mapImagesAreQwtsPixels()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QRectF, raster);
        QFETCH(QRectF, area);
        QFETCH(QSize, image);
        // The spectrogram takes over the data in setData(), and the colour map in setColorMap(),
        // so neither is deleted here.
        auto *data = new MappingData;
        data->setResampleMode(QwtMatrixRasterData::BilinearInterpolation);
        data->setInterval(Qt::XAxis, QwtInterval(raster.left(), raster.right()));
        data->setInterval(Qt::YAxis, QwtInterval(raster.top(), raster.bottom()));
        data->setInterval(Qt::ZAxis, QwtInterval(70.0, 120.0));
        QVector<double> levels(columns * rows);
        for (int k = 0; k < levels.size(); ++k) {
            // The matrix is stored row by row: k runs along the columns first, so the remainder is
            // the column and the quotient the row.
            const int i = k % columns, j = k / columns;
            // Below, inside and above the colour range, and a few missing.
            levels[k] = 60.0 + 70.0 * (0.5 + 0.5 * std::sin(0.37 * i + 0.11 * j * j));
            if (k % 97 == 13)
                levels[k] = std::numeric_limits<double>::quiet_NaN();
        }
        data->setValueMatrix(levels, columns);
        MapSpectrogram spectrogram;
        spectrogram.setData(data);
        auto *colours = new QwtLinearColorMap(Qt::darkBlue, Qt::red, QwtColorMap::RGB);
        colours->addColorStop(0.3, Qt::cyan);
        colours->addColorStop(0.7, Qt::yellow);
        spectrogram.setColorMap(colours);
        for (const bool turned : {false, true}) {
            // Image pixel to plot coordinates, as the raster item maps them
            // (y turned over as on screen, or not).
            QwtScaleMap xMap, yMap;
            xMap.setPaintInterval(0, image.width());
            xMap.setScaleInterval(area.left(), area.right());
            yMap.setPaintInterval(0, image.height());
            // Swapping the ends of the scale turns the axis over: pixel row 0 then stands for the
            // largest y.
            if (turned)
                yMap.setScaleInterval(area.bottom(), area.top());
            else
                yMap.setScaleInterval(area.top(), area.bottom());
            const QImage fast = spectrogram.renderImageFast(xMap, yMap, area, image);
            const QImage qwt = spectrogram.renderImageAsQwt(xMap, yMap, area, image);
            // Format and size are compared first, since the loop below reads both images at the
            // same coordinates.
            QCOMPARE(fast.format(), qwt.format());
            QCOMPARE(fast.size(), qwt.size());
            int differing = 0;
            for (int y = 0; y < qwt.height(); ++y) {
                for (int x = 0; x < qwt.width(); ++x)
                    differing += fast.pixel(x, y) != qwt.pixel(x, y) ? 1 : 0;
            }
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
        }
    }

    // Labels escape names; positions show their total level or "-".
    void labels()
    {
        // The C locale fixes the decimal point, so the expected texts do not depend on the
        // machine's language settings.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(VenueLabels::positionLine(QVector3D(1.5f, -2.0f, 10.257f)),
                 QStringLiteral("x = 1.50 m | y = -2.00 m | z = 10.26 m"));
        // The name is escaped before the bold tags go round it; escaping afterwards would print
        // those tags as text.
        QCOMPARE(VenueLabels::boldName(QStringLiteral("A<b>&")), QStringLiteral("<b>A&lt;b&gt;&amp;</b>"));
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestVenueParts)
#include "tst_venueparts.moc"
