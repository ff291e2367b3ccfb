/*
 * Describes seven band systems on one common frequency grid. The names of the wide bands are
 * written out, while those of the 1/6, 1/12 and 1/24 octave bands are computed from their centres
 * on first use and then kept. Counts, names, centres and grid slices are held separately for each
 * type, so a change to one has to be matched in the others for an index to mean the same band
 * everywhere.
 */
#include "pxa/tables/din.h"

#include <QCoreApplication>
#include <cmath>

namespace Pxa {
namespace Din {

namespace {

constexpr int GridSize = 241;
constexpr int TypeCount = 7;

// Translated when built, before any translator is installed, so they keep these texts.
const QStringList typeNames = {
    QCoreApplication::translate("Pxa::Din", "broadband"),
    QCoreApplication::translate("Pxa::Din", "3 octaves"),
    QCoreApplication::translate("Pxa::Din", "octave"),
    QCoreApplication::translate("Pxa::Din", "third"),
    QCoreApplication::translate("Pxa::Din", "1/6 octave"),
    QCoreApplication::translate("Pxa::Din", "1/12 octave"),
    QCoreApplication::translate("Pxa::Din", "1/24 octave"),
};

const QStringList broadbandNames = {QStringLiteral("20 Hz - 20 kHz")};
const QStringList threeOctaveNames = {QStringLiteral("125 Hz"), QStringLiteral("1 kHz"), QStringLiteral("8 kHz")};
const QStringList octaveNames = {
    QStringLiteral("31.5 Hz"), QStringLiteral("63 Hz"), QStringLiteral("125 Hz"), QStringLiteral("250 Hz"),
    QStringLiteral("500 Hz"),  QStringLiteral("1 kHz"), QStringLiteral("2 kHz"),  QStringLiteral("4 kHz"),
    QStringLiteral("8 kHz"),   QStringLiteral("16 kHz"),
};
const QStringList thirdNames = {
    QStringLiteral("25 Hz"),    QStringLiteral("31.5 Hz"),  QStringLiteral("40 Hz"),   QStringLiteral("50 Hz"),
    QStringLiteral("63 Hz"),    QStringLiteral("80 Hz"),    QStringLiteral("100 Hz"),  QStringLiteral("125 Hz"),
    QStringLiteral("160 Hz"),   QStringLiteral("200 Hz"),   QStringLiteral("250 Hz"),  QStringLiteral("315 Hz"),
    QStringLiteral("400 Hz"),   QStringLiteral("500 Hz"),   QStringLiteral("630 Hz"),  QStringLiteral("800 Hz"),
    QStringLiteral("1 kHz"),    QStringLiteral("1.25 kHz"), QStringLiteral("1.6 kHz"), QStringLiteral("2 kHz"),
    QStringLiteral("2.5 kHz"),  QStringLiteral("3.15 kHz"), QStringLiteral("4 kHz"),   QStringLiteral("5 kHz"),
    QStringLiteral("6.3 kHz"),  QStringLiteral("8 kHz"),    QStringLiteral("10 kHz"),  QStringLiteral("12.5 kHz"),
    QStringLiteral("16 kHz"),   QStringLiteral("20 kHz"),
};

// An enum variable can hold a number outside the enumerators, so this check comes before a table
// is indexed.
bool isKnown(BandType type)
{
    return int(type) >= 0 && int(type) < TypeCount;
}

int bandCount(BandType type)
{
    // Must equal the lengths of the name lists: the 1/6 octave names run from k = -32 to 26, which
    // makes 59.
    static const int counts[TypeCount] = {1, 3, 10, 30, 59, 119, 239};
    return isKnown(type) ? counts[int(type)] : 0;
}

// Name of band k of a type with n bands per octave: the band centre rounded
// to three significant digits (two when the leading digit is 5 or more).
QString computedBandName(int k, int n)
{
    // With odd n, band 0 is centred on 1000 Hz. With even n, 1000 Hz is a band edge and the
    // centres lie half a band higher, hence the odd numerator over 2n. For k = 0 and n = 6 the
    // exponent is 0.3 * 1 / 12 = 0.025, so f is about 1059.3 Hz.
    const int c = (n % 2 == 1) ? k : 2 * k + 1;
    const int d = (n % 2 == 1) ? n : 2 * n;
    const double f = 1000.0 * std::pow(10.0, 0.3 * c / d);
    // Number of digits before the decimal point: 4 for 1059.3. The leading digit 1 then gives
    // three significant digits, h = 10 and the name "1060 Hz". For 530.9 Hz the leading digit 5
    // gives two digits, again h = 10, and "530 Hz".
    const int e = int(std::floor(std::log10(f))) + 1;
    const int leading = int(f / std::pow(10.0, e - 1));
    const int significant = leading <= 4 ? 3 : 2;
    const double h = std::pow(10.0, e - significant);
    const double rounded = std::round(f / h) * h;
    return QString::number(rounded, 'g', 6) + QStringLiteral(" Hz");
}

QStringList computedBandNames(int firstK, int lastK, int n)
{
    QStringList names;
    for (int k = firstK; k <= lastK; ++k)
        names.append(computedBandName(k, n));
    return names;
}

const QVector<double> &grid()
{
    static const QVector<double> g = [] {
        QVector<double> v(GridSize);
        // Index 132 is exactly 1000 Hz, and one step is 0.0125 = 0.3 / 24 decades. The slices in
        // bandFrequencies() count on both.
        for (int j = 0; j < GridSize; ++j)
            v[j] = 1000.0 * std::pow(10.0, (j - 132) * 0.0125);
        return v;
    }();
    return g;
}

} // namespace

QStringList bandTypeNames()
{
    return typeNames;
}

QString bandTypeName(BandType type)
{
    return isKnown(type) ? typeNames.at(int(type)) : QString();
}

QStringList bandNames(BandType type)
{
    switch (type) {
    case Broadband:
        return broadbandNames;
    case ThreeOctaves:
        return threeOctaveNames;
    case Octave:
        return octaveNames;
    case Third:
        return thirdNames;
    case SixthOctave: {
        // Index 0 of the list is k = -32, so index a stands for k = a - 32. bandCentreFrequency()
        // has the same shift: 2k + 1 = 2a - 63.
        static const QStringList names = computedBandNames(-32, 26, 6);
        return names;
    }
    case TwelfthOctave: {
        static const QStringList names = computedBandNames(-65, 53, 12);
        return names;
    }
    case TwentyFourthOctave: {
        static const QStringList names = computedBandNames(-131, 107, 24);
        return names;
    }
    }
    return QStringList();
}

double bandsPerOctave(BandType type)
{
    switch (type) {
    case ThreeOctaves:
        return 1.0 / 3.0;
    case Octave:
        return 1;
    case Third:
        return 3;
    case SixthOctave:
        return 6;
    case TwelfthOctave:
        return 12;
    case TwentyFourthOctave:
        return 24;
    case Broadband:
        break;
    }
    // Broadband ends here as well, so a caller must check for 0 before dividing by the result.
    return 0;
}

// x is the distance from 1000 Hz in decades. The index is not checked against the band count: one
// outside the type gives the centre that the formula extrapolates to.
double bandCentreFrequency(BandType type, int a)
{
    double x = 0;
    switch (type) {
    case Broadband:
        return 2000;
    case ThreeOctaves:
        x = (3 * a - 3) * 0.3;
        break;
    case Octave:
        x = (a - 5) * 0.3;
        break;
    case Third:
        x = (a - 16) * 0.3 / 3;
        break;
    case SixthOctave:
        x = (2 * a - 63) * 0.3 / 12;
        break;
    case TwelfthOctave:
        x = (2 * a - 129) * 0.3 / 24;
        break;
    case TwentyFourthOctave:
        x = (2 * a - 261) * 0.3 / 48;
        break;
    default:
        return -1;
    }
    return 1000.0 * std::pow(10.0, x);
}

// Slices include both band edges, so neighbouring bands share a grid point. Octave band 5 starts
// at 24 * 5 = 120 and takes 25 points, 120 to 144, with its centre at 132, which is 1000 Hz. The
// index check keeps the slices inside the grid: the last octave band, 9, ends at point 240.
QVector<double> bandFrequencies(BandType type, int a)
{
    // The broadband band covers the whole grid whatever its index.
    if (!isKnown(type) || (type != Broadband && (a < 0 || a >= bandCount(type))))
        return QVector<double>();
    int first = 0;
    int count = 0;
    switch (type) {
    case Broadband:
        first = 0;
        count = GridSize;
        break;
    case ThreeOctaves:
        first = 72 * a + 24;
        count = 73;
        break;
    case Octave:
        first = 24 * a;
        count = 25;
        break;
    case Third:
        first = 8 * a;
        count = 9;
        break;
    case SixthOctave:
        // Skips the first four grid points. Band 32 covers points 132 to 136 and its centre, point
        // 134, matches bandCentreFrequency().
        first = 4 * a + 4;
        count = 5;
        break;
    case TwelfthOctave:
        first = 2 * a + 2;
        count = 3;
        break;
    case TwentyFourthOctave:
        // The two points are the band edges; the centre falls between them and is not on the grid.
        first = a + 1;
        count = 2;
        break;
    }
    return grid().mid(first, count);
}

} // namespace Din
} // namespace Pxa
