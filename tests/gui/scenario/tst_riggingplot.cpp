// The rigging plot over the line array of the rigging test library: axis
// titles, grid and markers per perspective, scales with equal metres per
// pixel, the height of the system moving drawing and markers together, and
// the perspective chosen in the control laid over the canvas.
#include <QComboBox>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/editors/riggingplot.h"
#include "scenario/editors/riggingplotcontrol.h"
#include "scenario/venue/speakersideplotitem.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Metres per pixel of an axis of the plot.
double metresPerPixel(RiggingPlot &plot, int axis, int pixels)
{
    // The span is taken as an absolute value, so an axis running downwards gives the same result
    // as one running upwards. The caller passes the canvas width for the bottom axis and its
    // height for the left one: 8 m over 400 pixels gives 0.02 m per pixel.
    const QwtScaleDiv &div = plot.axisScaleDiv(axis);
    return std::abs(div.upperBound() - div.lowerBound()) / double(pixels);
}

} // namespace

// Qt Test runs a slot once for each row that its _data slot adds, and every run builds its own
// plot. Where a system is shown, the rig is declared before the plot, so the plot is destroyed
// first and does not outlive the rig that opened its system.
class TestRiggingPlot : public QObject
{
    Q_OBJECT

private slots:
    void perspectives_data();
    void perspectives();
    void noFrameNoMarkers();
    void equalMetresPerPixel_data();
    void equalMetresPerPixel();
    void heightMovesEverything();
    void sameObjectTwice();
    void controlChoosesThePerspective();
    void trackerReadsNoMinusZero_data();
    void trackerReadsNoMinusZero();
};

void TestRiggingPlot::perspectives_data()
{
    // One fixed position, (1.25, -2.5), is read in each perspective. Its second coordinate is
    // called z from the side and e from above, and the oblique view gives no text at all. The view
    // from above keeps the grid but not the markers, hence two separate flags.
    QTest::addColumn<int>("perspective");
    QTest::addColumn<QString>("bottom");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<bool>("markers");
    QTest::addColumn<QString>("tracker");
    QTest::newRow("side") << 0 << "d [m]" << "z [m]" << true << true << "d = 1.25 m | z = -2.50 m";
    QTest::newRow("top") << 1 << "d [m]" << "e [m]" << true << false << "d = 1.25 m | e = -2.50 m";
    QTest::newRow("oblique") << 2 << "" << "" << false << false << "";
}

void TestRiggingPlot::perspectives()
{
    QFETCH(int, perspective);
    QFETCH(QString, bottom);
    QFETCH(QString, left);
    QFETCH(bool, grid);
    QFETCH(bool, markers);
    QFETCH(QString, tracker);
    // The expected tracker texts have a decimal point, so the locale of the machine must not
    // decide the separator.
    QLocale::setDefault(QLocale::c());
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.top", "RG.mid"}, {0, 2, 4, 5}));
    QVERIFY(system);
    RiggingPlot plot;
    plot.resize(400, 500);
    plot.setObject(system);
    // Going through the view from above first makes the side row a real change, which has to bring
    // back markers that were hidden, and makes the top row set the same perspective twice.
    plot.setPerspective(1);
    plot.setPerspective(perspective);
    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), bottom);
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), left);
    QCOMPARE(plot.grid()->isVisible(), grid);
    QCOMPARE(plot.gravityMarker()->isVisible(), markers);
    QCOMPARE(plot.pinpointMarker()->isVisible(), markers);
    QCOMPARE(plot.pinpointSet()->isVisible(), markers);
    QCOMPARE(plot.hangLine()->isVisible(), markers);
    QCOMPARE(plot.picker()->trackerString(QPointF(1.25, -2.5)), tracker);
    if (markers) {
        // The frame's three pin points and the hang line from the centre of
        // gravity to the chosen one.
        QCOMPARE(int(plot.pinpointSet()->dataSize()), 3);
        QCOMPARE(int(plot.hangLine()->dataSize()), 2);
        QCOMPARE(plot.hangLine()->sample(0), plot.gravityMarker()->value());
        QCOMPARE(plot.hangLine()->sample(1), plot.pinpointMarker()->value());
        // The system gives its centre of gravity without its own height, while the plot shows
        // heights in the venue. The array is at 8 m, so a centre 0.5 m below its origin is drawn
        // at z = 7.5. The plot's y is the system's z.
        const QVector3D gravity = system->centreOfGravity();
        QCOMPARE(plot.gravityMarker()->value(), QPointF(gravity.x(), gravity.z() + 8.0));
    }
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    SAVE_SCREENSHOT(&plot, QStringLiteral("riggingplot_%1").arg(QTest::currentDataTag()));
}

void TestRiggingPlot::noFrameNoMarkers()
{
    HalcyraTest::AutoSplayRig rig;
    // A single speaker "SG" has no frame with pin points.
    Pxl::LoudspeakerSystemObject *system = rig.open(
        {QStringLiteral("INSERT INTO device VALUES (5, 1, 'Single', NULL);"),
         QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, dir_phi, "
                        "gain, is_manual_pinpoint, pinpoint, cluster_setup) VALUES (5, 'SG', 0, 0, 2, 0, 0, 0, 0, NULL);"),
         QStringLiteral("INSERT INTO line_array_component VALUES (50, 5, 'SG.box', 0, 0, 0);")});
    QVERIFY(system);
    RiggingPlot plot;
    plot.resize(300, 300);
    plot.setObject(system);
    // The side view comes first and again last: it is the perspective that shows markers for an
    // array with a frame, so returning to it must not switch them on here.
    for (int perspective : {0, 1, 2, 0}) {
        plot.setPerspective(perspective);
        QVERIFY(!plot.gravityMarker()->isVisible());
        QVERIFY(!plot.pinpointSet()->isVisible());
        QVERIFY(!plot.hangLine()->isVisible());
    }
    // Lacking pin points removes only the markers; the single box is still drawn as one component
    // item.
    QVERIFY(plot.sideItem());
    QCOMPARE(plot.sideItem()->componentItemCount(), 1);
}

void TestRiggingPlot::equalMetresPerPixel_data()
{
    // Each canvas has the opposite shape to its drawing, so one row is limited by the height and
    // the other by the width, and in both the other axis has to be widened.
    QTest::addColumn<int>("perspective");
    QTest::addColumn<QSize>("size");
    // From the side the array is tall and narrow; from above it is wide and flat.
    QTest::newRow("tall drawing, wide canvas") << 0 << QSize(700, 300);
    QTest::newRow("wide drawing, tall canvas") << 1 << QSize(300, 700);
}

void TestRiggingPlot::equalMetresPerPixel()
{
    QFETCH(int, perspective);
    QFETCH(QSize, size);
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.top", "RG.mid"}, {0, 2, 4, 5}));
    QVERIFY(system);
    RiggingPlot plot;
    plot.setObject(system);
    plot.setPerspective(perspective);
    plot.resize(size);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // The axes take their room at a replot; the scales are fitted to the
    // canvas that remains.
    plot.replot();
    plot.fitScales();
    // Qwt can leave newly set axis limits pending until a replot, so the scale divisions are read
    // after one.
    plot.replot();
    const QSize canvas = plot.canvas()->size();
    const QRectF bounds = plot.sideItem()->boundingRect();
    // Tells which side limits the scale. On a canvas of 600 by 200 pixels, a drawing 1 m wide and
    // 3 m high is tall, as 3 > 1 * 200 / 600. The check after it makes sure that the row still
    // tests the direction it was chosen for.
    const bool tall = bounds.height() > bounds.width() * double(canvas.height()) / canvas.width();
    QCOMPARE(tall, perspective == 0);
    // The tolerance below shrinks as the canvas grows: at 0.01 m per pixel and a longer side of
    // 700 pixels the two may differ by 0.01 / 700, which adds up to one pixel across the whole
    // canvas.
    const double x = metresPerPixel(plot, QwtPlot::xBottom, canvas.width());
    const double y = metresPerPixel(plot, QwtPlot::yLeft, canvas.height());
    // Equal within one pixel of the drawing's scale.
    QVERIFY2(std::abs(x - y) * std::max(canvas.width(), canvas.height()) <= std::max(x, y),
             qPrintable(QStringLiteral("%1 against %2 m/px").arg(x).arg(y)));
    // The extra range is split equally on both sides of the drawing.
    const QwtScaleDiv &bottom = plot.axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &left = plot.axisScaleDiv(QwtPlot::yLeft);
    QVERIFY(qAbs((bottom.lowerBound() + bottom.upperBound()) / 2.0 - bounds.center().x()) < 1e-9);
    QVERIFY(qAbs((left.lowerBound() + left.upperBound()) / 2.0 - bounds.center().y()) < 1e-9);
    QVERIFY(bottom.lowerBound() <= bounds.left() + 1e-12 && bottom.upperBound() >= bounds.right() - 1e-12);
    // In plot coordinates y grows upwards, so top() of the rectangle, its smallest y, is the
    // lowest point of the drawing and belongs to the lower bound.
    QVERIFY(left.lowerBound() <= bounds.top() + 1e-12 && left.upperBound() >= bounds.bottom() - 1e-12);
}

void TestRiggingPlot::heightMovesEverything()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.mid"}, {0, 2, 5}));
    QVERIFY(system);
    RiggingPlot plot;
    plot.resize(300, 400);
    plot.setObject(system);
    // These values are copied before the move, since the plot's items change in place or are
    // replaced afterwards.
    const QRectF bounds = plot.sideItem()->boundingRect();
    const QPointF gravity = plot.gravityMarker()->value();
    const QPointF pinpoint = plot.pinpointMarker()->value();
    const QPointF firstPin = plot.pinpointSet()->sample(0);
    // From 8 m to 10.5 m is a shift of 2.5 m. Neither refresh() nor setObject() is called after
    // it, so the plot has to follow the changed value by itself.
    system->setValue(QStringLiteral("ls.pos_z"), 10.5);
    const QPointF up(0.0, 2.5);
    const QRectF moved = plot.sideItem()->boundingRect();
    QVERIFY(qAbs(moved.top() - bounds.top() - 2.5) < 1e-6);
    QVERIFY(qAbs(moved.height() - bounds.height()) < 1e-6);
    QVERIFY((plot.gravityMarker()->value() - gravity - up).manhattanLength() < 1e-6);
    QVERIFY((plot.pinpointMarker()->value() - pinpoint - up).manhattanLength() < 1e-6);
    QVERIFY((plot.pinpointSet()->sample(0) - firstPin - up).manhattanLength() < 1e-6);
    // The sum of both bounds is twice their middle, so this requires the left scale to be centred
    // on the moved drawing again.
    QVERIFY(qAbs(plot.axisScaleDiv(QwtPlot::yLeft).lowerBound() + plot.axisScaleDiv(QwtPlot::yLeft).upperBound() -
                 2.0 * moved.center().y()) < 1e-6);
}

void TestRiggingPlot::sameObjectTwice()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system = rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top"}, {0, 2}));
    QVERIFY(system);
    RiggingPlot plot;
    plot.setObject(system);
    SpeakerSidePlotItem *item = plot.sideItem();
    // The count covers everything attached to the plot, so a second drawing left behind by
    // setObject() would show up even if sideItem() looked right.
    const int items = plot.itemList().size();
    plot.setObject(system);
    QCOMPARE(plot.sideItem(), item);
    QCOMPARE(plot.itemList().size(), items);
    plot.setObject(nullptr);
    QVERIFY(!plot.sideItem());
    // Without an object only the drawing leaves the plot; the grid, the markers and the hang line
    // stay attached for the next object.
    QCOMPARE(plot.itemList().size(), items - 1);
    plot.refresh(); // nothing to rebuild
    plot.setObject(system);
    QVERIFY(plot.sideItem());
    QCOMPARE(plot.itemList().size(), items);
}

void TestRiggingPlot::controlChoosesThePerspective()
{
    HalcyraTest::AutoSplayRig rig;
    Pxl::LoudspeakerSystemObject *system =
        rig.open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.top"}, {0, 2, 4}));
    QVERIFY(system);
    RiggingPlot plot;
    // The control becomes a child of the canvas, so Qt deletes it together with the plot and the
    // test must not.
    auto *control = new RiggingPlotControl(&plot);
    QCOMPARE(control->parentWidget(), plot.canvas());
    QCOMPARE(control->toolTip(), QStringLiteral("Perspective"));
    plot.resize(400, 500);
    plot.setObject(system);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    auto *box = control->findChild<QComboBox *>(QStringLiteral("perspectiveBox"));
    QVERIFY(box);
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(2), QStringLiteral("Oblique"));
    box->setFocus();
    // Each Down moves one entry on, from Side to Top to Oblique, and the plot must follow every
    // step.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(plot.perspective(), RiggingPlot::Top);
    QVERIFY(!plot.gravityMarker()->isVisible());
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(plot.perspective(), RiggingPlot::Oblique);
    SAVE_SCREENSHOT(&plot, QStringLiteral("riggingplot_control_oblique"));
    // Two steps back lead through Top to Side, where the markers hidden on the way have to be
    // visible again.
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(plot.perspective(), RiggingPlot::Side);
    QVERIFY(plot.gravityMarker()->isVisible());
}

// The position under the mouse with two decimals: a coordinate that rounds
// to zero reads 0.00 whichever side of zero it lies on.
void TestRiggingPlot::trackerReadsNoMinusZero_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QString>("tracker");
    // Plain formatting with two decimals would turn -0.001 and -0.0049 into -0.00. In the last row
    // -0.006 rounds to -0.01, so there the sign has to stay.
    QTest::newRow("just below zero") << QPointF(-0.001, -0.0049) << QStringLiteral("d = 0.00 m | z = 0.00 m");
    QTest::newRow("just above zero") << QPointF(0.004, 0.001) << QStringLiteral("d = 0.00 m | z = 0.00 m");
    QTest::newRow("a centimetre below") << QPointF(-0.006, -0.01) << QStringLiteral("d = -0.01 m | z = -0.01 m");
}

void TestRiggingPlot::trackerReadsNoMinusZero()
{
    QFETCH(QPointF, position);
    QFETCH(QString, tracker);
    QLocale::setDefault(QLocale::c());
    // No object is set: the tracker text depends on the position and the perspective alone.
    RiggingPlot plot;
    plot.setPerspective(RiggingPlot::Side);
    QCOMPARE(plot.picker()->trackerString(position), tracker);
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// here, after the declaration.
HALCYRA_WIDGET_TEST_MAIN(TestRiggingPlot)
#include "tst_riggingplot.moc"
