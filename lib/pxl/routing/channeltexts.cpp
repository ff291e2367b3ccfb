/*
 * Turns preset, speaker and level data into the captions, frequency texts and dB values shown for
 * amplifier channels. Output numbers start from the outputs' input references: the positions in
 * that list that name an input are the outputs it feeds, and numbersText shifts them to counting
 * from 1. Levels take another path, from an input type to its sources, from there to meter
 * positions and on to a sum in dB. The functions hold no state between calls and leave the preset
 * unchanged.
 */
#include "pxl/routing/channeltexts.h"

#include <QLocale>

#include <cmath>

#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/inputsources.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

// The input types of the physical sources, in the order of the device's level meters.
constexpr int MeterSources[] = {3, 4, 20, 21, 7, 8, 23, 24, 10, 11, 12, 13};

// Linear search for the meter index, so source 20 gives 2 and source 7 gives 4; a type without a
// meter of its own, such as the sum 5, gives -1.
int meterPositionOf(int source)
{
    const int count = int(sizeof(MeterSources) / sizeof(MeterSources[0]));
    for (int p = 0; p < count; ++p) {
        if (MeterSources[p] == source)
            return p;
    }
    return -1;
}

} // namespace

QString numbersText(const QVector<int> &outputs)
{
    QStringList numbers;
    numbers.reserve(outputs.size());
    for (int o : outputs)
        numbers.append(QString::number(o + 1));
    return numbers.join(QLatin1Char('/'));
}

QString outputNumbersForInput(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress)
{
    // The last part of the address carries the input's index, so the address must not be empty.
    const int input = inputAddress.at(inputAddress.size() - 1).index;
    return numbersText(indexesOf(intValuesAt(preset, outputInputRefPatterns()), input));
}

QStringList outputNumbersPerInput(const Pxa::DPreset &preset)
{
    // Read once and searched again per input, which spares a walk through the preset for each.
    const QVector<int> refs = intValuesAt(preset, outputInputRefPatterns());
    QStringList texts;
    const int count = inputCount(preset);
    for (int i = 0; i < count; ++i)
        texts.append(numbersText(indexesOf(refs, i)));
    return texts;
}

QString inputCaption(const Pxa::DPreset *preset, const Pxa::TIAddr &inputAddress)
{
    QString numbers;
    QString name;
    if (preset) {
        numbers = outputNumbersForInput(*preset, inputAddress);
        const Pxa::TIAddr nameAddress = inputAddress.child(QStringLiteral("name"));
        if (preset->exists(nameAddress))
            name = preset->value(nameAddress).toString();
    }
    return numbers + QStringLiteral(": ") + name;
}

QString nameWithParenthesisedDetail(const Pxa::XoverPresetInfoList::Info &info)
{
    return info.speakerComponentName + QStringLiteral(" (") + info.presetDisplayName + QLatin1Char(')');
}

QString xoverPresetInfoHtml(const Pxa::XoverPresetInfoList::Info &info)
{
    // The arg() overload with several strings fills the places in one pass, so a name that
    // contains %1 is not itself replaced.
    return QStringLiteral("%1<br/><b>%2</b><br/><i>%3</i>")
        .arg(info.productLineName.toHtmlEscaped(), info.speakerComponentName.toHtmlEscaped(),
             info.presetDisplayName.toHtmlEscaped());
}

QString frequencyText(int hz)
{
    if (hz < 1000)
        return QStringLiteral("%1 Hz").arg(hz);
    return QStringLiteral("%1 kHz").arg(QString::number(hz / 1000.0, 'g', QLocale::FloatingPointShortest));
}

QString nominalBandText(const Pxa::TreeItem *speakerMeta)
{
    if (!speakerMeta)
        return QStringLiteral("?");
    const QString tag = QStringLiteral("nominal-band");
    return QStringLiteral("%1 - %2")
        .arg(frequencyText(speakerMeta->childValue(tag, 0).toInt()),
             frequencyText(speakerMeta->childValue(tag, 1).toInt()));
}

bool inputNeedsSelection(int inputType, bool danteAvailable)
{
    switch (inputType) {
    case 3: case 4: case 5: // analog sources and their sum
    case 7: case 8: case 9: // AES sources and their sum
    case 20: case 21: case 22: case 23: case 24: case 25:
        return false;
    case 10: case 11: case 12: case 13: case 14: case 15: // Dante sources and sums
        return !danteAvailable;
    default:
        return true;
    }
}

QVector<int> physicalInputPositions(int inputType)
{
    QVector<int> positions;
    for (int source : inputSourcesOfInputType(inputType)) {
        const int position = meterPositionOf(source);
        if (position >= 0)
            positions.append(position);
    }
    return positions;
}

double sumOfLevelsDb(const QVector<float> &levels, const Pxa::MonitoringData &monitoring,
                     const Pxa::TIAddr &channelAddress)
{
    const int channel = channelAddress.at(channelAddress.size() - 1).index;
    double sum = 0.0;
    // value() yields 0 for a position beyond the list, so a short list adds nothing instead of
    // failing. Two meters at 0.5 sum to 1.0, which gives 0 dB.
    for (int p : physicalInputPositions(monitoring.block6Byte(channel)))
        sum += double(levels.value(p));
    return 20.0 * std::log10(sum);
}

} // namespace Pxl
