// The views of a beam-steering design over a working scenario: the side view
// with its band selector, the SPL distribution along the audience and the
// directivity map with its control, driven as a user drives them.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFutureWatcher>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <qwt_color_map.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "common/containers/extendedbusyanimation.h"
#include "common/plots/gappedqwtplotcurve.h"
#include "pxa/tables/din.h"
#include "pxl/core/metatypes.h"
#include "pxl/scenario/beamrelativespl.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/listenerareageometry.h"
#include "scenario/beamsteering/areadistributionplotcontrol.h"
#include "scenario/beamsteering/audienceinsightofspeakermodel.h"
#include "scenario/beamsteering/beamsteeringareamodel.h"
#include "scenario/beamsteering/beamsteeringsideview.h"
#include "scenario/beamsteering/beamsteeringsideviewplotcontrol.h"
#include "scenario/beamsteering/bsdareadistributionplot.h"
#include "scenario/beamsteering/directivitydata.h"
#include "scenario/beamsteering/directivityplot.h"
#include "scenario/beamsteering/directivityplotcontol.h"
#include "scenario/venue/listenerareasideplotitem.h"
#include "scenario/venue/mappingdata.h"
#include "support/beamarrayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"
#include "venuerig.h"

namespace BeamViewsTest {

using namespace VenueRig;

// A 16-channel array of the rig (4 m to 5.5 m at the origin) behind
// steering FIRs, and its system in the scenario at the same place.
struct ArrayScene
{
    ArrayScene() : venue(speakerRows(5, QStringLiteral("Array"), 0.0, 0.0, 4.0, 0.0))
    {
        if (venue.ok())
            system = venue.system(QStringLiteral("Array"));
        array = HalcyraTest::makeLineArray(16, 0.1, 4.0, 0.04);
        HalcyraTest::installBeamFirs(*array, 0.6);
        inSight = std::make_unique<AudienceInSightOfSpeakerModel>(venue.listeners());
        roles = std::make_unique<BeamsteeringAreaModel>(inSight.get(), venue.listeners());
    }
    bool ok() const { return venue.ok() && system; }
    void aim() { inSight->setSpeaker(system); }

    Venue venue;
    Pxl::LoudspeakerSystemObject *system = nullptr;
    Pxl::BeamsteeringArrayPtr array;
    std::unique_ptr<AudienceInSightOfSpeakerModel> inSight;
    std::unique_ptr<BeamsteeringAreaModel> roles;
};

template<class View>
struct Shown
{
    explicit Shown(QSize size = QSize(900, 520))
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        view = new View(window.get());
        layout->addWidget(view);
        window->resize(size);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    std::unique_ptr<QWidget> window;
    View *view;
};

QVector<double> levelsOf(const QFuture<double> &future)
{
    QFutureWatcher<double> watcher;
    watcher.setFuture(future);
    watcher.waitForFinished();
    return future.results().toVector();
}

double largestY(const QwtPlotCurve *curve)
{
    double top = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < curve->dataSize(); ++i) {
        const double y = curve->sample(int(i)).y();
        if (!std::isnan(y))
            top = std::max(top, y);
    }
    return top;
}

int gapCount(const QwtPlotCurve *curve)
{
    int gaps = 0;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        gaps += std::isnan(curve->sample(int(i)).y()) ? 1 : 0;
    return gaps;
}

void wheel(QwtPlot *plot, const QPoint &canvasPixel, int delta)
{
    QWidget *canvas = plot->canvas();
    QWheelEvent event(QPointF(canvasPixel), QPointF(canvas->mapToGlobal(canvasPixel)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(canvas, &event);
}

void choose(QComboBox *box, int index)
{
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

// Opens the list, walks to the entry with the arrow keys and takes it with
// Return: one change of the box, whatever lies between.
void pick(QComboBox *box, int index)
{
    box->setFocus();
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    while (list->currentIndex().row() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex().row() > index)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
}

void typeInto(QDoubleSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace BeamViewsTest

using namespace BeamViewsTest;

class TestBeamViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }

    // ---- Side view ----

    void sideMapSize_data()
    {
        QTest::addColumn<QSizeF>("section");
        QTest::addColumn<QSize>("map");
        QTest::newRow("30 x 10 m") << QSizeF(30, 10) << QSize(150, 50);
        QTest::newRow("2 x 1 m") << QSizeF(2, 1) << QSize(20, 20);
        QTest::newRow("100 x 70 m") << QSizeF(100, 70) << QSize(300, 300);
    }
    void sideMapSize()
    {
        QFETCH(QSizeF, section);
        QFETCH(QSize, map);
        QCOMPARE(BeamsteeringSideView::mapSize(section), map);
        const QVector<QVector3D> points = BeamsteeringSideView::mapPoints(QLineF(2, 3, 2, 4), section, map);
        QCOMPARE(points.size(), map.width() * map.height());
        // Row-major from the cell at d = -1, z = 0; d runs along the line (+y here).
        const double cw = section.width() / map.width();
        const double ch = section.height() / map.height();
        QVERIFY(std::abs(points[1].y() - points[0].y() - cw) < 1e-4);
        QVERIFY(std::abs(points[0].y() - (3.0 - 1.0 + cw / 2)) < 1e-4);
        QVERIFY(std::abs(points[map.width()].z() - points[0].z() - ch) < 1e-4);
        QCOMPARE(points[0].x(), 2.0f);
    }

    // The section follows the system and its areas; the map is the relative
    // level of the array at the cells' centres in the chosen band (1/12
    // octave at about 2 kHz, then the octave band the selector keeps when
    // the type changes), with the areas drawn by their role.
    void sideViewMapAndProfiles()
    {
        ArrayScene scene;
        QVERIFY2(scene.ok(), qPrintable(scene.venue.rig.error));
        Pxl::ListenerAreaObject *stalls =
            scene.venue.addRectangle(QPointF(5, 0), 0.0, 20.0, 10.0, 2.0, QStringLiteral("Stalls"));
        Pxl::ListenerAreaObject *ring = scene.venue.addArea(5);
        QVERIFY(stalls && ring);
        // An annular sector (radii 5 and 10 m, 90 degrees) opening across
        // the aim, 4.2 m from its centre: the aiming line passes its hole.
        ring->setValue(QStringLiteral("pos_x"), 30.0);
        ring->setValue(QStringLiteral("pos_y"), -4.2);
        ring->setValue(QStringLiteral("dir_phi"), 90.0);
        scene.aim();
        Shown<BeamsteeringSideView> shown;
        BeamsteeringSideView *view = shown.view;
        view->setAreaModel(scene.roles.get());
        view->setSystem(scene.system, scene.array);

        const QPolygonF ringOutline = ring->outline();
        const QVector<QPointF> ringHits = Pxl::linePolylineIntersections(
            QLineF(-5000, 0, 5000, 0), QVector<QPointF>(ringOutline.begin(), ringOutline.end()));
        QCOMPARE(ringHits.size(), 4);
        // The farthest crossing is the ring's; 2 m are added beyond it.
        QVERIFY(std::abs(view->extent().width() - (ringHits.last().x() + 2.0)) < 1e-6);
        const QSize size = BeamsteeringSideView::mapSize(view->extent());
        QTRY_COMPARE_WITH_TIMEOUT(view->raster()->valueMatrix().size(), size.width() * size.height(), 30000);
        QCOMPARE(view->mapColumns(), size.width());
        const QVector<QVector3D> points = BeamsteeringSideView::mapPoints(view->sectionLine(), view->extent(), size);
        QCOMPARE(view->raster()->valueMatrix(),
                 levelsOf(Pxl::computeRelativeSpl(*scene.array, points,
                                                  Pxa::Din::bandFrequencies(Pxa::Din::TwelfthOctave, 77))));

        // Four crossings: two pieces with a gap; the rectangle is one piece.
        QCOMPARE(gapCount(view->colourCurve(ring)), 2);
        QCOMPARE(gapCount(view->colourCurve(stalls)), 1);
        QCOMPARE(view->borderCurve(stalls)->pen().width(), 7);
        QCOMPARE(view->colourCurve(stalls)->pen().style(), Qt::SolidLine);
        const int stallsRow = scene.roles->allAreas().indexOf(stalls);
        QVERIFY(scene.roles->setData(scene.roles->index(stallsRow, 1), int(Pxl::Mom::Silence)));
        QCOMPARE(view->borderCurve(stalls)->pen().width(), 5);
        QCOMPARE(view->colourCurve(stalls)->pen().style(), Qt::DashLine);
        const int ringRow = scene.roles->allAreas().indexOf(ring);
        QVERIFY(scene.roles->setData(scene.roles->index(ringRow, 1), int(Pxl::Mom::Ignore)));
        QVERIFY(std::abs(view->colourCurve(ring)->pen().color().alphaF() - 0.4) < 0.01);
        SAVE_SCREENSHOT(shown.window.get(), QStringLiteral("beamsteering_side_view"));

        // From "1/12 octave" band 77 to "octave": the band at 2 kHz, and a new map.
        BeamsteeringSideViewPlotControl *control = view->plotControl();
        QCOMPARE(control->bandSelectorBox()->currentIndex(), 77);
        QCOMPARE(control->bandTypeBox()->currentText(), QStringLiteral("1/12 octave"));
        QSignalSpy finished(view->mapWatcher(), &QFutureWatcher<double>::finished);
        pick(control->bandTypeBox(), Pxa::Din::Octave);
        QCOMPARE(control->bandSelectorBox()->currentText(), QStringLiteral("2 kHz"));
        QCOMPARE(control->bandSelectorBox()->currentIndex(), 6);
        QVERIFY(finished.wait(30000) || finished.count() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(view->mapWatcher()->isFinished(), 30000);
        QCOMPARE(view->raster()->valueMatrix(),
                 levelsOf(Pxl::computeRelativeSpl(*scene.array, points,
                                                  Pxa::Din::bandFrequencies(Pxa::Din::Octave, 6))));
    }

    // A wheel notch zooms by 2^(1/4) about the mouse; zooming stops at 1000
    // and 0.1 pixels per metre without moving the view.
    void sideViewWheelZoom()
    {
        Shown<BeamsteeringSideView> shown;
        BeamsteeringSideView *view = shown.view;
        const QPoint pixel(220, 140);
        const QPointF p = plotPoint(view, pixel);
        const QwtInterval x0 = view->axisInterval(QwtPlot::xBottom);
        const QwtInterval y0 = view->axisInterval(QwtPlot::yLeft);
        const double scale = view->scale();
        wheel(view, pixel, 120);
        QVERIFY(std::abs(view->scale() / scale - std::pow(2.0, 0.25)) < 1e-12);
        // The point under the mouse keeps its place in both axes' ranges,
        // which shrink by the same factor.
        const QwtInterval x1 = view->axisInterval(QwtPlot::xBottom);
        const QwtInterval y1 = view->axisInterval(QwtPlot::yLeft);
        QVERIFY(std::abs(x0.width() / x1.width() - std::pow(2.0, 0.25)) < 1e-5);
        QVERIFY(std::abs(y0.width() / y1.width() - std::pow(2.0, 0.25)) < 1e-5);
        QVERIFY(std::abs((p.x() - x0.minValue()) / x0.width() - (p.x() - x1.minValue()) / x1.width()) < 1e-5);
        QVERIFY(std::abs((p.y() - y0.minValue()) / y0.width() - (p.y() - y1.minValue()) / y1.width()) < 1e-5);
        for (int i = 0; i < 80; ++i)
            wheel(view, pixel, 120);
        QCOMPARE(view->scale(), 1000.0);
        const QPointF centre = view->viewCentre();
        wheel(view, pixel, 120);
        QCOMPARE(view->viewCentre(), centre);
        for (int i = 0; i < 200; ++i)
            wheel(view, pixel, -120);
        QCOMPARE(view->scale(), 0.1);
    }

    // ---- SPL distribution ----

    void sampleSegments_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("samples");
        QTest::newRow("10 m") << 10.0 << 40;
        QTest::newRow("0.1 m") << 0.1 << 2;
        QTest::newRow("500 m") << 500.0 << 1000;
    }
    void sampleSegments()
    {
        QFETCH(double, length);
        QFETCH(int, samples);
        std::vector<Pxl::AreaLineSegment> segments(2);
        segments[0] = {0, 0, 1, length, 0, 1};
        segments[1] = {length + 5, 0, 2, 2 * length + 5, 0, 2};
        QVector<QVector3D> points;
        QVector<int> gaps;
        BsdAreaDistributionPlot::sampleSegments(segments, &points, &gaps);
        QCOMPARE(points.size(), 2 * samples);
        QCOMPARE(gaps, QVector<int>{samples});
        QCOMPARE(points.first(), QVector3D(0, 0, 1));
        QCOMPARE(points[samples - 1], QVector3D(float(length), 0, 1));
        QCOMPARE(points.last(), QVector3D(float(2 * length + 5), 0, 2));
    }

    // Nothing is computed while the tab is hidden; shown, "All Areas" peaks
    // at 0 dB over all areas, one area gives nine curves that each peak at
    // 0 dB, octave curve k computing octave band k under that band's name.
    void splDistribution()
    {
        ArrayScene scene;
        QVERIFY2(scene.ok(), qPrintable(scene.venue.rig.error));
        Pxl::ListenerAreaObject *near =
            scene.venue.addRectangle(QPointF(5, 0), 0.0, 12.0, 8.0, 1.0, QStringLiteral("Stalls"));
        Pxl::ListenerAreaObject *far =
            scene.venue.addRectangle(QPointF(25, 0), 0.0, 10.0, 8.0, 3.0,
                                     QStringLiteral("<b>Balcony</b><img src=\"file:///etc/hosts\">"));
        QVERIFY(near && far);
        scene.aim();
        const std::shared_ptr<HalcyraTest::CountingFilter> counter = HalcyraTest::installCountingFilter(*scene.array);
        Shown<BsdAreaDistributionPlot> shown;
        BsdAreaDistributionPlot *plot = shown.view;
        plot->setAreaModel(scene.inSight.get());
        plot->setArray(scene.array);
        AreaDistributionPlotControl *selector = plot->selector();
        QVERIFY(selector->isVisible() && selector->bandBox()->isVisible());
        choose(selector->bandBox(), 7);
        QCOMPARE(counter->calls(), 0LL);
        QCOMPARE(selector->bandBox()->currentText(), QStringLiteral("4 kHz"));

        QSignalSpy finished(plot->watcher(), &QFutureWatcher<void>::finished);
        plot->setActive(true);
        QVERIFY(counter->calls() > 0);
        QVERIFY(finished.wait(30000));
        QVERIFY(!plot->busyAnimation()->isBusy());
        double top = -1e300;
        for (Pxl::ListenerAreaObject *area : {near, far}) {
            GappedQwtPlotCurve *curve = plot->areaCurve(area);
            QVERIFY(curve && curve->isVisible() && curve->dataSize() > 0);
            QCOMPARE(curve->title().text(), area->name());
            // Names are drawn as typed, markup included.
            QVERIFY(curve->title() == QwtText(area->name(), QwtText::PlainText));
            top = std::max(top, largestY(curve));
        }
        QCOMPARE(top, 0.0);
        for (const GappedQwtPlotCurve *curve : plot->fixedCurves())
            QVERIFY(!curve->isVisible());
        SAVE_SCREENSHOT(shown.window.get(), QStringLiteral("beamsteering_spl_distribution_all_areas"));

        choose(selector->areaBox(), 1 + scene.inSight->areas().indexOf(far));
        QVERIFY(!selector->bandBox()->isVisible() && !selector->bandTypeBox()->isVisible());
        QVERIFY(finished.wait(30000));
        QVector<QVector3D> points;
        QVector<int> gaps;
        BsdAreaDistributionPlot::sampleSegments(Pxl::listenerAreaLineSegments(far, scene.inSight->sightLine()), &points,
                                                &gaps);
        const QStringList octaves = Pxa::Din::bandNames(Pxa::Din::Octave);
        QCOMPARE(plot->fixedCurves().size(), 9);
        for (int k = 0; k < 9; ++k) {
            const GappedQwtPlotCurve *curve = plot->fixedCurves()[k];
            QVERIFY(curve->isVisible());
            QCOMPARE(largestY(curve), 0.0);
            QCOMPARE(curve->title().text(), k == 0 ? QStringLiteral("broadband") : octaves[k]);
            const QVector<double> levels = levelsOf(Pxl::computeRelativeSpl(
                *scene.array, points,
                k == 0 ? Pxa::Din::bandFrequencies(Pxa::Din::Broadband, 0)
                       : Pxa::Din::bandFrequencies(Pxa::Din::Octave, k)));
            const double peak = *std::max_element(levels.begin(), levels.end());
            QCOMPARE(int(curve->dataSize()), levels.size());
            for (int i = 0; i < levels.size(); ++i)
                QCOMPARE(curve->sample(i).y(), levels[i] - peak);
        }
        QVERIFY(!plot->areaCurve(near)->isVisible());
        SAVE_SCREENSHOT(shown.window.get(), QStringLiteral("beamsteering_spl_distribution_one_area"));

        // Hidden again: band and area changes compute nothing; a run stopped
        // by hiding leaves no busy animation and the last curves.
        choose(selector->areaBox(), 1 + scene.inSight->areas().indexOf(near));
        plot->setActive(false);
        QVERIFY(!plot->busyAnimation()->isBusy());
        QVERIFY(plot->fixedCurves()[3]->dataSize() > 0);
        const long long calls = counter->calls();
        choose(selector->areaBox(), 0);
        choose(selector->bandTypeBox(), Pxa::Din::Third);
        QCOMPARE(counter->calls(), calls);
    }

    // An area that rises more than it extends along the aim puts the height
    // on the horizontal axis.
    void steepAreaShowsHeight()
    {
        ArrayScene scene;
        QVERIFY2(scene.ok(), qPrintable(scene.venue.rig.error));
        QVERIFY(scene.venue.addRectangle(QPointF(8, 0), 0.0, 1.0, 6.0, 9.0, QStringLiteral("Wall")));
        scene.aim();
        Shown<BsdAreaDistributionPlot> shown;
        BsdAreaDistributionPlot *plot = shown.view;
        plot->setAreaModel(scene.inSight.get());
        plot->setArray(scene.array);
        QSignalSpy finished(plot->watcher(), &QFutureWatcher<void>::finished);
        plot->setActive(true);
        QVERIFY(finished.wait(30000));
        QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("z [m]"));
    }

    // ---- Directivity ----

    // Shown with an array: the row at 0 degrees is exactly 0 dB under Axis
    // 0; each channel's filters run once per frequency for the map and once
    // for the axis. Maximum puts the highest cell of every frequency at or
    // above 0 dB and the second at or below; normalisation changes evaluate
    // nothing; geometry changes and reset recompute once; a hidden plot
    // waits for its show.
    void directivityPlot()
    {
        const int n = 16;
        const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(n, 0.1, 4.0, 0.04);
        HalcyraTest::installBeamFirs(*array, 0.6);
        const std::shared_ptr<HalcyraTest::CountingFilter> counter = HalcyraTest::installCountingFilter(*array);
        Shown<DirectivityPlot> shown;
        DirectivityPlot *plot = shown.view;
        QTest::ignoreMessage(QtDebugMsg, "Refreshing directivity plot...");
        plot->setArray(array);
        DirectivityData *data = plot->data();
        QVERIFY(data && data->hasLevels());
        const long long perRefresh = 2LL * n * 300;
        QCOMPARE(counter->calls(), perRefresh);
        QCOMPARE(int(data->angles().size()), 181);
        QCOMPARE(data->angles()[90], 0.0);
        QVERIFY(std::abs(data->angles()[0] + 89.5028) < 1e-4 && std::abs(data->angles()[180] - 89.5028) < 1e-4);
        const std::vector<double> &v = data->relativeLevels();
        for (int i = 0; i < 300; ++i)
            QCOMPARE(v[size_t(90 * 300 + i)], 0.0);
        SAVE_SCREENSHOT(shown.window.get(), QStringLiteral("beamsteering_directivity_axis"));

        DirectivityPlotContol *control = plot->control();
        QSignalSpy geometry(control, &DirectivityPlotContol::geometryChanged);
        choose(control->normalisationBox(), 1);
        QVERIFY(!control->axisAngleBox()->isVisible());
        QCOMPARE(counter->calls(), perRefresh);
        for (int i = 0; i < 300; ++i) {
            std::vector<double> column;
            for (int j = 0; j < 181; ++j)
                column.push_back(data->relativeLevels()[size_t(j * 300 + i)]);
            std::sort(column.begin(), column.end(), std::greater<double>());
            QVERIFY(column[0] >= 0.0 && column[1] <= 0.0);
        }
        SAVE_SCREENSHOT(shown.window.get(), QStringLiteral("beamsteering_directivity_maximum"));
        choose(control->normalisationBox(), 0);
        QVERIFY(control->axisAngleBox()->isVisible());
        QCOMPARE(counter->calls(), perRefresh);
        QCOMPARE(data->relativeLevels()[90 * 300 + 17], 0.0);
        // Another axis evaluates the one reference point, not the map (each
        // keystroke of "10" gives an axis of its own).
        typeInto(control->axisAngleBox(), QStringLiteral("10"));
        QCOMPARE(counter->calls(), perRefresh + 2 * n * 300);
        QCOMPARE(geometry.count(), 0);

        // A radius typed in takes effect on Enter, with one refresh.
        const long long before = counter->calls();
        QCOMPARE(data->axisAngle(), 10.0);
        typeInto(control->radiusBox(), QStringLiteral("30"));
        QCOMPARE(counter->calls(), before);
        QTest::ignoreMessage(QtDebugMsg, "Refreshing directivity plot...");
        QTest::keyClick(control->radiusBox(), Qt::Key_Return);
        QCOMPARE(geometry.count(), 1);
        QCOMPARE(data->radius(), 30.0);
        QCOMPARE(counter->calls(), before + perRefresh);
        QTest::ignoreMessage(QtDebugMsg, "Refreshing directivity plot...");
        QTest::mouseClick(control->resetButton(), Qt::LeftButton);
        QCOMPARE(data->radius(), 1000.0);
        QCOMPARE(control->radiusBox()->value(), 1000.0);
        QCOMPARE(counter->calls(), before + 2 * perRefresh);
        QCOMPARE(geometry.count(), 1);

        shown.window->hide();
        plot->refreshWhenVisible();
        QCOMPARE(counter->calls(), before + 2 * perRefresh);
        QVERIFY(plot->isRefreshPending());
        QTest::ignoreMessage(QtDebugMsg, "Refreshing directivity plot...");
        shown.window->show();
        QCOMPARE(counter->calls(), before + 3 * perRefresh);
        QVERIFY(!plot->isRefreshPending());
    }

    // The circle lies in the array's own vertical aiming plane: the same
    // array turned to 0, 90 and 217 degrees gives the same matrix.
    void directivityFollowsTheAim()
    {
        std::vector<double> reference;
        for (double azimuth : {0.0, 90.0, 217.0}) {
            const Pxl::BeamsteeringArrayPtr array = HalcyraTest::makeLineArray(8, 0.1, 4.0, 0.04);
            HalcyraTest::installBeamFirs(*array, 1.0);
            Pxa::AudioSystem::Speaker speaker = array->speaker();
            speaker.setPosition(Pxa::Point{2.0, -3.0, 0.5});
            speaker.setAzimuth(azimuth * M_PI / 180.0);
            DirectivityData data(array);
            data.setRadius(20.0);
            data.rebuildPoints();
            data.computeLevels();
            if (reference.empty()) {
                reference = data.relativeLevels();
                continue;
            }
            QCOMPARE(data.relativeLevels().size(), reference.size());
            double worst = 0.0;
            for (size_t i = 0; i < reference.size(); ++i)
                worst = std::max(worst, std::abs(data.relativeLevels()[i] - reference[i]));
            QVERIFY2(worst < 1e-6, qPrintable(QStringLiteral("%1 degrees: %2 dB").arg(azimuth).arg(worst)));
        }
    }

    // Before the first array every control change, the reset and a refresh
    // request do nothing; the colour steps are 3 dB wide and clamp.
    void directivityWithoutArray()
    {
        Shown<DirectivityPlot> shown;
        DirectivityPlot *plot = shown.view;
        DirectivityPlotContol *control = plot->control();
        choose(control->normalisationBox(), 1);
        choose(control->normalisationBox(), 0);
        typeInto(control->axisAngleBox(), QStringLiteral("12"));
        typeInto(control->centreXBox(), QStringLiteral("3"));
        QTest::keyClick(control->centreXBox(), Qt::Key_Return);
        QTest::mouseClick(control->resetButton(), Qt::LeftButton);
        plot->refreshWhenVisible();
        QVERIFY(!plot->data());
        SAVE_SCREENSHOT(shown.window.get(), QStringLiteral("beamsteering_directivity_empty"));

        const QwtColorMap *map = plot->spectrogram()->colorMap();
        const QwtInterval range(-30.0, 3.0);
        QCOMPARE(QColor(map->rgb(range, 3.5)), QColor(255, 0, 0));
        QCOMPARE(QColor(map->rgb(range, 0.5)), QColor(255, 0, 0));
        QCOMPARE(QColor(map->rgb(range, -1.0)), QColor(255, 85, 0));
        QCOMPARE(QColor(map->rgb(range, -28.5)), QColor(0, 0, 170));
        QCOMPARE(QColor(map->rgb(range, -31.0)), QColor(0, 0, 170));
    }

    // The control: Maximum hides the axis box and signals once each way; an
    // axis change is no geometry change; a shown geometry is clamped and
    // silent; a centre off the plane is logged with six decimals.
    void directivityControl()
    {
        Shown<DirectivityPlotContol> shown(QSize(700, 60));
        DirectivityPlotContol *control = shown.view;
        QSignalSpy normalisation(control, &DirectivityPlotContol::normalizationChanged);
        QSignalSpy geometry(control, &DirectivityPlotContol::geometryChanged);
        choose(control->normalisationBox(), 1);
        QCOMPARE(normalisation.count(), 1);
        QVERIFY(!control->axisAngleBox()->isVisible());
        choose(control->normalisationBox(), 0);
        QCOMPARE(normalisation.count(), 2);
        QVERIFY(control->axisAngleBox()->isVisible());
        control->axisAngleBox()->setFocus();
        QTest::keyClick(control->axisAngleBox(), Qt::Key_Up);
        QCOMPARE(normalisation.count(), 3);
        QCOMPARE(control->axisAngle(), 1.0);
        QCOMPARE(geometry.count(), 0);

        control->setGeometry(Pxa::Point{150.0, 0.0, -2.5}, 25.0);
        QCOMPARE(control->centreXBox()->value(), 99.99);
        QCOMPARE(control->centreXBox()->text(), QLocale().toString(99.99, 'f', 2) + QStringLiteral(" m"));
        QCOMPARE(control->centreZBox()->value(), -2.5);
        QCOMPARE(control->radius(), 25.0);
        QCOMPARE(geometry.count(), 0);
        QTest::ignoreMessage(QtWarningMsg, "Rotation centre with unexpected y-coord: \"(1.000000, 0.500000, 2.000000)\"");
        control->setGeometry(Pxa::Point{1.0, 0.5, 2.0}, 40.0);
        QCOMPARE(control->centre().x, 1.0);
        QCOMPARE(control->centre().y, 0.0);
        QCOMPARE(control->centre().z, 2.0);
        QCOMPARE(control->radius(), 40.0);
        QCOMPARE(geometry.count(), 0);

        typeInto(control->centreZBox(), QStringLiteral("7"));
        QCOMPARE(geometry.count(), 0);
        QTest::keyClick(control->centreZBox(), Qt::Key_Return);
        QCOMPARE(geometry.count(), 1);
        QCOMPARE(control->centre().z, 7.0);
        SAVE_SCREENSHOT(shown.window.get(), QStringLiteral("beamsteering_directivity_control"));
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestBeamViews)
#include "tst_beamviews.moc"
