/*
 * Answers the four context addresses of a joined preset from values held in the object. value()
 * and accepts() compare against the same address constants, so an address added to one has to be
 * added to the other. The constructor registers the meta types, so that has happened before a
 * value is wrapped in a QVariant.
 */
#include "pxa/rqbin/rqbinpresetcontext.h"
#include "pxa/core/metatypes.h"

#include "pxa/tree/tiaddr.h"

namespace RqBin {

namespace {

const Pxa::TIAddr &characteristicAddr()
{
    static const Pxa::TIAddr a{"context", "amplifier-characteristic"};
    return a;
}
const Pxa::TIAddr &deviceTypeAddr()
{
    static const Pxa::TIAddr a{"context", "device-type-id"};
    return a;
}
const Pxa::TIAddr &outDivisionAddr()
{
    static const Pxa::TIAddr a{"context", "out-division"};
    return a;
}
const Pxa::TIAddr &adcAddr()
{
    static const Pxa::TIAddr a{"context", "adc-in-dbu"};
    return a;
}

} // namespace

PresetContext::PresetContext(int deviceTypeId)
    : m_deviceTypeId(deviceTypeId), m_characteristic(deviceTypeId, 0)
{
    registerMetaTypes();
}

PresetContext::~PresetContext() = default;

void PresetContext::registerMetaTypes()
{
    Pxa::registerMetaTypes();
}

QVariant PresetContext::value(const Pxa::TIAddr &address) const
{
    // The variant carries a pointer to the member, so it must not be used after this context is
    // destroyed.
    if (address == characteristicAddr())
        return QVariant::fromValue(static_cast<const Pxa::AmplifierCharacteristic *>(&m_characteristic));
    if (address == deviceTypeAddr())
        return m_deviceTypeId;
    if (address == outDivisionAddr())
        return QVariant::fromValue(m_outDivision);
    // A separate flag marks the override, so an override of 0.0 still counts.
    if (address == adcAddr())
        return m_hasAdcOverride ? m_adcOverride : m_characteristic.adcFullScaleDbu();
    return QVariant();
}

bool PresetContext::accepts(const Pxa::TIAddr &address) const
{
    return address == characteristicAddr() || address == deviceTypeAddr() || address == outDivisionAddr() ||
           address == adcAddr();
}

} // namespace RqBin
