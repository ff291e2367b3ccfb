/*
 * Gives the demo devices their shared state and command handling. Each command is wrapped in a
 * MockCommand; device data, live mode and custom controllers are handled here, and the other types
 * go to the derived class through dispatch(). The live preset exists twice, as an image in the map
 * and as a decoded object, so whoever changes one form must bring the other up to date with
 * livePresetFromImage() or storeLiveImage(). Refused commands leave as exceptions, so an answer is
 * returned only for a command that went through.
 */
#include "pxl/demodevices/mockdevicebase.h"

#include <QDebug>
#include <QtEndian>
#include <iterator>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/bytereader.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/logcategories.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockcommand.h"
#include "pxl/demodevices/mockcusconstore.h"
#include "pxl/demodevices/mockextensionrecords.h"

namespace Pxl {

// The registry is kept as a plain pointer and must outlive the device. The live-mode callback
// reads m_livePreset, a member constructed after m_liveMode, so it may run only once construction
// is over.
MockDeviceBase::MockDeviceBase(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId,
                                 const QByteArray &extensions, bool printFlags, QObject *parent)
    : Pxa::MockDevice(registry->binaryConverter(),
                      registry->presetPreprocessorForDeviceType(int(deviceData.deviceTypeId())), parent)
    , m_registry(registry)
    , m_uniqueId(uniqueId)
    , m_deviceData(deviceData)
    , m_liveMode(this,
                 [this]() {
                     if (isOnline() && m_livePreset)
                         emitMonitoring();
                 })
    , m_printFlags(printFlags)
{
    // All starting records go into element 0 as one byte array, even when empty, so
    // m_extensions[0] exists for later replacements.
    m_extensions.append(extensions);
}

// Defined here because the header only forward-declares DPreset, and destroying the unique_ptr
// needs the full type.
MockDeviceBase::~MockDeviceBase() = default;

Pxa::MockDevice::Answer MockDeviceBase::handleMockCommand(const Pxa::DeviceCommand &command)
{
    qCDebug(lcDevices).noquote() << QString::fromLatin1(metaObject()->className()).section(QStringLiteral("::"), -1)
                                 << "received command"
                                 << (command.header ? command.header->toString() : QString());
    // The allowed flags are worked out before the MockCommand constructor can refuse a missing
    // header, so the header is tested here as well.
    const int type = command.header ? command.header->type() : 0;
    const bool read = command.header && command.header->flag(Pxa::BasicHeader::REQ);
    MockCommand c(command, m_uniqueId, allowedCrtBits(type, read), m_printFlags);
    switch (c.type()) {
    case 2:
        if (c.isRead())
            c.responseBlock = deviceDataBlock();
        else
            writeDeviceData(c.payload());
        break;
    case 9:
        m_liveMode.connect(c);
        break;
    case 13:
        // Without a store the three controller types are refused here and never reach dispatch().
        if (!m_cusConStore)
            MockCommand::refuseUnsupported(c.type());
        m_cusConStore->definitionCommand(c, m_uniqueId, *m_registry, m_cusConAppendsEntry, toString());
        break;
    case 14:
        if (!m_cusConStore)
            MockCommand::refuseUnsupported(c.type());
        setCusConValue(c.payload());
        break;
    case 15:
        if (!m_cusConStore)
            MockCommand::refuseUnsupported(c.type());
        removeCusCon(MockCommand::listEntryName(c.cusConRecordEntry()));
        break;
    default:
        dispatch(c);
    }
    return {c.response, c.responseBlock};
}

// The store is not owned: it has to live as long as the device handles commands.
void MockDeviceBase::takeCusCons(MockCusConStore *store, bool appendEntry)
{
    m_cusConStore = store;
    m_cusConAppendsEntry = appendEntry;
}

void MockDeviceBase::refreshCusConEffect()
{
}

void MockDeviceBase::setLivePreset(const Pxa::DPreset &preset)
{
    // Encoding and decoding again gives the device a preset object of its own, independent of the
    // caller's. The controllers' effect comes last, since it depends on the new live preset.
    m_images[MockCommand::liveIndex()] = binaryConverter->binaryFromPreset(preset);
    livePresetFromImage();
    refreshCusConEffect();
}

// Reading an Index without an image answers an empty block instead of refusing. A write changes
// only the image and the preset list; the decoded live preset stays as it is until
// livePresetFromImage() runs.
void MockDeviceBase::imageCommand(MockCommand &c, const Index &index)
{
    if (c.isRead()) {
        c.responseBlock = storedImage(index);
    } else {
        m_images[index] = c.block();
        rebuildPresetList();
    }
}

void MockDeviceBase::setCusConValue(const QByteArray &)
{
}

void MockDeviceBase::removeCusCon(const QByteArray &)
{
}

void MockDeviceBase::livePresetFromImage()
{
    m_livePreset.reset(binaryConverter->presetFromBinary(m_images[MockCommand::liveIndex()]));
}

// Needs a live preset, as the pointer is dereferenced unchecked.
void MockDeviceBase::storeLiveImage()
{
    m_images[MockCommand::liveIndex()] = binaryConverter->binaryFromPreset(*m_livePreset);
}

void MockDeviceBase::copyToLive(const Index &index)
{
    const auto it = m_images.find(index);
    // Refused before anything changes, so the old live preset stays in place. The modified flag
    // and the controllers' effect are left to the caller.
    if (it == m_images.end())
        MockCommand::refuse(MockCommand::UnknownResource);
    m_images[MockCommand::liveIndex()] = it->second;
    livePresetFromImage();
}

QByteArray MockDeviceBase::activePresetAnswer() const
{
    const auto active = presetListSyncer->activeIdx().value_or(MockCommand::liveIndex());
    // A modified live preset from Index 5 with up set and bank 0 gives flags 0x01 | 0x02 | 0x08 =
    // 0x0B and the payload 00 0B 05 00 00 00. With no active preset the live Index stands in, and
    // byte 2 is 255.
    const quint8 flags = (m_liveModified ? 0x01 : 0) | (active.up ? 0x02 : 0) | 0x08;
    QByteArray payload(6, '\0');
    payload[1] = char(flags);
    payload[2] = char(active.index);
    payload[4] = char(active.bank);
    return payload;
}

QByteArray MockDeviceBase::storedImage(const Index &index) const
{
    const auto it = m_images.find(index);
    return it == m_images.end() ? QByteArray() : it->second;
}

QByteArray MockDeviceBase::deviceDataBlock() const
{
    return QByteArray(2, '\0') + QByteArray(m_deviceData.firstEntry(), Pxa::DeviceData::EntrySize)
        + m_extensions.value(0);
}

void MockDeviceBase::writeDeviceDataEntry(const QByteArray &payload)
{
    qCDebug(lcDevices).noquote() << "Mock -> device data";
    if (payload.size() < 2 + Pxa::DeviceData::EntrySize)
        MockCommand::refuse(MockCommand::BadRequest);
    // Built apart and then assigned whole, so no part of the old entry remains; the extension
    // records are untouched.
    Pxa::DeviceData data;
    data.append(payload.mid(2, Pxa::DeviceData::EntrySize));
    m_deviceData = data;
}

void MockDeviceBase::replaceExtensionRecord(const QByteArray &record)
{
    MockExtensionRecords::replace(m_extensions[0], record);
}

void MockDeviceBase::eraseImages(const std::function<bool(const Index &)> &which)
{
    for (auto it = m_images.begin(); it != m_images.end();)
        it = which(it->first) ? m_images.erase(it) : std::next(it);
}

void MockDeviceBase::applyModelRecord(const QByteArray &records, int kind)
{
    if (const auto model = MockExtensionRecords::lastRecord(records, kind, 50)) {
        // The name is logged through constData() so that the text ends at its first zero byte,
        // without the padding.
        qCDebug(lcDevices).noquote() << "Mock -> modelName:" << QString::fromLatin1(model->mid(2, 24).constData())
                                     << "modelId:" << qFromLittleEndian<quint16>(model->constData() + 26);
        replaceExtensionRecord(*model);
    }
}

QByteArray MockDeviceBase::presetListAnswer(const MockCommand &c, quint8 brand) const
{
    const bool extended = c.crt1() & 0x01;
    const bool versioned = c.crt1() & 0x02;
    const int active = m_presetList.announcedValue();
    QByteArray data;
    // A request for both forms gives 0x50, and the four-byte version record then stands between
    // this header and the list. A negative active value is announced as 255.
    data += char((extended ? 0x10 : 0) | (versioned ? 0x40 : 0));
    data += '\0';
    data += char(active < 0 ? 255 : active & 0xFF);
    data += '\0';
    if (versioned) {
        data += char(4);
        data += char(brand);
        data += QByteArray(2, '\0');
    }
    data += extended ? m_presetList.toExtendedRecords() : m_presetList.toBasicRecords();
    return data;
}

QByteArray MockDeviceBase::extendedRecord(quint8 flags, const Index &index, int imageSize, const QByteArray &name)
{
    QByteArray entry;
    // Nine bytes precede the name (five single bytes and a 32-bit size), so the record has 32
    // bytes. left() is needed because leftJustified() pads but does not shorten.
    Pxa::ByteWriter(&entry)
        .u8(flags)
        .u8(index.bank)
        .u8(index.index)
        .u8(0)
        .u8(0)
        .u32(quint32(imageSize))
        .bytes(name.left(23).leftJustified(23, '\0'));
    return entry;
}

void MockDeviceBase::setPresetList(const QByteArray &records, int count, bool extended)
{
    // Filled separately and assigned at the end, so an exception while reading leaves the previous
    // list in place.
    Pxa::PresetInfoList list;
    Pxa::ByteReader r(records);
    if (extended)
        list.appendExtendedRecords(r, count, -1);
    else
        list.appendBasicRecords(r, count, -1, false);
    m_presetList = list;
}

} // namespace Pxl
