// The look of designer curves: one pen, fill and marker per curve identity.
#include "pxl/core/curvestyles.h"
#include "support/testmain.h"

#include <QLinearGradient>
#include <QtTest>

using namespace Pxl;

// The data rows spell out colours, widths and line styles as literals, and the tests build a
// FullCurveId from each row and compare what the style functions return for it.
class TestCurveStyles : public QObject
{
    Q_OBJECT

private slots:
    void pens_data();
    void pens();
    void fillsAndMarkers_data();
    void fillsAndMarkers();
    void gradientRunsTopToBottom();
};

// Output hues start at 37 and advance by 60 per index: output 1 has 97, output 2 has 157 and
// output 5 has 337. Inputs keep hue 37 and saturation 5 whatever their index, as input 3 shows.
// The curve type decides saturation, brightness, width and line style.
void TestCurveStyles::pens_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("style");
    const int in = FullCurveId::InputSide;
    const int out = FullCurveId::OutputSide;
    QTest::newRow("measurement of input 0") << 0 << in << 0 << QColor::fromHsv(37, 5, 220) << 2.0 << int(Qt::DotLine);
    QTest::newRow("measurement of output 0") << 0 << out << 0 << QColor::fromHsv(37, 135, 210) << 2.0 << int(Qt::DotLine);
    QTest::newRow("iir of output 1") << 2 << out << 1 << QColor::fromHsv(97, 135, 210) << 1.0 << int(Qt::DashLine);
    QTest::newRow("fir of output 2") << 3 << out << 2 << QColor::fromHsv(157, 135, 210) << 1.0 << int(Qt::DashDotLine);
    QTest::newRow("net of output 5") << 4 << out << 5 << QColor::fromHsv(337, 245, 210) << 2.0 << int(Qt::SolidLine);
    QTest::newRow("net of input 3") << 4 << in << 3 << QColor::fromHsv(37, 5, 250) << 2.0 << int(Qt::SolidLine);
    QTest::newRow("net filter of output 0") << 5 << out << 0 << QColor::fromHsv(37, 245, 210) << 1.0 << int(Qt::SolidLine);
    QTest::newRow("sum of input 0") << 6 << in << 0 << QColor::fromHsv(37, 5, 220) << 1.0 << int(Qt::SolidLine);
    // The extra curve has a colour of its own, outside the input and output scheme.
    QTest::newRow("extra curve") << 7 << in << 0 << QColor::fromHsv(217, 90, 200) << 2.0 << int(Qt::SolidLine);
    QTest::newRow("master eq of input") << 8 << in << 0 << QColor::fromHsv(37, 5, 220) << 1.0 << int(Qt::DashLine);
    QTest::newRow("room eq of input") << 9 << in << 0 << QColor::fromHsv(37, 5, 250) << 1.0 << int(Qt::DashLine);
    // 37 + 6 * 60 is 397, which wraps at 360 to 37, so output 6 has the same pen colour as output
    // 0 would.
    QTest::newRow("output 6 wraps to hue 37") << 4 << out << 6 << QColor::fromHsv(37, 245, 210) << 2.0 << int(Qt::SolidLine);
}

void TestCurveStyles::pens()
{
    QFETCH(int, type);
    QFETCH(int, side);
    QFETCH(int, index);
    QFETCH(QColor, colour);
    QFETCH(double, width);
    QFETCH(int, style);
    const QPen pen = penForCurve(FullCurveId(type, side, index));
    // QColor equality also compares the colour model, so an RGB colour that merely looks the same
    // would fail.
    QCOMPARE(pen.color(), colour);
    QCOMPARE(pen.widthF(), width);
    QCOMPARE(int(pen.style()), style);
    QCOMPARE(pen.capStyle(), Qt::SquareCap);
    QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
    QCOMPARE(pen.brush().style(), Qt::SolidPattern);
    // penForOutput must agree with the net curve of the same output; other rows skip this
    // comparison.
    if (type == FullCurveId::Net && side == FullCurveId::OutputSide)
        QCOMPARE(penForOutput(index), pen);
}

// An invalid QColor in the fill column means that no fill is expected. Fills have alpha 40 while
// markers are opaque. For outputs the marker repeats the fill's hue, saturation and brightness;
// for inputs it drops in brightness from 200 to 90.
void TestCurveStyles::fillsAndMarkers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("side");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("marker");
    const int in = FullCurveId::InputSide;
    const int out = FullCurveId::OutputSide;
    QTest::newRow("net filter of output 1") << 5 << out << QColor::fromHsv(97, 130, 200, 40) << QColor::fromHsv(97, 130, 200);
    QTest::newRow("net of output 1") << 4 << out << QColor() << QColor::fromHsv(97, 130, 200);
    QTest::newRow("iir of input 1") << 2 << in << QColor::fromHsv(37, 5, 200, 40) << QColor::fromHsv(37, 5, 90);
    QTest::newRow("room eq of input 1") << 9 << in << QColor::fromHsv(37, 5, 200, 40) << QColor::fromHsv(37, 5, 90);
    QTest::newRow("measurement of input 1") << 0 << in << QColor() << QColor::fromHsv(37, 5, 90);
}

void TestCurveStyles::fillsAndMarkers()
{
    QFETCH(int, type);
    QFETCH(int, side);
    QFETCH(QColor, fill);
    QFETCH(QColor, marker);
    // The index is fixed at 1, hence hue 97 for outputs.
    const FullCurveId id(type, side, 1);
    const QBrush brush = brushForCurve(id);
    if (fill.isValid()) {
        QCOMPARE(brush.style(), Qt::SolidPattern);
        QCOMPARE(brush.color(), fill);
    } else {
        // Without a fill only the brush style matters, so its colour is not compared.
        QCOMPARE(brush.style(), Qt::NoBrush);
    }
    const QPen pen = markerPen(id);
    QCOMPARE(pen.color(), marker);
    QCOMPARE(pen.widthF(), 1.0);
    QCOMPARE(pen.style(), Qt::SolidLine);
}

void TestCurveStyles::gradientRunsTopToBottom()
{
    // The last argument is half the length: 50 gives a gradient from y = -50 to y = 50.
    const QBrush brush = gradientBrush(Qt::white, Qt::black, 50);
    // gradient() points into the brush, which must therefore outlive this pointer. It is null for
    // a brush without a gradient, so it is checked before use.
    const auto *gradient = static_cast<const QLinearGradient *>(brush.gradient());
    QVERIFY(gradient);
    QCOMPARE(gradient->start(), QPointF(0, -50));
    QCOMPARE(gradient->finalStop(), QPointF(0, 50));
    // qMakePair needs QColor here, as a bare Qt::white would make a pair of another type.
    QCOMPARE(gradient->stops().first(), qMakePair(0.0, QColor(Qt::white)));
    QCOMPARE(gradient->stops().last(), qMakePair(1.0, QColor(Qt::black)));
}

HALCYRA_TEST_MAIN(TestCurveStyles)
#include "tst_curvestyles.moc"
