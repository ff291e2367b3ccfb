// Combo box numbering, EQ table set-up and the two ways to fill a curve with
// levels in dB, checked against values worked out by hand.
#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <qwt_plot_curve.h>

#include <cmath>
#include <complex>
#include <limits>

#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/headertitlewidth.h"
#include "pxa/dsp/filter.h"
#include "scenario/views/scenarioviewhelpers.h"
#include "support/widgettestmain.h"

namespace {

// (jw - jw0) / (jw + a): zero at w0, 1 at high frequencies.
class HelpersNotchFilter : public Pxa::Filter
{
public:
    explicit HelpersNotchFilter(double notchHz)
        : m_w0(2.0 * M_PI * notchHz)
    {
    }
    std::complex<double> response(double omega) const override
    {
        // At 1000 Hz both terms of the numerator come from 2.0 * M_PI * 1000.0, so it cancels to
        // exactly 0 instead of a small rounding remainder, provided the caller forms omega the
        // same way.
        return std::complex<double>(0.0, omega - m_w0) / std::complex<double>(1000.0, omega);
    }

private:
    double m_w0;
};

// The argument is the smallest normal double, taken as a power: 10 log10 of it. Used as a
// magnitude with 20 log10 it would give about -6153 dB instead.
const double kFloorDb = 10.0 * std::log10(2.2250738585072014e-308); // -3076.526...

QVector<QPointF> helpersSamples(const QwtPlotCurve &curve)
{
    QVector<QPointF> points;
    for (size_t i = 0; i < curve.dataSize(); ++i)
        points.append(curve.sample(int(i)));
    return points;
}

} // namespace

class TestScenarioViewHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before comboNumbering() and calls that slot once per row; the two are
    // paired by the _data suffix.
    void comboNumbering_data();
    void comboNumbering();
    void eqTableSetUp();
    void magnitudeCurve();
    void dbCurve();
};

void TestScenarioViewHelpers::comboNumbering_data()
{
    // Column names and types must match the QFETCH calls in comboNumbering().
    QTest::addColumn<bool>("even");
    QTest::addColumn<QVariantList>("data");
    QTest::newRow("numbers") << false << QVariantList{0, 1, 2};
    // Item i carries 2 * (i + 1), so the third item gets 6; the plain numbering starts at 0.
    QTest::newRow("even numbers") << true << QVariantList{2, 4, 6};
}

void TestScenarioViewHelpers::comboNumbering()
{
    QFETCH(bool, even);
    QFETCH(QVariantList, data);
    QComboBox box;
    box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    if (even)
        numberComboItemsEven(&box);
    else
        numberComboItems(&box);
    QVariantList shown;
    for (int i = 0; i < box.count(); ++i)
        shown << box.itemData(i, Qt::UserRole);
    QCOMPARE(shown, data);
}

void TestScenarioViewHelpers::eqTableSetUp()
{
    FixedRelativeColumnSizeTableView view;
    PxaGui::setUpEqTableView(&view);
    QCOMPARE(view.selectionMode(), QAbstractItemView::NoSelection);
    // editTriggers() returns a flags type, and QCOMPARE needs the same type on both sides, hence
    // the wrapping.
    QCOMPARE(view.editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::AllEditTriggers));
    QCOMPARE(view.focusPolicy(), Qt::NoFocus);
    QCOMPARE(view.sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
    QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!view.horizontalHeader()->sectionsClickable());
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(view.horizontalHeader()->minimumSectionSize(), 20);
    QCOMPARE(view.verticalHeader()->defaultSectionSize(), 25);
    // The view is not shown yet, so isVisible() would be false for any header; isHidden() tells
    // that this one was hidden itself.
    QVERIFY(view.verticalHeader()->isHidden());
    // The band columns keep their titles whole in a narrow editor: each is
    // as wide as its title needs, and the table as wide as its columns.
    QStandardItemModel bands(3, 5);
    bands.setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Type"), QStringLiteral("Frequency"),
                                     QStringLiteral("Gain"), QStringLiteral("Quality")});
    view.setModel(&bands);
    // The shares add up to 1. At 120 px "Frequency" would get 0.24 * 120 = 28.8 px, so shares
    // alone cannot decide the widths here.
    view.setRelativeColumnSizes({0.1, 0.32, 0.24, 0.17, 0.17});
    view.resize(120, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Retries with the event loop running, so that the widths below are read once the view has
    // grown to its minimum width.
    QTRY_VERIFY(view.width() >= view.minimumWidth());
    int columns = 0;
    for (int column = 0; column < bands.columnCount(); ++column) {
        const int needed = PxaGui::headerTitleWidth(view.horizontalHeader(), column);
        QVERIFY2(view.columnWidth(column) >= needed,
                 qPrintable(QStringLiteral("\"%1\": %2 px of %3 px")
                                .arg(bands.headerData(column, Qt::Horizontal).toString())
                                .arg(view.columnWidth(column))
                                .arg(needed)));
        columns += view.columnWidth(column);
    }
    // With the horizontal scroll bar always off, a column beyond the viewport would have no bar to
    // reach it by.
    QVERIFY2(view.viewport()->width() >= columns, qPrintable(QStringLiteral("%1 px of columns in %2 px")
                                                                 .arg(columns)
                                                                 .arg(view.viewport()->width())));
}

// |H|^2 = (w - w0)^2 / (1000^2 + w^2), in dB; exact to rounding (1e-9 dB).
void TestScenarioViewHelpers::magnitudeCurve()
{
    const HelpersNotchFilter filter(1000.0);
    QwtPlotCurve curve;
    // The middle frequency is the filter's notch, the other two lie well to either side of it.
    const QVector<double> frequencies{20.0, 1000.0, 20000.0};
    setMagnitudeCurveSamples(&curve, filter, frequencies);
    const QVector<QPointF> points = helpersSamples(curve);
    QCOMPARE(points.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const double w = 2.0 * M_PI * frequencies[i];
        const double w0 = 2.0 * M_PI * 1000.0;
        // At 20 Hz this is about 37.33, or 15.72 dB; at 20 kHz about 0.902, or -0.45 dB.
        const double power = (w - w0) * (w - w0) / (1000.0 * 1000.0 + w * w);
        // At the notch the power is 0 and its logarithm -inf, so the floor is expected there.
        const double expected = i == 1 ? kFloorDb : 10.0 * std::log10(power);
        QCOMPARE(points[i].x(), frequencies[i]);
        QVERIFY2(std::isfinite(points[i].y()), qPrintable(QString::number(i)));
        QVERIFY2(std::abs(points[i].y() - expected) < 1e-9, qPrintable(QString::number(points[i].y(), 'g', 17)));
    }
    // Pins the constant itself, since a wrong floor could otherwise match an equally wrong result.
    QVERIFY(std::abs(kFloorDb + 3076.526555685888) < 1e-9);
}

// Levels 20 log10 m at i * step / 2 pi; a zero magnitude is floored, not -inf.
void TestScenarioViewHelpers::dbCurve()
{
    QwtPlotCurve curve;
    // A step of 2 pi * 100 rad/s puts the samples 100 Hz apart.
    setDbCurveSamples(&curve, {1.0, 0.5, 0.0, 10.0}, 2.0 * M_PI * 100.0);
    const QVector<QPointF> points = helpersSamples(curve);
    const QVector<QPointF> expected{{0.0, 0.0}, {100.0, -6.020599913279624}, {200.0, kFloorDb}, {300.0, 20.0}};
    QCOMPARE(points.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(std::abs(points[i].x() - expected[i].x()) < 1e-9, qPrintable(QString::number(i)));
        QVERIFY2(std::abs(points[i].y() - expected[i].y()) < 1e-9, qPrintable(QString::number(points[i].y(), 'g', 17)));
    }
    // The curve still holds four samples here, so an empty list has to clear them, not leave them
    // standing.
    setDbCurveSamples(&curve, {}, 1.0);
    QCOMPARE(curve.dataSize(), size_t(0));
}

HALCYRA_WIDGET_TEST_MAIN(TestScenarioViewHelpers)
#include "tst_scenarioviewhelpers.moc"
