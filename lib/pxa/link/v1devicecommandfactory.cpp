#include "pxa/link/v1devicecommandfactory.h"

#include <QtEndian>

#include "pxa/link/v1commandheader.h"

namespace Pxa {

V1DeviceCommandFactory::V1DeviceCommandFactory(const ConnectionInfo &info, int componentCount)
    : m_info(info), m_componentCount(componentCount)
{
}

DeviceCommand V1DeviceCommandFactory::make(const QByteArray &message, quint8 component, const QByteArray &payload) const
{
    QByteArray m = message;
    if (!payload.isEmpty())
        qToLittleEndian<quint16>(quint16(payload.size() & 0xFFFF), m.data() + 8);
    const quint8 c = m_componentCount > 1 ? component : V1CommandHeader::NoPrefix;
    return DeviceCommand(m_info, AbstractHeaderPtr(new V1CommandHeader(m, c)), payload);
}

V1DeviceCommandFactory::Commands V1DeviceCommandFactory::each(const QByteArray &message, const QByteArray &payload,
                                                              bool descending) const
{
    Commands list;
    for (int i = 0; i < m_componentCount; ++i) {
        const int c = descending ? m_componentCount - 1 - i : i;
        list.append(make(message, quint8(c), payload));
    }
    return list;
}

V1DeviceCommandFactory::Commands V1DeviceCommandFactory::retrievePreset(quint8 index, std::optional<quint8> component,
                                                                        quint8)
{
    const QByteArray m = V1CommandHeader::makeMessage(0x01, 0x0005, 0x00, 0xFF, 0xFF, index, 0);
    if (component)
        return {make(m, *component)};
    return each(m);
}

DeviceCommand V1DeviceCommandFactory::submitPreset(const Index &index, const QByteArray &image, quint8 component)
{
    const QByteArray m =
        V1CommandHeader::makeMessage(0x01, 0x0004, 0x00, 0xFF, 0xFF, index.index, quint16(image.size()));
    return make(m, component, image);
}

DeviceCommand V1DeviceCommandFactory::erasePreset(const Index &index, quint8 component)
{
    return make(V1CommandHeader::makeMessage(0x32, 0, 0xFF, 0xFF, 0xFF, index.index, 0), component);
}

DeviceCommand V1DeviceCommandFactory::recallPreset(const Index &index, quint8 mode)
{
    return make(V1CommandHeader::makeMessage(0x2F, 0, 0xFF, 0xFF, 0xFF, index.index, quint16(mode & 1)), 0xFF);
}

V1DeviceCommandFactory::Commands V1DeviceCommandFactory::submitDeviceData(const QByteArray &entry, const QByteArray &,
                                                                          bool, quint8)
{
    return each(V1CommandHeader::makeMessage(0x2D, 0x0004, 0xFF, 0xFF, 0xFF, 0xFF, 0x0044), entry);
}

V1DeviceCommandFactory::Commands V1DeviceCommandFactory::retrieveDeviceData()
{
    return {make(V1CommandHeader::makeMessage(0x2D, 0x0005, 0xFF, 0xFF, 0xFF, 0xFF, 0), 0xFE)};
}

V1DeviceCommandFactory::Commands V1DeviceCommandFactory::reorderPresets(const QByteArray &order, bool)
{
    return each(V1CommandHeader::makeMessage(0x2E, 0x0004, 0x01, 0xFF, 0xFF, 0xFF, quint16(order.size())), order);
}

DeviceCommand V1DeviceCommandFactory::retrieveActivePresetId()
{
    return make(V1CommandHeader::makeMessage(0x2F, 0x0001, 0xFF, 0xFF, 0xFF, 0xFF, 0), 0);
}

V1DeviceCommandFactory::Commands V1DeviceCommandFactory::retrieveDataBlock(int)
{
    return {make(V1CommandHeader::makeMessage(0x2E, 0x0005, 0xFF, 0xFF, 0xFF, 0xFF, 0), 0)};
}

V1DeviceCommandFactory::Commands V1DeviceCommandFactory::resetFlash(int)
{
    return each(V1CommandHeader::makeMessage(0x31, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0), {}, true);
}

DeviceCommand V1DeviceCommandFactory::connectionPulse(quint16 timeout, quint8 monitoringPeriod, bool)
{
    return make(V1CommandHeader::makeMessage(0x34, 0, monitoringPeriod, 0x00, 0x00, 0x00, timeout), 0xFF);
}

DeviceCommand V1DeviceCommandFactory::reboot(bool intoBootloader)
{
    // How a version-1 device would be told to reboot without entering its
    // bootloader is not defined; the one message serves both.
    Q_UNUSED(intoBootloader)
    return make(
        V1CommandHeader::makeMessage(0x00, 0, 0xFF, 0xFF, 0xFF, 0xFF, V1CommandHeader::RebootConfirmation), 0xFE);
}

} // namespace Pxa
