/*
 * Checks the plot widgets, axis scales and curve classes built on Qwt, partly against written-out
 * numbers and partly against Qwt's own output for the same input. Slots ending in _data fill a
 * table, and Qt Test runs the slot of the same name without that ending once for each row. The
 * test class has no fields, so each test builds what it needs, and the helpers above it supply a
 * synthetic spectrum, matching scale maps and a comparison that accepts NaN. Tests of mapping and
 * drawing work out a reference through plain Qwt first or alongside, then require the same points
 * or pixels. Tests of mouse handling show the widget and wait until it is exposed before they send
 * events to its window.
 */
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>

#include <qwt_clipper.h>
#include <qwt_legend_data.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_legenditem.h>
#include <qwt_point_mapper.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_transform.h>

#include "common/indicators/clickableicon.h"
#include "common/plots/axisadjuster.h"
#include "common/plots/curveplot.h"
#include "common/plots/keptbordercanvas.h"
#include "common/plots/curveplotcurve.h"
#include "common/plots/frequencyscaledraw.h"
#include "common/plots/gappedqwtplotcurve.h"
#include "common/plots/gappedqwtseriesdata.h"
#include "common/plots/hideablelegend.h"
#include "common/plots/logaxisseriesdata.h"
#include "common/plots/plotscales.h"
#include "common/plots/scalelevelmeter.h"
#include "common/plots/stylableplotpicker.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using TickList = QList<double>;

namespace {

// Records the runs the gapped curve hands to the line drawing.
class RecordingGappedCurve : public GappedQwtPlotCurve
{
public:
    // Each pair is the first and last sample index of one run, both inclusive. It is mutable
    // because drawLines() is const.
    mutable QList<QPair<int, int>> runs;

protected:
    void drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                   int from, int to) const override
    {
        // The run is noted before the base class draws it, so the curve still paints as usual
        // while it is being recorded.
        runs.append({from, to});
        GappedQwtPlotCurve::drawLines(painter, xMap, yMap, canvasRect, from, to);
    }
};

// Gives the picker a text that depends on the position, so a test can tell the formatted position
// from the styling added around it.
class PositionPicker : public StylablePlotPicker
{
public:
    using StylablePlotPicker::StylablePlotPicker;
    // Uses x only and rounds it to whole hertz: position (1000, 0) gives "1000 Hz".
    QString trackerString(const QPointF &position) const override
    {
        return QStringLiteral("%1 Hz").arg(position.x(), 0, 'f', 0);
    }
};

// Marks a missing sample. NaN compares unequal even to itself, so it has to be detected with
// std::isnan and not with ==.
const double gap = std::nan("");

// A spectrum-like series: n frequencies from 10 Hz to 30 kHz (beyond a
// 20 Hz .. 20 kHz axis on both sides), levels wandering around 80 dB.
void curveSpectrum(int n, QVector<double> &x, QVector<double> &y)
{
    // Both vectors are emptied first, so a caller may pass vectors that already hold values. n
    // must be at least 2, because the exponent divides by n - 1.
    x.clear();
    y.clear();
    for (int k = 0; k < n; ++k) {
        // The exponent runs from 0 to 1, which gives 10 * 3000^0 = 10 Hz for the first sample and
        // 10 * 3000^1 = 30000 Hz for the last, evenly spaced on a logarithmic axis.
        x << 10.0 * std::pow(3000.0, double(k) / (n - 1));
        // The two sines add up to at most 32, so levels stay within 48 to 112 dB. That fits the 30
        // to 130 dB map but can leave the 60 to 110 dB axis of the drawing tests, which brings
        // clipping into play.
        y << 80.0 + 25.0 * std::sin(k * 0.037) + 7.0 * std::sin(k * 0.61);
    }
}

// The maps of a 20 Hz .. 20 kHz logarithmic axis over 3 .. 987 pixels and a
// 30 .. 130 dB axis over 520 pixels, drawn upwards unless invertedY.
void logAxisMaps(QwtScaleMap &xMap, QwtScaleMap &yMap, bool invertedY)
{
    // The map takes ownership of the transformation, so nothing has to delete it here.
    xMap.setTransformation(new QwtLogTransform);
    xMap.setScaleInterval(20.0, 20000.0);
    xMap.setPaintInterval(3.0, 987.0);
    yMap.setScaleInterval(30.0, 130.0);
    // With invertedY, 30 dB lies at pixel 519 and 130 dB at pixel 0, as on a screen whose y grows
    // downwards. Without it the two ends are swapped.
    yMap.setPaintInterval(invertedY ? 519.0 : 0.0, invertedY ? 0.0 : 519.0);
}

// Two NaN coordinates count as equal here, which == alone would deny. Infinities of the same sign
// already compare equal, so the point mapped from 0 Hz needs no extra case.
bool curveSameCoordinate(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// The private slots are what Qt Test calls, in the order of their declaration and after
// initTestCase(). A failed QCOMPARE or QVERIFY returns from the running slot, so later lines of
// that slot may rely on what was checked before them.
class TestCurvePlots : public QObject
{
    Q_OBJECT

private slots:
    // Registered before the tests run, so that a signal spy can store QwtPlotItem pointers as
    // arguments and value<QwtPlotItem *>() can read them back.
    void initTestCase() { qRegisterMetaType<QwtPlotItem *>(); }
    void frequencyLabels_data();
    void frequencyLabels();
    void narrowAxisDropsTheLastLabel();
    void fixedScaleDivisions_data();
    void fixedScaleDivisions();
    void scaleDivisionUpTo_data();
    void scaleDivisionUpTo();
    void logSpacing_data();
    void logSpacing();
    void gappedCurveDrawsRunsOnly();
    void logAxisMappingMatchesQwt_data();
    void logAxisMappingMatchesQwt();
    void logAxisCurveDrawsAsQwtDoes_data();
    void logAxisCurveDrawsAsQwtDoes();
    void logAxisCurvesShareTheLogarithmsOfEqualFrequencies();
    void polylineInsideTheClipRectIsLeftAsTheClipperLeavesIt();
    void canvasBorderIsCopiedAsDrawn_data();
    void canvasBorderIsCopiedAsDrawn();
    void hiddenCurveLeavesTheLegend();
    void gridColourIsAProperty();
    void axisAdjusterDecimals_data();
    void axisAdjusterDecimals();
    void axisAdjusterKeepsOneStepApart();
    void axisAdjusterOpensOnClick();
    void legendHidesBehindItsIcon();
    void pickerTextTakesTheStyle();
    void scaleLevelMeterClicks();
    void screenshot();
};

void TestCurvePlots::frequencyLabels_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("label");
    QTest::newRow("1000") << 1000.0 << "1k";
    QTest::newRow("20000") << 20000.0 << "20k";
    QTest::newRow("-1000") << -1000.0 << "-1k";
    QTest::newRow("12000") << 12000.0 << "12k";
    // Only whole thousands are shortened: 12000 becomes 12k, while 12500 keeps its digits and does
    // not turn into 12.5k.
    QTest::newRow("12500") << 12500.0 << "12500";
    QTest::newRow("1500") << 1500.0 << "1500";
    QTest::newRow("500") << 500.0 << "500";
    QTest::newRow("0") << 0.0 << "0";
    // A small fraction above a whole thousand must not spoil the short form, so 2000.5 is still
    // expected as 2k.
    QTest::newRow("just above 2k") << 2000.5 << "2k";
}

void TestCurvePlots::frequencyLabels()
{
    QFETCH(double, value);
    QFETCH(QString, label);
    PxaGui::FrequencyScaleDraw draw;
    QCOMPARE(draw.label(value).text(), label);
}

// On a narrow audio axis the 20k label gives way to 10k instead of running
// into it; a wide axis shows both.
void TestCurvePlots::narrowAxisDropsTheLastLabel()
{
    // The axis covers three decades and 10k to 20k is log10(2) = 0.301 of one, about a tenth of
    // the length. That leaves some 12 pixels between the two labels on the narrow axis and 90 on
    // the wide one.
    for (const int width : {120, 900}) {
        PxaGui::FrequencyScaleDraw draw;
        draw.setScaleDiv(audioFrequencyScaleDiv());
        // Without the logarithmic transformation the ticks would be placed linearly, and the
        // distance between 10k and 20k would be half the axis at either width. The scale draw
        // takes ownership of the object.
        draw.setTransformation(new QwtLogTransform);
        draw.move(0, 0);
        draw.setLength(width);
        QFont font;
        // A size in pixels keeps the label widths independent of the screen's resolution, which a
        // size in points would not.
        font.setPixelSize(12);
        QVERIFY(!draw.dropsLabel(10000, font));
        QVERIFY(!draw.dropsLabel(20, font));
        // Only the 120 pixel axis may drop the label. The labels at 10k and 20 have to stay at
        // both widths, as checked just above.
        QCOMPARE(draw.dropsLabel(20000, font), width < 500);
        // The text stays for the axis's layout.
        QCOMPARE(draw.label(20000).text(), QStringLiteral("20k"));
    }
}

void TestCurvePlots::fixedScaleDivisions_data()
{
    // Selects the function under test: 0 is the phase division, 1 the one starting at 100 Hz, and
    // any other value the audio division.
    QTest::addColumn<int>("which");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("minorCount");
    QTest::addColumn<TickList>("medium");
    QTest::addColumn<TickList>("major");
    // For the minor ticks these rows give only a number, so their positions are not compared.
    // Medium and major ticks are listed in full.
    QTest::newRow("phase") << 0 << -180.0 << 180.0 << 37 << TickList{} << TickList{-180, -90, 0, 90, 180};
    QTest::newRow("from 100 Hz") << 1 << 100.0 << 20000.0 << 16 << TickList{500, 5000, 15000}
                                 << TickList{100, 1000, 10000, 20000};
    QTest::newRow("audio") << 2 << 20.0 << 20000.0 << 23 << TickList{50, 500, 5000, 15000}
                           << TickList{20, 100, 1000, 10000, 20000};
}

void TestCurvePlots::fixedScaleDivisions()
{
    QFETCH(int, which);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, minorCount);
    QFETCH(TickList, medium);
    QFETCH(TickList, major);
    const QwtScaleDiv div = which == 0 ? phaseScaleDiv() : which == 1 ? frequencyScaleDivFrom100Hz()
                                                                      : audioFrequencyScaleDiv();
    QCOMPARE(div.lowerBound(), lower);
    QCOMPARE(div.upperBound(), upper);
    QCOMPARE(div.ticks(QwtScaleDiv::MinorTick).size(), minorCount);
    QCOMPARE(div.ticks(QwtScaleDiv::MediumTick), medium);
    QCOMPARE(div.ticks(QwtScaleDiv::MajorTick), major);
}

void TestCurvePlots::scaleDivisionUpTo_data()
{
    QTest::addColumn<double>("fmax");
    QTest::addColumn<TickList>("minor");
    QTest::addColumn<TickList>("medium");
    QTest::addColumn<TickList>("major");
    // The upper bound is a major tick although 24000 is no power of ten. 20000 lies inside the
    // range and stays a minor tick, unlike in the fixed audio division, where it is the upper
    // bound.
    QTest::newRow("24 kHz") << 24000.0
                            << TickList{30,   40,   60,   70,   80,   90,   200,  300,  400,  600,  700,  800,
                                        900,  2000, 3000, 4000, 6000, 7000, 8000, 9000, 20000}
                            << TickList{50, 500, 5000} << TickList{20, 100, 1000, 10000, 24000};
    // 30 would be a minor tick on a longer axis. As the upper bound it moves to the major ticks
    // and must not be listed twice.
    QTest::newRow("30 Hz") << 30.0 << TickList{} << TickList{} << TickList{20, 30};
    // Here the upper bound is also a decade, and 1000 still appears only once among the major
    // ticks.
    QTest::newRow("1 kHz") << 1000.0 << TickList{30, 40, 60, 70, 80, 90, 200, 300, 400, 600, 700, 800, 900}
                           << TickList{50, 500} << TickList{20, 100, 1000};
}

void TestCurvePlots::scaleDivisionUpTo()
{
    QFETCH(double, fmax);
    QFETCH(TickList, minor);
    QFETCH(TickList, medium);
    QFETCH(TickList, major);
    const QwtScaleDiv div = frequencyScaleDivUpTo(fmax);
    QCOMPARE(div.lowerBound(), 20.0);
    QCOMPARE(div.upperBound(), fmax);
    // The lists have to agree in count and order as well as in value, so a repeated or misplaced
    // tick fails.
    QCOMPARE(div.ticks(QwtScaleDiv::MinorTick), minor);
    QCOMPARE(div.ticks(QwtScaleDiv::MediumTick), medium);
    QCOMPARE(div.ticks(QwtScaleDiv::MajorTick), major);
}

void TestCurvePlots::logSpacing_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("f0");
    QTest::addColumn<double>("f1");
    QTest::addColumn<QVector<double>>("expected");
    // Both ends are part of the result. Four values leave three steps over a ratio of 1000, so
    // each step multiplies by 10.
    QTest::newRow("decades") << 4 << 10.0 << 10000.0 << QVector<double>{10, 100, 1000, 10000};
    QTest::newRow("octaves") << 3 << 250.0 << 1000.0 << QVector<double>{250, 500, 1000};
    // A single value has no step to work out, and the lower frequency is expected.
    QTest::newRow("one") << 1 << 20.0 << 20000.0 << QVector<double>{20};
    QTest::newRow("none") << 0 << 20.0 << 20000.0 << QVector<double>{};
    // A negative count has to give an empty result just like zero, and not be turned into a huge
    // unsigned size.
    QTest::newRow("negative") << -3 << 20.0 << 20000.0 << QVector<double>{};
}

void TestCurvePlots::logSpacing()
{
    QFETCH(int, n);
    QFETCH(double, f0);
    QFETCH(double, f1);
    QFETCH(QVector<double>, expected);
    const std::vector<double> values = logSpacedFrequencies(n, f0, f1);
    // The sizes are compared first, because the loop below indexes both containers with the same
    // i.
    QCOMPARE(int(values.size()), expected.size());
    // The tolerance is relative to the expected value, since the powers are rounded: 1000 Hz may
    // be off by less than 1e-6 Hz, 10 Hz by less than 1e-8 Hz.
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(std::abs(values[size_t(i)] - expected[i]) < 1e-9 * expected[i], qPrintable(QString::number(i)));
}

void TestCurvePlots::gappedCurveDrawsRunsOnly()
{
    // Samples 1 and 2 are missing, which leaves a run of one sample at index 0 and a run of two at
    // indices 3 and 4.
    const QVector<QPointF> points{{1, 1}, {2, gap}, {3, gap}, {4, 3}, {5, 4}};
    GappedQwtSeriesData data(points);
    QCOMPARE(data.boundingRect(), QRectF(QPointF(1, 1), QPointF(5, 4)));
    // With nothing but gaps there is no area to report. A negative width is how Qwt marks a
    // rectangle that autoscaling has to ignore.
    QCOMPARE(GappedQwtSeriesData(QVector<QPointF>{{1, gap}}).boundingRect().width() < 0, true);

    CurvePlot plot(nullptr, QStringLiteral("x"), QStringLiteral("y"));
    auto *curve = new RecordingGappedCurve;
    // Attaching hands the curve to the plot, which deletes it together with its other items.
    curve->attach(&plot);
    curve->setStyle(QwtPlotCurve::Steps); // the style does not matter: runs are lines
    curve->setSamples(points);
    QCOMPARE(curve->boundingRect(), QRectF(QPointF(1, 1), QPointF(5, 4)));
    plot.resize(300, 200);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // Showing the plot has already painted the curve. Those runs are removed, because the
    // comparison below expects the runs of a single repaint and would fail on repeated ones.
    curve->runs.clear();
    plot.replot();
    // The repaint may only be posted by replot(), so the check keeps processing events until the
    // curve has been drawn.
    QTRY_VERIFY(!curve->runs.isEmpty());
    // The lone first sample draws nothing; the two last ones one line.
    QCOMPARE(curve->runs, (QList<QPair<int, int>>{{3, 4}}));

    curve->runs.clear();
    // The gap at index 2 splits six samples into the runs 0 to 1 and 3 to 5, so the indices count
    // from the start of the series and not from the start of a run.
    curve->setSamples(QVector<QPointF>{{1, 1}, {2, 2}, {3, gap}, {4, 2}, {5, 5}, {6, 1}});
    plot.replot();
    QTRY_VERIFY(!curve->runs.isEmpty());
    QCOMPARE(curve->runs, (QList<QPair<int, int>>{{0, 1}, {3, 5}}));
}

void TestCurvePlots::logAxisMappingMatchesQwt_data()
{
    QTest::addColumn<bool>("round");
    QTest::addColumn<bool>("weedOut");
    QTest::addColumn<bool>("invertedY");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Both limits are inclusive: 0 to 2999 covers all 3000 samples of the test series.
    QTest::newRow("rounded, weeded") << true << true << true << 0 << 2999;
    QTest::newRow("rounded") << true << false << true << 0 << 2999;
    QTest::newRow("exact, weeded") << false << true << true << 0 << 2999;
    QTest::newRow("exact") << false << false << false << 0 << 2999;
    // Starting inside the series shows whether a cached logarithm is looked up by its sample index
    // and not by its place in the requested range.
    QTest::newRow("part of the samples") << true << true << true << 700 << 1300;
    // Equal limits ask for one sample, the smallest range there is.
    QTest::newRow("one sample") << true << true << false << 5 << 5;
}

// The cached logarithms give Qwt's own points to the last bit, including the
// weeding of points that land on the same pixel.
void TestCurvePlots::logAxisMappingMatchesQwt()
{
    QFETCH(bool, round);
    QFETCH(bool, weedOut);
    QFETCH(bool, invertedY);
    QFETCH(int, from);
    QFETCH(int, to);
    QVector<double> x, y;
    curveSpectrum(3000, x, y);
    x[0] = 0.0; // log(0): minus infinity on both sides
    const LogAxisSeriesData data(x, y);

    QwtScaleMap xMap, yMap;
    logAxisMaps(xMap, yMap, invertedY);
    QVERIFY(LogAxisSeriesData::canMap(xMap, yMap));
    // The dB map has no logarithmic transformation, so it must be refused in the place of the x
    // map. Cached logarithms would be meaningless on a linear axis.
    QVERIFY(!LogAxisSeriesData::canMap(yMap, yMap));

    QwtPointMapper mapper;
    mapper.setFlag(QwtPointMapper::RoundPoints, round);
    mapper.setFlag(QwtPointMapper::WeedOutPoints, weedOut);
    // The reference goes through Qwt's mapper, which reads the same object as ordinary series data
    // and takes each logarithm itself.
    const QPolygonF expected = mapper.toPolygonF(xMap, yMap, &data, from, to);
    const QPolygonF actual = data.toPolyline(xMap, yMap, from, to, round, weedOut);
    // Checked after toPolyline(), to show that the transformed x values were really used and the
    // equal points do not come from a plain mapping.
    QVERIFY(data.hasTransformedX());
    QCOMPARE(actual.size(), expected.size());
    // About 3000 samples share 984 pixels of width, so rounding has to make neighbours coincide.
    // Requiring fewer points than samples keeps the test from comparing two polygons that were
    // never weeded. The one-sample row is left out, as it has nothing to weed.
    if (weedOut && round && to - from > 100)
        QVERIFY(actual.size() < to - from + 1);
    for (int k = 0; k < actual.size(); ++k)
        QVERIFY2(curveSameCoordinate(actual[k].x(), expected[k].x())
                     && curveSameCoordinate(actual[k].y(), expected[k].y()),
                 qPrintable(QStringLiteral("point %1").arg(k)));
}

void TestCurvePlots::logAxisCurveDrawsAsQwtDoes_data()
{
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("withPen");
    QTest::addColumn<bool>("inside");
    QTest::newRow("line") << false << true << false;
    QTest::newRow("line and fill") << true << true << false;
    QTest::newRow("fill only") << true << false << false;
    QTest::newRow("line inside the canvas") << false << true << true;
    QTest::newRow("line and fill inside the canvas") << true << true << true;
}

// A curve whose samples cache their logarithms draws the same pixels as one
// with Qwt's plain samples, clipped at the canvas (or left unclipped when it
// lies inside) and filled to the baseline.
void TestCurvePlots::logAxisCurveDrawsAsQwtDoes()
{
    QFETCH(bool, fill);
    QFETCH(bool, withPen);
    QFETCH(bool, inside);
    QVector<double> x, y;
    curveSpectrum(2500, x, y);
    // Shrinks the series until it fits the axes. Frequencies then run from 25 Hz to 25 * 720 =
    // 18000 Hz, and levels stay within 85 ± 0.6 * 32, that is 65.8 to 104.2 dB on an axis from 60
    // to 110.
    if (inside) {
        for (int k = 0; k < x.size(); ++k) {
            x[k] = 25.0 * std::pow(720.0, double(k) / (x.size() - 1));
            y[k] = 85.0 + 0.6 * (y[k] - 80.0);
        }
    }
    // Draws one image with a plot of its own, so nothing carries over between the variants. With
    // empty set, the plot has the same axes and titles but a curve without samples.
    auto drawn = [&](bool cached, bool empty = false) {
        CurvePlot plot(nullptr, QStringLiteral("frequency [Hz]"), QStringLiteral("SPL [dB]"));
        plot.setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
        plot.setAxisScale(QwtPlot::xBottom, 20.0, 20000.0);
        plot.setAxisScale(QwtPlot::yLeft, 60.0, 110.0);
        QPen pen(QColor(200, 40, 40), 2.0);
        if (!withPen)
            pen = QPen(Qt::NoPen);
        CurvePlotCurve *curve = plot.addCurve(pen);
        // The baseline lies inside the 60 to 110 dB axis, so the filled area can extend above and
        // below it and both directions are compared.
        curve->setBaseline(70.0);
        if (fill)
            curve->setBrush(QColor(40, 40, 200, 90));
        auto *data = cached ? new LogAxisSeriesData(x, y) : nullptr;
        // The curve takes ownership of the data. The pointer stays usable further down because the
        // plot, and the curve with it, lives until the lambda returns.
        if (data)
            curve->setData(data);
        else
            curve->setSamples(empty ? QVector<double>() : x, empty ? QVector<double>() : y);
        plot.resize(640, 400);
        // Brings the axes up to date with the new size and scales before the canvas is rendered.
        // The plot is never shown, as grab() can render a hidden widget.
        plot.replot();
        const QImage image = plot.canvas()->grab().toImage();
        // A null image reports that the cached logarithms were not used. Without this, a fall-back
        // to the plain mapping would give equal pixels and pass unnoticed.
        if (data && !data->hasTransformedX())
            return QImage();
        return image;
    };
    const QImage plain = drawn(false);
    const QImage cached = drawn(true);
    QVERIFY(!cached.isNull());
    QCOMPARE(cached.size(), plain.size());
    QVERIFY(cached == plain);
    // Two blank canvases would be equal as well, so the reference has to differ from a plot whose
    // curve has no samples.
    QVERIFY(plain != drawn(false, true));
}

// Curves whose frequencies are equal (made apart or shared) take the
// logarithms worked out once; frequencies that differ in one value, or in
// their count, get their own. Every curve maps to Qwt's own points.
void TestCurvePlots::logAxisCurvesShareTheLogarithmsOfEqualFrequencies()
{
    QVector<double> x, y;
    curveSpectrum(3000, x, y);
    // Copying value by value gives this vector a buffer of its own. A plain assignment would share
    // the buffer of x, and equality by content would not be put to the test.
    QVector<double> equal(x.size());
    std::copy(x.cbegin(), x.cend(), equal.begin());
    QVector<double> otherValue = equal;
    // One changed value in the middle, with the same count and the same ends. Writing to it
    // detaches this vector, so equal keeps its values. Taking the logarithms of x by mistake would
    // put the point about 1.4 pixels off: log10(1.01) / 3 * 984.
    otherValue[1500] *= 1.01;
    // Agrees with x in every value it has, so only the count tells the two apart.
    const QVector<double> shorter = x.mid(0, 2999);
    QVector<double> otherY = y;
    for (double &v : otherY)
        v -= 12.0;

    QwtScaleMap xMap, yMap;
    logAxisMaps(xMap, yMap, true);
    QwtPointMapper mapper;
    // Without rounding, an offset of a fraction of a pixel still shows up in the comparison.
    mapper.setFlag(QwtPointMapper::RoundPoints, false);
    // Equal frequencies come back with other levels, and after series that differ, so a reuse that
    // mixes up levels or picks the wrong logarithms gives wrong points.
    const QList<QPair<QVector<double>, QVector<double>>> series{
        {x, y}, {equal, otherY}, {x, otherY}, {otherValue, y}, {shorter, y}, {equal, y}};
    for (int s = 0; s < series.size(); ++s) {
        // Lives for one pass only, so two of these objects never exist at the same time here.
        const LogAxisSeriesData data(series[s].first, series[s].second);
        const int last = int(data.size()) - 1;
        const QPolygonF expected = mapper.toPolygonF(xMap, yMap, &data, 0, last);
        const QPolygonF actual = data.toPolyline(xMap, yMap, 0, last, false, false);
        QCOMPARE(actual.size(), expected.size());
        // Plain comparison is enough in this test: every frequency is above zero, so no coordinate
        // is infinite or NaN.
        for (int k = 0; k < actual.size(); ++k)
            QVERIFY2(actual[k] == expected[k], qPrintable(QStringLiteral("series %1 point %2").arg(s).arg(k)));
    }
}

// Where the curve's check finds a polyline inside the clip rectangle, Qwt's
// clipper returns it unchanged; the check refuses every other polyline.
void TestCurvePlots::polylineInsideTheClipRectIsLeftAsTheClipperLeavesIt()
{
    // Reaches from -2 to 642 horizontally and from -2 to 402 vertically, a 640 by 400 area with a
    // margin of 2 on each side.
    const QRectF clip(-2.0, -2.0, 644.0, 404.0);
    const double nan = std::nan("");
    // Points exactly on the edge count as inside, and so does an empty polyline. Four of the
    // refused polylines cross one side each, at 642.5, -2.25, 402.1 and -3, and the other two
    // contain a NaN, which must be refused although it is neither above nor below a limit.
    const QList<QPair<QPolygonF, bool>> cases{
        {QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(320, 200), QPointF(640, 400)}), true},
        {QPolygonF(QVector<QPointF>{QPointF(-2, -2), QPointF(642, -2), QPointF(642, 402), QPointF(-2, 402)}), true},
        {QPolygonF(QVector<QPointF>{QPointF(10, 10)}), true},
        {QPolygonF(), true},
        {QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(642.5, 200), QPointF(640, 400)}), false},
        {QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(320, -2.25), QPointF(640, 400)}), false},
        {QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(320, 402.1), QPointF(640, 400)}), false},
        {QPolygonF(QVector<QPointF>{QPointF(-3, 0), QPointF(320, 200)}), false},
        {QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(nan, 200), QPointF(640, 400)}), false},
        {QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(320, nan)}), false},
    };
    for (int c = 0; c < cases.size(); ++c) {
        const QPolygonF &polyline = cases[c].first;
        QCOMPARE(CurvePlotCurve::insideClipRect(polyline, clip), cases[c].second);
        // The clipper is asked only about accepted polylines, since those are the ones for which
        // skipping it must make no difference.
        if (cases[c].second)
            QVERIFY2(QwtClipper::clipPolygonF(clip, polyline, false) == polyline,
                     qPrintable(QStringLiteral("case %1").arg(c)));
    }
}

void TestCurvePlots::canvasBorderIsCopiedAsDrawn_data()
{
    QTest::addColumn<int>("frameStyle");
    QTest::addColumn<int>("lineWidth");
    QTest::newRow("sunken panel (Qwt's default)") << int(QFrame::Panel | QFrame::Sunken) << 2;
    QTest::newRow("raised box") << int(QFrame::Box | QFrame::Raised) << 3;
    QTest::newRow("plain styled panel") << int(QFrame::StyledPanel | QFrame::Plain) << 1;
    QTest::newRow("no frame") << int(QFrame::NoFrame) << 0;
}

// The curve plots' canvas draws its border once and copies it at each
// repaint: the pixels are those of Qwt's canvas, also after a resize.
void TestCurvePlots::canvasBorderIsCopiedAsDrawn()
{
    QFETCH(int, frameStyle);
    QFETCH(int, lineWidth);
    QVector<double> x, y;
    curveSpectrum(800, x, y);
    // Renders the canvas three times and returns the last image. Where copied is given, it
    // receives whether the border came from the kept copy in that last repaint.
    auto drawn = [&](bool plainCanvas, const QSize &size, bool *copied = nullptr) {
        CurvePlot plot(nullptr, QStringLiteral("frequency [Hz]"), QStringLiteral("SPL [dB]"));
        if (plainCanvas)
            plot.setCanvas(new QwtPlotCanvas(&plot));
        // Both kinds of canvas have to be a QFrame, as the result of the cast is used without a
        // test for null.
        auto *canvas = qobject_cast<QFrame *>(plot.canvas());
        canvas->setFrameStyle(frameStyle);
        canvas->setLineWidth(lineWidth);
        plot.setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
        plot.setAxisScale(QwtPlot::xBottom, 20.0, 20000.0);
        plot.setAxisScale(QwtPlot::yLeft, 60.0, 110.0);
        // A wide pen reaches into the border strips before it is clipped.
        plot.addCurve(QPen(QColor(200, 40, 40), 6.0))->setSamples(x, y);
        plot.resize(640, 400);
        plot.replot();
        (void)plot.canvas()->grab();
        // For 520 by 330, the border drawn during the first grab has the wrong size and has to be
        // made anew. For 640 by 400 the size does not change and the border may be kept.
        plot.resize(size);
        plot.replot();
        (void)plot.canvas()->grab();
        // A further repaint at an unchanged size is the one that can use the copy, because the
        // repaint after a resize may have to draw the border first.
        plot.replot();
        const QImage image = plot.canvas()->grab().toImage();
        // The && stops at plainCanvas, so the cast to KeptBorderCanvas is reached only for the
        // canvas that the plot made itself.
        if (copied)
            *copied = !plainCanvas && static_cast<KeptBorderCanvas *>(plot.canvas())->borderWasCopied();
        return image;
    };
    for (const QSize &size : {QSize(640, 400), QSize(520, 330)}) {
        bool copied = false;
        const QImage own = drawn(false, size, &copied);
        // Without a frame there is no border to draw.
        QCOMPARE(copied, frameStyle != int(QFrame::NoFrame));
        const QImage qwt = drawn(true, size);
        QCOMPARE(own.size(), qwt.size());
        QVERIFY(own == qwt);
    }
}

void TestCurvePlots::hiddenCurveLeavesTheLegend()
{
    CurvePlot plot(nullptr, QStringLiteral("x"), QStringLiteral("y"));
    CurvePlotCurve *curve = plot.addCurve(QPen(Qt::red, 2), QStringLiteral("Left"));
    QCOMPARE(curve->title().text(), QStringLiteral("Left"));
    QVERIFY(curve->isVisible());
    QVERIFY(curve->testRenderHint(QwtPlotItem::RenderAntialiased));
    QVERIFY(curve->testLegendAttribute(QwtPlotCurve::LegendShowLine));
    QCOMPARE(curve->legendData().size(), 1);
    QCOMPARE(curve->legendData().first().title().text(), QStringLiteral("Left"));

    // A hidden curve returns no legend data at all, so its entry disappears instead of staying
    // behind for a curve that cannot be seen. Showing it again brings the entry back.
    curve->setVisible(false);
    QVERIFY(!curve->isVisible());
    QVERIFY(curve->legendData().isEmpty());
    curve->setVisible(true);
    QCOMPARE(curve->legendData().size(), 1);
}

void TestCurvePlots::gridColourIsAProperty()
{
    CurvePlot plot(nullptr, QStringLiteral("frequency"), QStringLiteral("level"));
    QCOMPARE(plot.gridColor(), QColor(100, 100, 100, 50));
    QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QStringLiteral("frequency"));
    QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QStringLiteral("level"));
    plot.setStyleSheet(QStringLiteral("CurvePlot { qproperty-gridColor: rgba(255,255,255, 0.1); }"));
    // Properties set through a style sheet are applied when the widget is polished. This forces it
    // without showing the plot.
    plot.ensurePolished();
    QCOMPARE(plot.gridColor().rgb(), QColor(Qt::white).rgb());
    // An opacity of 0.1 is 25.5 of 255, so both 25 and 26 are accepted, however the value is
    // rounded.
    QVERIFY(std::abs(plot.gridColor().alpha() - 25.5) < 1);
}

void TestCurvePlots::axisAdjusterDecimals_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    QTest::newRow("0.01") << 0.01 << 2;
    QTest::newRow("0.1") << 0.1 << 1;
    QTest::newRow("5") << 5.0 << 0;
    // Steps of 1 and above need no decimals. The result must stop at 0 and not go negative for 10.
    QTest::newRow("10") << 10.0 << 0;
}

void TestCurvePlots::axisAdjusterDecimals()
{
    QFETCH(double, step);
    QFETCH(int, decimals);
    CurvePlot plot(nullptr, QString(), QString());
    AxisAdjuster adjuster(QwtPlot::yLeft, -100, 100, step, &plot);
    QCOMPARE(adjuster.lowerBox()->decimals(), decimals);
    QCOMPARE(adjuster.upperBox()->decimals(), decimals);
    QCOMPARE(adjuster.upperBox()->singleStep(), step);
    // The boxes are children of the axis widget and not of the plot, so their positions are
    // relative to the axis.
    QCOMPARE(adjuster.lowerBox()->parentWidget(), plot.axisWidget(QwtPlot::yLeft));
}

void TestCurvePlots::axisAdjusterKeepsOneStepApart()
{
    CurvePlot plot(nullptr, QString(), QString());
    AxisAdjuster adjuster(QwtPlot::yLeft, -60, 20, 1, &plot);
    QSignalSpy limits(&adjuster, &AxisAdjuster::limitsChanged);
    adjuster.setLimits(-30, 10);
    QCOMPARE(limits.count(), 1);
    QCOMPARE(limits.last().at(0).toDouble(), -30.0);
    QCOMPARE(limits.last().at(1).toDouble(), 10.0);
    // Setting the limits that are already in force must not emit the signal again.
    adjuster.setLimits(-30, 10);
    QCOMPARE(limits.count(), 1);
    // Each box is bounded by the other one's value and one step: at least -30 + 1 = -29 for the
    // upper, at most 10 - 1 = 9 for the lower.
    QCOMPARE(adjuster.upperBox()->minimum(), -29.0);
    QCOMPARE(adjuster.lowerBox()->maximum(), 9.0);

    // Stepping the upper value down stops one step above the lower value.
    QDoubleSpinBox *upper = adjuster.upperBox();
    // From 10 down to -29 takes 39 presses. The remaining 6 push against the limit and must change
    // nothing.
    for (int i = 0; i < 45; ++i)
        QTest::keyClick(upper, Qt::Key_Down);
    QCOMPARE(upper->value(), -29.0);
    QCOMPARE(limits.last().at(0).toDouble(), -30.0);
    QCOMPARE(limits.last().at(1).toDouble(), -29.0);
    // The lower box's bound has followed the upper value: -29 - 1 = -30, which is exactly its
    // current value.
    QCOMPARE(adjuster.lowerBox()->maximum(), -30.0);
}

void TestCurvePlots::axisAdjusterOpensOnClick()
{
    CurvePlot plot(nullptr, QString(), QStringLiteral("gain"));
    plot.setAxisScale(QwtPlot::yLeft, -24, 12);
    AxisAdjuster adjuster(QwtPlot::yLeft, -60, 20, 1, &plot);
    plot.resize(400, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QwtScaleWidget *axis = plot.axisWidget(QwtPlot::yLeft);
    QVERIFY(!adjuster.lowerBox()->isVisible());
    // The axis geometry is relative to the plot, and the plot is the window here, so the point
    // needs no mapping. Going through the window lets Qt find the child widget under the mouse.
    QTest::mouseClick(plot.windowHandle(), Qt::LeftButton, {}, axis->geometry().center());
    QVERIFY(adjuster.lowerBox()->isVisible());
    QVERIFY(adjuster.upperBox()->isVisible());
    // On opening, the boxes take over the current scale of the axis, set above to -24 to 12, and
    // not the allowed range of -60 to 20.
    QCOMPARE(adjuster.lowerBox()->value(), -24.0);
    QCOMPARE(adjuster.upperBox()->value(), 12.0);
    QCOMPARE(axis->property("isEdited").toBool(), true);
    QCOMPARE(adjuster.upperBox()->pos(), QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle, so a box flush with the lower end of
    // the axis has height() - 1.
    QCOMPARE(adjuster.lowerBox()->geometry().bottom(), axis->height() - 1);
    QCOMPARE(adjuster.lowerBox()->width(), axis->width());
    SAVE_SCREENSHOT(&plot, QStringLiteral("curveplot-axis-adjuster"));
    // The boxes sit at the two ends of the axis, and a second click in the middle closes them
    // again.
    QTest::mouseClick(plot.windowHandle(), Qt::LeftButton, {}, axis->geometry().center());
    QVERIFY(!adjuster.lowerBox()->isVisible());
}

void TestCurvePlots::legendHidesBehindItsIcon()
{
    CurvePlot plot(nullptr, QStringLiteral("frequency [Hz]"), QStringLiteral("gain [dB]"));
    CurvePlotCurve *left = plot.addCurve(QPen(Qt::red, 2), QStringLiteral("Left"));
    CurvePlotCurve *right = plot.addCurve(QPen(Qt::green, 2), QStringLiteral("Right"));
    left->setSamples(QVector<QPointF>{{0, 0}, {1, 1}});
    right->setSamples(QVector<QPointF>{{0, 1}, {1, 0}});
    auto *legend = new HideableLegend(&plot, true);
    QSignalSpy hovered(legend, &HideableLegend::hoveredItemChanged);
    plot.resize(400, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // Makes sure the legend is laid out for the current curves before its geometry is read below.
    plot.replot();
    QWidget *canvas = plot.canvas();
    QCOMPARE(legend->icon()->toolTip(), QStringLiteral("Show Legend"));
    QVERIFY(!legend->icon()->isVisible());
    // The hidden icon is already in place, 10 pixels from the left and bottom edges of the canvas.
    QCOMPARE(legend->icon()->pos(), QPoint(10, canvas->height() - legend->icon()->sizeHint().height() - 10));
    QVERIFY(!legend->icon()->sizeHint().isEmpty());

    // The rectangles are in canvas coordinates, so the points are mapped to the plot, which is the
    // window that receives the events.
    const QList<QRect> entries = legend->legendItem()->legendGeometries(right);
    QCOMPARE(entries.size(), 1);
    const QPoint onRight = entries.first().center();
    QTest::mouseMove(plot.windowHandle(), canvas->mapTo(&plot, onRight));
    QTRY_COMPARE(hovered.count(), 1);
    QCOMPARE(hovered.last().at(0).value<QwtPlotItem *>(), static_cast<QwtPlotItem *>(right));
    QCOMPARE(legend->hoveredItem(), static_cast<QwtPlotItem *>(right));

    QTest::mouseClick(plot.windowHandle(), Qt::LeftButton, {}, canvas->mapTo(&plot, onRight));
    QVERIFY(!legend->legendItem()->isVisible());
    QVERIFY(legend->icon()->isVisible());
    // Hiding the legend has to end the hover as well, otherwise the right curve would stay marked
    // with no entry under the mouse.
    QCOMPARE(legend->hoveredItem(), nullptr);
    QCOMPARE(hovered.last().at(0).value<QwtPlotItem *>(), nullptr);
    // The signal carries the new item first and the previous one second, so a receiver can undo
    // the marking of the old curve.
    QCOMPARE(hovered.last().at(1).value<QwtPlotItem *>(), static_cast<QwtPlotItem *>(right));
    SAVE_SCREENSHOT(&plot, QStringLiteral("curveplot-legend-hidden"));

    const QPoint iconCentre = legend->icon()->geometry().center();
    QTest::mouseClick(plot.windowHandle(), Qt::LeftButton, {}, canvas->mapTo(&plot, iconCentre));
    QVERIFY(legend->legendItem()->isVisible());
    QVERIFY(!legend->icon()->isVisible());
}

void TestCurvePlots::pickerTextTakesTheStyle()
{
    CurvePlot plot(nullptr, QString(), QString());
    PositionPicker picker(QwtPlot::xBottom, QwtPlot::yLeft, plot.canvas());
    // Until a style is set, the colour is invalid and the brush empty.
    QVERIFY(!picker.textColor().isValid());
    QCOMPARE(picker.backgroundBrush().style(), Qt::NoBrush);
    picker.setTextColor(Qt::white);
    picker.setBackgroundBrush(QColor(3, 21, 27, 178));
    // Asks for the text directly at a position in axis coordinates, so no mouse movement is
    // needed. The result joins the words from trackerString() with the picker's colour and brush.
    const QwtText text = picker.trackerTextF(QPointF(1000, 0));
    QCOMPARE(text.text(), QStringLiteral("1000 Hz"));
    QCOMPARE(text.color(), QColor(Qt::white));
    QCOMPARE(text.backgroundBrush().color(), QColor(3, 21, 27, 178));
}

void TestCurvePlots::scaleLevelMeterClicks()
{
    ScaleLevelMeter meter;
    meter.setScaleRange(-40, 0, 4);
    // The empty level is the lower end of the range, and the major ticks have to reach both ends.
    QCOMPARE(meter.emptyLevel(), -40.0);
    const QList<double> majors = meter.scaleWidget()->scaleDraw()->scaleDiv().ticks(QwtScaleDiv::MajorTick);
    QCOMPARE(majors.first(), -40.0);
    QCOMPARE(majors.last(), 0.0);
    meter.resize(60, 200);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QSignalSpy clicks(&meter, &ScaleLevelMeter::clicked);
    QTest::mouseClick(meter.windowHandle(), Qt::LeftButton, {}, meter.meter()->geometry().center());
    QCOMPARE(clicks.count(), 1);
    // Only the left button counts: the spy still holds the one click from before.
    QTest::mouseClick(meter.windowHandle(), Qt::RightButton, {}, meter.meter()->geometry().center());
    QCOMPARE(clicks.count(), 1);
}

// Builds a complete window with both axes, a curve with gaps, a legend and a level meter. Its only
// check is that the window becomes exposed.
void TestCurvePlots::screenshot()
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background: #1b1d1e; color: #d0d0d0; }"
                                        "QwtPlotCanvas { background: #0d0f10; }"));
    auto *layout = new QHBoxLayout(&window);
    auto *plot = new CurvePlot(&window, QStringLiteral("frequency [Hz]"), QStringLiteral("gain [dB]"));
    plot->setGridColor(QColor(255, 255, 255, 40));
    plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    plot->setAxisScaleDiv(QwtPlot::xBottom, audioFrequencyScaleDiv());
    plot->setAxisScaleDraw(QwtPlot::xBottom, new PxaGui::FrequencyScaleDraw);
    // The right axis is off by default in Qwt and would not appear without this.
    plot->enableAxis(QwtPlot::yRight);
    plot->setAxisTitle(QwtPlot::yRight, QStringLiteral("phase [°]"));
    plot->setAxisScaleDiv(QwtPlot::yRight, phaseScaleDiv());
    plot->setAxisScale(QwtPlot::yLeft, -24, 12);
    const std::vector<double> f = logSpacedFrequencies(200, 20, 20000);
    QVector<QPointF> magnitude, phase, measured;
    for (size_t i = 0; i < f.size(); ++i) {
        // The distance from 1 kHz in decades: -1.7 at 20 Hz and 1.3 at 20 kHz. The magnitude thus
        // falls to about -34.6 dB at the left end, below the axis limit of -24, and to -20.3 dB at
        // the right end.
        const double x = std::log10(f[i] / 1000.0);
        magnitude.append({f[i], -12.0 * x * x});
        // Runs from nearly +90 degrees at 20 Hz through 0 at 1 kHz to about -89 at 20 kHz, well
        // inside the phase axis.
        phase.append({f[i], -90.0 * std::tanh(2 * x)});
        // The measurement is missing in two bands.
        const bool missing = (f[i] > 60 && f[i] < 120) || (f[i] > 5000 && f[i] < 7000);
        measured.append({f[i], missing ? gap : -12.0 * x * x + 3.0 * std::sin(8 * x)});
    }
    plot->addCurve(QPen(Qt::white, 2), QStringLiteral("model"))->setSamples(magnitude);
    CurvePlotCurve *phaseCurve = plot->addCurve(QPen(QColor(255, 255, 255, 128), 1), QStringLiteral("phase"));
    // Binds the curve to the phase axis. On the default left axis its degrees would be read as
    // decibels.
    phaseCurve->setYAxis(QwtPlot::yRight);
    phaseCurve->setSamples(phase);
    auto *gapped = new GappedQwtPlotCurve(QStringLiteral("measured"));
    gapped->setPen(QPen(QColor(80, 190, 255), 1.5));
    gapped->setSamples(measured);
    gapped->attach(plot);
    auto *legend = new HideableLegend(plot, false);
    legend->setTextPen(QPen(Qt::white));
    legend->setBackgroundBrush(QColor(3, 21, 27, 180));
    new AxisAdjuster(QwtPlot::yLeft, -60, 20, 1, plot);
    layout->addWidget(plot, 1);
    auto *meter = new ScaleLevelMeter(&window);
    meter->setScaleRange(-40, 0, 4);
    meter->setColorScheme(QColor(60, 200, 80), QColor(240, 180, 30), QColor(220, 40, 40), 0.8);
    meter->setLevel(-12);
    layout->addWidget(meter);
    window.resize(720, 380);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    plot->replot();
    SAVE_SCREENSHOT(&window, QStringLiteral("curveplot-frequency-phase"));
}

// The generated moc file is included after this because the Q_OBJECT class is defined in a source
// file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestCurvePlots)
#include "tst_curveplots.moc"
