/*
 * Answers address lookups for the running settings of a device from the identity stored last.
 * Levels and gains come from the model limits if these were given and hold an entry, otherwise
 * from the amplifier characteristic of the device type. setDeviceInfo() replaces the identity and
 * signals the addresses whose answers may have changed with it.
 */
#include "pxl/context/globalpresetcontext.h"

#include "pxa/limits/modellimits.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/tiaddr.h"

namespace Pxl {

namespace {

const Pxa::TIAddr &deviceTypeIdAddress()
{
    static const Pxa::TIAddr address{"context", "device-type-id"};
    return address;
}

const Pxa::TIAddr &adcInDbuAddress()
{
    static const Pxa::TIAddr address{"context", "adc-in-dbu"};
    return address;
}

} // namespace

GlobalPresetContext::GlobalPresetContext(const Pxa::ModelLimits *modelLimits)
    : m_modelLimits(modelLimits)
{
}

GlobalPresetContext::~GlobalPresetContext() = default;

QVariant GlobalPresetContext::value(const Pxa::TIAddr &address) const
{
    if (address == deviceTypeIdAddress())
        return m_identity.deviceTypeId;
    // Defaults of the device type's amplifier hardware where the model limits hold nothing.
    const Pxa::AmplifierCharacteristic hardware(m_identity.deviceTypeId, 0);
    if (address == adcInDbuAddress()) {
        if (m_modelLimits) {
            if (const auto level = m_modelLimits->adcInputDbu(m_identity))
                return *level;
        }
        return hardware.adcFullScaleDbu();
    }
    // Any address other than the two above reaches this point; unless its last tag is extgain, it
    // gets the output level in dBu.
    const bool extgain = !address.isEmpty() && address.lastTag() == QLatin1String("extgain");
    if (m_modelLimits) {
        const int amplifier = address.indexOfTag(QStringLiteral("amp-ref"));
        const int channel = address.indexOfTag(QStringLiteral("amp-channel"));
        if (const auto params = m_modelLimits->ampChannelParams(m_identity, amplifier, channel))
            return extgain ? params->extgainDb : params->dacOutDbu;
    }
    // Without converter outputs in the characteristic there is no channel 0 to ask, so level and
    // gain are both 0.
    if (hardware.dacOutputCount() == 0)
        return 0.0;
    return extgain ? hardware.amplifierGainDb(0) : hardware.dacOutputLevelDbu(0);
}

bool GlobalPresetContext::accepts(const Pxa::TIAddr &address) const
{
    return address == deviceTypeIdAddress() || address == adcInDbuAddress();
}

Pxa::DeviceIdentity GlobalPresetContext::deviceIdentity() const
{
    return m_identity;
}

void GlobalPresetContext::setDeviceInfo(const Pxa::DeviceIdentity &identity)
{
    // The new identity is stored before the signals go out, so a directly connected slot that
    // calls value() already reads the new answers.
    const Pxa::DeviceIdentity old = m_identity;
    m_identity = identity;
    if (old.deviceTypeId != identity.deviceTypeId)
        emit valueChanged(deviceTypeIdAddress());
    // The input level is looked up by the whole identity, so a change of model within one device
    // type has to signal it too.
    if (old != identity)
        emit valueChanged(adcInDbuAddress());
}

} // namespace Pxl
