/*
 * Simulates an amplifier in memory. Commands reach dispatch, which reads or changes stored preset
 * images, the custom controllers or the live preset, and turns a bad request away through
 * MockCommand::refuse; the code behind a refuse relies on it not returning. The live preset exists
 * as a tree and as an image, so an edit of the tree is followed by storeLiveImage, and a new live
 * image by livePresetFromImage. Custom-controller values stay outside the live tree until their
 * controller is removed; refreshCusConEffect works out on a copy whether they fit. Changes to
 * images or their order end in rebuildPresetList, and emitMonitoring computes its levels from the
 * live tree.
 */
#include "pxl/demodevices/amp2mockdevice.h"

#include <QDebug>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <random>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/bytereader.h"
#include "pxa/core/exception.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/logcategories.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/demodevices/mockcommand.h"
#include "pxl/demodevices/mockextensionrecords.h"
#include "pxl/demodevices/mockpresettools.h"

namespace Pxl {

using Pxa::TIAddr;
using Pxa::TreeItem;

namespace {

constexpr int ModelKind = 4;
constexpr int EffectKind = 5;
constexpr int PasswordKind = 10;
// The length counts the two header bytes: 2 + 4 * 8 bytes of channel sets + 32 zero bytes = 66.
// initialExtensions and refreshCusConEffect must both write exactly this layout.
constexpr int EffectLength = 66;

// Bits of the first control byte by command type. Type 3 gives 0x6A for a read and 0x6F for a
// write; a type not listed gives 0. A bit that a handler starts to test has to be added here as
// well.
quint8 crtBits(int type, bool read)
{
    switch (type) {
    case 1: case 2: case 5: case 6: case 16: return 0x01;
    // Writes: bit 0 a new preset order (bit 2 its category: user presets).
    case 3: return 0x02 | 0x08 | 0x20 | 0x40 | (read ? 0 : 0x01 | 0x04);
    // Bit 3 is the flag with which activatePreset keeps the modified state.
    case 4: return 0x01 | 0x08;
    // The three bits select what erase() clears.
    case 7: return 0x07;
    case 14: return 0x03;
    default: return 0x00;
    }
}

// Builds the extension records that the device starts with. Each is a kind byte, a length byte
// that counts the whole record, and the fields; a length that does not match its fields would
// shift every record behind it.
QByteArray initialExtensions()
{
    QByteArray e;
    Pxa::ByteWriter w(&e);
    // Model record: name, model id 1, vendor serial empty.
    w.u8(ModelKind).u8(50);
    // Padding to 24 bytes keeps the fields behind the name in place: 2 + 24 + 2 + 4 + 18 = 50, the
    // length written above.
    w.bytes(QByteArray("Virtual Device").leftJustified(24, '\0'));
    w.u16(1).zeros(4).zeros(18);
    // Custom-controller effect: four channel sets, inputs 0 present.
    w.u8(EffectKind).u8(EffectLength);
    // Bit 0 of the first set marks input 0 as present; the three sets of bad gains, delays and
    // equalizers start empty.
    w.write<quint64>(1).write<quint64>(0).write<quint64>(0).write<quint64>(0).zeros(32);
    // Runtime: current 0 s, total 152580 s.
    w.u8(9).u8(10).u32(0).u32(152580);
    return e;
}

// One generator for the monitoring values of every demo amplifier of
// this kind, made on first use and used from the GUI thread only.
std::mt19937 &monitoringGenerator()
{
    // Default-seeded, so the generator yields the same sequence in each run of the program.
    static std::mt19937 generator;
    return generator;
}

// The level an output carries before its limiter, from the levels of the
// physical inputs (in the order of the device's input meters): the sum of the
// inputs that its channel's input type takes, each raised by its input
// section's gain (analog, AES, network), raised by the channel's gain; no
// signal when no channel feeds the output, or the output, its channel or a
// solo elsewhere silences it (as the controller shows it).
float routedOutputLevel(const Pxa::DPreset &preset, int output, const float (&levels)[12])
{
    // A value that cannot be read from the tree ends in the handler below and counts as silence,
    // so one incomplete output does not stop the monitoring of the others.
    try {
        const TIAddr outputAddress{"device", "output", output};
        if (!preset.exists(outputAddress))
            return 0.0f;
        const int channel = preset.value(outputAddress.child(QStringLiteral("input-ref"))).toInt();
        const TIAddr channelAddress{"device", "input", channel};
        // The reference of a free output has to be caught here, since it names no channel whose
        // values could be read.
        if (channel == NoInputRef || !preset.exists(channelAddress))
            return 0.0f;
        const ChannelMuteSoloState state = channelMuteSoloState(preset, channelAddress);
        const int component = preset.value(outputAddress.child(QStringLiteral("speaker-component-channel-id"))).toInt();
        // Any one of three causes is enough: the input's mute, the output's own mute, or the state
        // computed for its component. A component number outside the list counts as not silenced
        // instead of reading past its end.
        const bool silenced = state.inputMuted
            || preset.value(outputAddress.child(QStringLiteral("mute"))).toBool()
            || (component >= 0 && component < state.outputSilenced.size() && state.outputSilenced.at(component));
        if (silenced)
            return 0.0f;
        // The order must follow the meters, four positions to a section: 0 to 3 analog, 4 to 7
        // AES, 8 to 11 network. Position 5 gives 5 / 4 = 1, the AES gain.
        static const QString sectionGains[] = {QStringLiteral("analog-gain"), QStringLiteral("aes-gain"),
                                               QStringLiteral("ultimo-gain")};
        double sum = 0.0;
        const int inputType = preset.value(channelAddress.child(QStringLiteral("inputtype"))).toInt();
        for (int position : physicalInputPositions(inputType)) {
            const TIAddr section{"device", sectionGains[position / 4]};
            // A section missing from the tree counts as 0 dB, a factor of 1.
            const double sectionDb = preset.exists(section) ? preset.value(section).toDouble() : 0.0;
            // Decibels become an amplitude factor before the sum: a level of 0.1 with a section
            // gain of 6 dB adds about 0.2.
            sum += double(levels[position]) * std::pow(10.0, sectionDb / 20.0);
        }
        const double channelDb = preset.value(channelAddress.child(QStringLiteral("gain"))).toDouble();
        return float(sum * std::pow(10.0, channelDb / 20.0));
    } catch (const Pxa::Exception &e) {
        qCWarning(lcDevices).noquote() << "Demo output level without signal:" << e.message();
        return 0.0f;
    }
}

} // namespace

Amp2MockDevice::Amp2MockDevice(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId,
                               QObject *parent)
    : MockDeviceBase(deviceData, registry, uniqueId, initialExtensions(), true, parent)
{
    // The controllers and the syncer are set up before the first list is built; makeActive later
    // reads the active index through the syncer.
    takeCusCons(&m_cusCons, false);
    presetListSyncer = new Pxa::PresetListSyncerAmp2(this);
    rebuildPresetList();
}

quint8 Amp2MockDevice::allowedCrtBits(int type, bool read) const
{
    return crtBits(type, read);
}

// Reads a preset index from the command body: index in byte 2, bank in byte 3 and, if userBitZero
// is set, the user-preset flag in bit 0 of byte 0. Index 255 ignores that flag, so 255 with the
// bit set still gives a non-user index.
Amp2MockDevice::Index Amp2MockDevice::bodyIndex(const MockCommand &c, bool userBitZero) const
{
    const quint8 index = c.bodyByte(2);
    const bool up = userBitZero && index != 255 ? (c.bodyByte(0) & 1) : false;
    return Index(index, up, c.bodyByte(3));
}

void Amp2MockDevice::dispatch(MockCommand &c)
{
    switch (c.type()) {
    case 1:
        // The live preset counts as modified only when the whole payload was applied.
        if (applyParameterValues(c.payload()))
            setLiveModified(true);
        else
            c.setResponseError();
        break;
    case 3:
        if (c.isRead()) {
            // Bit 1 asks for the custom controllers and excludes bit 5, which asks for the
            // crossover presets. With neither bit the answer is the preset list.
            if (c.crt0() & 0x02) {
                if (c.crt0() & 0x20)
                    MockCommand::refuse(MockCommand::BadRequest);
                c.responseBlock = m_cusCons.listData();
            } else if (c.crt0() & 0x20) {
                c.responseBlock = crossoverPresetListData();
            } else {
                c.responseBlock = presetListAnswer(c, m_brand);
            }
        } else if (c.crt0() & 0x01) {
            // For writes, bit 0 separates a new preset order from a brand map.
            reorderPresets(c);
        } else {
            setBrandMap(c);
        }
        break;
    case 4:
        if (c.isRead())
            c.replaceResponsePayload(activePresetAnswer());
        else
            activatePreset(c);
        break;
    case 5:
        // The command carries no bank for a deletion, so bank 0 is used.
        deletePreset(Index(c.bodyByte(2), c.bodyByte(0) & 1, 0));
        break;
    case 6:
        if (c.isRead())
            c.responseBlock = storedImage(bodyIndex(c, true));
        else
            storePresetImage(bodyIndex(c, true), c.block());
        break;
    case 7:
        if (c.isRead())
            MockCommand::refuse(MockCommand::BadRequest);
        // The bits of the first control byte choose what is erased; none of them set means
        // everything.
        erase(c.crt0());
        break;
    case 16:
        if (c.isRead())
            m_cusCons.answerValues(c, *binaryConverter);
        else
            setCusConValues(MockCommand::listEntryName(c.cusConRecordEntry()), c.block());
        break;
    default:
        MockCommand::refuseUnsupported(c.type());
    }
}

// Applies a sequence of 16-byte records: flags in byte 0, the address in bytes 2 to 11, a
// little-endian value in bytes 12 to 15. Fewer than 16 bytes left over at the end are ignored. A
// record that cannot be applied ends the pass with false, and those before it stay applied.
bool Amp2MockDevice::applyParameterValues(const QByteArray &payload)
{
    constexpr int recordSize = 16;
    qint64 at = 0;
    while (payload.size() - at >= recordSize) {
        const QByteArray record = payload.mid(int(at), recordSize);
        at += recordSize;
        const TIAddr address = MockCommand::addressFromTagIdPath(record.mid(2, 10));
        const qint32 value = qFromLittleEndian<qint32>(record.constData() + 12);
        const bool isText = quint8(record.at(0)) & 1;
        const Pxa::TreeItemDescription *description = mutableLivePreset()->itemDescription(address.lastTag());
        // An address whose description has child specs names a branch of the tree, not a value: 1
        // adds such a branch to its parent and 0 removes it.
        if (description && !description->childSpecs().empty()) {
            TreeItem *parentItem = mutableLivePreset()->findItem(address.parent());
            if (!parentItem)
                return false;
            if (value == 1) {
                parentItem->addChild(address.lastTag());
            } else if (value == 0) {
                // A removal needs the exact branch, so the last step's tag and index both count.
                TreeItem *child = parentItem->findChild(address.lastTag(), address.at(address.size() - 1).index);
                if (!child)
                    return false;
                parentItem->removeChild(child);
            } else {
                qCWarning(lcDevices).noquote() << "Unsupported value" << value << "for addr" << address.toString();
                return false;
            }
        } else {
            TreeItem *item = mutableLivePreset()->findItem(address);
            if (!item) {
                qCWarning(lcDevices).noquote() << "Ignoring command for" << address.toString();
                return false;
            }
            // For a text, the value field is its length. The unsigned cast turns a negative length
            // into a huge one, which the minimum then cuts. Of a 20-byte payload whose record
            // states 10 characters, 20 - 16 = 4 are taken.
            if (isText) {
                // The text follows the record; a length beyond the payload is cut to what is there.
                const qint64 length = qMin<qint64>(quint32(value), payload.size() - at);
                item->setValue(QString::fromLatin1(payload.mid(int(at), int(length))));
                // Skips the text, so that the next record is read from behind it.
                at += length;
            } else {
                item->setBinaryValue(value);
            }
        }
        // Stored after each record, so that image and tree still agree when a later record fails.
        storeLiveImage();
    }
    // One pass after the last record is enough, since the effect depends on the final tree only.
    refreshCusConEffect();
    return true;
}

void Amp2MockDevice::writeDeviceData(const QByteArray &payload)
{
    // Bit 0 of the first byte tells extension records, which start behind two leading bytes, from
    // a single device-data entry, which is passed on whole.
    if (payload.size() > 0 && (quint8(payload.at(0)) & 1)) {
        applyExtensionRecords(payload.mid(2));
    } else {
        writeDeviceDataEntry(payload);
    }
    emit deviceDataChanged(this);
}

void Amp2MockDevice::applyExtensionRecords(const QByteArray &records)
{
    applyModelRecord(records, ModelKind);
    // The record is 14 bytes long: the flags are in byte 2 and the 8-byte hash in bytes 6 to 13.
    if (const auto password = MockExtensionRecords::lastRecord(records, PasswordKind, 14)) {
        const quint8 flags = quint8(password->at(2));
        // Bits 0 and 1 say which setting the record changes, bits 2 and 3 give the new state. So
        // 0x05 sets a password, 0x01 clears it, 0x0A locks the user interface and 0x02 unlocks it;
        // a setting whose change bit is clear stays as it was.
        if (flags & 0x01) {
            m_passwordHash = (flags & 0x04) ? password->mid(6, 8) : QByteArray();
            mutableDeviceData().setFlag(Pxa::DeviceData::PinSet, flags & 0x04);
        }
        if (flags & 0x02)
            mutableDeviceData().setFlag(Pxa::DeviceData::UiLocked, flags & 0x08);
        // The hash itself is a secret: only whether one is set is logged.
        qCDebug(lcDevices).noquote() << "Mock -> setPw. flags:" << QStringLiteral("0b%1").arg(flags, 0, 2)
                                     << "pwHash:" << (m_passwordHash.isEmpty() ? "none" : "hash set");
    }
}

QByteArray Amp2MockDevice::crossoverPresetListData() const
{
    // Four zero bytes lead the list, so a device without crossover presets answers with just
    // these.
    QByteArray data(4, '\0');
    for (const auto &stored : images()) {
        // User presets and the live image are left out; rebuildPresetList lists the user presets.
        if (stored.first.up || stored.first == MockCommand::liveIndex())
            continue;
        // Each image has to be decoded, because its type and the fields of its record are known
        // only from the preset itself. The pointer owns the decoded preset for this round.
        std::unique_ptr<Pxa::DPreset> preset(binaryConverter->presetFromBinary(stored.second));
        if (preset->presetTypeId() == 4000)
            data += xoverPresetInfoRecord(*preset, stored.first);
        else
            qCDebug(lcDevices).noquote() << "Ignoring preset type"
                                         << "PTI" << preset->presetTypeId() << "@" << stored.first;
    }
    return data;
}

void Amp2MockDevice::setBrandMap(const MockCommand &c)
{
    // Bit 3 marks a brand map; another write without bit 0 is refused.
    if (!(c.crt0() & 0x08)) {
        qCWarning(lcDevices).noquote() << "Preset reordering not implemented.";
        MockCommand::refuse(MockCommand::Internal);
    }
    Pxa::ByteReader r(c.block());
    // With bit 6, a 32-bit word precedes the map and must be read for the rest to line up. The
    // brand is its second-lowest byte: 0x00000500 gives 5.
    if (c.crt0() & 0x40)
        m_brand = quint8((r.u32() >> 8) & 0xFF);
    qCDebug(lcDevices).noquote() << "Parsing brand map:";
    // The low byte must be 1 and the high byte counts the entries: 0x0301 announces three.
    const quint16 head = r.u16();
    if ((head & 0xFF) != 1)
        MockCommand::refuse(MockCommand::BadRequest);
    const int n = head >> 8;
    for (int k = 0; k < n; ++k) {
        // An entry is 42 bytes, a 10-byte key and a 32-byte brand text. The entries are read and
        // logged, not stored; the call changes only m_brand.
        Pxa::ByteReader entry = r.sub(42);
        const QByteArray key = MockCommand::terminatedName(entry.bytes(10), 10);
        const QByteArray brand = entry.fixedText(32);
        qCDebug(lcDevices).noquote() << "| Entry #" << k << QString::fromLatin1(key) << "->"
                                     << QString::fromLatin1(brand);
    }
}

void Amp2MockDevice::reorderPresets(const MockCommand &c)
{
    // The body word, then one index byte per preset of the category, in the
    // new order: every stored preset of the category exactly once.
    const bool up = c.crt0() & 0x04;
    const QByteArray order = c.body().mid(4);
    std::vector<Index> stored;
    for (const auto &image : images())
        if (image.first.up == up && !(image.first == MockCommand::liveIndex()))
            stored.push_back(image.first);
    std::vector<Index> ordered;
    for (char byte : order) {
        // The search covers only the presets not yet placed, so a repeated index is refused like
        // an unknown one. With 1, 2 and 3 stored, the order 2, 2, 1 fails at its second byte.
        const auto it = std::find_if(stored.begin(), stored.end(),
                                     [byte](const Index &index) { return index.index == quint8(byte); });
        if (it == stored.end()) {
            qCWarning(lcDevices).noquote() << "Preset order names no stored preset" << quint8(byte);
            MockCommand::refuse(MockCommand::BadRequest);
        }
        ordered.push_back(*it);
        stored.erase(it);
    }
    // What is left over was not named by the order; accepting that would lose its place in the
    // list.
    if (!stored.empty()) {
        qCWarning(lcDevices).noquote() << "Preset order leaves out" << int(stored.size()) << "stored presets";
        MockCommand::refuse(MockCommand::BadRequest);
    }
    // The other category keeps its order.
    for (const Index &index : m_listOrder)
        if (index.up != up)
            ordered.push_back(index);
    // Replaced only after all checks, so a refused order leaves the old one in force.
    m_listOrder = std::move(ordered);
    rebuildPresetList();
}

void Amp2MockDevice::activatePreset(const MockCommand &c)
{
    Index index;
    // Here the user flag is bit 1 of byte 1, and the bank, present only with bit 3 of the second
    // control byte, is in byte 4. This differs from the layout that bodyIndex reads.
    const bool withBank = c.crt1() & 0x08;
    // A body too short for the bank takes its index from brokenMessageIndex; that index still has
    // to name an existing image below.
    if (withBank && c.body().size() < 6)
        index = MockCommand::brokenMessageIndex(4);
    else
        index = Index(c.bodyByte(2), c.bodyByte(1) & 0x02, withBank ? c.bodyByte(4) : 0);
    const bool keep = c.crt0() & 0x08;
    // A recall of an empty slot is refused before anything changes.
    if (!hasImage(index))
        MockCommand::refuse(MockCommand::UnknownResource);
    makeActive(index, keep);
}

// Makes a stored preset the live one, for commands and for recallStoredPreset. Callers first check
// that the image exists.
void Amp2MockDevice::makeActive(const Index &index, bool keepModified)
{
    setActivePresetReferences(index, Index(0, false, 0), keepModified ? isLiveModified() : false);
    // The source is the syncer's active index, so the references must be set before this line.
    // Without an active index the live index stands in.
    copyToLive(presetListSyncer->activeIdx().value_or(MockCommand::liveIndex()));
    // The new live tree has other gains, delays and free equalizers, so the controllers' effect
    // has to be worked out again.
    refreshCusConEffect();
    if (!keepModified)
        setLiveModified(false);
}

void Amp2MockDevice::storePreset(const Index &index, const Pxa::DPreset &preset)
{
    // Goes through the image path, so that the list and, for the live index, the tree follow.
    storePresetImage(index, binaryConverter->binaryFromPreset(preset));
}

bool Amp2MockDevice::recallStoredPreset(const Index &index)
{
    // Answers false where activatePreset would refuse, because no command is being served here.
    // The live index is not a stored preset to recall.
    if (index == MockCommand::liveIndex() || !hasImage(index))
        return false;
    makeActive(index, false);
    return true;
}

void Amp2MockDevice::deletePreset(const Index &index)
{
    eraseImage(index);
    // Without this, a preset stored later under the same index would take the deleted one's place
    // instead of coming behind the ordered ones.
    m_listOrder.erase(std::remove(m_listOrder.begin(), m_listOrder.end(), index), m_listOrder.end());
    rebuildPresetList();
}

void Amp2MockDevice::storePresetImage(const Index &index, const QByteArray &image)
{
    storeImage(index, image);
    rebuildPresetList();
    // The tree was decoded from the previous live image and has to be rebuilt from the new one.
    if (index == MockCommand::liveIndex())
        livePresetFromImage();
}

// Clears one part per call, and the order of the tests decides when several bits are set: bit 0,
// then bit 2, then bit 1. Flags 0x06 therefore clear the custom controllers and leave the live
// preset alone; 0 erases everything.
void Amp2MockDevice::erase(quint8 flags)
{
    if (flags & 0x01) {
        qCDebug(lcDevices).noquote() << "Erasing Factory Preset Libs...";
        m_brand = 255;
        // Only banks 16 to 31, both included, belong to these libraries; presets in other banks
        // stay.
        eraseImages([](const Index &index) { return index.bank >= 16 && index.bank <= 31; });
        rebuildPresetList();
    } else if (flags & 0x04) {
        qCDebug(lcDevices).noquote() << "Erasing CusCons...";
        m_cusCons.clear();
        refreshCusConEffect();
    } else if (flags & 0x02) {
        resetLivePreset();
    } else {
        eraseAllImages();
        m_listOrder.clear();
        m_cusCons.clear();
        resetLivePreset();
        // Comes last, so that the list shows what is left after all the steps above.
        rebuildPresetList();
    }
}

void Amp2MockDevice::resetLivePreset()
{
    qCDebug(lcDevices).noquote() << "Resetting live preset...";
    // The amplifier keeps its outputs and their amplifier channels, as it left
    // the factory: every output free (input reference 255), so that channels
    // can be given to it again. An empty tree would leave no output at all.
    const std::unique_ptr<Pxa::DPreset> fresh = createDefaultAmp2GlobalPreset(registry());
    setLivePreset(*fresh);
}

void Amp2MockDevice::setCusConValue(const QByteArray &payload)
{
    // The head of the command: flags in byte 0, the name in bytes 2 to 24, the control's position
    // in byte 25 and its type in byte 26, together 27 bytes. The value follows.
    constexpr int recordSize = 27;
    if (payload.size() < recordSize) {
        qCWarning(lcDevices).noquote() << "Illegal CusCon command:" << payload.toHex();
        MockCommand::refuse(MockCommand::BadRequest);
    }
    const quint8 crt0 = quint8(payload.at(0));
    const QByteArray name = MockCommand::terminatedName(payload.mid(2, 23), 23);
    const int position = quint8(payload.at(25));
    const int type = quint8(payload.at(26));
    const QByteArray value = payload.mid(recordSize);
    MockCusConStore::Entry *entry = m_cusCons.find(name);
    if (!entry) {
        qCWarning(lcDevices).noquote() << "CusCon command refers to non-existing cusCon:" << QString::fromLatin1(name);
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    // Bit 1 addresses the whole controller: the first value byte is its bypass, and position and
    // type are not looked at.
    if (crt0 & 0x02) {
        if (value.isEmpty()) {
            qCWarning(lcDevices).noquote() << "Missing bypass flag in tV2CusConLiveCommandMsg";
            MockCommand::refuse(MockCommand::BadRequest);
        }
        const bool old = entry->second.isBypass;
        entry->second.isBypass = value.at(0) != 0;
        qCDebug(lcDevices).noquote() << "Setting CusCon Bypass on" << QString::fromLatin1(name) << "@"
                                     << ":" << old << "-->" << entry->second.isBypass;
        refreshCusConEffect();
        return;
    }
    const auto &controls = entry->first.controls();
    // The position comes from an unsigned byte, so only the upper bound needs a test.
    if (position >= controls.size()) {
        qCWarning(lcDevices).noquote() << "ctlPosition" << position << "not existant in cusCon"
                                       << QString::fromLatin1(name);
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    const Pxa::CusConCtlDefinition &control = controls.at(position);
    // The type in the message must agree with the definition, since it decides how the value bytes
    // are decoded.
    if (type != int(control.type)) {
        qCWarning(lcDevices).noquote() << "ctlType mismatch in cusCon" << QString::fromLatin1(name) << ": got" << type
                                       << "expected" << int(control.type);
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    const auto decoded = binaryConverter->ctlValueFromPayload(value, quint8(type), 6502);
    if (!decoded) {
        qCWarning(lcDevices).noquote() << "FAIL: unknown ctlType";
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    Pxa::CusConCtlValue &stored = entry->second.ctlValues[position];
    // Gain, delay and equalizer values are only stored, and take effect on a copy of the tree
    // through refreshCusConEffect. A mute is not stored with the controller but written to the
    // outputs of the live preset.
    switch (control.type) {
    case Pxa::Gain:
    case Pxa::Delay:
    case Pxa::EqParametric:
        qCDebug(lcDevices).noquote() << "Setting" << type << "on" << QString::fromLatin1(name) << "@" << position
                                     << ":" << stored.value << (stored.isBypass ? "BYPASS" : "-") << "-->" << *decoded
                                     << ((crt0 & 0x01) ? "BYPASS" : "-");
        stored.value = *decoded;
        stored.isBypass = crt0 & 0x01;
        break;
    case Pxa::Mute: {
        qCDebug(lcDevices).noquote() << "Setting absolute" << type << "on" << QString::fromLatin1(name) << "@"
                                     << position << ":" << stored.value << "-->" << *decoded;
        const int state = decoded->toInt();
        // Only the two definite states can be written to an output; anything else is refused
        // before the tree changes.
        if (state != Pxa::NotMuted && state != Pxa::Muted)
            MockCommand::refuse(MockCommand::BadRequest);
        // A controller may connect to several devices; connections with another unique id are
        // skipped.
        for (const Pxa::CusConConnection &connection : control.connections) {
            if (connection.deviceUniqueId != uniqueId())
                continue;
            for (const TIAddr &output : outputAddrsByComponentChannel(*mutableLivePreset(), connection.address))
                mutableLivePreset()->setValue(output.child(QStringLiteral("mute")), state == Pxa::Muted);
        }
        // One store after all outputs are set brings the image in line with the tree.
        storeLiveImage();
        break;
    }
    default:
        qCWarning(lcDevices).noquote() << "FAIL: unsupported ctlCategory";
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    refreshCusConEffect();
}

void Amp2MockDevice::removeCusCon(const QByteArray &name)
{
    // The removed controller's values are added to the live tree, so what it did remains. It has
    // already left the store, so the refresh below does not count it twice: a gain of 3 moves from
    // the controller into the tree.
    applyCusConValues(m_cusCons.take(name), *mutableLivePreset());
    // The sums may leave the permitted ranges, so they are repaired before the image is stored.
    MockPresetTools::repairValues(*mutableLivePreset());
    storeLiveImage();
    refreshCusConEffect();
}

void Amp2MockDevice::setCusConValues(const QByteArray &name, const QByteArray &block)
{
    MockCusConStore::Entry *entry = m_cusCons.find(name);
    if (!entry) {
        qCWarning(lcDevices).noquote() << "Received CusConTransfer reffering to non-existing cusCon:"
                                       << QString::fromLatin1(name);
        MockCommand::refuse(MockCommand::UnknownResource);
    }
    const auto values = binaryConverter->cusConValuesFromBinary(block);
    if (!values) {
        qCWarning(lcDevices).noquote() << "Received broken CusCon values:" << block.toHex();
        MockCommand::refuse(MockCommand::BadRequest);
    }
    for (const Pxa::CusConCtlValue &v : values->ctlValues) {
        // A mute changes outputs directly in setCusConValue, so a transfer of values may carry it
        // only without a state.
        if (v.type == quint8(Pxa::Mute) && v.value.toInt() != Pxa::NoState) {
            qCWarning(lcDevices).noquote()
                << "Setting Mute state via MsgCusConTransfer is not supported => BAD_REQUEST";
            MockCommand::refuse(MockCommand::BadRequest);
        }
    }
    // The values must fit the controller's definition, because setCusConValue indexes them by the
    // position of the control.
    if (!entry->first.valuesMatch(*values)) {
        qCWarning(lcDevices).noquote() << "Received inconsistent CusCon values:" << block.toHex();
        MockCommand::refuse(MockCommand::BadRequest);
    }
    // Assigned only after every check, so a refused transfer keeps the former values.
    entry->second = *values;
    refreshCusConEffect();
}

// Adds a controller's values to the given tree and returns a bit for each channel that had no room
// for an equalizer band. The caller picks the tree: a copy for testing, the live one when the
// controller is removed.
quint8 Amp2MockDevice::applyCusConValues(const MockCusConStore::Entry &entry, Pxa::DPreset &preset) const
{
    quint8 channels = 0;
    if (entry.second.isBypass)
        return channels;
    const auto &controls = entry.first.controls();
    for (int i = 0; i < controls.size() && i < entry.second.ctlValues.size(); ++i) {
        const Pxa::CusConCtlValue &value = entry.second.ctlValues.at(i);
        if (value.isBypass)
            continue;
        for (const Pxa::CusConConnection &connection : controls.at(i).connections) {
            // Skips connections to other devices and addresses that this tree does not hold.
            if (connection.deviceUniqueId != uniqueId() || !preset.exists(connection.address))
                continue;
            TreeItem *item = preset.item(connection.address);
            switch (controls.at(i).type) {
            case Pxa::Gain:
                MockPresetTools::addGain(item, value.value);
                break;
            case Pxa::Delay:
                if (TreeItem *d = item->findChild(QStringLiteral("delay192")))
                    d->setValue(d->value().toInt() + value.value.toInt());
                break;
            case Pxa::EqParametric: {
                const int bands = value.value.value<Pxa::CusConEqValue>().bandCount();
                for (int b = 0; b < bands; ++b) {
                    // Bands are added until the item takes no more. With room for two and three
                    // bands wanted, the first two are added and the third marks the channel.
                    if (item->canAddChild(QStringLiteral("eq"))) {
                        item->addChild(QStringLiteral("eq"));
                        continue;
                    }
                    const int channel = connection.address.at(connection.address.size() - 1).index;
                    if (channel < 0 || channel > 7)
                        MockCommand::refuse(MockCommand::Internal); // no bit for this channel
                    // Channel 3 sets 0x08; the result has eight bits, hence the range test above.
                    channels |= quint8(1u << channel);
                    // Leaves the band loop: one missing band already marks the channel.
                    break;
                }
                break;
            }
            default:
                break;
            }
        }
    }
    return channels;
}

void Amp2MockDevice::refreshCusConEffect()
{
    if (!livePreset())
        return;
    // The values are added to a clone, so the live preset keeps its own and repeated refreshes do
    // not pile up.
    std::unique_ptr<Pxa::DPreset> copy(livePreset()->clone());
    quint8 eqChannels = 0;
    // All controllers go into the same copy, because two gains that are valid one by one may
    // exceed the range together.
    for (const auto &entry : m_cusCons.entries())
        eqChannels |= applyCusConValues(entry.second, *copy);
    quint64 present = 0, badGain = 0, badDelay = 0, badEq = 0;
    const QList<TreeItem *> inputs =
        copy->itemsMatching(Pxa::TIBA({TIAddr{"device", "input", Pxa::AnyIndex}}));
    // Each set has 64 bits, one per input in the order found; a larger shift would be undefined.
    for (int n = 0; n < inputs.size() && n < 64; ++n) {
        const quint64 bit = quint64(1) << n;
        present |= bit;
        if (!MockPresetTools::childValueValid(inputs.at(n), QStringLiteral("gain")))
            badGain |= bit;
        if (!MockPresetTools::childValueValid(inputs.at(n), QStringLiteral("delay192")))
            badDelay |= bit;
        // eqChannels covers channels 0 to 7 only, so later inputs never get this bit.
        if (n < 8 && (eqChannels & (1u << n)))
            badEq |= bit;
    }
    QByteArray record;
    Pxa::ByteWriter w(&record);
    w.u8(EffectKind).u8(EffectLength);
    w.write<quint64>(present).write<quint64>(badGain).write<quint64>(badDelay).write<quint64>(badEq).zeros(32);
    // Takes the place of the earlier effect record, the first of which came from
    // initialExtensions.
    replaceExtensionRecord(record);
    emit deviceDataChanged(this);
}

void Amp2MockDevice::rebuildPresetList()
{
    // Stored presets in the order last set, the rest behind them in Index order.
    std::vector<std::pair<Index, const QByteArray *>> listed;
    for (const Index &index : m_listOrder) {
        // An index that is still in the order but has no image any more is skipped.
        const auto it = images().find(index);
        if (it != images().end())
            listed.emplace_back(it->first, &it->second);
    }
    for (const auto &stored : images())
        if (std::find(m_listOrder.begin(), m_listOrder.end(), stored.first) == m_listOrder.end())
            listed.emplace_back(stored.first, &stored.second);
    QByteArray records;
    int count = 0;
    for (const auto &[index, image] : listed) {
        // A pair of references, so the image is not copied; the pointers stay valid as the loop
        // stores and erases nothing.
        const std::pair<const Index &, const QByteArray &> stored(index, *image);
        // This list holds user presets only. The live image is no stored preset and is left out
        // too.
        if (!stored.first.up || stored.first == MockCommand::liveIndex())
            continue;
        records += extendedRecord(1, stored.first, stored.second.size(),
                                  MockPresetTools::presetName(*binaryConverter, stored.second));
        ++count;
    }
    setPresetList(records, count, true);
}

void Amp2MockDevice::emitMonitoring()
{
    // The demo programme on every physical input: a level that moves 6 dB
    // either side of the alignment level of -18 dB full scale.
    std::uniform_real_distribution<float> programmeDb(-24.0f, -12.0f);
    float levels[12];
    // Decibels to amplitude: -24 dB gives about 0.063 and -12 dB about 0.25.
    for (float &level : levels)
        level = std::pow(10.0f, programmeDb(monitoringGenerator()) / 20.0f);
    quint32 aboveNoise = 0, clipping = 0;
    for (int n = 0; n < 12; ++n) {
        // The threshold 1e-5 is -100 dB. With the range above, all twelve bits come out set
        // (0xFFF) and no clipping bit does.
        if (std::abs(levels[n]) > 1e-5f)
            aboveNoise |= 1u << n;
        if (levels[n] > 0.99f)
            clipping |= 1u << n;
    }
    // A live preset must exist by now, as it is dereferenced here and for the outputs.
    const QVector<int> inputTypes =
        intValuesAt(*livePreset(), Pxa::TIBA({TIAddr{"device", "input", Pxa::AnyIndex, "inputtype"}}));
    // What each output would carry before its limiter, and what it carries:
    // the limiter holds it at full scale.
    float routed[4];
    float channels[4];
    for (int o = 0; o < 4; ++o) {
        routed[o] = routedOutputLevel(*livePreset(), o, levels);
        // Both values are kept: the limited one is reported as the output's level, the unlimited
        // one shows how far the limiter had to reduce it.
        channels[o] = std::min(routed[o], 1.0f);
    }
    // The speaker summary that a real amplifier reports: thermal and supply
    // limiter loads from the mean channel and level values, and the largest
    // reduction of the output records as the first gain factor.
    float meanChannel = 0.0f;
    float largestRouted = 0.0f;
    for (int o = 0; o < 4; ++o) {
        meanChannel += channels[o] / 4.0f;
        largestRouted = std::max(largestRouted, routed[o]);
    }
    float meanLevel = 0.0f;
    for (float l : levels)
        meanLevel += l / 12.0f;
    // Maps 0 to 1 onto 0 to 255 and holds larger values at 255: 0.25 gives 63.75, rounded to 64.
    auto load = [](float v) { return quint8(std::lround(255.0f * std::min(1.0f, v))); };

    QByteArray record;
    Pxa::ByteWriter w(&record);
    // Blocks 7, 6 and 2 (the speaker summary), and block 4 (no bytes of its
    // own), which announces the output records after the levels.
    w.u8(1).u8(12).u8(4).u8(4);
    // Pairs of block number and byte length. The fields below must add up to them in this order:
    // 32 for block 7, 20 for block 6, 16 for block 2, and 0 for block 4.
    w.u8(7).u8(32).u8(6).u8(20).u8(2).u8(16).u8(4).u8(0);
    w.u32(7).u16(4500).u16(4500).u16(224).u16(224).u16(224).u16(224).u8(42).u8(42).u8(42).u8(42).zeros(12);
    w.u32(aboveNoise).u32(clipping);
    // The block has room for eight channels; 16 fills the places for which the preset has no
    // input.
    for (int i = 0; i < 8; ++i)
        w.u8(quint8(i < inputTypes.size() ? inputTypes.at(i) : 16));
    w.u32(0);
    w.u8(load(meanChannel)).u8(load(meanLevel)).zeros(2);
    // A largest routed level of 2.0 gives the factor 0.5; up to full scale the factor is 1.
    w.f32(largestRouted > 1.0f ? 1.0f / largestRouted : 1.0f).f32(1.0f).f32(1.0f);
    // The twelve input levels come first, then the four limited output levels; the output records
    // follow them.
    MockPresetTools::writeLevels(w, levels, 12);
    MockPresetTools::writeLevels(w, channels, 4);
    // Each output's limiter record: the peak limiter's reduction and the RMS
    // load, both relative to full scale.
    for (int o = 0; o < 4; ++o)
        w.f32(routed[o] > 1.0f ? 1.0f / routed[o] : 1.0f).f32(1.0f).u8(load(routed[o])).zeros(3);
    emit receivedMonitoringData(this, Pxa::MonitoringData(record), 0);
}

} // namespace Pxl
