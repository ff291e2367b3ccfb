// Loads arbitrary bytes as a model limits file and asks the loaded tables what
// the program asks them.
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/limits/modellimits.h"
#include "pxa/tree/tiaddr.h"
#include "support/fuzz/fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    // The limits are read from a file only.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model_config.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }

    Pxa::ModelLimits limits;
    try {
        limits.load(path);
    } catch (const Pxa::Exception &) {
        return 0;
    }

    static const Pxa::TIAddr addresses[] = {
        Pxa::TIAddr{"device", "gain"},
        Pxa::TIAddr{"device", "analog-gain"},
        Pxa::TIAddr{"device", "output", 1, "eq", 2, "gain"},
        Pxa::TIAddr(),
    };
    volatile double sink = 0;
    for (auto pti = limits.presetLimits().cbegin(); pti != limits.presetLimits().cend(); ++pti) {
        for (auto id = pti->byIdentity.cbegin(); id != pti->byIdentity.cend(); ++id) {
            for (const Pxa::TIAddr &address : addresses) {
                if (const auto range = limits.valueRange(pti.key(), id.key(), address))
                    sink = sink + range->first + range->second;
            }
        }
        for (auto vendor = pti->byVendor.cbegin(); vendor != pti->byVendor.cend(); ++vendor) {
            Pxa::DeviceIdentity identity;
            identity.vendor = vendor.key();
            for (const Pxa::TIAddr &address : addresses) {
                if (const auto range = limits.valueRange(pti.key(), identity, address))
                    sink = sink + range->first + range->second;
            }
        }
    }
    for (auto hw = limits.hardwareParams().cbegin(); hw != limits.hardwareParams().cend(); ++hw) {
        if (const auto adc = limits.adcInputDbu(hw.key()))
            sink = sink + *adc;
        for (int amp = -1; amp < 3; ++amp) {
            for (int channel = -1; channel < 3; ++channel) {
                if (const auto params = limits.ampChannelParams(hw.key(), amp, channel))
                    sink = sink + params->extgainDb + params->dacOutDbu;
            }
        }
    }
    return 0;
}
