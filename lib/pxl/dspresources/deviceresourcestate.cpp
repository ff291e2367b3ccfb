/*
 * Caches eight 64-bit channel masks from the device's first data element and answers channel
 * queries from that cache. The constructor and each deviceDataChanged signal run update(), which
 * replaces the masks as a whole and emits changed() only when they differ. Queries go through
 * allowed(), which picks a mask by channel kind and a bit by channel index.
 */
#include "pxl/dspresources/deviceresourcestate.h"

#include <QtEndian>
#include <stdexcept>

#include "pxa/deviceinterface/device.h"
#include "pxa/identity/modelrecords.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

namespace {

constexpr int ResourceRecordType = 5;
constexpr int ResourceRecordSize = 66;
// Two leading bytes and eight masks of 8 bytes: 2 + 64 = 66.
constexpr int MasksAt = 2;
constexpr int OutputMasks = 4;
constexpr int GainMask = 1;
constexpr int DelayMask = 2;
constexpr int EqMask = 3;

} // namespace

DeviceResourceState::DeviceResourceState(Pxa::Device *device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
    connect(device, &Pxa::Device::deviceDataChanged, this, &DeviceResourceState::update);
    // Fills the masks at once, without waiting for the first change signal.
    update();
}

void DeviceResourceState::update()
{
    const QVector<QByteArray> elements = m_device->deviceDataExtensions();
    const QByteArray element = elements.isEmpty() ? QByteArray() : elements.first();
    const qint64 at = Pxa::findDataElementRecord(element, ResourceRecordType);
    const int length = at < 0 ? 0 : quint8(element.at(int(at) + 1));
    // A missing, empty or cut-off record leaves the previous masks in place, all zero if none was
    // ever read.
    if (at < 0 || length == 0 || at + length > element.size()) {
        qCWarning(lcDspResources).noquote() << "Device" << m_device->toString() << "has no resource dde";
        return;
    }
    qCDebug(lcDspResources).noquote() << "Update ResourceState for" << m_device->toString() << "from dde";
    const QByteArray record = Pxa::mergedDataElementRecord(element, ResourceRecordType, ResourceRecordSize);
    Masks masks;
    // Mask 6, for example, starts at byte 2 + 48 = 50.
    for (int i = 0; i < int(masks.size()); ++i)
        masks[size_t(i)] = qFromLittleEndian<quint64>(record.constData() + MasksAt + 8 * i);
    if (masks == m_masks)
        return;
    m_masks = masks;
    emit changed();
}

bool DeviceResourceState::gainAllowed(const Pxa::TIAddr &address) const
{
    return allowed(address, GainMask);
}

bool DeviceResourceState::delayAllowed(const Pxa::TIAddr &address) const
{
    return allowed(address, DelayMask);
}

bool DeviceResourceState::eqAllowed(const Pxa::TIAddr &address) const
{
    return allowed(address, EqMask);
}

bool DeviceResourceState::isGainExhausted(const Pxa::TIAddr &address) const
{
    return allowed(address, GainMask);
}

bool DeviceResourceState::isDelayExhausted(const Pxa::TIAddr &address) const
{
    return allowed(address, DelayMask);
}

bool DeviceResourceState::isEqExhausted(const Pxa::TIAddr &address) const
{
    return allowed(address, EqMask);
}

bool DeviceResourceState::allowed(const Pxa::TIAddr &address, int mask) const
{
    if (address.isEmpty())
        throw std::out_of_range("DeviceResourceState: the address names no channel");
    const Pxa::TIAddr::Part &channel = address.at(address.size() - 1);
    // Checked before the shift below, which is undefined for a 64-bit value at 64 or more.
    if (channel.index < 0 || channel.index >= 64)
        throw std::out_of_range("DeviceResourceState: channel index outside the 64 bits of a mask");
    // The delay mask of an output is 4 + 2 = 6, so output index 3 reads bit 3 of mask 6.
    const int m = channel.tag == QLatin1String("input") ? mask : OutputMasks + mask;
    return (m_masks[size_t(m)] >> channel.index) & 1u;
}

} // namespace Pxl
