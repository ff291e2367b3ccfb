/*
 * Answers the amplifier's command protocol in memory: dispatch edits the live preset, recalls or
 * erases stored images, or installs an encoder table. A recall, by command or by encoder, first
 * sets the active preset reference and then copies the image the list syncer reports as active
 * into the live preset. Encoder recalls find their Index from the table, the encoder position and
 * a group taken from the device identity. Erasing images and writing device data rebuild the
 * preset list, whose flags compare each preset with that same identity.
 */
#include "pxl/demodevices/bsamockdevice.h"

#include <QDebug>
#include <QtEndian>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/bytereader.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockcommand.h"
#include "pxl/demodevices/mockextensionrecords.h"
#include "pxl/demodevices/mockpresettools.h"

namespace Pxl {

namespace {

constexpr int InputSelectionKind = 8;
constexpr int bsaMockDeviceModelKind = 4;
constexpr int EntriesPerGroup = 225;
constexpr int PositionsPerEncoder = 15;

// Gives the binary form of 0.0 for a tag, or 0 when there is no description or it lacks the tag.
quint16 zeroThreshold(const Pxa::PresetDescription *description, const QString &tag)
{
    const Pxa::TreeItemDescription *item = description ? description->itemDescription(tag) : nullptr;
    return item ? quint16(item->binaryValueFromVariant(0.0)) : 0;
}

} // namespace

BsaMockDevice::BsaMockDevice(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId,
                             QObject *parent)
    : MockDeviceBase(deviceData, registry, uniqueId, initialExtensions(registry, deviceData), false, parent)
{
    presetListSyncer = new Pxa::PresetListSyncerUserBase(this);
    // The first list is built here because a virtual call from the base constructor would not
    // reach this class's override.
    rebuildPresetList();
}

QByteArray BsaMockDevice::initialExtensions(const DCRUniversal *registry, const Pxa::DeviceData &deviceData)
{
    const Pxa::PresetDescription *description =
        registry->presetDescriptionForDeviceType(int(deviceData.deviceTypeId()));
    QByteArray e;
    Pxa::ByteWriter w(&e);
    // The second byte of a record is its full length, these two bytes included: 2 + 2 + 2 + 1 + 1
    // + 2 + 56 = 66 here, and 2 + 24 + 2 + 22 = 50 for the model record. A changed field needs its
    // zero padding adjusted to match.
    w.u8(InputSelectionKind).u8(66);
    w.u16(zeroThreshold(description, QStringLiteral("threshold"))).u16(1).u8(3).u8(0);
    w.u16(zeroThreshold(description, QStringLiteral("fallback-threshold"))).zeros(56);
    w.u8(bsaMockDeviceModelKind).u8(50).bytes(QByteArray("Virtual Device").leftJustified(24, '\0')).u16(0xFFFF).zeros(22);
    return e;
}

// The bits match those tested elsewhere: setEncoderTable looks at 0x08 and 0x40 for type 3, and
// dispatch lets 0x04 of type 4 choose the encoder's preset. Reads and writes get the same answer.
quint8 BsaMockDevice::allowedCrtBits(int type, bool) const
{
    switch (type) {
    case 1: case 2: case 7: return 0x01;
    case 3: return 0x08 | 0x40;
    case 4: return 0x01 | 0x04;
    default: return 0x00;
    }
}

void BsaMockDevice::dispatch(MockCommand &c)
{
    switch (c.type()) {
    case 1: {
        const QByteArray &payload = c.payload();
        // Each entry takes 16 bytes, with the address path in bytes 2 to 11 and a little-endian
        // value in bytes 12 to 15. A shorter rest is ignored: 40 bytes give two entries and leave
        // 8 unused.
        for (qint64 at = 0; payload.size() - at >= 16; at += 16) {
            const Pxa::TIAddr address = MockCommand::addressFromTagIdPath(payload.mid(int(at) + 2, 10));
            Pxa::TreeItem *item = mutableLivePreset()->findItem(address);
            if (!item) {
                qCDebug(lcDevices).noquote() << "Ignoring command for" << address.toString();
                continue;
            }
            item->setBinaryValue(qFromLittleEndian<qint32>(payload.constData() + at + 12));
            storeLiveImage();
        }
        setLiveModified(true);
        break;
    }
    case 3:
        if (c.isRead()) {
            c.responseBlock = presetListAnswer(c, m_brand);
        } else {
            setEncoderTable(c);
        }
        break;
    case 4:
        if (c.isRead()) {
            c.replaceResponsePayload(activePresetAnswer());
        } else {
            // Bit 0x04 takes the Index from the encoder and ignores the body. Otherwise the flag
            // of the Index is bit 0x02 of body byte 1, unlike the erase and image commands, which
            // use bit 0x01 of byte 0.
            const Index index = (c.crt0() & 0x04) ? encoderPresetIndex()
                                                  : Index(c.bodyByte(2), c.bodyByte(1) & 0x02, 0);
            if (!hasImage(index))
                MockCommand::refuse(MockCommand::UnknownResource);
            // The reference must be set first, since activatePreset takes no Index and copies
            // whichever preset the syncer reports as active.
            notifyActivePreset(index);
            activatePreset();
            setLiveModified(false);
        }
        break;
    case 5:
        eraseImage(Index(c.bodyByte(2), c.bodyByte(0) & 1, 0));
        rebuildPresetList();
        break;
    case 6:
        imageCommand(c, Index(c.bodyByte(2), c.bodyByte(0) & 1, c.bodyByte(3)));
        break;
    case 7:
        if (c.isRead())
            MockCommand::refuse(MockCommand::BadRequest);
        if (!(c.crt0() & 0x01)) {
            // The new preset is patterned on the current live preset, so it is made before the
            // images are erased and the live preset is replaced. With bit 0x01 set the command
            // changes nothing.
            std::unique_ptr<Pxa::DPreset> fresh(MockPresetTools::defaultPresetLike(*livePreset()));
            eraseAllImages();
            setLivePreset(*fresh);
            rebuildPresetList();
        }
        break;
    default:
        MockCommand::refuseUnsupported(c.type());
    }
}

void BsaMockDevice::writeDeviceData(const QByteArray &payload)
{
    // Bit 0 of the first byte marks extension records, which start at byte 2. Anything else, an
    // empty payload included, goes whole to writeDeviceDataEntry.
    if (payload.size() > 0 && (quint8(payload.at(0)) & 1))
        applyExtensionRecords(payload.mid(2));
    else
        writeDeviceDataEntry(payload);
    // The write may have changed the device's own identity, on which the list's compatibility
    // flags depend.
    rebuildPresetList();
    emit deviceDataChanged(this);
}

void BsaMockDevice::applyExtensionRecords(const QByteArray &records)
{
    applyModelRecord(records, bsaMockDeviceModelKind);
    if (const auto input = MockExtensionRecords::lastRecord(records, InputSelectionKind, 66)) {
        qCDebug(lcDevices).noquote() << "Mock input select prio 0 inputtype ->" << quint8(input->at(6));
        replaceExtensionRecord(*input);
    }
}

void BsaMockDevice::setEncoderTable(const MockCommand &c)
{
    if (!(c.crt0() & 0x08)) {
        qCWarning(lcDevices).noquote() << "Preset reordering not implemented.";
        MockCommand::refuse(MockCommand::Internal);
    }
    Pxa::ByteReader r(c.block());
    // The leading 32-bit number is consumed only when bit 0x40 is set; without it the entries
    // start at the first byte and the brand is 255.
    m_brand = (c.crt0() & 0x40) ? quint8((r.u32() >> 8) & 0xFF) : 255;
    QVector<EncoderAssignment> table;
    for (quint64 k = 0; r.remaining() >= 6; ++k) {
        EncoderAssignment a;
        // The two bytes are read in separate statements because C++ does not fix the order in
        // which arguments of one call are evaluated.
        a.index = Index(r.u8(), false, 0);
        a.index.bank = r.u8();
        a.value = r.u32();
        // The entry number alone determines the position: k = 17 gives first 1, second 2, group 1,
        // and k = 240 gives first 1, second 0, group 2.
        a.first = quint8((k / PositionsPerEncoder) % PositionsPerEncoder);
        a.second = quint8(k % PositionsPerEncoder);
        a.group = 1 + k / EntriesPerGroup;
        table.append(a);
    }
    m_encoderTable = table;
    selectPresetByEncoder();
}

BsaMockDevice::Index BsaMockDevice::encoderPresetIndex() const
{
    const Pxa::DeviceIdentity identity = Pxa::DeviceIdentity::fromDeviceData(deviceData(), deviceDataExtensions());
    // A device without exactly one model id, or of another vendor or type, falls back to group
    // 255, which only a table reaching entry 254 * 225 = 57150 can fill.
    const quint64 group =
        identity.vendor == 29 && identity.deviceTypeId == 273 && identity.modelIds.size() == 1
        ? identity.modelIds.first()
        : 255;
    for (const EncoderAssignment &a : m_encoderTable)
        if (a.first == m_encoder[0] && a.second == m_encoder[1] && a.group == group)
            return a.index;
    return MockCommand::liveIndex();
}

void BsaMockDevice::setEncoderPosition(quint8 first, quint8 second)
{
    m_encoder[0] = first;
    m_encoder[1] = second;
    selectPresetByEncoder();
}

void BsaMockDevice::selectPresetByEncoder()
{
    // Until some preset is active, turning the encoder or loading a table leaves the live preset
    // alone.
    if (!presetListSyncer->activeIdx())
        return;
    const Index index = encoderPresetIndex();
    if (!hasImage(index)) {
        qCWarning(lcDevices).noquote() << "The encoder selects an empty preset slot" << index;
        return;
    }
    notifyActivePreset(index);
    activatePreset();
}

void BsaMockDevice::notifyActivePreset(const Index &index)
{
    setActivePresetReferences(index, Index(0, false, 0), false);
}

void BsaMockDevice::activatePreset()
{
    copyToLive(presetListSyncer->activeIdx().value_or(MockCommand::liveIndex()));
}

void BsaMockDevice::rebuildPresetList()
{
    const Pxa::DeviceIdentity own = Pxa::DeviceIdentity::fromDeviceData(deviceData(), deviceDataExtensions());
    QByteArray records;
    int count = 0;
    for (const auto &stored : images()) {
        if (stored.first == MockCommand::liveIndex())
            continue;
        quint8 flags = stored.first.up ? 0x01 : 0x00;
        QByteArray name;
        try {
            std::unique_ptr<Pxa::DPreset> preset(binaryConverter->presetFromBinary(stored.second));
            name = preset->value(Pxa::TIAddr{"device", "name"}).toString().toLatin1();
            const Pxa::TIAddr spec{"device", "component-spec-mini"};
            if (preset->exists(spec)) {
                const int type = preset->value(spec.child(QStringLiteral("device-type-id"))).toInt();
                if (type != 0) {
                    const Pxa::DeviceIdentity identity(
                        quint8(preset->value(spec.child(QStringLiteral("vendor-id"))).toInt()), type,
                        {quint16(preset->value(spec.child(QStringLiteral("model-id"))).toInt())});
                    const int component = preset->value(spec.child(QStringLiteral("component-idx"))).toInt();
                    // 0x02 means the preset was made for this very device and component 0; a
                    // differing identity or component gives 0x04. A preset without a spec, or with
                    // type id 0, gets neither.
                    flags |= identity == own && component == 0 ? 0x02 : 0x04;
                }
            }
        } catch (const Pxa::Exception &e) {
            // An image that fails to decode is still listed, with an empty name, so its slot does
            // not appear free.
            qCWarning(lcDevices).noquote() << "Stored preset image cannot be read:" << e.message();
        }
        records += extendedRecord(flags, stored.first, stored.second.size(), name);
        ++count;
    }
    setPresetList(records, count, true);
}

namespace {

// The level cycle of every demo beam-steering amplifier, with one position shared by all.
float nextCycleValue()
{
    static const float cycle[] = {0.3f, 0.15f, 0.2f, 0.25f, 0.3f, 0.6f, 0.9f, 1.5f, 0.8f, 0.4f, 0.35f};
    static quint64 position = 0;
    return MockPresetTools::nextInCycle(cycle, position);
}

} // namespace

void BsaMockDevice::emitMonitoring()
{
    const QList<Pxa::TreeItem *> outputs =
        livePreset()->itemsMatching(Pxa::TIBA({Pxa::TIAddr{"device", "output", Pxa::AnyIndex}}));
    // The number of outputs is sent as one byte, hence the cap.
    const int n = qMin(outputs.size(), 255);
    QByteArray record;
    Pxa::ByteWriter w(&record);
    w.u8(1).u8(1).u8(quint8(n)).u8(1).u8(2).u8(16).zeros(16);
    // One value precedes the outputs, so a call takes n + 1 steps of the shared cycle, and each
    // output's value is scaled by its own gain.
    w.f32(nextCycleValue());
    for (int i = 0; i < n; ++i)
        w.f32(float(nextCycleValue() * MockPresetTools::gainFactor(outputs.at(i))));
    emit receivedMonitoringData(this, Pxa::MonitoringData(record), 0);
}

} // namespace Pxl
