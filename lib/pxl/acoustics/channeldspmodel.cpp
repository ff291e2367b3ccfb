#include "pxl/acoustics/channeldspmodel.h"

#include "pxl/core/logcategories.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/amplifierlevels.h"

#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/xmlpreset/inputtype.h"

#include <cmath>

namespace Pxl {

namespace {

// Full-scale level of a digital input, dBu.
constexpr double channelDigitalInputLevelDbu = 2.218487487657987;

bool channelChildIsTrue(const Pxa::TreeItem *item, const char *tag)
{
    return Pxa::propertyAsBool(item, QString::fromLatin1(tag), false);
}

} // namespace

int inputTypeOf(const Pxa::TreeItem *item)
{
    const int type = item->childValue(QStringLiteral("inputtype")).toInt();
    if (type < 0 || type > 25)
        throw Pxa::TreeItemDataOutOfRange(type, QStringLiteral("inputtype"));
    return type;
}

int intValueOr(const Pxa::TreeItem *item, const QString &key, int defaultValue)
{
    if (!item->hasChild(key))
        return defaultValue;
    return item->childValue(key).toInt();
}

std::shared_ptr<Pxa::GainDelayPhaseFilter> makeUnityGainDelayPhaseFilter()
{
    return std::make_shared<Pxa::GainDelayPhaseFilter>();
}

std::vector<double> toAngular(const std::vector<double> &frequenciesHz)
{
    std::vector<double> out(frequenciesHz.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = frequenciesHz[i] * 2.0 * M_PI;
    return out;
}

ChannelFilterStackPtr channelFilterStackFromItem(const Pxa::TreeItem *item, double fs, bool includeFilters)
{
    auto stack = std::make_shared<ChannelFilterStack>();
    if (includeFilters) {
        if (!channelChildIsTrue(item, "bypass-eq")) {
            for (const Pxa::TreeItem *eq : item->children(QStringLiteral("eq")))
                if (eq->childValue(QStringLiteral("active")).toBool())
                    stack->appendEqFilter(Pxa::biquadFromTreeItem(eq, fs));
        }
        for (const Pxa::TreeItem *filter : item->children(QStringLiteral("filter")))
            if (filter->childValue(QStringLiteral("active")).toBool())
                stack->appendIirFilter(Pxa::iirFilterFromTreeItem(filter, fs));
        if (item->hasChild(QStringLiteral("fir"))) {
            const bool isInput = item->xmlTag() == QLatin1String("input");
            const Pxa::SpectrumGrid grid{fs, 8193u, fs * M_PI / 8192.0, 0.0};
            if (Pxa::FirFilterPtr fir = Pxa::firFilterFromTreeItem(item->child(QStringLiteral("fir")), grid, isInput))
                stack->setFir(Pxa::FilterPtr(std::move(fir)));
        }
    }
    if (!channelChildIsTrue(item, "bypass-delay")) {
        double samples = intValueOr(item, QStringLiteral("delay"), 0);
        const int delay192 = intValueOr(item, QStringLiteral("delay192"), 0);
        if (delay192 != 0)
            samples = std::floor(fs * delay192 / 192000.0);
        stack->setDelay(samples / fs);
    }
    if (item->hasChild(QStringLiteral("gain"))) {
        const double gain = item->childValue(QStringLiteral("gain")).toDouble();
        if (gain != 0.0)
            stack->setGainDb(gain);
    }
    if (channelChildIsTrue(item, "phase-inversion"))
        stack->setInverted(true);
    return stack;
}

ChannelFilterStackPtr buildChannelFilters(const Pxa::DPreset &preset, const Pxa::TIAddr &address,
                                          bool includeFilters, int userInput)
{
    const Pxa::TreeItem *item = preset.item(address);
    const double fs = Pxa::sampleRateOf(&preset);
    ChannelFilterStackPtr stack = channelFilterStackFromItem(item, fs, includeFilters);

    if (item->hasChild(QStringLiteral("maxv"))) {
        double inputLevel = preset.value(Pxa::TIAddr{"context", "adc-in-dbu"}).toDouble();
        if (item->hasChild(QStringLiteral("inputtype"))
            && inputClassForInputType(combinedUserInputId(inputTypeOf(item), userInput)) == DigitalInput)
            inputLevel = channelDigitalInputLevelDbu;
        stack->setOutputLevelDbu(amplifierMaxLevelDbu(preset, address));
        stack->setInputLevelDbu(inputLevel);
        stack->setExternalGainDb(item->hasChild(QStringLiteral("extgain"))
                                     ? item->childValue(QStringLiteral("extgain")).toDouble()
                                     : 0.0);
    }

    const Pxa::TreeItem *device = preset.findItem(Pxa::TIAddr{"device"});
    if (item->xmlTag() == QLatin1String("input") && item->hasChild(QStringLiteral("inputtype")) && device
        && device->hasChild(QStringLiteral("analog-gain")) && device->hasChild(QStringLiteral("aes-gain"))
        && device->hasChild(QStringLiteral("ultimo-gain"))) {
        const int type = inputTypeOf(item);
        const int id = combinedUserInputId(type, userInput);
        QString tag;
        if ((id >= 3 && id <= 6) || (id >= 20 && id <= 22))
            tag = QStringLiteral("analog-gain");
        else if ((id >= 7 && id <= 9) || (id >= 23 && id <= 25))
            tag = QStringLiteral("aes-gain");
        else if (id >= 10 && id <= 15)
            tag = QStringLiteral("ultimo-gain");
        if (tag.isEmpty()) {
            qCDebug(lcAcoustics) << "Skipping" << Pxa::Inputtype(type) << "(" << userInput << "): No gain tag";
        } else {
            const double v = device->childValue(tag).toDouble();
            stack->append(std::make_shared<Pxa::GainDelayPhaseFilter>(0.0, std::exp(v * 0.1151292546497023)));
        }
    }

    bool muted = channelChildIsTrue(item, "mute");
    if (address.lastTag() == QLatin1String("input") && item->hasChild(QStringLiteral("solo"))) {
        const bool anySolo = Pxa::testValuesMatching(&preset,
                                                     Pxa::makeAddressPatternList({"device", "input", Pxa::AnyIndex,
                                                                                  "solo"}),
                                                     [](const QVariant &v) { return v.toBool(); });
        if (anySolo && !item->childValue(QStringLiteral("solo")).toBool())
            muted = true;
    }
    if (muted)
        stack->mute();
    return stack;
}

ChannelFilterStackPtr buildCombinedOutputFilters(const Pxa::DPreset &speakerPreset,
                                                 const Pxa::TIAddr &speakerAddress,
                                                 const Pxa::DPreset &amplifierPreset,
                                                 const Pxa::TIAddr &amplifierOutputAddress)
{
    ChannelFilterStackPtr stack = channelFilterStackFromItem(speakerPreset.item(speakerAddress),
                                                             Pxa::sampleRateOf(&speakerPreset), true);
    const Pxa::TreeItem *input = amplifierPreset.item(inputAddrOfOutput(amplifierPreset, amplifierOutputAddress));
    double inputLevel = amplifierPreset.value(Pxa::TIAddr{"context", "adc-in-dbu"}).toDouble();
    if (input->hasChild(QStringLiteral("inputtype")) && inputClassForInputType(inputTypeOf(input)) == DigitalInput)
        inputLevel = channelDigitalInputLevelDbu;
    const Pxa::TIAddr ampChannel = ampChannelContextAddr(amplifierPreset, amplifierOutputAddress);
    stack->setOutputLevelDbu(amplifierPreset.value(ampChannel.child(QStringLiteral("dac-out-dbu"))).toDouble());
    stack->setInputLevelDbu(inputLevel);
    stack->setExternalGainDb(amplifierPreset.value(ampChannel.child(QStringLiteral("extgain"))).toDouble());
    if (channelChildIsTrue(amplifierPreset.item(amplifierOutputAddress), "mute"))
        stack->mute();
    return stack;
}

std::vector<Pxa::BandLimiter> buildBandLimiterFilters(const Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    const Pxa::TreeItem *item = preset.item(address);
    const double impedance =
        item->hasChild(QStringLiteral("impedance")) ? item->childValue(QStringLiteral("impedance")).toDouble() : 0.0;
    const double maxW =
        item->hasChild(QStringLiteral("maxw")) ? item->childValue(QStringLiteral("maxw")).toDouble() : 1e9;
    const double fs = Pxa::sampleRateOf(&preset);
    std::vector<Pxa::BandLimiter> out;
    for (const Pxa::TreeItem *d : item->children(QStringLiteral("band-peaklimiter"))) {
        const double power = d->hasChild(QStringLiteral("powerthreshold"))
                                 ? d->childValue(QStringLiteral("powerthreshold")).toDouble()
                                 : 0.0;
        auto band = std::make_shared<Pxa::SerialFilter>();
        for (const Pxa::TreeItem *eq : d->children(QStringLiteral("eq")))
            if (eq->childValue(QStringLiteral("active")).toBool())
                band->append(Pxa::filterFromTreeItem(eq, fs));
        Pxa::BandLimiter limiter;
        limiter.active = channelChildIsTrue(d, "active");
        limiter.thresholdV2 = 2.0 * impedance * std::min(power, maxW);
        limiter.bandFilter = band;
        out.push_back(limiter);
    }
    return out;
}

} // namespace Pxl
