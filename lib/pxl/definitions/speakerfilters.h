#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "pxa/dsp/biquadparam.h"
#include "pxa/dsp/filter.h"
#include "pxl/acoustics/channelfilterstack.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxa {
class JsonPathObject;
class MeasuredFilter;
} // namespace Pxa

namespace Pxl {

// Filters of a speaker definition ("filters"), built on the standard grid
// (48 kHz, 8193 points). Strategies: "gain_delay", "iir", "eq", "serial" and
// "measured"; a filter of class "dsp" also becomes a channel filter stack,
// which takes "gain_delay", "iir" and "eq" (and a "serial" of those at its top).

using BiquadParams = Pxa::BiquadParam;

// "critical", "bessel", "butterworth", "linkwitz-riley": the index is the
// characteristic of an IIR filter.
const QStringList &filterCharacteristicNames();

// The index of the key's string in filterCharacteristicNames(); another text
// throws Pxa::ConfigurationErrorJP at the object, "Unknown filter type "..."".
int readFilterCharacteristic(const Pxa::JsonPathObject &object, const QString &key);

// "type" (0..10), "freq", "gain" and "q", all required.
BiquadParams readBiquadParams(const Pxa::JsonPathObject &object);

// The measured filter of (SPK file of the archive, channel).
using MeasuredFilterLookup =
    std::function<std::shared_ptr<const Pxa::MeasuredFilter>(const QString &file, int channel)>;

// The simulation filter of a filter object.
Pxa::FilterPtr readSpeakerFilter(const Pxa::JsonPathObject &object, const MeasuredFilterLookup &measured);

// Null unless "class" is "dsp"; else the object (or each member of a
// "serial") added to a new stack.
ChannelFilterStackPtr readDspFilterStack(const Pxa::JsonPathObject &object);

// Adds one "gain_delay", "iir" or "eq" object to the stack.
void addDspFilter(ChannelFilterStack &stack, const Pxa::JsonPathObject &object);

// Limiters ("limiters"): "amp_max_power", "speaker_impedance", "bands" and
// the optional "rms_bands". A band's EQs are "eqs" (an array of "eq"
// objects) or the older single "eq_active", "eq_type", "eq_gain", "eq_q",
// "eq_freq"; never both.
std::shared_ptr<SpeakerComponentDescription::Limiter> readLimiter(const Pxa::JsonPathObject &object);
SpeakerComponentDescription::Limiter::Band readLimiterBand(const Pxa::JsonPathObject &object);
SpeakerComponentDescription::Limiter::RmsBand readRmsLimiterBand(const Pxa::JsonPathObject &object);
QVector<std::shared_ptr<Pxa::BiquadFilter>> readBandEqs(const Pxa::JsonPathObject &object);

} // namespace Pxl
