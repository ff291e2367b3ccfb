/*
 * Turns the filter and limiter objects of a speaker definition into filter objects. The same JSON
 * strategies feed two forms: a tree of filters that may nest and may use measured data, and a flat
 * channel stack for objects of class "dsp", which accepts fewer strategies. Both share the readers
 * for IIR and biquad parameters, so ranges and names are checked alike. Limiter bands reuse the
 * biquad reader for their equalizers. Any fault throws, and nothing partly read is returned.
 */
#include "pxl/definitions/speakerfilters.h"

#include <stdexcept>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/dsp/iirfilter.h"
#include "pxa/dsp/measuredfilter.h"
#include "pxa/dsp/serialfilter.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonpatharray.h"
#include "pxa/json/jsonpathobject.h"

namespace Pxl {

namespace {

const QString kIirTypeText = QStringLiteral("Allowed values for x_filter.type are 0 (LP) or 1 (HP).");

// Plain values of an "iir" object, held between reading and building so that each caller can check
// the type and report it in its own way.
struct SpeakerIirParams
{
    int type = 0;
    double frequency = 0.0;
    int characteristic = 0;
    int order = 0;
};

// "type", "freq", "char" and "order"; the type is checked by the caller.
SpeakerIirParams readSpeakerIirParams(const Pxa::JsonPathObject &object)
{
    SpeakerIirParams p;
    p.type = object.requireInt(QStringLiteral("type"));
    p.frequency = object.requireDouble(QStringLiteral("freq"));
    p.characteristic = readFilterCharacteristic(object, QStringLiteral("char"));
    p.order = object.requireInt(QStringLiteral("order"));
    return p;
}

// An order that the characteristic does not define is a fault of the file.
std::shared_ptr<Pxa::IirFilter> makeSpeakerIirFilter(const Pxa::JsonPathObject &object, const SpeakerIirParams &p)
{
    // The filter's constructor decides which orders it accepts. Its exception is turned into a
    // configuration error at the "order" member, so the message points into the file.
    try {
        return std::make_shared<Pxa::IirFilter>(p.frequency, p.type, p.characteristic, p.order);
    } catch (const std::exception &e) {
        throw Pxa::ConfigurationErrorJP(object.path().child(QStringLiteral("order")).toString(),
                                        QString::fromUtf8(e.what()));
    }
}

std::shared_ptr<Pxa::GainDelayPhaseFilter> makeSpeakerGainDelay(double gainDb, double delayMs, bool invert)
{
    // The file gives milliseconds and decibels, while the filter takes seconds and a linear gain:
    // 5 ms becomes 0.005. Inversion is expressed as a phase of pi.
    return std::make_shared<Pxa::GainDelayPhaseFilter>(delayMs / 1000.0, Pxa::dbToGain(gainDb),
                                                       invert ? M_PI : 0.0);
}

} // namespace

const QStringList &filterCharacteristicNames()
{
    // The position in this list is the number handed on to the IIR filter, so "bessel" is 1 and
    // "linkwitz-riley" is 3. Reordering the names or inserting one would change the meaning of
    // existing files.
    static const QStringList names{QStringLiteral("critical"), QStringLiteral("bessel"),
                                   QStringLiteral("butterworth"), QStringLiteral("linkwitz-riley")};
    return names;
}

int readFilterCharacteristic(const Pxa::JsonPathObject &object, const QString &key)
{
    const QString text = object.requireString(key);
    // The match is exact and case-sensitive; "Bessel" is not found, gives -1 and throws.
    const int index = filterCharacteristicNames().indexOf(text);
    if (index < 0)
        throw Pxa::ConfigurationErrorJP(object.path().toString(), QStringLiteral("Unknown filter type \"%1\"").arg(text));
    return index;
}

BiquadParams readBiquadParams(const Pxa::JsonPathObject &object)
{
    BiquadParams p;
    p.type = object.requireInt(QStringLiteral("type"));
    // Both ends are allowed, so 10 passes and 11 throws. The type is checked before the other
    // members are read, so a bad type is reported even when "freq" is missing too.
    if (p.type < 0 || p.type > 10)
        throw Pxa::ConfigurationErrorJP(object.path().child(QStringLiteral("type")).toString(),
                                        QStringLiteral("Allowed values for x_filter.type (biquad) are 0..10:\n"
                                                       "LP6, LP12, HP6, HP12, Peak,LS6, LS12, HS6, HS12, AP6, AP12"));
    p.freq = object.requireDouble(QStringLiteral("freq"));
    p.gain = object.requireDouble(QStringLiteral("gain"));
    p.q = object.requireDouble(QStringLiteral("q"));
    return p;
}

Pxa::FilterPtr readSpeakerFilter(const Pxa::JsonPathObject &object, const MeasuredFilterLookup &measured)
{
    const QString strategy = object.requireString(QStringLiteral("strategy"));
    if (strategy == QLatin1String("gain_delay")) {
        return makeSpeakerGainDelay(object.requireDouble(QStringLiteral("gain_db")),
                                    object.requireDouble(QStringLiteral("delay_ms")),
                                    object.boolOr(QStringLiteral("phase_invert"), false));
    }
    if (strategy == QLatin1String("iir")) {
        const SpeakerIirParams p = readSpeakerIirParams(object);
        // The cast folds both bounds into one test: -1 becomes a very large unsigned number and is
        // rejected just like 2, leaving 0 and 1.
        if (unsigned(p.type) > 1u)
            throw Pxa::ConfigurationError(QStringLiteral("type"), kIirTypeText);
        return makeSpeakerIirFilter(object, p);
    }
    if (strategy == QLatin1String("eq"))
        return std::make_shared<Pxa::BiquadFilter>(readBiquadParams(object));
    if (strategy == QLatin1String("serial")) {
        auto serial = std::make_shared<Pxa::SerialFilter>();
        // Each member goes back through this function with the same lookup, so a serial filter can
        // hold further serial or measured ones. File order is kept, and an empty list gives a
        // serial filter without members.
        for (const Pxa::JsonPathObject &member : object.requireArray(QStringLiteral("filters")).requireObjects())
            serial->append(readSpeakerFilter(member, measured));
        return serial;
    }
    if (strategy == QLatin1String("measured")) {
        const Pxa::JsonPathObject spk = object.requireObject(QStringLiteral("spk"));
        const QString file = spk.requireString(QStringLiteral("file"));
        const int channel = spk.requireInt(QStringLiteral("channel"));
        // Filters are read-only once built; the chain shares the cached one.
        return std::const_pointer_cast<Pxa::MeasuredFilter>(measured(file, channel));
    }
    throw Pxa::ConfigurationError(QStringLiteral("strategy"),
                                  QStringLiteral("Allowed values for x_filter.strategy are \"iir\", \"gain_delay\", "
                                                 "\"serial\", \"measured\" and \"eq\"."));
}

ChannelFilterStackPtr readDspFilterStack(const Pxa::JsonPathObject &object)
{
    // A missing "class" counts as "simulation". Null therefore means that the object does not
    // describe a DSP filter, which differs from a stack with nothing in it.
    if (object.stringOr(QStringLiteral("class"), QStringLiteral("simulation")) != QLatin1String("dsp"))
        return nullptr;
    auto stack = std::make_shared<ChannelFilterStack>();
    // Only this outer level may be serial. Members go straight to addDspFilter(), which rejects
    // "serial", so a nested chain throws.
    if (object.requireString(QStringLiteral("strategy")) == QLatin1String("serial")) {
        for (const Pxa::JsonPathObject &member : object.requireArray(QStringLiteral("filters")).requireObjects())
            addDspFilter(*stack, member);
    } else {
        addDspFilter(*stack, object);
    }
    return stack;
}

void addDspFilter(ChannelFilterStack &stack, const Pxa::JsonPathObject &object)
{
    const QString strategy = object.requireString(QStringLiteral("strategy"));
    if (strategy == QLatin1String("gain_delay")) {
        // Gain, delay and inversion are set on the stack itself, while the iir and eq branches
        // append filters in file order. A delay of 5 ms is passed as 0.005 s.
        stack.setGainDb(object.requireDouble(QStringLiteral("gain_db")));
        stack.setDelay(object.requireDouble(QStringLiteral("delay_ms")) / 1000.0);
        stack.setInverted(object.boolOr(QStringLiteral("phase_invert"), false));
    } else if (strategy == QLatin1String("iir")) {
        const SpeakerIirParams p = readSpeakerIirParams(object);
        if (unsigned(p.type) > 1u)
            throw Pxa::ConfigurationErrorJP(object.path().child(QStringLiteral("type")).toString(), kIirTypeText);
        stack.appendIirFilter(makeSpeakerIirFilter(object, p));
    } else if (strategy == QLatin1String("eq")) {
        stack.appendEqFilter(std::make_shared<Pxa::BiquadFilter>(readBiquadParams(object)));
    } else {
        throw Pxa::ConfigurationError(QStringLiteral("strategy"),
                                      QStringLiteral("Allowed values for class dsp filter.strategy are \"iir\", "
                                                     "\"gain_delay\", and \"eq\"."));
    }
}

QVector<std::shared_ptr<Pxa::BiquadFilter>> readBandEqs(const Pxa::JsonPathObject &object)
{
    QVector<std::shared_ptr<Pxa::BiquadFilter>> eqs;
    // The presence of "eqs" selects the newer form, even when its array is empty; the
    // single-equalizer members are then not read.
    if (object.contains(QStringLiteral("eqs"))) {
        for (const Pxa::JsonPathObject &eq : object.requireArray(QStringLiteral("eqs")).requireObjects())
            eqs.append(std::make_shared<Pxa::BiquadFilter>(readBiquadParams(eq)));
        // Mixing the two forms is refused instead of ranking them. The test follows the reading of
        // the array, so a fault inside "eqs" is reported first.
        if (object.contains(QStringLiteral("eq_active")) || object.contains(QStringLiteral("eq_type")))
            throw Pxa::ConfigurationError(QStringLiteral("eqs"),
                                          QStringLiteral("\"eqs\" can't be used together with deprecated "
                                                         "\"eq_type\", \"eq_active\""));
        return eqs;
    }
    // A missing "eq_active" counts as true, so a band with neither form fails on the required
    // "eq_type". To have no equalizer, a file needs "eq_active" set to false or an empty "eqs".
    if (!object.boolOr(QStringLiteral("eq_active"), true))
        return eqs;
    BiquadParams p;
    // The older members carry an "eq_" prefix, so they are read one by one here, with the same 0
    // to 10 range as in readBiquadParams().
    p.type = object.requireInt(QStringLiteral("eq_type"));
    if (p.type < 0 || p.type > 10)
        throw Pxa::ConfigurationError(QStringLiteral("eq_type"),
                                      QStringLiteral("Allowed values for x_filter.type (limiter.band) are 0..10:\n"
                                                     "LP6, LP12, HP6, HP12, Peak,LS6, LS12, HS6, HS12, AP6, AP12"));
    p.gain = object.requireDouble(QStringLiteral("eq_gain"));
    p.q = object.requireDouble(QStringLiteral("eq_q"));
    p.freq = object.requireDouble(QStringLiteral("eq_freq"));
    eqs.append(std::make_shared<Pxa::BiquadFilter>(p));
    return eqs;
}

SpeakerComponentDescription::Limiter::Band readLimiterBand(const Pxa::JsonPathObject &object)
{
    SpeakerComponentDescription::Limiter::Band band;
    band.eqs = readBandEqs(object);
    band.powerThreshold = object.requireDouble(QStringLiteral("power_threshold"));
    return band;
}

SpeakerComponentDescription::Limiter::RmsBand readRmsLimiterBand(const Pxa::JsonPathObject &object)
{
    SpeakerComponentDescription::Limiter::RmsBand band;
    // The equalizers follow the same two forms as in a plain band; the time constant and release
    // rate are extra members that an RMS band must have.
    band.eqs = readBandEqs(object);
    band.powerThreshold = object.requireDouble(QStringLiteral("power_threshold"));
    band.timeConstant = object.requireDouble(QStringLiteral("timeconstant"));
    band.releaseRate = object.requireDouble(QStringLiteral("release_rate"));
    return band;
}

std::shared_ptr<SpeakerComponentDescription::Limiter> readLimiter(const Pxa::JsonPathObject &object)
{
    auto limiter = std::make_shared<SpeakerComponentDescription::Limiter>();
    limiter->ampMaxPower = object.requireDouble(QStringLiteral("amp_max_power"));
    limiter->speakerImpedance = object.requireDouble(QStringLiteral("speaker_impedance"));
    // "bands" must be present but may be empty, while "rms_bands" may be left out altogether,
    // which leaves that list empty.
    for (const Pxa::JsonPathObject &band : object.requireArray(QStringLiteral("bands")).requireObjects())
        limiter->bands.append(readLimiterBand(band));
    if (object.contains(QStringLiteral("rms_bands"))) {
        for (const Pxa::JsonPathObject &band : object.requireArray(QStringLiteral("rms_bands")).requireObjects())
            limiter->rmsBands.append(readRmsLimiterBand(band));
    }
    return limiter;
}

} // namespace Pxl
