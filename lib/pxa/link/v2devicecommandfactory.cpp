/*
 * Builds each command in two steps: prepare fills a header with type, flags, component and
 * payload, then makeCommand marks any block data, assigns the sequence number and wraps the
 * result. Messages meant for each component go through each, which repeats the second step per
 * component, so a single call can use up several sequence numbers. Nothing is sent from here. The
 * methods differ mainly in their type byte, component byte and payload layout, and the REQ flag
 * separates reading from writing where both share a type.
 */
#include "pxa/link/v2devicecommandfactory.h"

#include <QString>
#include <QtEndian>

namespace Pxa {

namespace {
// Taking int lets callers mix quint8 values, shifts and conditionals without narrowing errors.
// Only the low eight bits are kept.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    b.reserve(int(values.size()));
    for (int v : values)
        b.append(static_cast<char>(v & 0xFF));
    return b;
}

// The result has exactly 32 bytes: a 40-byte descriptor loses its last 8, a 10-byte one gains 22
// zeros.
QByteArray descriptor32(const QByteArray &descriptor)
{
    QByteArray d = descriptor.left(V2DeviceCommandFactory::DescriptorSize);
    if (d.size() < V2DeviceCommandFactory::DescriptorSize)
        d.append(QByteArray(V2DeviceCommandFactory::DescriptorSize - d.size(), '\0'));
    return d;
}
} // namespace

V2DeviceCommandFactory::V2DeviceCommandFactory(const ConnectionInfo &info, int componentCount, quint16 firstSeqNumber)
    : m_info(info), m_componentCount(componentCount), m_nextSeq(firstSeqNumber)
{
}

QByteArray V2DeviceCommandFactory::nameForm(const QByteArray &utf8Name)
{
    QByteArray form(34, '\0');
    // Converted before the length is limited, so that the limit counts characters: an accented
    // letter takes two bytes in UTF-8 but one in Latin-1.
    const QByteArray latin1 = QString::fromUtf8(utf8Name).toLatin1();
    // Stops at byte 31 at the latest, so the last two bytes of the form stay zero even after a
    // name of full width.
    for (int i = 0; i < NameWidth && i < latin1.size() && latin1.at(i) != '\0'; ++i)
        form[9 + i] = latin1.at(i);
    return form;
}

// EXP is set on every message built here. The sequence number is left to makeCommand, so a
// prepared header can be reused for several commands.
BasicHeader V2DeviceCommandFactory::prepare(quint8 type, bool request, quint8 component, const QByteArray &payload)
{
    BasicHeader h;
    h.setType(type);
    h.setFlag(BasicHeader::EXP);
    h.setFlag(BasicHeader::REQ, request);
    h.setComponent(component);
    h.appendPayload(payload);
    return h;
}

// The header is taken by value, so the caller's copy gets neither the size word nor the flag and
// can serve for the next component. An empty block gives a plain message without BLS.
DeviceCommand V2DeviceCommandFactory::makeCommand(BasicHeader header, const QByteArray &block)
{
    if (!block.isEmpty()) {
        header.setFlag(BasicHeader::BLS);
        header.insertPayloadWord(quint32(block.size()));
    }
    // The 16-bit counter wraps from 65535 to 0.
    header.setSeqNumber(m_nextSeq++);
    return DeviceCommand(m_info, AbstractHeaderPtr(new BasicHeader(header)), block);
}

// With two components and 7 as the next number, this gives component 0 with number 7 and component
// 1 with number 8. A component count of zero gives an empty list.
V2DeviceCommandFactory::Commands V2DeviceCommandFactory::each(const BasicHeader &header, const QByteArray &block)
{
    Commands list;
    for (int c = 0; c < m_componentCount; ++c) {
        BasicHeader h = header;
        h.setComponent(quint8(c));
        list.append(makeCommand(h, block));
    }
    return list;
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::commandsPerComponent(const BasicHeader &header,
                                                                              const QByteArray &block)
{
    return each(header, block);
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::retrievePreset(quint8 index, std::optional<quint8> component,
                                                                        quint8 userPreset)
{
    // Without a component, the 0 put in here is only a placeholder that each overwrites.
    const BasicHeader h = prepare(0x06, true, component.value_or(0), bytes({userPreset, 0, index, 0}));
    if (component)
        return {makeCommand(h)};
    return each(h);
}

// Shares type 0x06 with retrievePreset; the cleared REQ flag makes it a write. The image travels
// as block data, not in the payload.
DeviceCommand V2DeviceCommandFactory::submitPreset(const Index &index, const QByteArray &image, quint8 component)
{
    return makeCommand(prepare(0x06, false, component, bytes({index.up ? 1 : 0, 0, index.index, index.bank})), image);
}

DeviceCommand V2DeviceCommandFactory::erasePreset(const Index &index, quint8 component)
{
    return makeCommand(prepare(0x05, false, component, bytes({index.up ? 1 : 0, 0, index.index, index.bank})));
}

DeviceCommand V2DeviceCommandFactory::recallPreset(const Index &index, quint8 mode)
{
    return makeCommand(
        prepare(0x04, false, 0xFF, bytes({mode, index.up ? 10 : 8, index.index, 0, index.bank, 0})));
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::submitDeviceData(const QByteArray &entry,
                                                                          const QByteArray &extra, bool shortForm,
                                                                          quint8 component)
{
    // The conditional binds more loosely than +, so entry joins only the long form; the short form
    // leaves it out. Both forms end with extra.
    QByteArray payload = shortForm ? bytes({1, 0}) : bytes({0, 0}) + entry;
    payload += extra;
    return {makeCommand(prepare(0x02, false, component, payload))};
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::retrieveDeviceData()
{
    return each(prepare(0x02, true, 0, bytes({0, 0, 0, 0})));
}

// The order travels in the message payload itself, so no block transfer is started.
V2DeviceCommandFactory::Commands V2DeviceCommandFactory::reorderPresets(const QByteArray &order, bool category)
{
    return {makeCommand(prepare(0x03, false, 0xFF, bytes({category ? 5 : 1, 0, 0, 0}) + order))};
}

DeviceCommand V2DeviceCommandFactory::retrieveActivePresetId()
{
    return makeCommand(prepare(0x04, true, 0, bytes({0, 0, 0, 0})));
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::retrieveDataBlock(int kind)
{
    // Spreads the bits of kind over two bytes: 13 (8 + 4 + 1) gives 0x28 and 0x03, and 0 gives
    // 0x00 and 0x01. The bit of value 2 has no effect.
    const int s0 = ((kind & 1) ? 0x08 : 0) | ((kind & 4) ? 0x20 : 0);
    const int s1 = 0x01 | ((kind & 8) ? 0x02 : 0);
    return each(prepare(0x03, true, 0, bytes({s0, s1, 0, 0})));
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::resetFlash(int flags)
{
    // The low three bits share the first byte and the bit of value 8 gets a byte of its own: 11
    // becomes 3 and 1.
    return {makeCommand(prepare(0x07, false, 0xFF, bytes({flags & 7, (flags & 8) ? 1 : 0, 0, 0})))};
}

DeviceCommand V2DeviceCommandFactory::connectionPulse(quint16 timeout, quint8 monitoringPeriod, bool forceTakeOver)
{
    // The timeout goes out low byte first: 5000 (0x1388) becomes 0x88, 0x13.
    return makeCommand(prepare(0x09, false, 0xFF,
                               bytes({0, forceTakeOver ? 1 : 0, timeout & 0xFF, timeout >> 8, monitoringPeriod, 0, 0, 0})));
}

DeviceCommand V2DeviceCommandFactory::reboot(bool intoBootloader)
{
    return makeCommand(prepare(0x0C, false, intoBootloader ? 0xFE : 0xFF, bytes({intoBootloader ? 1 : 0, 0, 0, 0})));
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::uploadFirmware(const QByteArray &image, bool flag,
                                                                        quint8 component)
{
    const BasicHeader h = prepare(0x0B, false, component, bytes({flag ? 1 : 0, 0, 0, 0}));
    // Component 0xFF is not sent as such but expanded into one upload per component, each with its
    // own sequence number and the whole image.
    if (component == 0xFF)
        return each(h, image);
    return {makeCommand(h, image)};
}

DeviceCommand V2DeviceCommandFactory::rebootDevice()
{
    // Same type as reboot, told apart by the first payload byte: 2 here, 0 or 1 there.
    return makeCommand(prepare(0x0C, false, 0xFF, bytes({2, 0, 0, 0})));
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::retrieveCusConList()
{
    // Same type and flag as retrieveDataBlock; only the first two payload bytes differ.
    return each(prepare(0x03, true, 0, bytes({2, 0, 0, 0})));
}

DeviceCommand V2DeviceCommandFactory::submitCusConDefinition(quint8 slot, const QByteArray &descriptor,
                                                             const QByteArray &definition)
{
    // Two bytes and the fixed-width descriptor make 34 bytes, the same length as the name form of
    // the matching read.
    return makeCommand(prepare(0x0D, false, 0xFE, bytes({0, slot}) + descriptor32(descriptor)), definition);
}

DeviceCommand V2DeviceCommandFactory::retrieveCusConDefinition(const QByteArray &name)
{
    return makeCommand(prepare(0x0D, true, 0xFE, nameForm(name)));
}

DeviceCommand V2DeviceCommandFactory::retrieveCusConValues(const QByteArray &name)
{
    return makeCommand(prepare(0x10, true, 0xFE, nameForm(name)));
}

DeviceCommand V2DeviceCommandFactory::submitCusConValues(const QByteArray &descriptor, const QByteArray &values)
{
    return makeCommand(prepare(0x10, false, 0xFE, bytes({1, 0}) + descriptor32(descriptor)), values);
}

DeviceCommand V2DeviceCommandFactory::eraseCusCon(const QByteArray &name)
{
    return makeCommand(prepare(0x0F, false, 0xFF, nameForm(name)));
}

DeviceCommand V2DeviceCommandFactory::identify(quint8 component)
{
    return makeCommand(prepare(0x11, false, component, bytes({0, 0, 0, 0})));
}

DeviceCommand V2DeviceCommandFactory::channelTest(quint8 a, quint8 b)
{
    return makeCommand(prepare(0x12, false, 0xFF, bytes({0, 0, a, b})));
}

V2DeviceCommandFactory::Commands V2DeviceCommandFactory::uploadPresetLibrary(quint8 component, const QByteArray &image,
                                                                             const QByteArray &leadingBytes)
{
    const BasicHeader h = prepare(0x03, false, component, bytes({0x48, 0, 0, 0}));
    // Joined before makeCommand runs, so the announced block size covers the leading bytes too.
    const QByteArray block = leadingBytes + image;
    if (component == 0xFF)
        return each(h, block);
    return {makeCommand(h, block)};
}

DeviceCommand V2DeviceCommandFactory::returnToEncoderSetting()
{
    return makeCommand(prepare(0x04, false, 0xFF, bytes({4, 0, 0xFF, 0xFF})));
}

DeviceCommand V2DeviceCommandFactory::liveCommands(const QByteArray &records)
{
    // The records go out unchanged, so the caller is responsible for their layout.
    return makeCommand(prepare(0x01, false, 0xFE, records));
}

} // namespace Pxa
