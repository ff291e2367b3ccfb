/*
 * Checks the tables of seven band types, from broadband down to 1/24 octave: their names, their
 * centre frequencies and the stretch of a common frequency grid each band covers. The grid is the
 * broadband slice, 241 points at 24 steps per octave, where an octave is a factor of 10^0.3. Other
 * slices are checked against it by index or by their edges. A slot ending in _data fills rows, and
 * Qt Test runs the slot of the same name once per row.
 */
#include <QtTest>

#include <cmath>

#include "pxa/tables/din.h"
#include "support/testmain.h"

using namespace Pxa::Din;


class TestDin : public QObject
{
    Q_OBJECT

private slots:
    void typeNames();
    void fixedNames();
    void computedNames_data();
    void computedNames();
    void centres_data();
    void centres();
    void slices();
    void everyBandLiesInTheGrid_data();
    void everyBandLiesInTheGrid();
    void metaType();
};

void TestDin::typeNames()
{
    QCOMPARE(bandTypeNames(), (QStringList{"broadband", "3 octaves", "octave", "third", "1/6 octave",
                                           "1/12 octave", "1/24 octave"}));
    QCOMPARE(bandTypeName(Third), QStringLiteral("third"));
    QCOMPARE(bandsPerOctave(ThreeOctaves), 1.0 / 3.0);
    QCOMPARE(bandsPerOctave(Broadband), 0.0);
    QCOMPARE(bandsPerOctave(TwentyFourthOctave), 24.0);
    // A value outside the enumeration gives 0 bands per octave, just as Broadband does, so this
    // number alone can't tell the two apart.
    QCOMPARE(bandsPerOctave(BandType(9)), 0.0);
    // "20 Hz - 20 kHz" has 14 characters, so the width is 14 - 2 = 12. Changing that name also
    // changes what the constant must be.
    QCOMPARE(bandNameWidth, bandNames(Broadband).first().size() - 2);
    QCOMPARE(bandNameWidth, 12);
}

void TestDin::fixedNames()
{
    QCOMPARE(bandNames(Broadband), QStringList{"20 Hz - 20 kHz"});
    QCOMPARE(bandNames(ThreeOctaves), (QStringList{"125 Hz", "1 kHz", "8 kHz"}));
    QCOMPARE(bandNames(Octave).size(), 10);
    QCOMPARE(bandNames(Octave).first(), QStringLiteral("31.5 Hz"));
    QCOMPARE(bandNames(Octave).last(), QStringLiteral("16 kHz"));
    QCOMPARE(bandNames(Third).size(), 30);
    // The thirds start at 25 Hz, so 1 kHz is 16 steps up and 3.15 kHz another five.
    QCOMPARE(bandNames(Third).at(16), QStringLiteral("1 kHz"));
    QCOMPARE(bandNames(Third).at(21), QStringLiteral("3.15 kHz"));
    QVERIFY(bandNames(BandType(7)).isEmpty());
}

void TestDin::computedNames_data()
{
    QTest::addColumn<BandType>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("name");
    // band = k + offset; the centres worked out by hand from 1000 * 10^(0.3 c / d)
    QTest::newRow("1/6 first") << SixthOctave << 59 << 0 << "26.6 Hz";
    // Band 31 less the offset 32 is k = -1, whose centre is c = -0.5 with d = 6: 1000 *
    // 10^(-0.025) = 944.06 Hz, shown as 940 Hz.
    QTest::newRow("1/6 k=-1: 944 Hz keeps two digits") << SixthOctave << 59 << 31 << "940 Hz";
    QTest::newRow("1/6 k=0: 1059 Hz") << SixthOctave << 59 << 32 << "1060 Hz";
    QTest::newRow("1/6 last") << SixthOctave << 59 << 58 << "21100 Hz";
    QTest::newRow("1/12 k=0: 1029 Hz") << TwelfthOctave << 119 << 65 << "1030 Hz";
    QTest::newRow("1/24 k=-1: 985.7 Hz") << TwentyFourthOctave << 239 << 130 << "990 Hz";
    QTest::newRow("1/24 k=0: 1014.5 Hz") << TwentyFourthOctave << 239 << 131 << "1010 Hz";
}

void TestDin::computedNames()
{
    QFETCH(BandType, type);
    QFETCH(int, count);
    QFETCH(int, band);
    QFETCH(QString, name);
    const QStringList names = bandNames(type);
    QCOMPARE(names.size(), count);
    QCOMPARE(names.at(band), name);
}

void TestDin::centres_data()
{
    QTest::addColumn<BandType>("type");
    QTest::addColumn<int>("band");
    QTest::addColumn<double>("hz");
    QTest::newRow("octave 5") << Octave << 5 << 1000.0;
    // Octave centres lie whole octaves away from 1 kHz at index 5, so index 0 is 1000 * 10^(0.3 *
    // -5) = 31.62 Hz, the exact value and not the 31.5 Hz of the name.
    QTest::newRow("octave 0") << Octave << 0 << 1000.0 * std::pow(10.0, -1.5);
    QTest::newRow("third 0") << Third << 0 << 25.118864315;
    QTest::newRow("three octaves 0") << ThreeOctaves << 0 << 125.892541179;
    QTest::newRow("broadband any") << Broadband << 7 << 2000.0;
    // Computed bands meet at 1 kHz instead of being centred there, so k = 0 sits half a band above
    // it: 1000 * 10^(0.3 * 0.5 / 6) = 1059.25 Hz.
    QTest::newRow("1/6 k=0") << SixthOctave << 32 << 1059.253725177;
    QTest::newRow("1/24 k=-1") << TwentyFourthOctave << 130 << 985.7119009;
    QTest::newRow("unknown type") << BandType(9) << 0 << -1.0;
}

void TestDin::centres()
{
    QFETCH(BandType, type);
    QFETCH(int, band);
    QFETCH(double, hz);
    // The tolerance is relative. Taking the absolute value of hz keeps it positive for the unknown
    // type, whose expected result is -1.
    QVERIFY2(std::abs(bandCentreFrequency(type, band) - hz) < 1e-6 * std::abs(hz),
             qPrintable(QString::number(bandCentreFrequency(type, band), 'g', 12)));
}

void TestDin::slices()
{
    const QVector<double> all = bandFrequencies(Broadband, 0);
    QCOMPARE(all.size(), 241);
    QVERIFY(std::abs(all.first() - 22.387211) < 1e-5);
    QVERIFY(std::abs(all.last() - 22387.211386) < 1e-5);
    QCOMPARE(bandFrequencies(Broadband, 3), all);

    // The top octave runs from 1000 * 10^1.05 to 1000 * 10^1.35 Hz. With 1 kHz at grid index 132
    // and 80 steps per decade, that is index 132 + 84 = 216 to 132 + 108 = 240, both ends
    // included.
    const QVector<double> octave9 = bandFrequencies(Octave, 9);
    QCOMPARE(octave9.size(), 25);
    QCOMPARE(octave9.first(), all.at(216));
    QCOMPARE(octave9.last(), all.at(240));
    QVERIFY(std::abs(octave9.first() - 11220.184543) < 1e-5);

    QCOMPARE(bandFrequencies(Third, 0).first(), all.at(0));
    // A third spans 24 / 3 = 8 grid steps, hence nine points, 0 to 8.
    QCOMPARE(bandFrequencies(Third, 0).last(), all.at(8));
    QVERIFY(bandFrequencies(BandType(9), 0).isEmpty());
    QVERIFY(bandFrequencies(Octave, 10).isEmpty());
    QVERIFY(bandFrequencies(Octave, -1).isEmpty());
}

void TestDin::everyBandLiesInTheGrid_data()
{
    QTest::addColumn<BandType>("type");
    QTest::addColumn<int>("count");
    QTest::newRow("3 octaves") << ThreeOctaves << 3;
    QTest::newRow("octave") << Octave << 10;
    QTest::newRow("third") << Third << 30;
    QTest::newRow("1/6") << SixthOctave << 59;
    QTest::newRow("1/12") << TwelfthOctave << 119;
    QTest::newRow("1/24") << TwentyFourthOctave << 239;
}

void TestDin::everyBandLiesInTheGrid()
{
    QFETCH(BandType, type);
    QFETCH(int, count);
    const QVector<double> all = bandFrequencies(Broadband, 0);
    QCOMPARE(bandNames(type).size(), count);
    for (int a = 0; a < count; ++a) {
        const QVector<double> slice = bandFrequencies(type, a);
        // A 1/24 octave band is one grid step wide and holds nothing but its two edges, so two
        // points is the least a band can have.
        QVERIFY(slice.size() >= 2);
        // Band edges lie half a band below and above the centre.
        const double centre = bandCentreFrequency(type, a);
        // The edges are equally far from the centre on a logarithmic scale, so their geometric
        // mean must give the centre. A slice shifted by one grid point would miss it by about 3
        // percent.
        const double ratio = std::sqrt(slice.first() * slice.last()) / centre;
        QVERIFY2(std::abs(ratio - 1) < 1e-9, qPrintable(QStringLiteral("band %1").arg(a)));
    }
    // The last band of each type listed here ends at the top of the grid, and the next index is
    // already out of range.
    QCOMPARE(bandFrequencies(type, count - 1).last(), all.last());
    QVERIFY(bandFrequencies(type, count).isEmpty());
}

void TestDin::metaType()
{
    // Lookup by string finds a type only once it has been registered under exactly this qualified
    // name.
    QVERIFY(QMetaType::type("Pxa::Din::BandType") != QMetaType::UnknownType);
    const QVariant v = QVariant::fromValue(std::optional<BandType>(Octave));
    QCOMPARE(v.value<std::optional<BandType>>(), std::optional<BandType>(Octave));
}

HALCYRA_TEST_MAIN(TestDin)
#include "tst_din.moc"
