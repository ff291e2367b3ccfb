#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest/QtTest>

#include <complex>

#include "common/plots/eqmodelrowfilter.h"
#include "eqfixture.h"
#include "pxa/dsp/biquadfilter.h"


class TestEqTableModel : public QObject
{
    Q_OBJECT

private slots:
    void readsTheBandsOfItsChannel();
    void passesTheModelTesterThroughChanges();
    void writesReachThePreset();
    void wrongTypesAreIgnored_data();
    void wrongTypesAreIgnored();
    void refusedValueKeepsThePreset();
    void rowFilterFollowsTheRow();
};

void TestEqTableModel::readsTheBandsOfItsChannel()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}, {Pxa::HighPass12, 80, 0, 0.7, false}});
    EqTableModel &m = *f.model;
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.columnCount(), 5);
    QCOMPARE(m.index(0, 0).data(EqValueRole), QVariant(true));
    QCOMPARE(m.index(0, 0).data(Qt::DisplayRole), QVariant(true));
    QCOMPARE(m.index(1, 0).data(EqValueRole), QVariant(false));
    QCOMPARE(m.index(0, 1).data(EqValueRole), QVariant(int(Pxa::Bell)));
    QCOMPARE(m.index(1, 1).data(EqValueRole), QVariant(int(Pxa::HighPass12)));
    QCOMPARE(m.index(0, 2).data(Qt::EditRole), QVariant(1000.0));
    QCOMPARE(m.index(0, 2).data(EqValueRole), QVariant(1000.0));
    QCOMPARE(m.index(0, 3).data(Qt::EditRole), QVariant(-6.0));
    QCOMPARE(m.index(1, 4).data(EqValueRole), QVariant(0.7));
    // Without a sample rate in the preset: 48 kHz, on every index.
    QCOMPARE(m.index(1, 3).data(EqSampleRateRole), QVariant(48000.0));
    QCOMPARE(m.index(0, 0).data(EqSampleRateRole), QVariant(48000.0));
}

void TestEqTableModel::passesTheModelTesterThroughChanges()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    QAbstractItemModelTester tester(f.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
    f.preset->setValue(EqFixture::band(0, "gain"), 3.0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toModelIndex(), f.model->index(0, 3));
    f.preset->setChildCount(A("/device/output[0]"), QStringLiteral("eq"), 4);
    QCOMPARE(f.model->rowCount(), 4);
    f.preset->setValue(EqFixture::band(3, "active"), false);
    QCOMPARE(changed.last().at(0).toModelIndex(), f.model->index(3, 0));
    f.preset->setChildCount(A("/device/output[0]"), QStringLiteral("eq"), 1);
    QCOMPARE(f.model->rowCount(), 1);
    // Changes of another channel are not ours.
    const int before = changed.count();
    f.preset->setChildCount(A("/device/output[1]"), QStringLiteral("eq"), 1);
    f.preset->setValue(A("/device/output[1]/eq[0]/gain"), 2.0);
    QCOMPARE(changed.count(), before);
    QCOMPARE(f.model->rowCount(), 1);
}

void TestEqTableModel::writesReachThePreset()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    EqTableModel &m = *f.model;
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QVERIFY(m.setData(m.index(0, 0), false, Qt::EditRole));
    QVERIFY(m.setData(m.index(0, 1), int(Pxa::LowShelf12), EqValueRole));
    QVERIFY(m.setData(m.index(0, 2), 2500.0, Qt::EditRole));
    QVERIFY(m.setData(m.index(0, 3), 4.5, Qt::EditRole));
    QVERIFY(m.setData(m.index(0, 4), 3.2, EqValueRole));
    QCOMPARE(f.stored(0, "active"), QVariant(false));
    QCOMPARE(f.stored(0, "eqtype").toInt(), int(Pxa::LowShelf12));
    QCOMPARE(f.stored(0, "frequency"), QVariant(2500.0));
    QCOMPARE(f.stored(0, "gain"), QVariant(4.5));
    QCOMPARE(f.stored(0, "quality"), QVariant(3.2));
    QCOMPARE(changed.count(), 5);
}

void TestEqTableModel::wrongTypesAreIgnored_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("switch from text") << 0 << QVariant(QStringLiteral("true"));
    QTest::newRow("switch from number") << 0 << QVariant(1);
    QTest::newRow("type from text") << 1 << QVariant(QStringLiteral("4"));
    QTest::newRow("type from fraction") << 1 << QVariant(2.5);
    QTest::newRow("frequency from text") << 2 << QVariant(QStringLiteral("1k"));
    QTest::newRow("gain from nothing") << 3 << QVariant();
    QTest::newRow("Q from a list") << 4 << QVariant(QVariantList{1.0});
}

void TestEqTableModel::wrongTypesAreIgnored()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
    const QVariant before = f.model->index(0, column).data(EqValueRole);
    QVERIFY(!f.model->setData(f.model->index(0, column), value, Qt::EditRole));
    QVERIFY(!f.model->setData(f.model->index(0, column), value, EqValueRole));
    QCOMPARE(f.model->index(0, column).data(EqValueRole), before);
    QCOMPARE(changed.count(), 0);
}

void TestEqTableModel::refusedValueKeepsThePreset()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    const Pxa::TIAddr address = EqFixture::band(0, "frequency");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("EQ band value refused: %1 "
                                                                 "Illegal data 30000 (double) for item of tag frequency.")
                                                      .arg(address.toString())));
    QVERIFY(!f.model->setData(f.model->index(0, 2), 30000.0, Qt::EditRole));
    QCOMPARE(f.stored(0, "frequency"), QVariant(1000.0));
    // Outside the table nothing is written.
    QVERIFY(!f.model->setData(f.model->index(3, 2), 500.0, Qt::EditRole));
    QVERIFY(!f.model->setData(f.model->index(0, 2), 500.0, Qt::DisplayRole));
    QCOMPARE(f.stored(0, "frequency"), QVariant(1000.0));
}

void TestEqTableModel::rowFilterFollowsTheRow()
{
    EqFixture f({{Pxa::Bell, 1000, 6, 1.5, true}, {Pxa::Bell, 1000, 6, 1.5, false}});
    const std::unique_ptr<Pxa::Filter> on = eqModelRowFilter(f.model.get(), 0);
    auto *biquad = dynamic_cast<Pxa::BiquadFilter *>(on.get());
    QVERIFY(biquad);
    QCOMPARE(biquad->frequency(), 1000.0);
    QCOMPARE(biquad->gain(), 6.0);
    QCOMPARE(biquad->q(), 1.5);
    QCOMPARE(biquad->type(), int(Pxa::Bell));
    QCOMPARE(biquad->grid().sampleRate, 48000.0);
    QCOMPARE(biquad->grid().pointCount, 8193u);
    // A bell's peak is its gain: 6 dB is a factor of 10^(6/20).
    QVERIFY(std::abs(std::abs(biquad->response(2 * M_PI * 1000)) - std::pow(10.0, 0.3)) < 1e-6);

    const std::unique_ptr<Pxa::Filter> off = eqModelRowFilter(f.model.get(), 1);
    QVERIFY(off);
    QVERIFY(!dynamic_cast<Pxa::BiquadFilter *>(off.get()));
    QCOMPARE(off->response(2 * M_PI * 1000), std::complex<double>(1.0, 0.0));
    QCOMPARE(off->grid().sampleRate, 48000.0);

    // A row of an unknown type (only possible in another model) has no filter.
    QStandardItemModel other(1, 5);
    other.setData(other.index(0, 0), true, EqValueRole);
    other.setData(other.index(0, 1), 11, EqValueRole);
    other.setData(other.index(0, 2), 1000.0, EqValueRole);
    other.setData(other.index(0, 0), 96000.0, EqSampleRateRole);
    QVERIFY(!eqModelRowFilter(&other, 0));
    other.setData(other.index(0, 1), 4, EqValueRole);
    other.setData(other.index(0, 4), 1.0, EqValueRole);
    const std::unique_ptr<Pxa::Filter> rate = eqModelRowFilter(&other, 0);
    QVERIFY(rate);
    QCOMPARE(rate->grid().sampleRate, 96000.0);
}

QTEST_MAIN(TestEqTableModel)
#include "tst_eqtablemodel.moc"
