#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace Pxa {

// Frequency band systems of the analyses: broadband, three-octave, octave and
// third-octave bands with their conventional names, and 1/6-, 1/12- and
// 1/24-octave bands with computed names. Octaves are base-10 octaves (0.3
// decades) around 1000 Hz. Everything here may be used from any thread.
namespace Din {

enum BandType {
    Broadband = 0,
    ThreeOctaves = 1,
    Octave = 2,
    Third = 3,
    SixthOctave = 4,
    TwelfthOctave = 5,
    TwentyFourthOctave = 6,
};

// The width in characters that band selectors reserve for a band name.
constexpr int bandNameWidth = 12;

// The seven type names in the order of the enumeration.
QStringList bandTypeNames();
QString bandTypeName(BandType type);
// The names of the bands of a type, from low to high; empty for an unknown type.
QStringList bandNames(BandType type);
// Bands per octave (1/3 for three octaves); 0 for broadband and unknown types.
double bandsPerOctave(BandType type);
// Centre of band a in Hz; 2000 for broadband, -1 for an unknown type.
double bandCentreFrequency(BandType type, int band);
// The points of the 241-point grid (1/24 base-10 octave steps from about
// 22.4 Hz to 22.4 kHz) over which the band's level is summed; empty for an
// unknown type or a band index outside the type.
QVector<double> bandFrequencies(BandType type, int band);

} // namespace Din
} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::Din::BandType)
Q_DECLARE_METATYPE(std::optional<Pxa::Din::BandType>)
