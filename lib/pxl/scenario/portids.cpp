/*
 * Builds and parses the dotted text ids of ports, derives input classes and output kinds from
 * them, and finds the names to show. The id builders and the parsers must agree on prefixes and
 * number format, since the text is all that links them. For an object fed by amplifiers,
 * feedingChannels() first flattens its inputs into channel and amplifier pairs, which
 * inputClassOfObject() and inputIdsByAmplifier() then evaluate.
 */
#include "pxl/scenario/portids.h"

#include <QCoreApplication>
#include <QPair>
#include <QSet>

#include "pxa/tables/globaltables.h"
#include "pxl/core/logcategories.h"
#include "pxl/deviceinfo/inputsourcenames.h"

namespace Pxl {

namespace {

QString portIdsTr(const char *text)
{
    return QCoreApplication::translate("Pxl::PortIds", text);
}

// A number of plain decimal digits; false for anything else (signs, blanks,
// values beyond int).
bool portIdsNumber(const QString &text, int *value)
{
    // An empty text leaves *value untouched, so callers set it beforehand and rely on the returned
    // flag.
    if (text.isEmpty())
        return false;
    // toInt() alone would also take a sign or surrounding blanks, so " 5" and "+5" have to be
    // turned away here.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

QStringList componentIds(int componentIndex, int elementCount)
{
    // Without elements the component itself is the single port: index 2 gives "component.2". With
    // three elements it gives "component.2.0" to "component.2.2" and no id for the whole.
    if (elementCount <= 0)
        return {QStringLiteral("component.%1").arg(componentIndex)};
    QStringList ids;
    for (int e = 0; e < elementCount; ++e)
        ids << QStringLiteral("component.%1.%2").arg(componentIndex).arg(e);
    return ids;
}

QString systemId()
{
    return QStringLiteral("system");
}

QString hardwareInputId(int inputTypeCode)
{
    return QStringLiteral("hwi.%1").arg(inputTypeCode);
}

QString hardwareOutputId(int n)
{
    return QStringLiteral("hwo.%1").arg(n);
}

QString amplifierOutputId(int n)
{
    return QStringLiteral("amp.%1").arg(n);
}

QString matrixDirectOutputId()
{
    return QStringLiteral("vm.direct");
}

int inputClassOfPortId(const QString &inputPortId)
{
    // The whole first part is compared, so "components.1" is not taken for a component port.
    if (inputPortId.section(QLatin1Char('.'), 0, 0) == QLatin1String("component"))
        return ComponentInput;
    if (inputPortId.startsWith(QLatin1String("hwi."))) {
        int code = 0;
        // Just the second part is read: "hwi.3.x" is classed like "hwi.3", while "hwi." or
        // "hwi.-1" stays undetermined.
        if (!portIdsNumber(inputPortId.section(QLatin1Char('.'), 1, 1), &code))
            return UndeterminedInput;
        return inputClassForInputType(code);
    }
    return UndeterminedInput;
}

int portKind(const QString &outputPortId)
{
    if (outputPortId == QLatin1String("vm.direct"))
        return MatrixDirectOutput;
    const QString first = outputPortId.section(QLatin1Char('.'), 0, 0);
    if (first == QLatin1String("amp") || first == QLatin1String("hwo"))
        return AmplifierOrHardwareOutput;
    return OtherOutput;
}

bool isRoutingCompatible(int inputClass, int outputKind)
{
    // A matrix direct output may feed an input of any class, even an undetermined one. An output
    // of an unknown kind feeds nothing.
    switch (outputKind) {
    case AmplifierOrHardwareOutput:
        return inputClass == ComponentInput;
    case MatrixDirectOutput:
        return true;
    default:
        return false;
    }
}

QString componentOutputName(const SystemOutputNaming &system, int componentIndex)
{
    switch (system.category) {
    case 0: {
        if (componentIndex < 0 || componentIndex >= system.components.size())
            return QString();
        const ComponentNameRecord &record = system.components.at(componentIndex);
        // Names are numbered within a kind, and just when the kind occurs more than once. For the
        // kinds A, B, A, index 2 has sameKind 2 and before 1, so it gets " (2)", while index 1
        // keeps its plain name.
        int sameKind = 0;
        int before = 0;
        for (int i = 0; i < system.components.size(); ++i) {
            if (system.components.at(i).kind != record.kind)
                continue;
            ++sameKind;
            if (i < componentIndex)
                ++before;
        }
        if (sameKind > 1)
            return record.displayName + QStringLiteral(" (%1)").arg(before + 1);
        return record.displayName;
    }
    case 1:
        // The question mark is not empty, so portDisplayName() shows it for a missing element,
        // whereas the empty names of the other categories make it use the fallback.
        if (componentIndex < 0 || componentIndex >= system.clusterElementNames.size())
            return QStringLiteral("?");
        return system.clusterElementNames.at(componentIndex);
    case 2:
        return componentIndex == 0 && !system.components.isEmpty() ? system.components.first().displayName
                                                                   : QString();
    case 3:
    case 4:
        return componentIndex == 0 ? system.deviceName : QString();
    default:
        return QString();
    }
}

QString portDisplayName(const QString &portId, const QString &fallback, const SystemOutputNaming *system)
{
    const QStringList parts = portId.split(QLatin1Char('.'));
    const QString first = parts.value(0);
    int n = 0;
    // Only the second part counts as the number, so every element port "component.2.<e>" is shown
    // under the name of component 2.
    const bool hasNumber = parts.size() > 1 && portIdsNumber(parts.at(1), &n);
    if (first == QLatin1String("hwi")) {
        if (!hasNumber)
            return fallback;
        const QMap<int, QString> &names = Pxa::userInputNames();
        const auto it = names.constFind(n);
        return it != names.constEnd() ? it.value() : fallback;
    }
    if (first == QLatin1String("vm") && parts.size() > 1 && parts.at(1) == QLatin1String("direct"))
        return portIdsTr("Direct Out");
    // Ids count from 0 and shown names from 1: "amp.0" reads "Amp Out 1". The sum is made in 64
    // bits because n may be the largest int.
    if (first == QLatin1String("amp") && hasNumber)
        return portIdsTr("Amp Out %1").arg(qint64(n) + 1);
    if (first == QLatin1String("hwo") && hasNumber)
        return portIdsTr("Out %1").arg(qint64(n) + 1);
    if (first == QLatin1String("component") && hasNumber && system) {
        const QString name = componentOutputName(*system, n);
        return name.isEmpty() ? fallback : name;
    }
    return fallback;
}

int inputClassOfAmpChannel(const FeedingAmplifier &amplifier, const DrivingChannel &channel)
{
    if (!amplifier.hasPreset) {
        qCWarning(lcScenario).noquote() << "Preset for" << amplifier.name
                                        << "misses itypepreset - can't determine InputClass";
        return UndeterminedInput;
    }
    // The amplifier's user input is merged in before the class is looked up, so the same inputType
    // can give different classes on differently set amplifiers.
    return inputClassForInputType(combinedUserInputId(channel.inputType, amplifier.userInput));
}

QVector<FeedingChannel> feedingChannels(const QVector<RoutedInput> &inputs)
{
    QVector<FeedingChannel> channels;
    for (const RoutedInput &input : inputs) {
        // Returning here also drops the channels gathered so far, so an object fed only partly by
        // suitable amplifiers gives no partial list.
        if (!input.routed || !input.fromAmplifier || input.amplifier.fixed || input.amplifier.dspId < 0)
            return {};
        for (const DrivingChannel &channel : input.channels)
            channels.append({input.amplifier, channel});
    }
    return channels;
}

int inputClassOfObject(const QVector<FeedingChannel> &channels)
{
    QSet<QPair<int, QString>> seen;
    // Both flags start true and each channel can only clear them, so an empty list ends as
    // AnalogInput.
    bool allAnalogOrComponent = true;
    bool allDigital = true;
    for (const FeedingChannel &feeding : channels) {
        // A channel that feeds several inputs is classed once, by its first occurrence, which also
        // keeps a warning about a missing preset from being logged again for it.
        if (seen.contains({feeding.amplifier.id, feeding.channel.channel}))
            continue;
        seen.insert({feeding.amplifier.id, feeding.channel.channel});
        const int inputClass = inputClassOfAmpChannel(feeding.amplifier, feeding.channel);
        allAnalogOrComponent = allAnalogOrComponent && (inputClass == AnalogInput || inputClass == ComponentInput);
        allDigital = allDigital && inputClass == DigitalInput;
    }
    // Component inputs count as analog here: analog with component gives AnalogInput. Digital
    // mixed with either of them, or a single undetermined channel, gives UndeterminedInput.
    if (allAnalogOrComponent)
        return AnalogInput;
    if (allDigital)
        return DigitalInput;
    return UndeterminedInput;
}

QMultiMap<int, int> inputIdsByAmplifier(const QVector<FeedingChannel> &channels)
{
    QMultiMap<int, int> ids;
    // The key is not unique: two channels of amplifier 7 give two entries under 7, even with equal
    // input ids. The id comes from inputCode, while the classification above works from inputType.
    for (const FeedingChannel &feeding : channels)
        ids.insert(feeding.amplifier.id, combinedUserInputId(feeding.channel.inputCode, feeding.amplifier.userInput));
    return ids;
}

} // namespace Pxl
