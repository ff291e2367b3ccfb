/*
 * Turns the target delays, tap counts and microphone measurements of a preset into per-output
 * delays in samples and keeps those delays consistent. The timing runs from measuredCompensationMs
 * through outputTiming to applyAutoPreDelay, which writes the pre-delay through the preset.
 * updateDelaySum and rescaleDelaysForSampleRate write on the items instead, so the sum has to be
 * renewed explicitly. targetDelayRange works the other way and tells which target delays suit an
 * output. Targets and measurements are in ms, OutputTiming holds seconds, and the stored delays
 * are samples.
 */
#include "pxl/rules/delayrules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

const QString tagCrossoverFir = QStringLiteral("crossover-fir");
const QString delayrulesTagDelay = QStringLiteral("delay");
const QString tagPreFirDelay = QStringLiteral("pre-fir-delay");
const QString tagPostFirDelay = QStringLiteral("post-fir-delay");

// Air temperature for the speed of sound, degrees C.
constexpr double airTemperature = 20.0;

double speedOfSound()
{
    // About 343.2 m/s at 20 degrees C, so the distance is taken in metres: 1 m gives a flight time
    // of 2.91 ms.
    return 331.3 * std::sqrt(1.0 + airTemperature / 273.15);
}

// The time the sound takes from the speaker to the measurement microphone, in ms.
double flightTimeMs(const Pxa::DPreset &preset)
{
    const double distance = preset.value(Pxa::TIAddr{"device", "measurement-mic-distance"}).toDouble();
    return distance / speedOfSound() * 1000.0;
}

Pxa::TIAddr measurementDelayAddr(int measurementId)
{
    return Pxa::TIAddr{"context", "measurement-delay", measurementId};
}

Pxa::TIAddr firAddr(int output, const char *tag)
{
    return outputAddr(output).child(tagCrossoverFir).child(QString::fromLatin1(tag));
}

int intAt(const Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    return preset.value(address).toInt();
}

bool autoPreDelay(const Pxa::DPreset &preset)
{
    return preset.value(Pxa::TIAddr{"device", "auto-pre-delay"}).toBool();
}

double maximumOf(const Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    return preset.valueRange(address).second;
}

} // namespace

// Example: 5 ms measured at 1 m leaves 5 - 2.91 = 2.09 ms. The result is negative when the
// measured delay is shorter than the flight time, and outputTiming then lengthens the pre-delay by
// that amount.
double measuredCompensationMs(const Pxa::DPreset &preset, int output)
{
    const int measurementId = intAt(preset, outputAddr(output).child(QStringLiteral("measurement-id")));
    if (!preset.value(firAddr(output, "equalize-measurement")).toBool() || measurementId == 0)
        return 0.0;
    // A missing measurement delay counts as the context answers it.
    return preset.value(measurementDelayAddr(measurementId)).toDouble() - flightTimeMs(preset);
}

OutputTiming outputTiming(const Pxa::DPreset &preset, int output)
{
    const bool active = preset.value(firAddr(output, "active")).toBool();
    const int taps = intAt(preset, firAddr(output, "taps"));
    const double targetDelay = preset.value(firAddr(output, "target-delay")).toDouble();
    const int sampleRate = intAt(preset, Pxa::TIAddr{"device", "samplerate"});

    const double compensation = measuredCompensationMs(preset, output);
    // Half the filter's taps, in ms: 1024 taps at 48000 Hz give 10.67 ms. An inactive FIR adds no
    // latency.
    const double firLatency = active ? taps * 1000.0 / (2.0 * sampleRate) : 0.0;

    OutputTiming timing;
    // What the speaker and the FIR already delay is taken off the target, and ms become s. A
    // target of 20 ms with 2 ms of compensation and 10.67 ms of latency leaves 7.33 ms, which is
    // 352 samples at 48000 Hz. A target that is already exceeded gives 0.
    timing.preDelay = std::max(targetDelay - compensation - firLatency, 0.0) / 1000.0;
    timing.temperature = airTemperature;
    timing.sampleRate = sampleRate;
    return timing;
}

// Does not look at the auto-pre-delay flag; the caller has to. Nothing is written for an inactive
// FIR or for an algorithm id other than 0 and 3, so those outputs keep the pre-delay they have.
void applyAutoPreDelay(Pxa::DPreset &preset, int output)
{
    if (!preset.value(firAddr(output, "active")).toBool())
        return;
    const int algorithm = intAt(preset, firAddr(output, "algorithm-id"));
    if (algorithm != 0 && algorithm != 3)
        return;

    const OutputTiming timing = outputTiming(preset, output);
    const double samples = std::round(timing.sampleRate * timing.preDelay);
    const Pxa::TIAddr outputAddress = outputAddr(output);
    const Pxa::TIAddr preAddress = outputAddress.child(tagPreFirDelay);
    const int postDelay = intAt(preset, outputAddress.child(tagPostFirDelay));
    // A pre-delay that its item or the output's delay sum cannot hold is not
    // written: the output keeps its delays and the target delay lies outside
    // its recommended range.
    if (!std::isfinite(samples) || samples > maximumOf(preset, preAddress)
        || samples + postDelay > maximumOf(preset, outputAddress.child(delayrulesTagDelay))) {
        qCWarning(lcRules) << "Automatic pre-delay not applied:" << samples << "samples do not fit"
                              << preAddress.toString() << "beside a post-FIR delay of" << postDelay;
        return;
    }
    preset.setValue(preAddress, int(samples));
}

// Looks at the last tag only, so a target delay or algorithm id written on one output also has the
// pre-delays of the other outputs worked out again.
bool affectsAllPreDelays(const Pxa::TIAddr &address)
{
    static const QStringList tags{
        QStringLiteral("measurement-mic-distance"), QStringLiteral("samplerate"),
        QStringLiteral("auto-pre-delay"),           QStringLiteral("target-delay"),
        QStringLiteral("delay-locked"),             QStringLiteral("xover-type"),
        QStringLiteral("algorithm-id")};
    return tags.contains(address.lastTag());
}

// Writes on the item, so the preset's rules do not run for it. A sum beyond the item's maximum
// leaves the old delay in place, and presetErrors reports the output while the delay and its two
// parts differ.
void updateDelaySum(Pxa::DPreset &preset, int output)
{
    const Pxa::TIAddr outputAddress = outputAddr(output);
    const int sum = intAt(preset, outputAddress.child(tagPreFirDelay))
                    + intAt(preset, outputAddress.child(tagPostFirDelay));
    const Pxa::TIAddr delayAddress = outputAddress.child(delayrulesTagDelay);
    if (sum > maximumOf(preset, delayAddress)) {
        qCWarning(lcRules) << "Delay sum not applied:" << sum << "samples do not fit"
                              << delayAddress.toString();
        return;
    }
    preset.item(delayAddress)->setValue(sum);
}

void rescaleDelaysForSampleRate(Pxa::DPreset &preset, double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0.0) {
        qCWarning(lcRules) << "Delays not rescaled for the sample-rate ratio" << ratio;
        return;
    }
    const int outputs = outputCount(preset);
    // Automatic pre-delays are not scaled, because setValue has them worked out afresh once the
    // new rate is stored.
    const bool scalePreDelays = !autoPreDelay(preset);

    // All new values are worked out and checked first: a rate change that would
    // push a delay past its item's range changes nothing and is refused.
    QList<QPair<Pxa::TreeItem *, int>> writes;
    auto plan = [&](const QString &tag) {
        for (int i = 0; i < outputs; ++i) {
            const Pxa::TIAddr address = outputAddr(i).child(tag);
            Pxa::TreeItem *node = preset.item(address);
            // Rounded down: 100 samples at a ratio of 44100 / 48000 become 91.875 and then 91. The
            // value stays a double until it has passed the range check and is cast to int after
            // that.
            const double scaled = std::floor(ratio * node->value().toInt());
            if (scaled > maximumOf(preset, address)) {
                qCWarning(lcRules) << "Sample-rate change refused:" << address.toString() << "would need"
                                      << scaled << "samples";
                throw Pxa::IllegalItemData(QVariant(qlonglong(scaled)), tag);
            }
            writes.append({node, int(scaled)});
        }
    };
    plan(tagPostFirDelay);
    if (scalePreDelays)
        plan(tagPreFirDelay);
    // The sums are checked as they will be after the writes: the planned value of a part where
    // there is one, else its stored value, which is the case for automatic pre-delays.
    for (int i = 0; i < outputs; ++i) {
        const Pxa::TIAddr address = outputAddr(i);
        int sum = 0;
        for (const QString &tag : {tagPreFirDelay, tagPostFirDelay}) {
            const Pxa::TreeItem *node = preset.item(address.child(tag));
            const auto planned = std::find_if(writes.cbegin(), writes.cend(),
                                              [node](const QPair<Pxa::TreeItem *, int> &w) { return w.first == node; });
            sum += planned != writes.cend() ? planned->second : node->value().toInt();
        }
        const Pxa::TIAddr delayAddress = address.child(delayrulesTagDelay);
        if (sum > maximumOf(preset, delayAddress)) {
            qCWarning(lcRules) << "Sample-rate change refused:" << delayAddress.toString() << "would need"
                                  << sum << "samples";
            throw Pxa::IllegalItemData(QVariant(sum), delayrulesTagDelay);
        }
    }

    for (const auto &write : qAsConst(writes))
        write.first->setValue(write.second);
    for (int i = 0; i < outputs; ++i)
        updateDelaySum(preset, i);
}

QPair<double, double> DeveloperPresetDescription::targetDelayRange(const Pxa::DPreset &preset, int output) const
{
    const Pxa::TIAddr outputAddress = outputAddr(output);
    const int measurementId = intAt(preset, outputAddress.child(QStringLiteral("measurement-id")));
    if (measurementId <= 0 || !preset.value(firAddr(output, "equalize-measurement")).toBool()
        || !preset.value(firAddr(output, "active")).toBool())
        return {0.0, std::numeric_limits<double>::max()};

    const double fs = Pxa::sampleRateOf(&preset);
    const Pxa::TIAddr measurementDelay = measurementDelayAddr(measurementId);
    const double compensation = preset.exists(measurementDelay)
                                    ? preset.value(measurementDelay).toDouble() - flightTimeMs(preset)
                                    : 0.0;
    const double taps = preset.value(firAddr(output, "taps")).toDouble();
    double d = 0.0;
    double minimum = 0.0;
    // With automatic pre-delay the delay may lie anywhere from 0 to its maximum, so the range
    // spans both ends; otherwise the stored delay is fixed and sets both limits. Example for a
    // fixed delay of 480 samples, 1024 taps, 48000 Hz and 2 ms of compensation: from 10 + 2 = 12
    // ms up to 1504 samples, which are 31.33 ms.
    if (autoPreDelay(preset)) {
        const Pxa::TreeItemDescription *delay = preset.itemDescription(delayrulesTagDelay);
        d = delay ? delay->maximum : 0.0;
        minimum = compensation;
    } else {
        d = intAt(preset, outputAddress.child(delayrulesTagDelay));
        minimum = d / fs * 1000.0 + compensation;
    }
    return {minimum, (d + taps) / fs * 1000.0};
}

} // namespace Pxl
