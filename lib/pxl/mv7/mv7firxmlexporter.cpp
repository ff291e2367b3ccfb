#include "pxl/mv7/mv7firxmlexporter.h"

#include "pxa/core/savefiles.h"
#include "pxa/crypto/crcblob.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/logcategories.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/curves/signalflowsim.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QMap>
#include <QSaveFile>

#include <cmath>
#include <set>

namespace Pxl {

namespace {

QString mv7Tr(const char *text)
{
    return QCoreApplication::translate("Mv7FirXmlExporter", text);
}

QString mv7Number(double value)
{
    return QString::number(value, 'g', 6);
}

const Pxa::TreeItem *mv7Limiter(const Pxa::TreeItem *output, int o, const char *tag, const char *what)
{
    const Pxa::TreeItem *limiter = output->findChild(QString::fromLatin1(tag));
    if (!limiter)
        throw Mv7ExportError(mv7Tr("Output %1 has no %2, which the MV7 export needs.").arg(o + 1).arg(mv7Tr(what)));
    return limiter;
}

} // namespace

Mv7ExportError::Mv7ExportError(const QString &message) : Pxa::Exception(message) {}

QList<int> Mv7FirXmlExporter::channelMapping(const Pxa::DPreset &preset)
{
    QList<int> mapping;
    for (int k = 0; k < 4; ++k) {
        const QVariant v = preset.value(Pxa::TIAddr{"device", "output-map", k});
        mapping.append(v.isValid() ? v.toInt() : -1);
    }
    return mapping;
}

void Mv7FirXmlExporter::appendValueElement(QDomElement &parent, const QString &tag, const QString &unit,
                                           const QString &text)
{
    QDomDocument doc = parent.ownerDocument();
    QDomElement element = doc.createElement(tag);
    if (!unit.isEmpty())
        element.setAttribute(QStringLiteral("unit"), unit);
    element.appendChild(doc.createTextNode(text));
    parent.appendChild(element);
}

double Mv7FirXmlExporter::simulationCurvePeak(const SignalFlowSim &simulation, int output)
{
    const FullCurveId id(FullCurveId::Fir, 1, output);
    if (!simulation.hasCurve(id))
        throw Mv7ExportError(mv7Tr("Output %1 has no FIR curve.").arg(output + 1));
    if (!simulation.isComplete(id))
        throw Mv7ExportError(mv7Tr("The FIR of output %1 is still being computed.").arg(output + 1));
    const QString error = simulation.errorText(id);
    if (!error.isEmpty())
        throw Mv7ExportError(mv7Tr("The FIR of output %1 could not be computed: %2").arg(output + 1).arg(error));
    return peakMagnitude(simulation.curve(id).response);
}

QByteArray Mv7FirXmlExporter::buildDocument(const Pxa::DPreset &preset, const SignalFlowSim &simulation,
                                            const QList<int> &mapping) const
{
    return buildDocument(
        preset, [&simulation](int o) { return simulationCurvePeak(simulation, o); }, mapping);
}

QByteArray Mv7FirXmlExporter::buildDocument(const Pxa::DPreset &preset, const CurvePeak &curvePeak,
                                            const QList<int> &mapping) const
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("mv7-firdata"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    doc.appendChild(root);
    // The preset's name goes in as a text node: the writer escapes it.
    appendValueElement(root, QStringLiteral("name"), QString(), preset.value(Pxa::TIAddr{"device", "name"}).toString());
    appendValueElement(root, QStringLiteral("samplingrate"), QString(),
                       preset.value(Pxa::TIAddr{"device", "samplerate"}).toString());

    const int outputCount = preset.childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
    std::set<int> mapped;
    for (int k = 0; k < mapping.size() && k < 4; ++k) {
        const int o = mapping.at(k);
        if (o < 0)
            continue;
        if (o >= outputCount)
            throw Mv7ExportError(
                mv7Tr("MV7 channel %1 is mapped to output %2, which the preset does not have.").arg(k + 1).arg(o + 1));
        mapped.insert(o);
    }

    QMap<int, float> gain; // G(o), dB
    QMap<int, float> peakCoefficient; // P(o)
    for (int o : mapped) {
        const Pxa::TreeItem *output = preset.item(Pxa::TIAddr{"device", "output", o});
        mv7Limiter(output, o, "rmslimiter", "RMS limiter");
        mv7Limiter(output, o, "peaklimiter", "peak limiter");
        const double peak = curvePeak(o);
        if (!(peak > 0.0) || !std::isfinite(peak))
            throw Mv7ExportError(mv7Tr("The FIR curve of output %1 has no passband (its peak is %2).")
                                     .arg(o + 1)
                                     .arg(peak));
        gain[o] = float(20.0 * std::log10(peak));
        float p = 0.0f;
        for (float c : Pxa::floatVectorOf(output->childValue(QStringLiteral("fir")))) {
            // One such tap would make every channel's scale 0 and its gain infinite.
            if (!std::isfinite(c))
                throw Mv7ExportError(
                    mv7Tr("The FIR of output %1 holds a coefficient that is not a finite number.").arg(o + 1));
            p = std::max(p, std::abs(c));
        }
        peakCoefficient[o] = p;
    }
    if (!mapped.empty()) {
        int loudest = *mapped.begin();
        for (int o : mapped)
            if (peakCoefficient[o] > peakCoefficient[loudest])
                loudest = o;
        const float headroom = float(20.0 * std::log10(double(peakCoefficient[loudest]))) - gain[loudest];
        if (headroom > 0.0f)
            for (int o : mapped)
                gain[o] += headroom;
    }

    for (int k = 0; k < mapping.size() && k < 4; ++k) {
        const int o = mapping.at(k);
        if (o < 0)
            continue;
        const Pxa::TreeItem *output = preset.item(Pxa::TIAddr{"device", "output", o});
        QDomElement channel = doc.createElement(QStringLiteral("channel-data"));
        channel.setAttribute(QStringLiteral("number"), k);
        root.appendChild(channel);

        const FloatVector fir = Pxa::floatVectorOf(output->childValue(QStringLiteral("fir")));
        const float scale = float(std::pow(10.0, double(-gain[o]) / 20.0));
        QString coefficients;
        for (int i = fir.size() - 1; i >= 0; --i)
            coefficients += mv7Number(double(fir.at(i) * scale)) + QLatin1Char('\n');

        const float extgain = output->childValue(QStringLiteral("extgain")).toFloat();
        appendValueElement(channel, QStringLiteral("passband-gain"), QStringLiteral("dB"),
                           mv7Number(double(extgain + gain[o] - 32.0f)));
        appendValueElement(channel, QStringLiteral("downsampling"), QString(), QStringLiteral("1"));
        appendValueElement(channel, QStringLiteral("pre-delay"), QString(),
                           output->childValue(QStringLiteral("delay")).toString());

        QDomElement limiter = doc.createElement(QStringLiteral("limiter"));
        limiter.setAttribute(QStringLiteral("reference"), QStringLiteral("amp-output"));
        channel.appendChild(limiter);
        const Pxa::TreeItem *rms = mv7Limiter(output, o, "rmslimiter", "RMS limiter");
        const Pxa::TreeItem *peak = mv7Limiter(output, o, "peaklimiter", "peak limiter");
        appendValueElement(limiter, QStringLiteral("amp-gain"), QStringLiteral("dB"),
                           output->childValue(QStringLiteral("extgain")).toString());
        appendValueElement(limiter, QStringLiteral("amp-rms-power"), QStringLiteral("W"),
                           output->childValue(QStringLiteral("maxw")).toString());
        appendValueElement(limiter, QStringLiteral("speaker-rms-power"), QStringLiteral("W"),
                           rms->childValue(QStringLiteral("powerthreshold")).toString());
        appendValueElement(limiter, QStringLiteral("speaker-rms-time"), QStringLiteral("s"),
                           rms->childValue(QStringLiteral("timeconstant")).toString());
        appendValueElement(limiter, QStringLiteral("speaker-peak-power"), QStringLiteral("W"),
                           peak->childValue(QStringLiteral("powerthreshold")).toString());
        appendValueElement(limiter, QStringLiteral("impedance"), QString(),
                           output->childValue(QStringLiteral("impedance")).toString());
        appendValueElement(channel, QStringLiteral("coeffs"), QString(), coefficients);
    }
    return doc.toByteArray(1);
}

void Mv7FirXmlExporter::exportFile(const Pxa::DPreset &preset, const QString &fileName,
                                   const SignalFlowSim &simulation, bool enciphered) const
{
    exportFile(
        preset, fileName, [&simulation](int o) { return simulationCurvePeak(simulation, o); }, enciphered);
}

void Mv7FirXmlExporter::exportFile(const Pxa::DPreset &preset, const QString &fileName, const CurvePeak &curvePeak,
                                   bool enciphered) const
{
    const QList<int> mapping = channelMapping(preset);
    qCDebug(lcCurves).noquote() << "Exporting to" << fileName << QStringLiteral(", mapping: (%1, %2, %3, %4)")
                                                                     .arg(mapping.at(0))
                                                                     .arg(mapping.at(1))
                                                                     .arg(mapping.at(2))
                                                                     .arg(mapping.at(3));
    const QByteArray bytes = buildDocument(preset, curvePeak, mapping);
    const QByteArray data =
        enciphered ? Pxa::encryptCrcBlob(bytes, Pxa::CryptoSettings::presetPassPhrase()) : bytes;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Mv7ExportError(mv7Tr("The file %1 could not be opened for writing: %2").arg(fileName, file.errorString()));
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Mv7ExportError(mv7Tr("The file %1 could not be written: %2").arg(fileName, reason));
    }
    if (!Pxa::commitSaveFile(file))
        throw Mv7ExportError(mv7Tr("The file %1 could not be written: %2").arg(fileName, file.errorString()));
}

} // namespace Pxl
