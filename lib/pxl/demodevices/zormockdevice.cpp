/*
 * Simulates a ZOR device that answers commands from preset images held in memory. dispatch routes
 * a command to the live preset, the stored images or the custom controllers; m_active and m_base
 * record which stored presets the live one comes from. Custom controllers stay apart from the live
 * preset: their effect is worked out on a clone and published as an extension record, until
 * removeCusCon writes it into the live preset. After a change to the live preset or the
 * controllers, refreshCusConEffect must run, and after a change to the stored images,
 * rebuildPresetList.
 */
#include "pxl/demodevices/zormockdevice.h"

#include <QDebug>
#include <QtEndian>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/bytereader.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/logcategories.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockcommand.h"
#include "pxl/demodevices/mockextensionrecords.h"
#include "pxl/demodevices/mockpresettools.h"
#include "pxl/userpresets/pup.h"

namespace Pxl {

namespace {

constexpr int zorMockDeviceEffectKind = 5;
// Two header bytes and two 32-byte halves. The initial record and the one from refreshCusConEffect
// must both have this size, because MockExtensionRecords::replace accepts a new record only at the
// stored length.
constexpr int zorMockDeviceEffectLength = 66;
constexpr int UserValuePresetType = 6501;

QByteArray zorMockDeviceInitialExtensions()
{
    // These records are the slots that later writes fill: replacing a record needs one of the same
    // kind and length to be there. The length bytes must therefore match what follows, as in the
    // model record: 2 + 24 + 2 + 2 + 2 + 18 = 50.
    QByteArray e;
    Pxa::ByteWriter w(&e);
    w.u8(1).u8(4).u8(0).u8(0);                    // input selection
    w.u8(3).u8(6).u16(800).u16(0);                // master gain and status
    w.u8(4).u8(50);                               // model
    w.bytes(QByteArray("Virtual Device").leftJustified(24, '\0'));
    w.u16(0xFFFF).u16(1).u16(42).zeros(18);
    w.u8(zorMockDeviceEffectKind).u8(zorMockDeviceEffectLength);            // custom-controller effect
    // Same layout as in refreshCusConEffect: 15 sets bits 0 to 3, which marks the first four
    // inputs as present, and on the next line the first four outputs as special.
    w.write<quint64>(15).write<quint64>(0).write<quint64>(0).zeros(8);
    w.write<quint64>(15).write<quint64>(0).write<quint64>(0).zeros(8);
    return e;
}

// The level cycle of every demo ZOR device, with one position shared by all.
float nextLevel()
{
    static const float cycle[] = {0.02f, 0.05f, 0.1f,  0.04f, 0.2f,  0.03f, 0.5f,   0.45f,
                                  0.006f, 0.7f, 0.09f, 1.5f,  0.6f,  0.1f,  0.8f,   0.07f,
                                  0.05f, 0.15f, 0.015f, 0.02f, 0.003f, 0.002f, 0.014f};
    // nextInCycle advances before it reads, so the first level handed out is 0.05, the second
    // entry. One monitoring record draws ten of the 23 values, so successive records start at
    // different points of the cycle.
    static quint64 position = 0;
    return MockPresetTools::nextInCycle(cycle, position);
}

} // namespace

ZorMockDevice::ZorMockDevice(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId,
                             QObject *parent)
    : MockDeviceBase(deviceData, registry, uniqueId, zorMockDeviceInitialExtensions(), false, parent)
{
    takeCusCons(&m_cusCons, true);
    rebuildPresetList();
    presetListSyncer = new Pxa::PresetListSyncerUserBase(this);
}

bool ZorMockDevice::addPresetImage(const QByteArray &image, bool up)
{
    // Takes the lowest free index in the chosen bank, from 0 to 254. Index 255 is left out: the
    // preset list reply uses it for "no active preset".
    for (int i = 0; i < 255; ++i) {
        const Index index(quint8(i), up, 0);
        if (!hasImage(index)) {
            storeImage(index, image);
            // The list is a copy derived from the images, so it has to be rebuilt once the new
            // image is stored.
            rebuildPresetList();
            return true;
        }
    }
    qCWarning(lcDevices).noquote() << "No free preset index left; the preset is not stored";
    return false;
}

bool ZorMockDevice::addPreset(const Pxa::DPreset &preset)
{
    return addPresetImage(binaryConverter->binaryFromPreset(preset), false);
}

// Gives the crt bits that go with a command type. For type 3 this is 0x02, the bit by which
// dispatch tells a request for the custom controller list from one for the preset list; types not
// named here get none.
quint8 ZorMockDevice::allowedCrtBits(int type, bool) const
{
    switch (type) {
    case 1: case 2: case 4: case 5: case 6: return 0x01;
    case 3: return 0x02;
    default: return 0x00;
    }
}

void ZorMockDevice::dispatch(MockCommand &c)
{
    switch (c.type()) {
    case 1:
        applyParameterValues(c.payload());
        // Edited parameters make the live preset differ from the stored one, and
        // notifyActivePreset passes this flag on, so it must be set first.
        setLiveModified(true);
        notifyActivePreset();
        break;
    case 3:
        if (c.isRead()) {
            if (c.crt0() & 0x02) {
                c.responseBlock = m_cusCons.listData();
            } else {
                // The preset list reply starts with four bytes: two zeros, the active entry and
                // another zero. A negative announced value means no active entry and is sent as
                // 255.
                const int active = presetList().announcedValue();
                c.responseBlock = QByteArray(2, '\0') + char(active < 0 ? 255 : active & 0xFF) + '\0'
                    + presetList().toBasicRecords();
            }
        } else {
            qCWarning(lcDevices).noquote() << "Preset reordering not implemented.";
            c.setResponseError();
        }
        break;
    case 4:
        if (c.isRead()) {
            // A first-generation device answers with the active and the base preset, no bank.
            const quint8 flags = (isLiveModified() ? 0x01 : 0) | (m_active.up ? 0x02 : 0) | 0x04;
            // Bit 0x01 of the flags means modified, 0x02 an active user preset, and 0x04 is set in
            // every reply. A modified live preset from user preset 3 on base 1 gives 00 07 03 01.
            QByteArray payload(4, '\0');
            payload[1] = char(flags);
            payload[2] = char(m_active.index);
            payload[3] = char(m_base.index);
            c.replaceResponsePayload(payload);
        } else {
            // A selection that cannot be made leaves the active and base presets as they were.
            const Index previousActive = m_active;
            // activatePreset assigns m_base before it has found the base image, so restoring
            // m_active alone would leave the pair inconsistent.
            const Index previousBase = m_base;
            m_active = Index(c.bodyByte(2), c.bodyByte(1) & 0x02, 0);
            try {
                activatePreset();
            } catch (...) {
                m_active = previousActive;
                m_base = previousBase;
                throw;
            }
            // Reached only when the activation succeeded; the live preset now equals its stored
            // source again.
            setLiveModified(false);
            notifyActivePreset();
        }
        break;
    case 5: {
        const Index index(c.bodyByte(2), c.bodyByte(0) & 1, 0);
        if (index.up && index == m_active) {
            // The live preset runs on the user preset's base: that one becomes active.
            m_active = m_base;
            // The live preset still contains the user preset's changes, so measured against the
            // base it counts as modified.
            setLiveModified(true);
        }
        // The erase comes after the check above, which moves m_active off the index while it still
        // names the preset to be deleted.
        eraseImage(index);
        rebuildPresetList();
        notifyActivePreset();
        break;
    }
    case 6: {
        const quint8 slot = c.bodyByte(2);
        // Slot 255 ignores the user bank bit, so it maps to one Index whatever that bit says.
        imageCommand(c, Index(slot, slot != 255 && (c.bodyByte(0) & 1), c.bodyByte(3)));
        break;
    }
    case 7:
        resetToDefaults();
        break;
    case 16:
        m_cusCons.answerValues(c, *binaryConverter);
        break;
    default:
        MockCommand::refuseUnsupported(c.type());
    }
}

// Writes a series of 16-byte records into the live preset: bytes 2 to 11 hold the tag id path,
// bytes 12 to 15 a little-endian signed value. A shorter rest at the end is ignored, so 40 bytes
// give two records. An address the preset doesn't have is logged and skipped, and the records
// after it still apply.
void ZorMockDevice::applyParameterValues(const QByteArray &payload)
{
    constexpr int recordSize = 16;
    for (qint64 at = 0; payload.size() - at >= recordSize; at += recordSize) {
        const Pxa::TIAddr address = MockCommand::addressFromTagIdPath(payload.mid(int(at) + 2, 10));
        const qint32 value = qFromLittleEndian<qint32>(payload.constData() + at + 12);
        Pxa::TreeItem *item = mutableLivePreset()->findItem(address);
        if (!item) {
            qCDebug(lcDevices).noquote() << "Ignoring command for" << address.toString();
            continue;
        }
        item->setBinaryValue(value);
        // The image is written back after each value, so the stored live image and the live tree
        // agree before the controller effect is recomputed.
        storeLiveImage();
        refreshCusConEffect();
    }
}

// Loads the preset named by m_active into the live one and sets m_base to match. A base preset is
// copied as it is and is its own base. A user preset holds changes to a base preset, so both are
// decoded, the changes are applied to the decoded base and the result becomes the live image; the
// stored base stays untouched. A missing user or base image is refused before the live image is
// changed.
void ZorMockDevice::activatePreset()
{
    if (m_active.up) {
        // The user preset is the one stored under the active Index.
        const auto user = images().find(m_active);
        if (user == images().end())
            MockCommand::refuse(MockCommand::UnknownResource);
        std::unique_ptr<Pxa::DPreset> u(binaryConverter->presetFromBinary(user->second));
        // The base address comes from the user preset itself, so its image can be looked up only
        // after decoding.
        m_base = Pup::basePresetAddr(*u);
        const auto base = images().find(m_base);
        if (base == images().end())
            MockCommand::refuse(MockCommand::UnknownResource);
        std::unique_ptr<Pxa::DPreset> b(binaryConverter->presetFromBinary(base->second));
        qCDebug(lcDevices).noquote() << "Updating base preset" << b->value(Pxa::TIAddr{"device", "name"}).toString()
                                     << "with user preset" << u->value(Pxa::TIAddr{"device", "name"}).toString();
        Pup::applyToBasePreset(*u, *b);
        storeImage(MockCommand::liveIndex(), binaryConverter->binaryFromPreset(*b));
        // The tree is read back from the image just stored, which keeps the two forms of the live
        // preset equal.
        livePresetFromImage();
    } else {
        copyToLive(m_active);
        // Set after the copy, so an exception from copyToLive would leave the old base in place.
        m_base = m_active;
    }
    // The controllers now act on other gains and delays, so which values they push out of range
    // has to be worked out again.
    refreshCusConEffect();
}

void ZorMockDevice::notifyActivePreset()
{
    setActivePresetReferences(m_active, m_base, isLiveModified());
}

// Builds the preset list anew from the stored images, one 26-byte entry each: index, bank, base
// index and a 23-byte name. The live image is left out because it is a working copy and not a
// stored preset.
void ZorMockDevice::rebuildPresetList()
{
    QByteArray records;
    int count = 0;
    for (const auto &stored : images()) {
        if (stored.first == MockCommand::liveIndex())
            continue;
        quint8 baseIndex = 0;
        QByteArray name;
        // One unreadable image must not lose the whole list. Its entry is still written, with an
        // empty name and base 0 when decoding fails, so records and count stay in step.
        try {
            std::unique_ptr<Pxa::DPreset> preset(binaryConverter->presetFromBinary(stored.second));
            name = preset->value(Pxa::TIAddr{"device", "name"}).toString().toLatin1();
            if (stored.first.up)
                baseIndex = quint8(preset->value(Pxa::TIAddr{"device", "base", "preset-idx"}).toInt());
        } catch (const Pxa::Exception &e) {
            qCWarning(lcDevices).noquote() << "Stored preset image cannot be read:" << e.message();
        }
        QByteArray entry;
        // The name is cut to 23 bytes or padded with zeros to keep the entry size fixed; a name of
        // 23 characters or more has no terminating zero.
        Pxa::ByteWriter(&entry).u8(stored.first.index).u8(stored.first.up ? 1 : 0).u8(baseIndex).bytes(
            name.left(23).leftJustified(23, '\0'));
        records += entry;
        ++count;
    }
    setPresetList(records, count, false);
}

void ZorMockDevice::resetToDefaults()
{
    eraseAllImages();
    m_cusCons.clear();
    // The old live preset supplies the description and type for the new one, so it must still
    // exist here even though the images are already erased.
    const std::unique_ptr<Pxa::DPreset> fresh(MockPresetTools::defaultPresetLike(*livePreset()));
    setLivePreset(*fresh);
    rebuildPresetList();
}

// Adds one controller's values to the given preset. The changes are relative and accumulate, so a
// controller must be applied once to a given tree: refreshCusConEffect passes a fresh clone,
// removeCusCon the live preset itself. A bypassed controller changes nothing.
void ZorMockDevice::applyCusConValues(const MockCusConStore::Entry &entry, Pxa::DPreset &preset) const
{
    if (entry.second.isBypass)
        return;
    const auto &controls = entry.first.controls();
    // Values belong to controls by position, and the shorter list sets the limit.
    for (int i = 0; i < controls.size() && i < entry.second.ctlValues.size(); ++i) {
        const Pxa::CusConCtlDefinition &control = controls.at(i);
        // A level meter displays a level and has nothing to apply.
        if (control.type == Pxa::LevelMeter)
            continue;
        const QVariant &value = entry.second.ctlValues.at(i).value;
        for (const Pxa::CusConConnection &connection : control.connections) {
            // A controller may be connected to several devices; this one applies the connections
            // that carry its own id and an address its preset has.
            if (connection.deviceUniqueId != uniqueId() || !preset.exists(connection.address))
                continue;
            Pxa::TreeItem *item = preset.item(connection.address);
            switch (control.type) {
            case Pxa::Gain:
                MockPresetTools::addGain(item, value);
                break;
            case Pxa::Delay: {
                // Integer division drops the remainder: a value of 10 adds 2 steps and a value of
                // 3 adds none.
                const int step = value.toInt() / 4;
                if (Pxa::TreeItem *d = item->findChild(QStringLiteral("delay")))
                    d->setValue(d->value().toInt() + step);
                // Outputs can have a second delay, which is shifted by the same step.
                if (item->xmlTag() == QLatin1String("output"))
                    if (Pxa::TreeItem *p = item->findChild(QStringLiteral("post-fir-delay")))
                        p->setValue(p->value().toInt() + step);
                break;
            }
            case Pxa::Mute:
                if (Pxa::TreeItem *m = item->findChild(QStringLiteral("mute")))
                    m->setValue(m->value().toBool() || value.toInt() == Pxa::Muted);
                break;
            default:
                break;
            }
        }
    }
}

// Works out which inputs and outputs the custom controllers push to invalid values, and publishes
// the result as the effect record. The controllers are applied to a clone, so the live preset
// keeps its own values and repeated calls don't add up.
void ZorMockDevice::refreshCusConEffect()
{
    if (!livePreset())
        return;
    std::unique_ptr<Pxa::DPreset> copy(livePreset()->clone());
    for (const auto &entry : m_cusCons.entries())
        applyCusConValues(entry.second, *copy);
    // Sets 0 to 2 are for inputs: present, invalid gain, invalid delay. Sets 3 to 5 are for
    // outputs: special, invalid gain, invalid delay. Bit n is the position in the list, so an
    // invalid gain on the third input sets bit 2 and adds 4 to set 1.
    quint64 sets[6] = {};
    const QList<Pxa::TreeItem *> inputs = copy->itemsMatching(Pxa::TIBA({Pxa::TIAddr{"device", "input", Pxa::AnyIndex}}));
    // A set has 64 bits, and shifting a quint64 by 64 or more is undefined.
    for (int n = 0; n < inputs.size() && n < 64; ++n) {
        const quint64 bit = quint64(1) << n;
        sets[0] |= bit;
        // A missing child counts as valid, so an input without a gain sets no bit.
        if (!MockPresetTools::childValueValid(inputs.at(n), QStringLiteral("gain")))
            sets[1] |= bit;
        if (!MockPresetTools::childValueValid(inputs.at(n), QStringLiteral("delay")))
            sets[2] |= bit;
    }
    const QList<Pxa::TreeItem *> outputs =
        copy->itemsMatching(Pxa::TIBA({Pxa::TIAddr{"device", "output", Pxa::AnyIndex}}));
    for (int n = 0; n < outputs.size() && n < 64; ++n) {
        const quint64 bit = quint64(1) << n;
        // Not every preset type marks special outputs.
        const Pxa::TreeItem *special = outputs.at(n)->findChild(QStringLiteral("is-special"));
        if (special && special->value().toBool())
            sets[3] |= bit;
        if (!MockPresetTools::childValueValid(outputs.at(n), QStringLiteral("gain")))
            sets[4] |= bit;
        if (!MockPresetTools::childValueValid(outputs.at(n), QStringLiteral("delay")))
            sets[5] |= bit;
    }
    QByteArray record;
    Pxa::ByteWriter w(&record);
    w.u8(zorMockDeviceEffectKind).u8(zorMockDeviceEffectLength);
    // The order must match the initial record: three sets and eight zero bytes for the inputs,
    // then the same for the outputs.
    w.write<quint64>(sets[0]).write<quint64>(sets[1]).write<quint64>(sets[2]).zeros(8);
    w.write<quint64>(sets[3]).write<quint64>(sets[4]).write<quint64>(sets[5]).zeros(8);
    replaceExtensionRecord(record);
    emit deviceDataChanged(this);
}

// Handles both forms of a device data write. With bit 0 of the first byte clear, or an empty
// payload, the whole payload goes to writeDeviceDataEntry. Otherwise extension records follow
// after two bytes; of several records of one kind the last whole one counts, and kinds not handled
// here are ignored.
void ZorMockDevice::writeDeviceData(const QByteArray &payload)
{
    if (payload.isEmpty() || !(quint8(payload.at(0)) & 1)) {
        writeDeviceDataEntry(payload);
    } else {
        const QByteArray records = payload.mid(2);
        // The width given for kinds 1, 3 and 4 is the size of the stored record, so even a shorter
        // record arrives padded to a size that can replace it.
        if (const auto input = MockExtensionRecords::lastRecord(records, 1, 4)) {
            qCDebug(lcDevices).noquote() << "Mock input ->" << quint8(input->at(2));
            replaceExtensionRecord(*input);
        }
        if (const auto gain = MockExtensionRecords::lastRecord(records, 3, 6)) {
            qCDebug(lcDevices).noquote() << "Mock master gain ->" << qFromLittleEndian<quint16>(gain->constData() + 2)
                                         << ", status:"
                                         << QString::number(qFromLittleEndian<quint16>(gain->constData() + 4), 16);
            replaceExtensionRecord(*gain);
        }
        if (const auto model = MockExtensionRecords::lastRecord(records, 4, 50)) {
            const QByteArray serial = model->mid(32, 18);
            qCDebug(lcDevices).noquote() << "Mock -> modelName:" << QString::fromLatin1(model->mid(2, 24).constData())
                                         << "modelId:" << qFromLittleEndian<quint16>(model->constData() + 26)
                                         << "vendorSerial:"
                                         << (serial.count('\0') == serial.size() ? QStringLiteral("None")
                                                                                 : QString::fromLatin1(serial.constData()));
            replaceExtensionRecord(*model);
        }
        // Kind 2 has no extension record of its own; its fields go into the first device data
        // entry. Type moves from byte 6 to 0, serial from 8 to 8, hardware from 2 to 22 and vendor
        // from 10 to 65.
        if (const auto ids = MockExtensionRecords::lastRecord(records, 2, 18)) {
            const quint32 hardware = qFromLittleEndian<quint32>(ids->constData() + 2);
            const quint16 type = qFromLittleEndian<quint16>(ids->constData() + 6);
            const quint16 serial = qFromLittleEndian<quint16>(ids->constData() + 8);
            const quint8 vendor = quint8(ids->at(10));
            qCDebug(lcDevices).noquote() << "Mock -> vendorId:" << QString::number(vendor, 16) << "hwFeatures:"
                                         << QString::number(hardware, 2) << "deviceTypeId:"
                                         << QString::number(type, 16) << "serial:" << serial;
            char *entry = mutableDeviceData().mutableFirstEntry();
            // Without an entry there is nowhere to write, and the identity fields are dropped.
            if (entry) {
                qToLittleEndian<quint16>(type, entry + 0);
                qToLittleEndian<quint16>(serial, entry + 8);
                qToLittleEndian<quint32>(hardware, entry + 22);
                entry[65] = char(vendor);
            }
        }
    }
    emit deviceDataChanged(this);
}

// Sets one control of a custom controller. The payload holds the name in bytes 2 to 24, the
// control position in byte 25, its type in byte 26 and the encoded value from byte 27 on. The
// stored value is replaced only after name, position, type and value have passed their checks, so
// a refused command changes nothing.
void ZorMockDevice::setCusConValue(const QByteArray &payload)
{
    constexpr int recordSize = 27;
    if (payload.size() < recordSize) {
        qCDebug(lcDevices).noquote() << "Illegal CusCon command:" << payload.toHex();
        MockCommand::refuse(MockCommand::BadRequest);
    }
    const QByteArray name = MockCommand::terminatedName(payload.mid(2, 23), 23);
    const int position = quint8(payload.at(25));
    const int type = quint8(payload.at(26));
    MockCusConStore::Entry *entry = m_cusCons.find(name);
    if (!entry) {
        qCDebug(lcDevices).noquote() << "CusCon command refers to non-existing cusCon:" << QString::fromLatin1(name);
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    if (position >= entry->first.controls().size()) {
        qCDebug(lcDevices).noquote() << "ctlPosition" << position << "not existant in cusCon"
                                     << QString::fromLatin1(name);
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    // The type byte decides how the value is decoded, so it must agree with the control's
    // definition; otherwise a value of the wrong kind would be stored.
    const int expected = int(entry->first.controls().at(position).type);
    if (type != expected) {
        qCWarning(lcDevices).noquote() << "ctlType mismatch in cusCon" << QString::fromLatin1(name) << ": got" << type
                                       << "expected" << expected;
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    const auto decoded = binaryConverter->ctlValueFromPayload(payload.mid(recordSize), quint8(type),
                                                              UserValuePresetType);
    if (!decoded) {
        qCWarning(lcDevices).noquote() << "FAIL: unknown ctlType";
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    Pxa::CusConCtlValue &stored = entry->second.ctlValues[position];
    qCDebug(lcDevices).noquote() << "Setting ctl-type" << type << "on" << QString::fromLatin1(name) << "@" << position
                                 << "from value" << stored.value << "to" << *decoded;
    stored.value = *decoded;
    refreshCusConEffect();
}

// Removes a controller but keeps what it did by writing its values into the live preset. With a
// control at -3 dB on an output at -2 dB, the output's own gain becomes -5 dB. take() removes the
// entry first, so the refresh at the end doesn't count the -3 dB twice.
void ZorMockDevice::removeCusCon(const QByteArray &name)
{
    applyCusConValues(m_cusCons.take(name), *mutableLivePreset());
    storeLiveImage();
    refreshCusConEffect();
}

// Makes one monitoring record of 132 bytes: a 20-byte header, ten floats for four inputs and six
// outputs, and six output records of 12 bytes.
void ZorMockDevice::emitMonitoring()
{
    float inputs[4];
    float outputs[6];
    for (float &l : inputs)
        l = nextLevel();
    for (float &l : outputs)
        l = nextLevel();
    const QList<Pxa::TreeItem *> outputItems =
        livePreset()->itemsMatching(Pxa::TIBA({Pxa::TIAddr{"device", "output", Pxa::AnyIndex}}));
    // Outputs follow the live preset's own gain and mute, so a muted one reports level 0 and level
    // byte 100. Outputs the preset doesn't have keep the raw level.
    for (int n = 0; n < 6 && n < outputItems.size(); ++n)
        outputs[n] = float(outputs[n] * MockPresetTools::gainFactor(outputItems.at(n)));
    QByteArray record;
    Pxa::ByteWriter w(&record);
    w.u32(0x02060401).u16(0x0401).u16(0x0804).u32(0).zeros(8);
    MockPresetTools::writeLevels(w, inputs, 4);
    MockPresetTools::writeLevels(w, outputs, 6);
    MockPresetTools::writeOutputRecords(w, outputs, 6);
    emit receivedMonitoringData(this, Pxa::MonitoringData(record), 0);
}

} // namespace Pxl
