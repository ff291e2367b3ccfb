#pragma once

#include "pxa/core/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QDomElement;

namespace Pxa {
class DPreset;
} // namespace Pxa

namespace Pxl {

class SignalFlowSim;

// An export the preset cannot make: the message says why, for the user.
class Mv7ExportError : public Pxa::Exception
{
public:
    explicit Mv7ExportError(const QString &message);
};

// The MV7 FIR document of a preset of the main amplifier family: for each of
// the four MV7 channels that "device"/"output-map" maps to a preset output,
// its passband gain, pre-delay, limiter settings and FIR coefficients
// normalised to the passband of the output's FIR curve; optionally enciphered
// as a protected blob with the preset pass phrase.
class Mv7FirXmlExporter
{
public:
    // The largest magnitude of output o's FIR curve; throws Mv7ExportError
    // when there is none.
    using CurvePeak = std::function<double(int output)>;

    // The four values of "device"/"output-map".
    static QList<int> channelMapping(const Pxa::DPreset &preset);

    // Writes the file through a save file: nothing is replaced unless the
    // whole document was written. Throws Mv7ExportError on a mapping the
    // preset cannot serve, a FIR curve that is missing or failed, or a file
    // that cannot be written.
    void exportFile(const Pxa::DPreset &preset, const QString &fileName, const SignalFlowSim &simulation,
                    bool enciphered) const;
    void exportFile(const Pxa::DPreset &preset, const QString &fileName, const CurvePeak &curvePeak,
                    bool enciphered) const;

    // The document as UTF-8 bytes.
    QByteArray buildDocument(const Pxa::DPreset &preset, const SignalFlowSim &simulation,
                             const QList<int> &mapping) const;
    QByteArray buildDocument(const Pxa::DPreset &preset, const CurvePeak &curvePeak, const QList<int> &mapping) const;

    // An element with the tag, the attribute "unit" when the unit is not
    // empty, and one text node.
    static void appendValueElement(QDomElement &parent, const QString &tag, const QString &unit, const QString &text);

    // The peak of output o's FIR curve in the simulation: refused while it is
    // not complete, when it failed and when it is 0.
    static double simulationCurvePeak(const SignalFlowSim &simulation, int output);
};

} // namespace Pxl
