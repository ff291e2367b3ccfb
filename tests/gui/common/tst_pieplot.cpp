/*
 * Checks that a pie's slices fill the circle exactly, whatever the values, and that a plot turns
 * its segments and values into such slices. Angles are whole sixteenths of a degree, as in Qt's
 * painting functions, so a full circle is 360 · 16 = 5760. The static sliceAngles() is tested
 * alone, on fixed rows and on random values; the other tests set segments first, then values, and
 * read the pie or save its picture.
 */
#include <QRandomGenerator>
#include <QtTest/QtTest>

#include "common/plots/piemarker.h"
#include "common/plots/pieplot.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using PxaGui::PiePlot;

class TestPiePlot : public QObject
{
    Q_OBJECT

private slots:
    void slicesCloseTheCircle_data();
    void slicesCloseTheCircle();
    void randomValuesAlwaysCloseTheCircle();
    void plotFollowsSegmentsAndValues();
    void screenshots();
};

void TestPiePlot::slicesCloseTheCircle_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<QVector<int>>("angles");
    QTest::newRow("thirds") << QVector<double>{1, 1, 1} << QVector<int>{1920, 1920, 1920};
    QTest::newRow("one and two") << QVector<double>{1, 2} << QVector<int>{1920, 3840};
    // 5760 / 7 = 822.857...: the remainders are equal, so six slices get one more.
    QTest::newRow("sevenths") << QVector<double>(7, 1.0) << QVector<int>{823, 823, 823, 823, 823, 823, 822};
    // The shares are 576, 1728 and 3456 only up to rounding, since 0.1, 0.3 and 0.6 have no exact
    // binary form.
    QTest::newRow("largest remainders first")
        << QVector<double>{0.1, 0.3, 0.6} << QVector<int>{576, 1728, 3456};
    QTest::newRow("a zero among others") << QVector<double>{1, 0, 3} << QVector<int>{1440, 0, 4320};
    // Without a positive sum there are no shares: the result is empty, not a list of zeros.
    QTest::newRow("all zero") << QVector<double>{0, 0} << QVector<int>{};
    QTest::newRow("none") << QVector<double>{} << QVector<int>{};
    QTest::newRow("negative sum") << QVector<double>{-1, -2} << QVector<int>{};
}

void TestPiePlot::slicesCloseTheCircle()
{
    QFETCH(QVector<double>, values);
    QFETCH(QVector<int>, angles);
    const QVector<int> result = PiePlot::sliceAngles(values);
    // Only the "sevenths" row has seven values. 6 · 823 + 822 = 5760.
    if (values.size() == 7) {
        // Which slice keeps 822 is free; the counts are not.
        QCOMPARE(result.count(823), 6);
        QCOMPARE(result.count(822), 1);
    } else {
        QCOMPARE(result, angles);
    }
}

void TestPiePlot::randomValuesAlwaysCloseTheCircle()
{
    // A fixed seed repeats the same values in every run, so a failure can be reproduced.
    QRandomGenerator random(20260314);
    for (int round = 0; round < 2000; ++round) {
        QVector<double> values(1 + int(random.bounded(12)));
        // About one value in four is shrunk a millionfold, giving slices far below one unit.
        for (double &v : values)
            v = random.bounded(1000.0) * (random.bounded(4) == 0 ? 1e-6 : 1.0);
        const QVector<int> angles = PiePlot::sliceAngles(values);
        int total = 0;
        for (int i = 0; i < angles.size(); ++i) {
            total += angles.at(i);
            QVERIFY(angles.at(i) >= 0);
        }
        // An empty result would fail here too, with a total of 0.
        QCOMPARE(total, 5760);
    }
}

void TestPiePlot::plotFollowsSegmentsAndValues()
{
    PiePlot plot;
    plot.setSegments({{QBrush(Qt::red), QStringLiteral("A")}, {QBrush(Qt::green), QStringLiteral("B")},
                      {QBrush(Qt::blue), QStringLiteral("C")}});
    // Segments alone make no slices; these come with the values.
    QVERIFY(plot.pie()->slices().isEmpty());
    // Fewer values than segments: the missing ones count as 0.
    plot.setValues({2.0, 6.0});
    const auto slices = plot.pie()->slices();
    QCOMPARE(slices.size(), 3);
    // 2 of 8 is a quarter, 1440, and 6 of 8 is 4320.
    QCOMPARE(slices.at(0).first, 1440);
    QCOMPARE(slices.at(1).first, 4320);
    QCOMPARE(slices.at(2).first, 0);
    QCOMPARE(slices.at(1).second, QBrush(Qt::green));
    plot.setSeparatorColor(Qt::white);
    QCOMPARE(plot.separatorColor(), QColor(Qt::white));
    QCOMPARE(plot.pie()->rtti(), 1000);
    plot.resize(400, 300);
    plot.show();
    // The height of 300 less 10 on either side gives 280, centred across the width: (400 - 280) /
    // 2 = 60.
    QCOMPARE(plot.pie()->diameter(), 280);
    QCOMPARE(plot.pie()->xOffset(), 60);
    QCOMPARE(plot.pie()->yOffset(), 10);
    SAVE_SCREENSHOT(&plot, QStringLiteral("pieplot-missing-value"));
}

void TestPiePlot::screenshots()
{
    PiePlot plot;
    plot.setSegments({{QBrush(QColor(88, 176, 52)), QStringLiteral("Front")},
                      {QBrush(QColor(204, 116, 57)), QStringLiteral("Delay")},
                      {QBrush(QColor(151, 149, 255)), QStringLiteral("Fill")},
                      {QBrush(QColor(144, 40, 127)), QStringLiteral("Off")}});
    plot.setValues({3, 2, 1, 0});
    plot.setSeparatorColor(Qt::black);
    plot.resize(420, 320);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
    SAVE_SCREENSHOT(&plot, QStringLiteral("pieplot-three-shares"));
    // A sum of 0 leaves no slices, so the pie is drawn empty.
    plot.setValues({0, 0, 0, 0});
    SAVE_SCREENSHOT(&plot, QStringLiteral("pieplot-empty"));
}

HALCYRA_WIDGET_TEST_MAIN(TestPiePlot)
#include "tst_pieplot.moc"
