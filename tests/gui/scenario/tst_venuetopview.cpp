// The top view over a working scenario: SPL maps of audience areas computed
// by a simulation whose level is an analytic function of the point, the SPL
// range kept in the scenario row, fitting, zoom and pan, and the four
// interaction modes driven with mouse and keys as a user drives them.

#include <QAbstractButton>
#include <QScreen>
#include <QWindow>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "common/plots/axisadjuster.h"
#include "common/plots/geomgraphicsitem.h"
#include "common/plots/stylableplotpicker.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/virtualmatrixobject.h"
#include "pxl/core/metatypes.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/venue/scenariospeakergroups.h"
#include "scenario/venue/listenerareaplotitem.h"
#include "scenario/venue/loudspeakerplotitem.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/venue/positiontopplotitem.h"
#include "scenario/venue/speakergrouphook.h"
#include "scenario/venue/splmappasses.h"
#include "scenario/venue/topviewmodes.h"
#include "scenario/venue/topviewplotcontrol.h"
#include "scenario/venue/topviewwidget.h"
#include "common/plots/keptbordercanvas.h"
#include "common/containers/keptopacityeffect.h"
#include "support/autosplayrig.h"
#include "support/imagedifference.h"
#include "support/screenshots.h"
#include "support/shownwidget.h"
#include "support/widgettestmain.h"
#include "venuerig.h"

using namespace VenueRig;

namespace {

// Speaker groups kept in memory: the virtual matrix device stands for the
// scenario's selection group.
class MemoryGroups : public SpeakerGroupHook
{
public:
    explicit MemoryGroups(Pxl::DeviceObject *group) : m_group(group) {}
    bool isGroup(QObject *object) const override { return object && object == m_group; }
    QList<QObject *> members(QObject *group) const override
    {
        return group == m_group ? m_members : QList<QObject *>();
    }
    Pxl::DeviceObject *selectionGroup(bool create) override
    {
        if (create)
            created = true;
        return created ? m_group : nullptr;
    }
    void addMember(Pxl::DeviceObject *, Pxl::LoudspeakerSystemObject *system) override
    {
        m_members << system;
        emit m_group->somethingChanged(QStringLiteral("m2m.members"));
    }
    void removeMember(Pxl::DeviceObject *, Pxl::LoudspeakerSystemObject *system) override
    {
        m_members.removeAll(system);
        emit m_group->somethingChanged(QStringLiteral("m2m.members"));
    }

    bool created = false;

private:
    Pxl::DeviceObject *m_group;
    QList<QObject *> m_members;
};

// A window holding the top view, shown at a fixed size.
struct TopWindow
{
    explicit TopWindow(Venue &venue)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new TopViewWidget(venue.rig.manager.get(), &venue.simulation, window.get());
        layout->addWidget(view);
        window->resize(800, 600);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("The top view window was not exposed");
    }
    std::unique_ptr<QWidget> window;
    TopViewWidget *view = nullptr;
};

QPoint pinPixel(TopViewWidget *view, Pxl::ListenerPosition *position)
{
    const QVector3D at = position->position();
    return canvasPoint(view, QPointF(double(at.x()), double(at.y()))) + QPoint(0, -12);
}

QPoint speakerPixel(TopViewWidget *view, Pxl::LoudspeakerSystemObject *system)
{
    const QVector3D at = system->position();
    return canvasPoint(view, QPointF(double(at.x()), double(at.y())));
}

// The rigging test library whose cabinets are boxes 4 m wide, 3 m deep and
// 0.6 m high (larger than the systems' icons in a fitted view) with a
// diagonal on the top and the bottom face.
class BoxCabinetLibrary : public HalcyraTest::RiggingSpeakerLibrary
{
public:
    BoxCabinetLibrary()
        : RiggingSpeakerLibrary(-1.0, 0.4, R"({"format_version": 1, "edges": [
            [[0,0,0],[4,0,0]], [[4,0,0],[4,3,0]], [[4,3,0],[0,3,0]], [[0,3,0],[0,0,0]],
            [[0,0,0],[4,3,0]], [[0,3,0.6],[4,0,0.6]],
            [[0,0,0.6],[4,0,0.6]], [[4,0,0.6],[4,3,0.6]], [[4,3,0.6],[0,3,0.6]], [[0,3,0.6],[0,0,0.6]],
            [[0,0,0],[0,0,0.6]], [[4,0,0],[4,0,0.6]], [[4,3,0],[4,3,0.6]], [[0,3,0],[0,3,0.6]]]})")
    {
    }
};

// Two line arrays of three boxed cabinets, "Left" (5) at (0, 4) and "Right"
// (6) at (0, -4), both 8 m up and aiming along +x, over a floor area that
// holds every place the tests move them to (the fitted view stays).
class OutlineScenario : public HalcyraTest::ScenarioFileRig<BoxCabinetLibrary>
{
public:
    bool open()
    {
        QStringList rows{QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
                         QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                         QStringLiteral("DELETE FROM device WHERE id <> 1;"),
                         QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;"),
                         QStringLiteral("DELETE FROM listener_object_average;"),
                         QStringLiteral("DELETE FROM listener_object_geometry;"),
                         QStringLiteral("DELETE FROM listener_object;")};
        for (const auto &[id, name, y] : {std::tuple<int, const char *, double>{5, "Left", 4.0}, {6, "Right", -4.0}}) {
            rows << QStringLiteral("INSERT INTO device VALUES (%1, 1, '%2', NULL);").arg(id).arg(QLatin1String(name))
                 << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                   "pos_z, dir_phi, gain) VALUES (%1, 'RG', 0, %2, 8, 0, 0);")
                        .arg(id)
                        .arg(y);
            for (int c = 0; c < 3; ++c)
                rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, 'RG.mid', 0, 0, 0);")
                            .arg(id * 10 + c)
                            .arg(id);
        }
        rows << HalcyraTest::splayAreaRows(20, QStringLiteral("Floor"), -6, 0, 20, 20);
        return openRows(QStringLiteral("outlines.db"), rows);
    }
};

// The canvas as the view draws it now (a paint of its own, not a copy of
// the last one).
QImage freshCanvas(TopViewWidget *view)
{
    view->replot();
    return view->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The venue canvas with its frame drawn both ways.
class FrameCanvas : public KeptBorderCanvas
{
public:
    using KeptBorderCanvas::KeptBorderCanvas;
    QImage frame(bool kept)
    {
        QImage image(size(), QImage::Format_RGB32);
        image.fill(QColor(40, 90, 60));
        QPainter painter(&image);
        if (kept)
            drawBorder(&painter);
        else
            QwtPlotCanvas::drawBorder(&painter);
        return image;
    }
};

} // namespace

Q_DECLARE_METATYPE(std::function<void(Pxl::LoudspeakerSystemObject *)>)
Q_DECLARE_METATYPE(std::function<void(VenueRig::Venue &, TopViewWidget *)>)

namespace {

class TestVenueTopView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Pxl::registerMetaTypes();
        qRegisterMetaType<Pxl::DeviceObject *>();
        qRegisterMetaType<Pxl::ListenerObject *>();
    }

    // Each area computes its own 200 x 200 raster over its bounding
    // rectangle, one sample at each cell's lower corner at the surface height,
    // and draws it clipped to its outline.
    void areaMapsHoldTheLevelsAtTheirCellCorners()
    {
        Venue venue;
        QVERIFY2(venue.ok(), qPrintable(venue.rig.error));
        venue.simulation.answer = FakeVenueSimulation::OnPool;
        venue.simulation.enabled = true;
        venue.simulation.source = QVector3D(-5.0f, 3.0f, 1.5f);
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(2, 0), 45.0, 12.0, 8.0, 2.0, "Floor");
        QVERIFY(area);
        TopWindow top(venue);
        ListenerAreaPlotItem *item = top.view->areaItem(area);
        QVERIFY(item);
        QTRY_COMPARE(item->raster().valueMatrix().size(), 200 * 200);
        QCOMPARE(item->rasterColumns(), 200);

        const QRectF box = area->outlinePath().boundingRect();
        const QVector<double> values = item->raster().valueMatrix();
        struct Cell
        {
            int i;
            int j;
        };
        for (const Cell cell : {Cell{0, 0}, Cell{199, 0}, Cell{0, 199}, Cell{100, 57}, Cell{199, 199}}) {
            const double x = box.left() + cell.i * box.width() / 200.0;
            const double y = box.top() + cell.j * box.height() / 200.0;
            const QVector3D point(float(x), float(y), float(area->heightAt(QPointF(x, y))));
            // Single-precision points: 1e-4 dB is far above their rounding.
            QVERIFY2(std::abs(values.at(cell.j * 200 + cell.i) -
                              FakeVenueSimulation::levelAt(venue.simulation.source, point)) < 1e-4,
                     qPrintable(QStringLiteral("cell %1, %2").arg(cell.i).arg(cell.j)));
        }
        QCOMPARE(item->raster().interval(Qt::XAxis).minValue(), box.left());
        QCOMPARE(item->raster().interval(Qt::YAxis).maxValue(), box.bottom());

        // A corner of the turned rectangle's bounding box lies outside the
        // outline: the map leaves it alone; the middle is coloured.
        top.view->replot();
        const QImage withMap = top.view->canvas()->grab().toImage();
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_area_map"));
        area->setValue(QStringLiteral("is_computed"), false);
        top.view->replot();
        const QImage withoutMap = top.view->canvas()->grab().toImage();
        const QPoint corner = canvasPoint(top.view, box.topLeft() + QPointF(0.3, -0.3));
        const QPoint middle = canvasPoint(top.view, area->centre() + QPointF(1.0, 0.0));
        QCOMPARE(withMap.pixel(corner), withoutMap.pixel(corner));
        QVERIFY(withMap.pixel(middle) != withoutMap.pixel(middle));
    }

    // With the simulation off an area is drawn as before any map exists
    // (outline only), never in the colour scale; switched on, its map comes.
    void noAreaMapWhileTheSimulationIsOff()
    {
        Venue venue;
        QVERIFY2(venue.ok(), qPrintable(venue.rig.error));
        venue.simulation.answer = FakeVenueSimulation::OnPool;
        venue.simulation.source = QVector3D(-5.0f, 3.0f, 1.5f);
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(2, 0), 0.0, 12.0, 8.0, 0.0, "Floor");
        QVERIFY(area);
        TopWindow top(venue);
        ListenerAreaPlotItem *item = top.view->areaItem(area);
        QVERIFY(item);
        const QPoint middle = canvasPoint(top.view, area->centre() + QPointF(1.0, 0.0));
        top.view->replot();
        const QImage off = top.view->canvas()->grab().toImage();
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_simulation_off"));
        QCOMPARE(venue.simulation.splRequests, 0);
        // As an area without a computed map is drawn.
        area->setValue(QStringLiteral("is_computed"), false);
        top.view->replot();
        QCOMPARE(top.view->canvas()->grab().toImage().pixel(middle), off.pixel(middle));
        area->setValue(QStringLiteral("is_computed"), true);

        venue.simulation.setSimulationEnabled(true);
        QTRY_COMPARE(item->raster().valueMatrix().size(), 200 * 200);
        top.view->replot();
        QVERIFY(top.view->canvas()->grab().toImage().pixel(middle) != off.pixel(middle));
        venue.simulation.setSimulationEnabled(false);
        top.view->replot();
        QCOMPARE(top.view->canvas()->grab().toImage().pixel(middle), off.pixel(middle));
    }

    // A burst of changes starts one computation after the last; the result
    // of a cancelled computation never reaches the raster.
    void burstsCoalesceAndCancelledResultsAreDropped()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.enabled = true;
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(0, 0), 0.0, 10.0, 6.0);
        TopWindow top(venue);
        QTRY_COMPARE(venue.simulation.splRequests, 1);
        for (int i = 0; i < 100; ++i)
            area->setValue(QStringLiteral("pos_x"), 0.01 * i);
        QTRY_COMPARE(venue.simulation.splRequests, 2);
        ListenerAreaPlotItem *item = top.view->areaItem(area);
        venue.simulation.finishHeld(0);
        QCoreApplication::processEvents();
        QCOMPARE(item->raster().valueMatrix().size(), 4);
        venue.simulation.finishHeld(1);
        QTRY_COMPARE(item->raster().valueMatrix().size(), 200 * 200);
        const QVector3D first = venue.simulation.heldPoints.at(1).first();
        QVERIFY(std::abs(item->raster().valueMatrix().first() -
                         FakeVenueSimulation::levelAt(venue.simulation.source, first)) < 1e-9);
        QCOMPARE(venue.simulation.splRequests, 2);
    }

    // Starts that took the GUI thread past the budget in one turn of the
    // event loop make the next ones wait for the next turn, in order; a
    // view's later start replaces its waiting one, a cancel drops it, a
    // waiting start counts as running, and none starts once the simulation
    // is off.
    void startsPastTheBudgetWaitForTheNextTurn()
    {
        struct SlowStarts : FakeVenueSimulation
        {
            QFuture<double> splAtPoints(const QVector<QVector3D> &points) override
            {
                QThread::msleep(SplMapPasses::startBudgetMs + 2);
                return FakeVenueSimulation::splAtPoints(points);
            }
        };
        SlowStarts simulation;
        simulation.enabled = true;
        QVector<int> shownBy;
        std::vector<std::unique_ptr<SplMapPasses>> views;
        for (int v = 0; v < 5; ++v) {
            views.push_back(std::make_unique<SplMapPasses>([&shownBy, v](const QVector<double> &, int, bool) {
                shownBy.append(v);
                return true;
            }));
        }
        const auto points = [](float x) { return QVector<QVector3D>{{x, 0, 1}, {x, 1, 1}, {x, 2, 1}, {x, 3, 1}}; };
        // A turn of its own first: the budget counts from a turn's first start.
        QCoreApplication::processEvents();
        for (int v = 0; v < 5; ++v)
            views[v]->start(&simulation, points(float(v)), 2);
        QCOMPARE(views[0]->lastStarted(), quint64(1));
        QCOMPARE(shownBy, QVector<int>{0});
        for (int v = 1; v < 5; ++v) {
            QVERIFY(views[v]->isStartWaiting());
            QVERIFY(views[v]->isRunning());
            QCOMPARE(views[v]->lastStarted(), quint64(0));
        }
        views[2]->start(&simulation, points(20.0f), 2);
        views[3]->cancel();
        QVERIFY(!views[3]->isStartWaiting() && !views[3]->isRunning());
        views[4].reset();
        // One start a turn (each takes the whole budget), in the order they came.
        QCoreApplication::processEvents();
        QCOMPARE(shownBy, (QVector<int>{0, 1}));
        QTRY_COMPARE(shownBy, (QVector<int>{0, 1, 2}));
        QCOMPARE(simulation.lastPoints, points(20.0f));
        QCOMPARE(simulation.splRequests, 3);
        QCOMPARE(views[2]->lastStarted(), quint64(1));
        QCOMPARE(views[3]->lastStarted(), quint64(0));

        // Switched off while a start waits: none is made.
        QCoreApplication::processEvents();
        views[0]->start(&simulation, points(30.0f), 2);
        views[1]->start(&simulation, points(31.0f), 2);
        QVERIFY(views[1]->isStartWaiting());
        simulation.enabled = false;
        QTRY_VERIFY(!views[1]->isStartWaiting());
        QCOMPARE(views[1]->lastStarted(), quint64(1));
        QCOMPARE(simulation.splRequests, 4);
    }

    // The view cancels its map on every change. A map that ended just
    // before a change (its end not yet delivered) is complete, and Qt 5 marks
    // even a finished future cancelled: it is shown until the change's own
    // map arrives. Once the simulation is off no map is shown, complete or
    // not.
    void mapThatEndedBeforeTheNextChangeIsShown()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.enabled = true;
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(0, 0), 0.0, 10.0, 6.0);
        TopWindow top(venue);
        ListenerAreaPlotItem *item = top.view->areaItem(area);
        QVERIFY(item);
        QTRY_COMPARE(venue.simulation.splRequests, 1);
        const auto firstLevelOf = [&venue](int i) {
            return FakeVenueSimulation::levelAt(venue.simulation.source, venue.simulation.heldPoints.at(i).first());
        };
        venue.simulation.finishHeld(0);
        area->setValue(QStringLiteral("pos_x"), 3.0);
        QVERIFY(venue.simulation.held.at(0).isCanceled());
        QTRY_COMPARE(item->raster().valueMatrix().size(), 200 * 200);
        QCOMPARE(item->raster().valueMatrix().first(), firstLevelOf(0));
        QTRY_COMPARE(venue.simulation.splRequests, 2);
        QVERIFY(std::abs(firstLevelOf(1) - firstLevelOf(0)) > 0.1);
        venue.simulation.finishHeld(1);
        QTRY_COMPARE(item->raster().valueMatrix().first(), firstLevelOf(1));
        top.view->replot();
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_map_ended_before_the_change"));

        // Switched off after the next map ended: that map is not shown.
        area->setValue(QStringLiteral("pos_x"), 6.0);
        QTRY_COMPARE(venue.simulation.splRequests, 3);
        venue.simulation.finishHeld(2);
        venue.simulation.setSimulationEnabled(false);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(item->raster().valueMatrix().first(), firstLevelOf(1));
    }

    // A map the simulation does not answer at once shows a coarse raster
    // first: every fourth point of every fourth row of the full raster,
    // asked ahead of the full map, each sample drawn where the full map
    // draws it; then the full map. Whatever order the passes end in, the
    // raster never goes back from a change's full map to its coarse raster,
    // nor from a newer change's map to an older one; a pass stopped part way
    // is never shown, one that ended before the next change is.
    void coarseRasterFirstThenTheFullMap_data()
    {
        // Each step ends a pass ("coarse n", "full n" of the n-th map) or
        // moves the area ("move"; "coarse n, move" ends the pass and moves
        // before its end is delivered), then names what the raster shows.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("coarse, then full") << QStringList{"coarse 0 = coarse 0", "full 0 = full 0"};
        QTest::newRow("full, then a late coarse") << QStringList{"full 0 = full 0", "coarse 0 = full 0"};
        QTest::newRow("moved before any pass ended")
            << QStringList{"move = none", "coarse 0 = none", "full 0 = none", "coarse 1 = coarse 1", "full 1 = full 1"};
        QTest::newRow("moved while the full map ran")
            << QStringList{"coarse 0 = coarse 0", "move = coarse 0", "full 0 = coarse 0", "full 1 = full 1",
                           "coarse 1 = full 1"};
        QTest::newRow("the newer change's coarse raster after the older full map")
            << QStringList{"full 0 = full 0", "move = full 0", "coarse 1 = coarse 1", "full 1 = full 1"};
        QTest::newRow("coarse raster that ended just before a move")
            << QStringList{"coarse 0, move = coarse 0", "full 0 = coarse 0", "full 1 = full 1"};
    }
    void coarseRasterFirstThenTheFullMap()
    {
        QFETCH(QStringList, steps);
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.ahead = true;
        venue.simulation.enabled = true;
        venue.simulation.source = QVector3D(-5.0f, 3.0f, 1.5f);
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(2, 0), 30.0, 12.0, 8.0, 2.0, "Floor");
        QVERIFY(area);
        TopWindow top(venue);
        ListenerAreaPlotItem *item = top.view->areaItem(area);
        QVERIFY(item);
        int maps = 1;
        // Map n asks for its full raster (held 2n) and then, ahead, for its
        // coarse one (held 2n + 1).
        QTRY_COMPARE(venue.simulation.held.size(), 2);
        const auto pass = [](const QString &name) {
            const QStringList words = name.split(QLatin1Char(' '));
            return 2 * words.value(1).toInt() + (words.first() == QLatin1String("coarse") ? 1 : 0);
        };
        // The levels of a held pass, as the raster must hold them.
        const auto levelsOf = [&venue](int i) {
            QVector<double> levels;
            for (const QVector3D &p : venue.simulation.heldPoints.at(i))
                levels.append(FakeVenueSimulation::levelAt(venue.simulation.source, p));
            return levels;
        };
        for (const QString &step : steps) {
            const QStringList parts = step.split(QStringLiteral(" = "));
            const QString action = parts.first();
            const QString shown = parts.last();
            if (action != QLatin1String("move")) {
                venue.simulation.finishHeld(pass(action.section(QLatin1Char(','), 0, 0)));
            }
            if (action.endsWith(QLatin1String("move"))) {
                area->setValue(QStringLiteral("pos_x"), 2.0 + maps);
                ++maps;
                QTRY_COMPARE(venue.simulation.held.size(), 2 * maps);
            }
            // Every end the watchers post is delivered.
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            if (shown == QLatin1String("none")) {
                QVERIFY2(item->raster().valueMatrix().size() == 4, qPrintable(step));
            } else {
                const int i = pass(shown);
                const bool full = shown.startsWith(QLatin1String("full"));
                QCOMPARE(venue.simulation.heldAhead.at(i), !full);
                QVERIFY2(item->raster().valueMatrix() == levelsOf(i), qPrintable(step));
                QCOMPARE(item->raster().numColumns(), full ? 200 : 50);
                QCOMPARE(item->mapPasses()->isShownFull(), full);
                // Where the full map draws its sample (4i, 4j) (bilinear
                // resampling gives a sample at the centre of its cell), the
                // raster gives that sample's level, the coarse raster's
                // corners included (its last sample is not the full raster's
                // last): the coarse raster is drawn where its samples belong.
                const QRectF box = area->outlinePath().boundingRect();
                const int coarsePass = i | 1;
                for (const QPoint c : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 49), QPoint(49, 49), QPoint(17, 33)}) {
                    const double x = box.left() + (4 * c.x() + 0.5) * box.width() / 200;
                    const double y = box.top() + (4 * c.y() + 0.5) * box.height() / 200;
                    const double level = FakeVenueSimulation::levelAt(
                        venue.simulation.source, venue.simulation.heldPoints.at(coarsePass).at(c.y() * 50 + c.x()));
                    QVERIFY2(std::abs(item->raster().value(x, y) - level) < 1e-9,
                             qPrintable(QStringLiteral("%1, sample (%2, %3): %4 dB drawn, %5 dB")
                                            .arg(step)
                                            .arg(4 * c.x())
                                            .arg(4 * c.y())
                                            .arg(item->raster().value(x, y))
                                            .arg(level)));
                }
            }
            if (step == steps.first() && QByteArray(QTest::currentDataTag()) == "coarse, then full")
                SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_coarse_raster"));
        }
        if (QByteArray(QTest::currentDataTag()) == "coarse, then full")
            SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_full_after_coarse"));

        // Each coarse raster was sampled at every fourth cell corner of every
        // fourth row of its map's full raster, over the same rectangle.
        for (int n = 0; n < maps; ++n) {
            const QVector<QVector3D> &full = venue.simulation.heldPoints.at(2 * n);
            const QVector<QVector3D> &coarse = venue.simulation.heldPoints.at(2 * n + 1);
            QCOMPARE(full.size(), 200 * 200);
            QCOMPARE(coarse.size(), 50 * 50);
            for (int j = 0; j < 50; ++j) {
                for (int i = 0; i < 50; ++i)
                    QCOMPARE(coarse.at(j * 50 + i), full.at(4 * j * 200 + 4 * i));
            }
        }
        const QRectF box = area->outlinePath().boundingRect();
        QCOMPARE(item->raster().interval(Qt::XAxis), QwtInterval(box.left(), box.right()));
        QCOMPARE(item->raster().interval(Qt::YAxis), QwtInterval(box.top(), box.bottom()));
    }

    // A map the simulation answers at once (one it keeps in memory) is shown
    // at once and in full: no coarse raster is asked for or shown.
    void mapAnsweredAtOnceShowsNoCoarseRaster()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::AtOnce;
        venue.simulation.ahead = true;
        venue.simulation.enabled = true;
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(0, 0), 0.0, 10.0, 6.0);
        TopWindow top(venue);
        ListenerAreaPlotItem *item = top.view->areaItem(area);
        QVERIFY(item);
        // The first map may be shown while the window is being exposed.
        QTRY_COMPARE(item->mapPasses()->shownMap(), quint64(1));
        QVERIFY(item->mapPasses()->isShownFull());
        QCOMPARE(item->raster().valueMatrix().size(), 200 * 200);
        QSignalSpy shown(item->mapPasses(), &SplMapPasses::mapShown);
        area->setValue(QStringLiteral("pos_x"), 1.0);
        venue.simulation.setFrequencyBand(Pxa::FractionalOctaveBands(3, 24, 24));
        QTRY_COMPARE(venue.simulation.splRequests, 2);
        QTRY_COMPARE(shown.count(), 1);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 1);
        for (const QList<QVariant> &arguments : shown)
            QVERIFY(arguments.at(1).toBool());
        QCOMPARE(venue.simulation.aheadRequests, 0);
    }

    // A raster that moves tells the simulation which points its view left:
    // the last map's full and coarse points, once; a map of the same points
    // (a change of the model or the band) leaves none.
    void movedRasterTellsThePointsItLeft()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.ahead = true;
        venue.simulation.enabled = true;
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(0, 0), 0.0, 10.0, 6.0);
        TopWindow top(venue);
        ListenerAreaPlotItem *item = top.view->areaItem(area);
        QVERIFY(item);
        QTRY_COMPARE(venue.simulation.splRequests, 1);
        QCOMPARE(venue.simulation.aheadRequests, 1);
        const QVector<QVector3D> first = venue.simulation.lastPoints;
        venue.simulation.finishAllHeld();
        venue.simulation.rebuild();
        venue.simulation.setFrequencyBand(Pxa::FractionalOctaveBands(3, 24, 24));
        QTRY_COMPARE(venue.simulation.splRequests, 2);
        QVERIFY(venue.simulation.left.isEmpty());
        area->setValue(QStringLiteral("pos_x"), 1.0);
        QTRY_COMPARE(venue.simulation.splRequests, 3);
        QCOMPARE(venue.simulation.left.size(), 2);
        QCOMPARE(venue.simulation.left.at(0), first);
        QCOMPARE(venue.simulation.left.at(1), SplMapPasses::coarsePoints(first, ListenerAreaPlotItem::rasterSide));
        QVERIFY(venue.simulation.lastPoints != first);
        venue.simulation.finishAllHeld();
        QTRY_COMPARE(item->raster().valueMatrix().size(), 200 * 200);
        // The area's view ends with the window: its points are left too.
        const QVector<QVector3D> last = venue.simulation.lastPoints;
        top.window.reset();
        QVERIFY(venue.simulation.left.size() >= 4);
        QVERIFY(venue.simulation.left.contains(last));
    }

    // Closing the window while a computation runs returns at once; results
    // that were already queued are not delivered to the gone view.
    void closingWhileComputingReturnsAtOnce()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.enabled = true;
        venue.addRectangle(QPointF(0, 0), 0.0, 10.0, 6.0);
        venue.addRectangle(QPointF(20, 0), 0.0, 10.0, 6.0);
        auto top = std::make_unique<TopWindow>(venue);
        QTRY_COMPARE(venue.simulation.splRequests, 2);
        venue.simulation.finishHeld(0);
        top.reset();
        QVERIFY(!venue.simulation.held.at(1).isFinished());
        QCoreApplication::processEvents();
        venue.simulation.finishHeld(1);
        QCoreApplication::processEvents();
    }

    // The range comes from the scenario row without writing it back; a
    // change through the axis editor is stored and announced.
    void splRangeLivesInTheScenarioRow()
    {
        Venue venue({QStringLiteral("UPDATE scenario SET mapping_splrange_lo = 60, mapping_splrange_hi = 110;")});
        QVERIFY(venue.ok());
        venue.simulation.enabled = true;
        venue.addRectangle(QPointF(0, 0), 0.0, 10.0, 6.0);
        TopWindow top(venue);
        QCOMPARE(top.view->splRange(), QwtInterval(60, 110));
        QVERIFY(top.view->axisEnabled(QwtPlot::yRight));
        QCOMPARE(top.view->axisInterval(QwtPlot::yRight).minValue(), 60.0);
        QSignalSpy limits(top.view, &TopViewWidget::splLimitsChanged);
        top.view->axisAdjuster()->upperBox()->setValue(115.0);
        QCOMPARE(limits.size(), 1);
        QCOMPARE(limits.last().first().value<QwtInterval>(), QwtInterval(60, 115));
        QCOMPARE(venue.rig.manager->scenario()->value(QStringLiteral("mapping_splrange_hi")).toDouble(), 115.0);
        QCOMPARE(venue.rig.manager->scenario()->value(QStringLiteral("mapping_splrange_lo")).toDouble(), 60.0);

        // Switched off, the colour bar goes.
        venue.simulation.setSimulationEnabled(false);
        QVERIFY(!top.view->axisEnabled(QwtPlot::yRight));
    }

    void fitZoomAndPan_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("margin");
        QTest::newRow("100 m wide") << 100.0 << 5.0;
        QTest::newRow("4 m wide") << 4.0 << 1.0;
    }
    // The first showing fits the scenario with its margin; zoom stops at its
    // limits; panning keeps the ground under the cursor.
    void fitZoomAndPan()
    {
        QFETCH(double, width);
        QFETCH(double, margin);
        Venue venue;
        QVERIFY(venue.ok());
        venue.addRectangle(QPointF(0, 0), 0.0, width, 2.0);
        TopWindow top(venue);
        const QRectF bounds = QRectF(0, -1, width, 2).adjusted(-margin, -margin, margin, margin);
        // The first showing fits: the whole venue is in sight.
        QVERIFY(top.view->axisInterval(QwtPlot::xBottom).minValue() <= bounds.left() + 1e-6);
        QVERIFY(top.view->axisInterval(QwtPlot::xBottom).maxValue() >= bounds.right() - 1e-6);
        // The fit button fits the canvas as it is now, below the control
        // strip: the venue's centre in the middle of the canvas's width and
        // of its height below the strip (within 2 px: the shift is whole
        // pixels, and the canvas's frame takes a pixel).
        auto *fit = top.view->plotControl()->findChild<QAbstractButton *>(QStringLiteral("fitToScenarioButton"));
        top.view->zoomBy(3.0);
        QTest::mouseClick(fit, Qt::LeftButton);
        const QSize canvas = top.view->canvas()->size();
        const int strip = top.view->plotControl()->geometry().bottom() + 1;
        const double below = canvas.height() - strip;
        const double expected = std::min(canvas.width() / bounds.width(), below / bounds.height());
        QVERIFY2(std::abs(top.view->viewScale() - expected) < 0.03 * expected,
                 qPrintable(QStringLiteral("%1 %2").arg(top.view->viewScale()).arg(expected)));
        const double x = top.view->canvasMap(QwtPlot::xBottom).transform(bounds.center().x());
        const double y = top.view->canvasMap(QwtPlot::yLeft).transform(bounds.center().y());
        QVERIFY2(std::abs(x - canvas.width() / 2.0) <= 2.0 && std::abs(y - (strip + below / 2.0)) <= 2.0,
                 qPrintable(QStringLiteral("centre at %1, %2 px in a canvas of %3 x %4 below a strip of %5 px")
                                .arg(x)
                                .arg(y)
                                .arg(canvas.width())
                                .arg(canvas.height())
                                .arg(strip)));

        // Pan: the point grabbed stays under the mouse.
        const QPoint from(300, 200);
        const QPointF grabbed = plotPoint(top.view, from);
        press(top.view, from);
        moveTo(top.view, from + QPoint(37, -21), Qt::LeftButton);
        release(top.view, from + QPoint(37, -21));
        const QPointF under = plotPoint(top.view, from + QPoint(37, -21));
        QVERIFY(std::abs(under.x() - grabbed.x()) < 1.0 / top.view->viewScale());
        QVERIFY(std::abs(under.y() - grabbed.y()) < 1.0 / top.view->viewScale());

        // The wheel keeps the point under the cursor; limits hold.
        // The cursor stays at one place of the widget while the canvas may
        // move by a few pixels when the tick labels change.
        const QPoint cursor = top.view->canvas()->mapTo(top.view, QPoint(420, 250));
        const QPointF before = plotPoint(top.view, top.view->canvas()->mapFrom(top.view, cursor));
        QWheelEvent wheel(QPointF(cursor), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(top.view, &wheel);
        const QPointF after = plotPoint(top.view, top.view->canvas()->mapFrom(top.view, cursor));
        QVERIFY(std::abs(after.x() - before.x()) < 2.0 / top.view->viewScale());
        QVERIFY(std::abs(after.y() - before.y()) < 2.0 / top.view->viewScale());
        for (int i = 0; i < 80; ++i)
            top.view->zoomBy(1.25);
        QCOMPARE(top.view->viewScale(), 1000.0f);
        for (int i = 0; i < 120; ++i)
            top.view->zoomBy(0.8);
        QCOMPARE(top.view->viewScale(), 0.1f);
    }

    void dragsWriteOnEveryMove_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("keyX");
        QTest::newRow("listener position") << "position" << "pos_x";
        QTest::newRow("audience area") << "area" << "pos_x";
        QTest::newRow("loudspeaker system") << "speaker" << "ls.pos_x";
    }
    // Ctrl held over the view: a drag by 2 m writes start + offset on every
    // move, Escape before the release writes the start back.
    void dragsWriteOnEveryMove()
    {
        QFETCH(QString, kind);
        QFETCH(QString, keyX);
        Venue venue(speakerRows(5, "Main", 4, -3, 6, 0));
        QVERIFY(venue.ok());
        Pxl::ListenerPosition *position = venue.addPosition(QVector3D(-4, 2, 1.2f), 0.0, "Mix");
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(-2, 6), 0.0, 6.0, 4.0);
        Pxl::LoudspeakerSystemObject *system = venue.system("Main");
        QVERIFY(position && area && system);
        TopWindow top(venue);
        hoverOver(top.view);
        QTest::keyPress(top.window.get(), Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::MoveMode);
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_mode_move"));

        Pxl::AbstractPersistentObject *object = nullptr;
        QPoint start;
        if (kind == QLatin1String("position")) {
            object = position;
            start = pinPixel(top.view, position);
        } else if (kind == QLatin1String("area")) {
            object = area;
            start = canvasPoint(top.view, QPointF(-2, 7));
        } else {
            object = system;
            start = speakerPixel(top.view, system);
        }
        const double x0 = object->value(keyX).toDouble();
        const QString keyY = keyX.left(keyX.size() - 1) + QLatin1Char('y');
        const double y0 = object->value(keyY).toDouble();
        const QVariant z0 = object->value(keyX.left(keyX.size() - 1) + QLatin1Char('z'));
        moveTo(top.view, start);
        QCOMPARE(top.view->hoveredObject(), static_cast<QObject *>(object));
        press(top.view, start, Qt::LeftButton, Qt::ControlModifier);
        const QPointF startPoint = plotPoint(top.view, start);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = canvasPoint(top.view, startPoint + QPointF(0.5 * step, 0.0));
            moveTo(top.view, at, Qt::LeftButton, Qt::ControlModifier);
            const double moved = plotPoint(top.view, at).x() - startPoint.x();
            QVERIFY2(std::abs(object->value(keyX).toDouble() - (x0 + moved)) < 1e-3,
                     qPrintable(QStringLiteral("step %1: %2").arg(step).arg(object->value(keyX).toDouble())));
        }
        QVERIFY(std::abs(object->value(keyX).toDouble() - (x0 + 2.0)) < 2.0 / top.view->viewScale());
        QCOMPARE(object->value(keyX.left(keyX.size() - 1) + QLatin1Char('z')), z0);
        QTest::keyPress(top.window.get(), Qt::Key_Escape);
        QVERIFY(std::abs(object->value(keyX).toDouble() - x0) < 1e-4);
        QVERIFY(std::abs(object->value(keyY).toDouble() - y0) < 1e-4);
        release(top.view, start, Qt::LeftButton, Qt::ControlModifier);
        QTest::keyRelease(top.window.get(), Qt::Key_Control);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::DefaultMode);
    }

    // Releasing Ctrl during a drag keeps the move mode until the drag ends;
    // leaving the view returns to the default mode.
    void modeKeysWaitForTheDrag()
    {
        Venue venue;
        QVERIFY(venue.ok());
        Pxl::ListenerPosition *position = venue.addPosition(QVector3D(0, 0, 1.2f));
        TopWindow top(venue);
        hoverOver(top.view);
        QTest::keyPress(top.window.get(), Qt::Key_Control, Qt::ControlModifier);
        const QPoint pin = pinPixel(top.view, position);
        moveTo(top.view, pin);
        press(top.view, pin);
        QTest::keyRelease(top.window.get(), Qt::Key_Control);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::MoveMode);
        QTest::keyPress(top.window.get(), Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::MoveMode);
        release(top.view, pin);
        QTest::keyRelease(top.window.get(), Qt::Key_Alt);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::DefaultMode);

        auto *move = top.view->plotControl()->findChild<QAbstractButton *>(QStringLiteral("moveButton"));
        QTest::mouseClick(move, Qt::LeftButton);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::MoveMode);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(top.view, &leave);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::DefaultMode);
        QVERIFY(!move->isChecked());
    }

    void aimLineAngles_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("angle");
        QTest::newRow("right") << QPointF(8, 0) << 0.0;
        QTest::newRow("below") << QPointF(0, -8) << 90.0;
        QTest::newRow("above") << QPointF(0, 8) << 270.0;
        QTest::newRow("left") << QPointF(-8, 0) << 180.0;
    }
    // Alt over the view: the aim line is the handle; dragging it turns the
    // system clockwise from the x axis.
    void aimLineAngles()
    {
        QFETCH(QPointF, offset);
        QFETCH(double, angle);
        Venue venue(speakerRows(5, "Main", 0, 0, 6, 30));
        QVERIFY(venue.ok());
        Pxl::LoudspeakerSystemObject *system = venue.system("Main");
        TopWindow top(venue);
        hoverOver(top.view);
        top.view->setViewCentre(QPointF(0, 0));
        top.view->zoomBy(20.0 / double(top.view->viewScale()));
        QTest::keyPress(top.window.get(), Qt::Key_Alt, Qt::AltModifier);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::ModifyMode);
        LoudspeakerPlotItem *item = top.view->speakerItem(system);
        const QPointF onLine = system->directionLine(5.0).p2();
        const QPoint grab = canvasPoint(top.view, onLine);
        moveTo(top.view, grab);
        QCOMPARE(item->hoveredHandle(), 0);
        QCOMPARE(item->aimLine()->pen().width(), 2);
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_mode_modify"));
        press(top.view, grab, Qt::LeftButton, Qt::AltModifier);
        moveTo(top.view, canvasPoint(top.view, offset), Qt::LeftButton, Qt::AltModifier);
        QVERIFY2(std::abs(system->dirPhi() - angle) < 0.5, qPrintable(QString::number(system->dirPhi())));
        release(top.view, canvasPoint(top.view, offset), Qt::LeftButton, Qt::AltModifier);
        // Far from the line the handle goes and the line is thin again.
        moveTo(top.view, canvasPoint(top.view, -1.5 * offset + QPointF(0.5, 0.5)));
        QCOMPARE(item->hoveredHandle(), -1);
        QCOMPARE(item->aimLine()->pen().width(), 1);
    }

    // A vertex of an area on a loudspeaker's aim line is grabbed rather than
    // the line (priority 1 over 0).
    void vertexWinsOverAimLine()
    {
        Venue venue(speakerRows(5, "Main", -10, 0, 6, 0));
        QVERIFY(venue.ok());
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(0, 0), 0.0, 8.0, 6.0);
        Pxl::LoudspeakerSystemObject *system = venue.system("Main");
        TopWindow top(venue);
        hoverOver(top.view);
        QTest::keyPress(top.window.get(), Qt::Key_Alt, Qt::AltModifier);
        const QVector<QPointF> handles = area->handlePoints();
        int onLine = -1;
        for (int i = 1; i < handles.size(); ++i) {
            if (std::abs(handles.at(i).y()) < 1e-9 && handles.at(i).x() > -10.0)
                onLine = i;
        }
        QVERIFY2(onLine > 0, "a handle of the rectangle lies on the x axis");
        const QPoint at = canvasPoint(top.view, handles.at(onLine));
        moveTo(top.view, at);
        QCOMPARE(top.view->areaItem(area)->hoveredHandle(), onLine);
        QCOMPARE(top.view->speakerItem(system)->hoveredHandle(), -1);
        const double before = area->value(QStringLiteral("rect.pos_x")).toDouble();
        press(top.view, at, Qt::LeftButton, Qt::AltModifier);
        moveTo(top.view, at + QPoint(0, -30), Qt::LeftButton, Qt::AltModifier);
        release(top.view, at + QPoint(0, -30), Qt::LeftButton, Qt::AltModifier);
        QCOMPARE(system->dirPhi(), 0.0);
        QVERIFY(area->value(QStringLiteral("rect.pos_x")).toDouble() != before ||
                area->value(QStringLiteral("rect.pos_y")).toDouble() != 6.0 ||
                area->value(QStringLiteral("dir_phi")).toDouble() != 0.0);
    }

    // Shift over the view: a click toggles a system in the selection group
    // (made on the first click), a rubber band adds every system inside it.
    void selectionGroup()
    {
        QStringList rows = speakerRows(5, "A", -6, 0, 6, 0);
        rows << speakerRows(6, "B", 0, 0, 6, 0) << speakerRows(7, "C", 6, 0, 6, 0) << speakerRows(8, "D", 0, 12, 6, 0);
        Venue venue(rows);
        QVERIFY(venue.ok());
        Pxl::DeviceObject *group = venue.devices()->virtualMatrix();
        QVERIFY(group);
        MemoryGroups groups(group);
        TopWindow top(venue);
        top.view->setSpeakerGroupHook(&groups);
        QSignalSpy selected(top.view, &TopViewWidget::deviceSelected);
        hoverOver(top.view);
        QTest::keyPress(top.window.get(), Qt::Key_Shift, Qt::ShiftModifier);
        QCOMPARE(top.view->mode()->mode(), Pxl::Orv::SelectMode);

        const QPoint b = speakerPixel(top.view, venue.system("B"));
        moveTo(top.view, b);
        press(top.view, b, Qt::LeftButton, Qt::ShiftModifier);
        release(top.view, b, Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(groups.created);
        QCOMPARE(groups.members(group), QList<QObject *>{venue.system("B")});
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.last().first().value<Pxl::DeviceObject *>(), group);
        top.view->setEditedObject(group);
        QVERIFY(top.view->speakerItem(venue.system("B"))->isGroupMarkerVisible());
        QVERIFY(!top.view->speakerItem(venue.system("A"))->isGroupMarkerVisible());

        press(top.view, b, Qt::LeftButton, Qt::ShiftModifier);
        release(top.view, b, Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(groups.members(group).isEmpty());
        QCOMPARE(selected.size(), 1);
        QVERIFY(!top.view->speakerItem(venue.system("B"))->isGroupMarkerVisible());

        // A band from beside A to beside C over the three on the x axis.
        const QPoint from = canvasPoint(top.view, QPointF(-8, 3));
        const QPoint to = canvasPoint(top.view, QPointF(8, -3));
        moveTo(top.view, from);
        press(top.view, from, Qt::LeftButton, Qt::ShiftModifier);
        moveTo(top.view, (from + to) / 2, Qt::LeftButton, Qt::ShiftModifier);
        moveTo(top.view, to, Qt::LeftButton, Qt::ShiftModifier);
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_mode_select"));
        release(top.view, to, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(groups.members(group).size(), 3);
        QVERIFY(!groups.members(group).contains(venue.system("D")));
        QCOMPARE(selected.size(), 2);
        QVERIFY(top.view->speakerItem(venue.system("C"))->isGroupMarkerVisible());
        top.view->setEditedObject(nullptr);
        QVERIFY(!top.view->speakerItem(venue.system("C"))->isGroupMarkerVisible());
    }

    // The same with the scenario's own groups: the first Shift click makes
    // the stored "Selection" group with the system, the second takes it out.
    void selectionGroupOfTheScenario()
    {
        Venue venue(speakerRows(5, "A", -6, 0, 6, 0) + speakerRows(6, "B", 0, 0, 6, 0));
        QVERIFY(venue.ok());
        QVERIFY(venue.devices()->speakerGroups().isEmpty());
        ScenarioSpeakerGroups groups(venue.devices());
        QVERIFY(!groups.selectionGroup(false));
        TopWindow top(venue);
        top.view->setSpeakerGroupHook(&groups);
        hoverOver(top.view);
        QTest::keyPress(top.window.get(), Qt::Key_Shift, Qt::ShiftModifier);
        const QPoint b = speakerPixel(top.view, venue.system("B"));
        moveTo(top.view, b);
        press(top.view, b, Qt::LeftButton, Qt::ShiftModifier);
        release(top.view, b, Qt::LeftButton, Qt::ShiftModifier);
        Pxl::DeviceObject *group = groups.selectionGroup(false);
        QVERIFY(group);
        QVERIFY(groups.isGroup(group));
        QVERIFY(!groups.isGroup(venue.system("B")));
        QCOMPARE(group->name(), QStringLiteral("Selection"));
        QCOMPARE(groups.members(group), QList<QObject *>{venue.system("B")});
        top.view->setEditedObject(group);
        QVERIFY(top.view->speakerItem(venue.system("B"))->isGroupMarkerVisible());
        press(top.view, b, Qt::LeftButton, Qt::ShiftModifier);
        release(top.view, b, Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(groups.members(group).isEmpty());
        QVERIFY(!top.view->speakerItem(venue.system("B"))->isGroupMarkerVisible());
        QCOMPARE(venue.devices()->speakerGroups().size(), 1);
    }

    // A position's label shows its total level with one decimal, or "-"
    // while it has none. The label shows while the pin is hovered: a new
    // level draws the view's kept layer again only then (every move of a
    // system brings each position's level anew, at a hundred systems in
    // as many turns of the event loop).
    void positionLabelShowsItsLevel()
    {
        QLocale::setDefault(QLocale::c());
        Venue venue;
        QVERIFY(venue.ok());
        Pxl::ListenerPosition *position = venue.addPosition(QVector3D(1.5f, -2, 1.2f), 0.0, "Mix & FOH");
        TopWindow top(venue);
        PositionTopPlotItem *item = top.view->positionItem(position);
        QCOMPARE(item->label()->text().text(),
                 QStringLiteral("<b>Mix &amp; FOH</b><br/>-<br/>x = 1.50 m | y = -2.00 m | z = 1.20 m"));
        QTRY_VERIFY(!venue.rig.source->pending.isEmpty());
        venue.rig.source->pending.last().complete(93.25);
        QTRY_COMPARE(item->label()->text().text(),
                     QStringLiteral("<b>Mix &amp; FOH</b><br/>93.3 dB<br/>x = 1.50 m | y = -2.00 m | z = 1.20 m"));

        const auto newLevel = [&](double level, const char *shown) {
            const int asked = venue.rig.source->pending.size();
            position->invalidateSpl();
            QTRY_COMPARE(venue.rig.source->pending.size(), asked + 1);
            venue.rig.source->pending.last().complete(level);
            QTRY_COMPARE(item->label()->text().text(),
                         QStringLiteral("<b>Mix &amp; FOH</b><br/>%1<br/>x = 1.50 m | y = -2.00 m | z = 1.20 m")
                             .arg(QLatin1String(shown)));
            top.view->canvas()->grab();
        };
        QVERIFY(!item->label()->isVisible());
        top.view->canvas()->grab();
        int draws = top.view->keptLayerDraws();
        newLevel(88.0, "88.0 dB");
        QCOMPARE(top.view->keptLayerDraws(), draws);

        moveTo(top.view, pinPixel(top.view, position));
        QTRY_VERIFY(item->label()->isVisible());
        top.view->canvas()->grab();
        draws = top.view->keptLayerDraws();
        newLevel(77.46, "77.5 dB");
        QVERIFY(top.view->keptLayerDraws() > draws);
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_position_level_hovered"));
    }

    // The cabinets' outlines are kept as images while they stay in place: an
    // edit that does not come through the view (a value typed in an editor,
    // a rotation, a new component) shows at once, and the whole canvas is
    // what a new view of the same scenario draws (to the rounding of the
    // images' compositions: 4 of 255 where three cabinets lie on each other).
    void outlinesFollowEditsFromElsewhere_data()
    {
        using Edit = std::function<void(Pxl::LoudspeakerSystemObject *)>;
        QTest::addColumn<Edit>("edit");
        QTest::newRow("position typed") << Edit([](Pxl::LoudspeakerSystemObject *system) {
            system->setValue(QStringLiteral("ls.pos_y"), -7.5);
        });
        QTest::newRow("turned") << Edit([](Pxl::LoudspeakerSystemObject *system) {
            system->setValue(QStringLiteral("ls.dir_phi"), 40.0);
        });
        QTest::newRow("moved back and forth") << Edit([](Pxl::LoudspeakerSystemObject *system) {
            system->setValue(QStringLiteral("ls.pos_x"), 3.0);
            QCoreApplication::processEvents();
            system->setValue(QStringLiteral("ls.pos_x"), 0.0);
            system->setValue(QStringLiteral("ls.pos_y"), -2.0);
        });
    }
    void outlinesFollowEditsFromElsewhere()
    {
        using Edit = std::function<void(Pxl::LoudspeakerSystemObject *)>;
        QFETCH(Edit, edit);
        OutlineScenario scenario;
        QVERIFY(scenario.open());
        auto *left = scenario.deviceOf<Pxl::LoudspeakerSystemObject>(5);
        auto *right = scenario.deviceOf<Pxl::LoudspeakerSystemObject>(6);
        QVERIFY(left && right);
        FakeVenueSimulation simulation;
        const auto showView = [&](std::unique_ptr<QWidget> &window) {
            window = std::make_unique<QWidget>();
            auto *layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto *view = new TopViewWidget(scenario.manager(), &simulation, window.get());
            layout->addWidget(view);
            window->resize(800, 600);
            window->show();
            if (!QTest::qWaitForWindowExposed(window.get()))
                qWarning("The top view window was not exposed");
            return view;
        };
        std::unique_ptr<QWidget> window;
        TopViewWidget *view = showView(window);
        LoudspeakerPlotItem *leftItem = view->speakerItem(left);
        QCOMPARE(leftItem->outlineCount(), 3);
        freshCanvas(view);
        const QImage before = freshCanvas(view);
        QVERIFY(leftItem->outlines().front()->drewFromCache());
        QVERIFY(view->speakerItem(right)->outlines().front()->drewFromCache());

        // The view repaints by itself; drawn again, the edited array's
        // outlines are kept in their new place too.
        edit(right);
        QTRY_VERIFY(HalcyraTest::largestChannelDifference(view->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                                             before) > 100);
        freshCanvas(view);
        const QImage after = freshCanvas(view);
        QVERIFY(leftItem->outlines().front()->drewFromCache());
        QVERIFY(view->speakerItem(right)->outlines().front()->drewFromCache());

        std::unique_ptr<QWidget> newWindow;
        TopViewWidget *newView = showView(newWindow);
        QCOMPARE(newView->viewCentre(), view->viewCentre());
        QCOMPARE(newView->viewScale(), view->viewScale());
        const QImage expected = newView->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!newView->speakerItem(right)->outlines().front()->drewFromCache());
        const int difference = HalcyraTest::largestChannelDifference(after, expected);
        QVERIFY2(difference <= 4, qPrintable(QString::number(difference)));
        SAVE_SCREENSHOT(window.get(), QStringLiteral("venue_top_outlines_edited_%1").arg(QTest::currentDataTag())
                                          .replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    // The canvas frame, kept as an image, has the style's pixels, and follows
    // a new palette, size and frame at once.
    void canvasFrameIsTheStyles()
    {
        QwtPlot plot;
        auto *canvas = new FrameCanvas(&plot);
        plot.setCanvas(canvas);
        plot.resize(400, 300);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        QVERIFY(canvas->frameWidth() > 0);
        const auto same = [canvas] {
            const QImage style = canvas->frame(false);
            for (int again = 0; again < 2; ++again) {
                if (canvas->frame(true) != style || !canvas->borderWasCopied())
                    return false;
            }
            return style.pixel(0, 0) != qRgb(40, 90, 60);
        };
        QVERIFY(same());
        QPalette palette = canvas->palette();
        palette.setColor(QPalette::Dark, QColor(200, 30, 30));
        palette.setColor(QPalette::Light, QColor(30, 30, 200));
        palette.setColor(QPalette::Shadow, QColor(250, 250, 0));
        canvas->setPalette(palette);
        QVERIFY(same());
        canvas->setLineWidth(4);
        QVERIFY(same());
        plot.resize(300, 420);
        QTRY_COMPARE(canvas->height() > 300, true);
        QVERIFY(same());
        canvas->setFrameStyle(QFrame::Box | QFrame::Raised);
        QVERIFY(same());
    }

    // What the view keeps between paints (the controls over the canvas, the
    // maps' images, the outlines) follows every change: after the change the
    // canvas is, pixel for pixel, what a new view of the same state draws.
    void keptPaintsEqualAFreshView_data()
    {
        using Change = std::function<void(Venue &, TopViewWidget *)>;
        QTest::addColumn<Change>("change");
        // Changes of the view itself are made on the new view too.
        QTest::addColumn<bool>("ofTheView");
        QTest::newRow("map replaced") << Change([](Venue &venue, TopViewWidget *) {
            venue.simulation.source = QVector3D(8.0f, -4.0f, 1.5f);
            emit venue.simulation.audioSystemChanged();
        }) << false;
        QTest::newRow("system moved") << Change([](Venue &venue, TopViewWidget *) {
            venue.system(QStringLiteral("Main"))->setValue(QStringLiteral("ls.pos_y"), -3.0);
        }) << false;
        QTest::newRow("area map switched off") << Change([](Venue &venue, TopViewWidget *) {
            for (int row = 0; row < venue.listeners()->rowCount(); ++row) {
                if (auto *area = qobject_cast<Pxl::ListenerAreaObject *>(venue.listeners()->objectAt(row)))
                    area->setValue(QStringLiteral("is_computed"), false);
            }
        }) << false;
        QTest::newRow("zoomed") << Change([](Venue &, TopViewWidget *view) { view->zoomBy(1.25); }) << true;
        QTest::newRow("move mode on the control") << Change([](Venue &, TopViewWidget *view) {
            view->setMode(Pxl::Orv::MoveMode);
        }) << true;
    }
    void keptPaintsEqualAFreshView()
    {
        using Change = std::function<void(Venue &, TopViewWidget *)>;
        QFETCH(Change, change);
        QFETCH(bool, ofTheView);
        Venue venue(speakerRows(5, "Main", -4, 2, 6, 0));
        QVERIFY2(venue.ok(), qPrintable(venue.rig.error));
        venue.simulation.answer = FakeVenueSimulation::OnPool;
        venue.simulation.enabled = true;
        venue.simulation.source = QVector3D(-5.0f, 3.0f, 1.5f);
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(2, 0), 20.0, 12.0, 8.0, 0.0, "Floor");
        QVERIFY(area);
        const auto settled = [&](TopViewWidget *view) {
            ListenerAreaPlotItem *item = view->areaItem(area);
            return item && !item->mapPasses()->isRunning() && !view->progressIndicator()->isVisible() &&
                   (!item->isMapEnabled() || item->raster().valueMatrix().size() == 200 * 200);
        };
        const auto controlEffect = [](TopViewWidget *view) {
            return qobject_cast<KeptOpacityEffect *>(view->plotControl()->graphicsEffect());
        };
        // The canvas as the window shows it, from its own paints (a grab of
        // the widget would paint it anew).
        const auto shown = [](TopWindow &window) {
            window.view->replot();
            return HalcyraTest::shownPart(window.window.get(), window.view->canvas());
        };
        TopWindow top(venue);
        QTRY_VERIFY(settled(top.view));
        shown(top);
        const QImage before = shown(top);
        QVERIFY(controlEffect(top.view) && controlEffect(top.view)->drewKeptPixmap());

        change(venue, top.view);
        QTRY_VERIFY(HalcyraTest::largestChannelDifference(shown(top), before) > 0);
        QTRY_VERIFY(settled(top.view));
        const QImage after = shown(top);

        TopWindow fresh(venue);
        if (ofTheView)
            change(venue, fresh.view);
        QTRY_VERIFY(settled(fresh.view));
        QCOMPARE(fresh.view->viewCentre(), top.view->viewCentre());
        QCOMPARE(fresh.view->viewScale(), top.view->viewScale());
        shown(fresh);
        const QImage expected = shown(fresh);
        const int difference = HalcyraTest::largestChannelDifference(after, expected);
        QVERIFY2(difference == 0, qPrintable(QString::number(difference)));
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_kept_%1").arg(QTest::currentDataTag())
                                              .replace(QLatin1Char(' '), QLatin1Char('_')));
    }

    // The layer above the maps (systems, positions, labels) is kept between
    // paints: a new map draws the maps' layer alone and lays the kept one
    // over it; a move, a zoom and a resize draw both again. After each step
    // of a sequence the canvas as the window shows it (its own paints, no
    // replot asked for) is, pixel for pixel, what a new view of the same
    // state draws.
    void keptLayerFollowsEachStepOfASequence()
    {
        QStringList rows = speakerRows(5, "Main", -4, 2, 6, 0);
        rows << speakerRows(7, "Side", 6, -5, 6, 120) << speakerRows(8, "Delay", 3, 6, 6, -60);
        Venue venue(rows);
        QVERIFY2(venue.ok(), qPrintable(venue.rig.error));
        venue.simulation.answer = FakeVenueSimulation::OnPool;
        venue.simulation.enabled = true;
        venue.simulation.source = QVector3D(-5.0f, 3.0f, 1.5f);
        Pxl::ListenerAreaObject *floor = venue.addRectangle(QPointF(2, 0), 20.0, 12.0, 8.0, 0.0, "Floor");
        Pxl::ListenerAreaObject *balcony = venue.addRectangle(QPointF(-6, 4), 110.0, 5.0, 4.0, 1.0, "Balcony");
        QVERIFY(floor && balcony);
        venue.addPosition(QVector3D(4, -2, 1.2f), 30.0, "FOH");
        const auto settled = [&](TopViewWidget *view) {
            for (Pxl::ListenerAreaObject *area : {floor, balcony}) {
                ListenerAreaPlotItem *item = view->areaItem(area);
                if (!item || item->mapPasses()->isRunning() || item->raster().valueMatrix().size() != 200 * 200)
                    return false;
            }
            return !view->progressIndicator()->isVisible();
        };
        // The canvas from the window's own paints, without asking for a replot.
        const auto shown = [](TopWindow &window) {
            return HalcyraTest::shownPart(window.window.get(), window.view->canvas());
        };
        using ViewChange = std::function<void(TopViewWidget *)>;
        struct Step
        {
            const char *name;
            std::function<void()> scenario;
            ViewChange view;
            bool keepsLayer;
        };
        const std::vector<Step> steps{
            {"system moved", [&] { venue.system(QStringLiteral("Main"))->setValue(QStringLiteral("ls.pos_y"), -3.0); },
             nullptr, false},
            {"new map",
             [&] {
                 venue.simulation.source = QVector3D(8.0f, -4.0f, 1.5f);
                 emit venue.simulation.audioSystemChanged();
             },
             nullptr, true},
            {"zoomed", nullptr, [](TopViewWidget *view) { view->zoomBy(1.25); }, false},
            {"resized", nullptr, [](TopViewWidget *view) { view->window()->resize(900, 660); }, false},
            // Smaller images over the memory of the larger ones.
            {"narrowed", nullptr, [](TopViewWidget *view) { view->window()->resize(700, 560); }, false},
            {"another new map",
             [&] {
                 venue.simulation.source = QVector3D(0.0f, 0.0f, 1.5f);
                 emit venue.simulation.audioSystemChanged();
             },
             nullptr, true},
        };
        TopWindow top(venue);
        QTRY_VERIFY(settled(top.view));
        QImage before = shown(top);
        std::vector<ViewChange> viewChanges;
        for (const Step &step : steps) {
            const int draws = top.view->keptLayerDraws();
            if (step.scenario)
                step.scenario();
            if (step.view) {
                step.view(top.view);
                viewChanges.push_back(step.view);
            }
            QTRY_VERIFY2(HalcyraTest::largestChannelDifference(shown(top), before) > 0, step.name);
            QTRY_VERIFY2(settled(top.view), step.name);
            const QImage after = shown(top);
            if (step.keepsLayer)
                QVERIFY2(top.view->keptLayerDraws() == draws, step.name);
            else
                QVERIFY2(top.view->keptLayerDraws() > draws, step.name);

            TopWindow fresh(venue);
            for (const ViewChange &change : viewChanges)
                change(fresh.view);
            QTRY_VERIFY2(settled(fresh.view), step.name);
            QCOMPARE(fresh.view->viewCentre(), top.view->viewCentre());
            QCOMPARE(fresh.view->viewScale(), top.view->viewScale());
            const QImage expected = shown(fresh);
            QCOMPARE(expected.size(), after.size());
            const int difference = HalcyraTest::largestChannelDifference(after, expected);
            QVERIFY2(difference == 0, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step.name)).arg(difference)));
            SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_kept_layer_%1")
                                                  .arg(QLatin1String(step.name))
                                                  .replace(QLatin1Char(' '), QLatin1Char('_')));
            before = after;
        }
    }

    // Double clicks open the object's editor; a loudspeaker icon over a
    // position wins the hover; the readout hides over icons.
    void doubleClickAndHover()
    {
        Venue venue(speakerRows(5, "Main <1>", 0, 0, 6, 0));
        QVERIFY(venue.ok());
        Pxl::ListenerPosition *position = venue.addPosition(QVector3D(0, 0, 1.2f), 0.0, "Under");
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(10, 0), 0.0, 6.0, 4.0);
        TopWindow top(venue);
        QSignalSpy devices(top.view, &TopViewWidget::deviceSelected);
        QSignalSpy listeners(top.view, &TopViewWidget::listenerSelected);
        const QPoint icon = speakerPixel(top.view, venue.system("Main <1>"));
        moveTo(top.view, icon);
        QCOMPARE(top.view->hoveredObject(), static_cast<QObject *>(venue.system("Main <1>")));
        QVERIFY(top.view->picker()->trackerString(QPointF(1, 1)).isEmpty());
        const LoudspeakerPlotItem *item = top.view->speakerItem(venue.system("Main <1>"));
        QVERIFY(item->label()->isVisible());
        QVERIFY(item->label()->text().text().startsWith(QStringLiteral("<b>Main &lt;1&gt;</b><br/>x = ")));
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_mode_default_hover"));
        // The mouse leaves the view: no label is left behind.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(top.view, &leave);
        QCOMPARE(top.view->hoveredObject(), nullptr);
        QVERIFY(!item->label()->isVisible());
        moveTo(top.view, icon);
        QVERIFY(item->label()->isVisible());
        mouse(top.view, QEvent::MouseButtonDblClick, icon, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(devices.size(), 1);
        Q_UNUSED(position)

        const QPoint edge = canvasPoint(top.view, QPointF(10, 1));
        moveTo(top.view, edge);
        QCOMPARE(top.view->hoveredObject(), static_cast<QObject *>(area));
        QCOMPARE(top.view->picker()->trackerString(QPointF(1.5, -2)), QStringLiteral("x = 1.50 m | y = -2.00 m"));
        mouse(top.view, QEvent::MouseButtonDblClick, edge, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(listeners.size(), 1);
        QCOMPARE(listeners.last().first().value<Pxl::ListenerObject *>(), static_cast<Pxl::ListenerObject *>(area));
    }

    // The hover label of a loudspeaker system shows its height as it is
    // now: heights typed elsewhere (an editor) show at once, one after the
    // other, as its place does.
    void hoverLabelFollowsTheHeight()
    {
        QLocale::setDefault(QLocale::c());
        Venue venue(speakerRows(5, "Main", 0, 0, 6, 0));
        QVERIFY(venue.ok());
        Pxl::LoudspeakerSystemObject *system = venue.system("Main");
        QVERIFY(system);
        system->setValue(QStringLiteral("ls.pos_z"), 4.0);
        TopWindow top(venue);
        moveTo(top.view, speakerPixel(top.view, system));
        const LoudspeakerPlotItem *item = top.view->speakerItem(system);
        QVERIFY(item->label()->isVisible());
        QVERIFY2(item->label()->text().text().endsWith(QStringLiteral("z = 4.00 m")),
                 qPrintable(item->label()->text().text()));
        for (const double z : {6.0, 8.0, 9.0}) {
            system->setValue(QStringLiteral("ls.pos_z"), z);
            const QString expected = QStringLiteral("x = 0.00 m | y = 0.00 m | z = %1 m").arg(z, 0, 'f', 2);
            QTRY_VERIFY2(item->label()->text().text().endsWith(expected), qPrintable(item->label()->text().text()));
        }
        QVERIFY(item->label()->isVisible());
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_hover_label_height"));
    }

    // After another band or input signal is chosen, an area's map of the
    // old one is drawn dimmed until the new one's map comes, also when a
    // finished map of the old one arrives late; the new map is drawn as
    // before.
    void mapOfAnotherBandIsDimmedUntilItsOwnComes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("band") << QStringLiteral("band");
        QTest::newRow("input signal") << QStringLiteral("signal");
    }
    void mapOfAnotherBandIsDimmedUntilItsOwnComes()
    {
        QFETCH(QString, change);
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.enabled = true;
        Pxl::ListenerAreaObject *area = venue.addRectangle(QPointF(0, 0), 0.0, 10.0, 6.0);
        TopWindow top(venue);
        ListenerAreaPlotItem *item = top.view->areaItem(area);
        QVERIFY(item);
        const auto choose = [&] {
            if (change == QLatin1String("band"))
                venue.simulation.setFrequencyBand(Pxa::FractionalOctaveBands(9, -12, 24));
            else
                emit venue.simulation.inputSignalChanged();
        };
        const auto pixel = [&] {
            top.view->replot();
            return QColor(top.view->canvas()->grab().toImage().pixel(canvasPoint(top.view, area->centre() + QPointF(2.0, 0.0))));
        };
        QTRY_COMPARE(venue.simulation.splRequests, 1);
        venue.simulation.finishHeld(0);
        QTRY_COMPARE(item->raster().valueMatrix().size(), 200 * 200);
        QVERIFY(!item->showsMapOfAnotherBand());
        const QColor current = pixel();

        choose();
        QVERIFY(item->showsMapOfAnotherBand());
        const QColor dimmed = pixel();
        QVERIFY2(dimmed.lightness() < current.lightness() * 0.6,
                 qPrintable(QStringLiteral("%1 then %2").arg(current.name(), dimmed.name())));
        SAVE_SCREENSHOT(top.window.get(), QStringLiteral("venue_top_map_of_another_%1").arg(change));
        QTRY_COMPARE(venue.simulation.splRequests, 2);
        venue.simulation.finishHeld(1);
        QTRY_VERIFY(!item->showsMapOfAnotherBand());
        QCOMPARE(pixel(), current);

        // A map of the old choice that ended just before the change comes
        // after it: still not the chosen one's.
        area->setValue(QStringLiteral("pos_x"), 0.5);
        QTRY_COMPARE(venue.simulation.splRequests, 3);
        venue.simulation.finishHeld(2);
        choose();
        QTRY_COMPARE(item->mapPasses()->shownMap(), quint64(3));
        QVERIFY(item->showsMapOfAnotherBand());
        QTRY_COMPARE(venue.simulation.splRequests, 4);
        venue.simulation.finishHeld(3);
        QTRY_VERIFY(!item->showsMapOfAnotherBand());
    }
};

} // namespace

HALCYRA_WIDGET_TEST_MAIN(TestVenueTopView)
#include "tst_venuetopview.moc"
