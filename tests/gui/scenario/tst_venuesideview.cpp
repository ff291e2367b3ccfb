// The side view over a working scenario: the plane and its extent chosen by
// the plane selector and the edited object, the SPL raster of five samples
// per metre at cell centres, area profiles, fading with the distance from the
// plane, dragging within the plane, and closing during a computation.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <qwt_plot_marker.h>

#include <qwt_plot_curve.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "pxa/dsp/fractionaloctavebands.h"
#include "pxl/core/metatypes.h"
#include "pxl/geometry/scenariogeometry.h"
#include "scenario/venue/listenerareasideplotitem.h"
#include "scenario/venue/mappingdata.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/venue/positionsideplotitem.h"
#include "scenario/venue/sideviewmodes.h"
#include "scenario/venue/sideviewplotcontrol.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/splmappasses.h"
#include "scenario/venue/speakersideplotitem.h"
#include "common/plots/geomgraphicsitem.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "support/autosplayrig.h"
#include <qwt_plot_item.h>

#include "support/imagedifference.h"
#include "support/screenshots.h"
#include "support/shownwidget.h"
#include "support/widgettestmain.h"
#include "venuerig.h"

using namespace VenueRig;

using SideItemChange = std::function<void(SpeakerSidePlotItem &, Pxl::LoudspeakerSystemObject *)>;
Q_DECLARE_METATYPE(SideItemChange)

namespace {

struct SideWindow
{
    explicit SideWindow(Venue &venue)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new SideViewWidget(venue.rig.manager.get(), &venue.simulation, window.get());
        layout->addWidget(view);
        window->resize(800, 500);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the side view's window was not exposed");
    }
    QComboBox *selector() const { return view->plotControl()->findChild<QComboBox *>(QStringLiteral("planeSelector")); }
    QAbstractButton *link() const
    {
        return view->plotControl()->findChild<QAbstractButton *>(QStringLiteral("linkButton"));
    }
    std::unique_ptr<QWidget> window;
    SideViewWidget *view = nullptr;
};

QPoint sidePinPixel(SideViewWidget *view, Pxl::ListenerPosition *position)
{
    return canvasPoint(view, view->toPlane(position->position())) + QPoint(0, -12);
}

class TestVenueSideView : public QObject
{
    Q_OBJECT

private slots:
    // A system's outlines follow a moving plane by moving what was built,
    // and only while the system, its components, the axes and the pens stay
    // as they were built: the result is always what a rebuild gives.
    void outlinesFollowingThePlaneAreRebuiltOnes_data()
    {
        QTest::addColumn<SideItemChange>("change");
        QTest::addColumn<bool>("moved");
        QTest::newRow("origin") << SideItemChange([](SpeakerSidePlotItem &item, Pxl::LoudspeakerSystemObject *) {
            item.setPlaneOrigin(QPointF(3.37, 1.25));
        }) << true;
        QTest::newRow("axes") << SideItemChange([](SpeakerSidePlotItem &item, Pxl::LoudspeakerSystemObject *) {
            item.setPlaneAxes(Pxl::PlaneProjection(QVector3D(0.6f, 0.8f, 0.0f), QVector3D(0, 0, 1)));
        }) << false;
        QTest::newRow("edge pen") << SideItemChange([](SpeakerSidePlotItem &item, Pxl::LoudspeakerSystemObject *) {
            item.setEdgePen(QPen(Qt::red));
        }) << false;
        QTest::newRow("aim line pen") << SideItemChange([](SpeakerSidePlotItem &item, Pxl::LoudspeakerSystemObject *) {
            item.setAimLinePen(QPen(Qt::green, 3));
        }) << false;
        QTest::newRow("mount angle") << SideItemChange([](SpeakerSidePlotItem &item, Pxl::LoudspeakerSystemObject *system) {
            system->componentAt(2)->setValue(QStringLiteral("mount_angle"), 5.0);
            item.setPlaneOrigin(QPointF(-1.5, 0.5));
        }) << false;
        QTest::newRow("name") << SideItemChange([](SpeakerSidePlotItem &item, Pxl::LoudspeakerSystemObject *system) {
            system->setValue(QStringLiteral("name"), QStringLiteral("Renamed"));
            item.setPlaneOrigin(QPointF(2.0, 0.0));
        }) << false;
    }
    void outlinesFollowingThePlaneAreRebuiltOnes()
    {
        QFETCH(SideItemChange, change);
        QFETCH(bool, moved);
        HalcyraTest::AutoSplayRig rig;
        Pxl::LoudspeakerSystemObject *system = rig.open(HalcyraTest::splayArrayRows(
            {QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid"), QStringLiteral("RG.mid")}));
        QVERIFY(system);
        SpeakerSidePlotItem followed(system);
        SpeakerSidePlotItem rebuilt(system);
        for (SpeakerSidePlotItem *item : {&followed, &rebuilt}) {
            item->setPlaneOrigin(QPointF(0.75, 8.0));
            item->setPlaneAxes(Pxl::PlaneProjection(QVector3D(1, 0, 0), QVector3D(0, 0, 1)));
            item->rebuild();
        }
        QVERIFY(followed.componentItemCount() > 2);
        change(followed, system);
        change(rebuilt, system);
        const int builds = followed.rebuildCount();
        followed.follow();
        rebuilt.rebuild();
        QCOMPARE(followed.rebuildCount() == builds, moved);
        QCOMPARE(followed.componentItemCount(), rebuilt.componentItemCount());
        QCOMPARE(followed.boundingRect(), rebuilt.boundingRect());
        for (int i = 0; i < followed.componentItemCount(); ++i) {
            const PxaGui::GeomGraphicsItem &a = *followed.componentItems()[std::size_t(i)];
            const PxaGui::GeomGraphicsItem &b = *rebuilt.componentItems()[std::size_t(i)];
            QCOMPARE(a.transform(), b.transform());
            QVERIFY(a.projection() == b.projection());
            QCOMPARE(a.pen(), b.pen());
        }
        QCOMPARE(followed.aimLineCount(), rebuilt.aimLineCount());
        for (int i = 0; i < followed.aimLineCount(); ++i) {
            const QwtPlotCurve &a = *followed.aimLines()[std::size_t(i)];
            const QwtPlotCurve &b = *rebuilt.aimLines()[std::size_t(i)];
            QCOMPARE(a.sample(0), b.sample(0));
            QCOMPARE(a.sample(1), b.sample(1));
            QCOMPARE(a.pen(), b.pen());
        }
    }

    void initTestCase()
    {
        Pxl::registerMetaTypes();
        qRegisterMetaType<Pxl::DeviceObject *>();
        qRegisterMetaType<Pxl::ListenerObject *>();
    }

    // A new map draws the layer of the maps alone and lays the kept layer
    // (positions, systems, labels) over it; the canvas as the window shows
    // it is then, pixel for pixel, what a new view of the same state draws.
    void newMapKeepsTheLayerAboveIt()
    {
        Venue venue(speakerRows(5, "Main", 2, 0, 6, 0));
        QVERIFY2(venue.ok(), qPrintable(venue.rig.error));
        venue.simulation.answer = FakeVenueSimulation::OnPool;
        venue.simulation.enabled = true;
        venue.simulation.source = QVector3D(4.0f, 0.0f, 3.0f);
        QVERIFY(venue.addPosition(QVector3D(9, 0, 1.2f), 180.0, "FOH"));
        QVERIFY(venue.addRectangle(QPointF(6, 0), 0.0, 12.0, 8.0, 1.5, "Floor"));
        const auto settled = [](SideViewWidget *view) {
            return !view->mapPasses()->isRunning() && !view->progressIndicator()->isVisible() &&
                   view->raster().valueMatrix().size() > 4;
        };
        const auto shown = [](SideWindow &side) {
            return HalcyraTest::shownPart(side.window.get(), side.view->canvas());
        };
        SideWindow side(venue);
        QTRY_VERIFY(settled(side.view));
        shown(side);
        const QImage before = shown(side);
        const int draws = side.view->keptLayerDraws();
        QVERIFY(draws > 0);
        venue.simulation.source = QVector3D(12.0f, 0.0f, 6.0f);
        emit venue.simulation.audioSystemChanged();
        QTRY_VERIFY(HalcyraTest::largestChannelDifference(shown(side), before) > 0);
        QTRY_VERIFY(settled(side.view));
        const QImage after = shown(side);
        QCOMPARE(side.view->keptLayerDraws(), draws);

        SideWindow fresh(venue);
        QTRY_VERIFY(settled(fresh.view));
        shown(fresh);
        const QImage expected = shown(fresh);
        const int difference = HalcyraTest::largestChannelDifference(after, expected);
        QVERIFY2(difference == 0, qPrintable(QString::number(difference)));
        SAVE_SCREENSHOT(side.window.get(), QStringLiteral("venue_side_kept_layer_new_map"));
    }

    // With the simulation off the plane has no map: nothing is computed and
    // nothing is drawn in the colour scale (its lowest colour would read as
    // a computed level); switched on, the map comes; off again, it goes.
    void noMapWhileTheSimulationIsOff()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::OnPool;
        SideWindow side(venue);
        const auto spectrogram = [&side]() -> QwtPlotItem * {
            const QwtPlotItemList items = side.view->itemList(QwtPlotItem::Rtti_PlotSpectrogram);
            return items.isEmpty() ? nullptr : items.first();
        };
        QVERIFY(spectrogram());
        QCoreApplication::processEvents();
        QCOMPARE(venue.simulation.splRequests, 0);
        QVERIFY(!spectrogram()->isVisible());
        SAVE_SCREENSHOT(side.window.get(), QStringLiteral("venue_side_simulation_off"));

        venue.simulation.setSimulationEnabled(true);
        QTRY_VERIFY(spectrogram()->isVisible());
        QVERIFY(venue.simulation.splRequests > 0);
        venue.simulation.setSimulationEnabled(false);
        QVERIFY(!spectrogram()->isVisible());
    }

    void rasterSizes_data()
    {
        QTest::addColumn<QSizeF>("extent");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("2 x 1 m: the lower limit") << QSizeF(2, 1) << 20 << 20;
        QTest::newRow("80 x 70 m: the upper limit") << QSizeF(80, 70) << 300 << 300;
        QTest::newRow("30 x 10 m: five per metre") << QSizeF(30, 10) << 150 << 50;
        QTest::newRow("33.3 x 5 m: rounded") << QSizeF(33.3, 5) << 167 << 25;
    }
    void rasterSizes()
    {
        QFETCH(QSizeF, extent);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const SideViewWidget::RasterLayout layout = SideViewWidget::rasterLayout(extent);
        QCOMPARE(layout.columns, columns);
        QCOMPARE(layout.rows, rows);
    }

    // Without a plane object the plane stands on the x axis, 30 x 10 m; its
    // raster holds the level at each cell centre, five cells per metre.
    void rasterHoldsTheLevelsAtCellCentres()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::OnPool;
        venue.simulation.enabled = true;
        venue.simulation.source = QVector3D(4.0f, 2.0f, 3.0f);
        SideWindow side(venue);
        QCOMPARE(side.view->planeExtent(), QSizeF(30, 10));
        QCOMPARE(side.view->plane().line(), QLineF(0, 0, 1, 0));
        QTRY_COMPARE(side.view->appliedLayout().columns, 150);
        QCOMPARE(side.view->appliedLayout().rows, 50);
        const QVector<double> values = side.view->raster().valueMatrix();
        QCOMPARE(values.size(), 150 * 50);
        for (const QPoint cell : {QPoint(0, 0), QPoint(149, 0), QPoint(25, 10), QPoint(149, 49)}) {
            const double d = (cell.x() + 0.5) * 30.0 / 150.0 - 1.0;
            const double z = (cell.y() + 0.5) * 10.0 / 50.0;
            const QVector3D point(float(d), 0.0f, float(z));
            QVERIFY(std::abs(values.at(cell.y() * 150 + cell.x()) -
                             FakeVenueSimulation::levelAt(venue.simulation.source, point)) < 1e-4);
        }
        QCOMPARE(side.view->raster().interval(Qt::XAxis), QwtInterval(-1, 29));
        QCOMPARE(side.view->raster().interval(Qt::YAxis), QwtInterval(0, 10));
        SAVE_SCREENSHOT(side.window.get(), QStringLiteral("venue_side_raster"));
    }

    // The plane follows the edited object while the link button is checked;
    // a choice by hand unchecks it; checking it again follows at once. The
    // height is 5 m for a position at z 0, z + 1 above.
    void planeFollowsTheLinkButton()
    {
        Venue venue;
        QVERIFY(venue.ok());
        Pxl::ListenerPosition *low = venue.addPosition(QVector3D(2, 3, 0), 90.0, "Low");
        Pxl::ListenerPosition *high = venue.addPosition(QVector3D(-4, 1, 7), 0.0, "High");
        SideWindow side(venue);
        side.view->setEditedObject(low);
        QCOMPARE(side.view->plane().line().p1(), QPointF(2, 3));
        QCOMPARE(side.view->planeExtent().height(), 5.0);
        side.view->setEditedObject(high);
        QCOMPARE(side.view->plane().line().p1(), QPointF(-4, 1));
        QCOMPARE(side.view->planeExtent().height(), 8.0);

        QComboBox *selector = side.selector();
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key_Up);
        QVERIFY(!side.link()->isChecked());
        QCOMPARE(side.view->plane().line().p1(), QPointF(2, 3));
        side.view->setEditedObject(high);
        QCOMPARE(side.view->plane().line().p1(), QPointF(2, 3));
        QTest::mouseClick(side.link(), Qt::LeftButton);
        QVERIFY(side.link()->isChecked());
        QCOMPARE(side.view->plane().line().p1(), QPointF(-4, 1));
    }

    // The plane selector lists names: it follows a rename, and neither a
    // move of a system or a position nor a position's new level, which
    // made it measure every row's name and icon again at each step of a
    // drag.
    void selectorFollowsNamesNotMoves()
    {
        Venue venue(speakerRows(5, "Main", 2, 0, 6, 0));
        QVERIFY(venue.ok());
        Pxl::ListenerPosition *position = venue.addPosition(QVector3D(2, 3, 0), 90.0, "Mix");
        Pxl::LoudspeakerSystemObject *system = venue.system(QStringLiteral("Main"));
        QVERIFY(position && system);
        SideWindow side(venue);
        QComboBox *selector = side.selector();
        QSignalSpy changes(selector->model(), &QAbstractItemModel::dataChanged);
        system->setValue(QStringLiteral("ls.pos_x"), 3.5);
        system->setValue(QStringLiteral("ls.dir_phi"), 20.0);
        position->setValue(QStringLiteral("pos_y"), 4.0);
        position->invalidateSpl();
        QCOMPARE(changes.count(), 0);

        system->setValue(QStringLiteral("name"), QStringLiteral("Main Left"));
        position->setValue(QStringLiteral("name"), QStringLiteral("FOH"));
        QCOMPARE(changes.count(), 2);
        QVERIFY(selector->findText(QStringLiteral("Main Left")) >= 0);
        QVERIFY(selector->findText(QStringLiteral("FOH")) >= 0);
    }

    void fading_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("shown");
        QTest::newRow("in the plane") << 0.0 << 1.0 << true;
        QTest::newRow("7.5 m away") << 7.5 << 0.5 << true;
        QTest::newRow("15 m away") << 15.0 << 0.0 << false;
        QTest::newRow("behind, 7.5 m") << -7.5 << 0.5 << true;
    }
    void fading()
    {
        QFETCH(double, offset);
        QFETCH(double, opacity);
        QFETCH(bool, shown);
        Venue venue;
        QVERIFY(venue.ok());
        // The selector's first row defines the plane: the x axis.
        venue.addPosition(QVector3D(0, 0, 0), 0.0, "Plane");
        Pxl::ListenerPosition *position = venue.addPosition(QVector3D(5, float(offset), 1.2f));
        SideWindow side(venue);
        PositionSidePlotItem *item = side.view->positionItem(position);
        QVERIFY(item);
        QVERIFY(std::abs(item->opacity() - opacity) < 1e-6);
        QCOMPARE(item->marker()->isVisible(), shown);
    }

    void crossingsMakePieces_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("odd");
        QTest::newRow("1: a touched vertex") << 1 << 0 << false;
        QTest::newRow("2: one piece") << 2 << 1 << false;
        QTest::newRow("3: the middle one dropped") << 3 << 1 << false;
        QTest::newRow("4: two pieces") << 4 << 2 << false;
        QTest::newRow("5: not drawn") << 5 << 0 << true;
    }
    void crossingsMakePieces()
    {
        QFETCH(int, count);
        QFETCH(int, pieces);
        QFETCH(bool, odd);
        QVector<QPointF> hits;
        for (int i = 0; i < count; ++i)
            hits << QPointF(i, 0);
        bool isOdd = false;
        const QVector<QPointF> ends = ListenerAreaSidePlotItem::pieceEnds(hits, &isOdd);
        QCOMPARE(ends.size(), 2 * pieces);
        QCOMPARE(isOdd, odd);
        if (count == 3)
            QCOMPARE(ends, (QVector<QPointF>{QPointF(0, 0), QPointF(2, 0)}));
    }

    // A tilted rectangle cut by the plane is one straight piece at its
    // surface heights; a plane through the hole of an annular sector gives
    // two sampled pieces; a plane that misses an area shows no profile.
    void areaProfiles()
    {
        Venue venue;
        QVERIFY(venue.ok());
        Pxl::ListenerAreaObject *rect = venue.addRectangle(QPointF(4, 0), 0.0, 10.0, 6.0, 2.0, "Stalls");
        Pxl::ListenerAreaObject *away = venue.addRectangle(QPointF(4, 20), 0.0, 4.0, 2.0, 0.0, "Away");
        Pxl::ListenerAreaObject *ring = venue.addArea(5);
        QVERIFY(rect && away && ring);
        ring->setValue(QStringLiteral("pos_x"), 40.0);
        ring->setValue(QStringLiteral("pos_y"), 0.0);
        SideWindow side(venue);
        ListenerAreaSidePlotItem *stalls = side.view->areaItem(rect);
        QVERIFY(stalls->isProfileShown());
        const QVector<QPointF> profile = stalls->profile();
        QCOMPARE(profile.size(), 3);
        QVERIFY(std::isnan(profile.at(0).x()));
        QCOMPARE(profile.at(1), QPointF(4, rect->heightAt(QPointF(4, 0))));
        QCOMPARE(profile.at(2).x(), 14.0);
        QCOMPARE(profile.at(2).y(), rect->heightAt(QPointF(14, 0)));
        QVERIFY(!side.view->areaItem(away)->isProfileShown());
        // The plane line crosses the ring last: the extent reaches 2 m past it.
        QVERIFY(side.view->planeExtent().width() > 42.0);

        const QVector<QPointF> ringProfile = side.view->areaItem(ring)->profile();
        int gaps = 0;
        for (const QPointF &p : ringProfile)
            gaps += std::isnan(p.x()) ? 1 : 0;
        const QPolygonF outline = ring->outline();
        const QVector<QPointF> hits = Pxl::linePolylineIntersections(
            QLineF(-5000, 0, 5000, 0), QVector<QPointF>(outline.begin(), outline.end()));
        QCOMPARE(gaps, hits.size() == 3 ? 1 : hits.size() / 2);
        SAVE_SCREENSHOT(side.window.get(), QStringLiteral("venue_side_profiles"));
    }

    // Ctrl over the view: dragging a position 2 m along the plane and 1 m up
    // moves it so; Escape writes back the start; a plane defined by the
    // position follows at the release, not during the drag.
    void dragWithinThePlane()
    {
        Venue venue;
        QVERIFY(venue.ok());
        Pxl::ListenerPosition *defining = venue.addPosition(QVector3D(0, 0, 0), 0.0, "Plane");
        Pxl::ListenerPosition *position = venue.addPosition(QVector3D(6, 0.5f, 1.2f), 0.0, "Seat");
        SideWindow side(venue);
        side.view->setEditedObject(defining);
        hoverOver(side.view);
        QTest::keyPress(side.window.get(), Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(side.view->mode()->mode(), Pxl::Orv::MoveMode);
        const QAbstractButton *move =
            side.view->plotControl()->findChild<QAbstractButton *>(QStringLiteral("moveButton"));
        QVERIFY(move->isChecked());
        SAVE_SCREENSHOT(side.window.get(), QStringLiteral("venue_side_mode_move"));

        QPoint start = sidePinPixel(side.view, position);
        moveTo(side.view, start);
        QCOMPARE(side.view->hoveredObject(), static_cast<QObject *>(position));
        press(side.view, start, Qt::LeftButton, Qt::ControlModifier);
        const QPointF grabbed = plotPoint(side.view, start);
        const QPoint to = canvasPoint(side.view, grabbed + QPointF(2, 1));
        moveTo(side.view, to, Qt::LeftButton, Qt::ControlModifier);
        const QPointF moved = plotPoint(side.view, to) - grabbed;
        QVERIFY(std::abs(position->value(QStringLiteral("pos_x")).toDouble() - (6.0 + moved.x())) < 1e-4);
        QVERIFY(std::abs(position->value(QStringLiteral("pos_y")).toDouble() - 0.5) < 1e-6);
        QVERIFY(std::abs(position->value(QStringLiteral("pos_z")).toDouble() - (1.2 + moved.y())) < 1e-4);
        QTest::keyPress(side.window.get(), Qt::Key_Escape);
        QVERIFY(std::abs(position->value(QStringLiteral("pos_x")).toDouble() - 6.0) < 1e-6);
        QVERIFY(std::abs(position->value(QStringLiteral("pos_z")).toDouble() - 1.2) < 1e-6);
        release(side.view, to, Qt::LeftButton, Qt::ControlModifier);
        QTest::keyRelease(side.window.get(), Qt::Key_Escape);
        QCOMPARE(side.view->mode()->mode(), Pxl::Orv::DefaultMode);

        // The defining position: the plane waits for the release.
        QTest::keyPress(side.window.get(), Qt::Key_Control, Qt::ControlModifier);
        start = sidePinPixel(side.view, defining);
        moveTo(side.view, start);
        QCOMPARE(side.view->hoveredObject(), static_cast<QObject *>(defining));
        press(side.view, start, Qt::LeftButton, Qt::ControlModifier);
        const QPoint along = canvasPoint(side.view, plotPoint(side.view, start) + QPointF(3, 0));
        moveTo(side.view, along, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(defining->value(QStringLiteral("pos_x")).toDouble() > 2.5);
        QCOMPARE(side.view->plane().line().p1(), QPointF(0, 0));
        release(side.view, along, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(side.view->plane().line().p1().x() > 2.5);
        QTest::keyRelease(side.window.get(), Qt::Key_Control);
        QCOMPARE(side.view->mode()->mode(), Pxl::Orv::DefaultMode);
    }

    // "Move to current plane" drops a position onto the plane line and keeps
    // its height; its menu lists it after the object's own actions.
    void moveToCurrentPlane()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.addPosition(QVector3D(0, 0, 0), 45.0, "Plane");
        Pxl::ListenerPosition *seat = venue.addPosition(QVector3D(4, 0, 2.5f), 0.0, "Seat");
        SideWindow side(venue);
        QCOMPARE(side.view->plane().line().p1(), QPointF(0, 0));
        const QList<QAction *> actions = side.view->positionItem(seat)->contextActions();
        QVERIFY(actions.size() >= 3);
        QVERIFY(actions.at(actions.size() - 2)->isSeparator());
        QCOMPARE(actions.last()->text(), QStringLiteral("Move to current plane"));
        actions.last()->trigger();
        // The plane runs along (cos 45, -sin 45): the foot of (4, 0) is (2, -2).
        QVERIFY(std::abs(seat->value(QStringLiteral("pos_x")).toDouble() - 2.0) < 1e-5);
        QVERIFY(std::abs(seat->value(QStringLiteral("pos_y")).toDouble() + 2.0) < 1e-5);
        QCOMPARE(seat->value(QStringLiteral("pos_z")).toDouble(), 2.5);
        QVERIFY(side.view->plane().distance(QPointF(2, -2)) < 1e-5f);
    }

    // A map the simulation does not answer at once shows a coarse raster
    // first, asked ahead of the full map: every fourth cell centre of every
    // fourth row, each drawn where the full raster draws it; then the full
    // raster. In a wide band the coarse raster asks for every second or
    // third of its samples along both axes (a point costs 73 or 241
    // frequencies there) and interpolates the cells between them.
    void coarseRasterFirstThenTheFullMap_data()
    {
        QTest::addColumn<int>("frequencies");
        QTest::addColumn<int>("spacing");
        QTest::newRow("1/12 octave") << 3 << 1;
        QTest::newRow("octave") << 25 << 1;
        QTest::newRow("3 octaves") << 73 << 2;
        QTest::newRow("broadband") << 241 << 3;
    }
    void coarseRasterFirstThenTheFullMap()
    {
        QFETCH(int, frequencies);
        QFETCH(int, spacing);
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.ahead = true;
        venue.simulation.enabled = true;
        venue.simulation.bandPoints = frequencies;
        venue.simulation.source = QVector3D(4.0f, 2.0f, 3.0f);
        SideWindow side(venue);
        QTRY_VERIFY(venue.simulation.held.size() >= 2);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const int coarse = venue.simulation.held.size() - 1;
        QVERIFY(venue.simulation.heldAhead.at(coarse));
        QVERIFY(!venue.simulation.heldAhead.at(coarse - 1));
        // Of the 38 x 13 coarse samples, every spacing-th along both axes.
        const int step = 4 * spacing;
        QCOMPARE(venue.simulation.heldPoints.at(coarse).size(), ((150 + step - 1) / step) * ((50 + step - 1) / step));
        venue.simulation.finishHeld(coarse);
        // 150 x 50 cells of the 30 x 10 m plane: 38 x 13 every fourth.
        QTRY_COMPARE(side.view->appliedLayout().columns, 38);
        QCOMPARE(side.view->appliedLayout().rows, 13);
        QCOMPARE(side.view->raster().numColumns(), 38);
        QCOMPARE(side.view->raster().numRows(), 13);
        // Drawn so that each coarse sample sits at the centre of its full
        // cell: 1.5 full cells (0.2 m) before the plane, 38 and 13 coarse
        // cells of 0.8 m.
        const QwtInterval ds = side.view->raster().interval(Qt::XAxis);
        const QwtInterval zs = side.view->raster().interval(Qt::YAxis);
        QVERIFY(std::abs(ds.minValue() + 1.3) < 1e-12 && std::abs(ds.maxValue() - 29.1) < 1e-12);
        QVERIFY(std::abs(zs.minValue() + 0.3) < 1e-12 && std::abs(zs.maxValue() - 10.1) < 1e-12);
        const QVector<double> values = side.view->raster().valueMatrix();
        // The level at the centre of the full raster's cell (i, j).
        const auto fullCell = [](int i, int j) {
            return QVector3D(float((i + 0.5) * 30.0 / 150.0 - 1.0), 0.0f, float((j + 0.5) * 10.0 / 50.0));
        };
        const auto level = [&](int i, int j) {
            return FakeVenueSimulation::levelAt(venue.simulation.source, fullCell(i, j));
        };
        for (const QPoint cell : {QPoint(0, 0), QPoint(37, 0), QPoint(6, 2), QPoint(7, 4), QPoint(37, 12)}) {
            // Between the samples asked for at or before the coarse cell
            // (4i, 4j) and after it, along both axes (the last ones held).
            const int i0 = cell.x() / spacing, j0 = cell.y() / spacing;
            const int i1 = std::min(i0 + 1, (150 + step - 1) / step - 1);
            const int j1 = std::min(j0 + 1, (50 + step - 1) / step - 1);
            const double u = i1 == i0 ? 0.0 : double(cell.x() % spacing) / spacing;
            const double v = j1 == j0 ? 0.0 : double(cell.y() % spacing) / spacing;
            const double expected = (1 - v) * ((1 - u) * level(step * i0, step * j0) + u * level(step * i1, step * j0))
                                    + v * ((1 - u) * level(step * i0, step * j1) + u * level(step * i1, step * j1));
            QVERIFY(std::abs(values.at(cell.y() * 38 + cell.x()) - expected) < 1e-4);
            if (spacing == 1) {
                // Each sample drawn where the full raster draws it.
                const QVector3D point = fullCell(4 * cell.x(), 4 * cell.y());
                QVERIFY(std::abs(side.view->raster().value(point.x(), point.z()) - expected) < 1e-4);
            }
        }
        SAVE_SCREENSHOT(side.window.get(), QStringLiteral("venue_side_coarse_raster_%1").arg(frequencies));
        venue.simulation.finishHeld(coarse - 1);
        QTRY_COMPARE(side.view->appliedLayout().columns, 150);
        QCOMPARE(side.view->appliedLayout().rows, 50);
        QCOMPARE(side.view->raster().valueMatrix().size(), 150 * 50);
        SAVE_SCREENSHOT(side.window.get(), QStringLiteral("venue_side_full_after_coarse_%1").arg(frequencies));
    }

    // After another band or input signal is chosen, the map on screen is
    // drawn dimmed until the chosen one's map comes; a map of the old choice
    // that ends after the change is not the chosen one's either.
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
        venue.simulation.source = QVector3D(4.0f, 2.0f, 3.0f);
        SideWindow side(venue);
        const auto choose = [&] {
            if (change == QLatin1String("band"))
                venue.simulation.setFrequencyBand(Pxa::FractionalOctaveBands(9, -12, 24));
            else
                emit venue.simulation.inputSignalChanged();
        };
        const auto pixel = [&] {
            side.view->replot();
            return QColor(side.view->canvas()->grab().toImage().pixel(canvasPoint(side.view, QPointF(6.0, 3.0))));
        };
        QTRY_COMPARE(venue.simulation.splRequests, 1);
        venue.simulation.finishHeld(0);
        QTRY_COMPARE(side.view->raster().valueMatrix().size(), 150 * 50);
        QVERIFY(!side.view->showsMapOfAnotherBand());
        const QColor current = pixel();

        choose();
        QVERIFY(side.view->showsMapOfAnotherBand());
        const QColor dimmed = pixel();
        // Dimmed: most of the way to the canvas behind it (which may be
        // lighter than the map, as here, or darker).
        const QColor behind = side.view->canvasBackground().color();
        const auto apart = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        QVERIFY2(apart(dimmed, behind) < 0.5 * apart(current, behind),
                 qPrintable(QStringLiteral("%1 then %2 over %3").arg(current.name(), dimmed.name(), behind.name())));
        SAVE_SCREENSHOT(side.window.get(), QStringLiteral("venue_side_map_of_another_%1").arg(change));
        QTRY_COMPARE(venue.simulation.splRequests, 2);
        venue.simulation.finishHeld(1);
        QTRY_VERIFY(!side.view->showsMapOfAnotherBand());
        QCOMPARE(pixel(), current);

        // A map of the old choice that ended just before the change comes
        // after it.
        venue.simulation.rebuild();
        QTRY_COMPARE(venue.simulation.splRequests, 3);
        venue.simulation.finishHeld(2);
        choose();
        QTRY_COMPARE(side.view->mapPasses()->shownMap(), quint64(3));
        QVERIFY(side.view->showsMapOfAnotherBand());
        QTRY_COMPARE(venue.simulation.splRequests, 4);
        venue.simulation.finishHeld(3);
        QTRY_VERIFY(!side.view->showsMapOfAnotherBand());
    }

    // Closing the window while a computation runs returns at once; a result
    // queued before is not delivered to the gone view.
    void closingWhileComputingReturnsAtOnce()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.enabled = true;
        auto side = std::make_unique<SideWindow>(venue);
        QTRY_VERIFY(venue.simulation.splRequests >= 1);
        const int last = venue.simulation.held.size() - 1;
        for (int i = 0; i < last; ++i)
            venue.simulation.finishHeld(i);
        side.reset();
        QVERIFY(!venue.simulation.held.at(last).isFinished());
        QCoreApplication::processEvents();
        venue.simulation.finishAllHeld();
        QCoreApplication::processEvents();
    }

    // The plane's layout travels with its computation: a result computed for
    // the old plane is not stretched over a new one.
    void aRunningComputationKeepsItsLayout()
    {
        Venue venue;
        QVERIFY(venue.ok());
        venue.addPosition(QVector3D(0, 0, 0), 0.0, "Low");
        Pxl::ListenerPosition *tall = venue.addPosition(QVector3D(0, 0, 20), 0.0, "Tall");
        venue.simulation.answer = FakeVenueSimulation::Held;
        venue.simulation.enabled = true;
        SideWindow side(venue);
        QTRY_VERIFY(venue.simulation.splRequests >= 1);
        const int first = venue.simulation.held.size() - 1;
        side.view->setEditedObject(tall);
        QTRY_VERIFY(venue.simulation.held.size() > first + 1);
        venue.simulation.finishHeld(first);
        QCoreApplication::processEvents();
        QCOMPARE(side.view->appliedLayout().columns, 0);
        venue.simulation.finishHeld(venue.simulation.held.size() - 1);
        QTRY_COMPARE(side.view->appliedLayout().rows, 105);
        QCOMPARE(side.view->raster().interval(Qt::YAxis), QwtInterval(0, 21));
    }
};

} // namespace

HALCYRA_WIDGET_TEST_MAIN(TestVenueSideView)
#include "tst_venuesideview.moc"
