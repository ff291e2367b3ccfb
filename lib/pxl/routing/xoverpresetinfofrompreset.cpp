/*
 * Reads the speaker metadata of a crossover preset into an Info or into the packed record of a
 * device, and resolves speaker preset references to an Info or a library row. Both readers start
 * from the same metadata item and speaker channel items, but the Info keeps the texts whole while
 * the record cuts them to fixed fields. A reference is turned into a key first, and the provider
 * or the row lookup then does the search. Two preset lists are matched by key as well.
 */
#include "pxl/routing/xoverpresetinfofrompreset.h"

#include <QtEndian>

#include <cstring>

#include "pxa/image/presetvalues.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/xoverpresetrowlookup.h"

namespace Pxl {

namespace {

const QString SpeakerChannelCategory = QStringLiteral("speaker-channel-category");
const QString SpeakerPresetRef = QStringLiteral("speaker-preset-ref");
constexpr int HighestChannelCategory = 11;

const Pxa::TIAddr &speakerMetaAddr()
{
    static const Pxa::TIAddr address{"device", "speaker-meta"};
    return address;
}

const Pxa::TIBA &speakerChannelMetaPatterns()
{
    static const Pxa::TIBA patterns =
        Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/speaker-channel-meta"));
    return patterns;
}

QString childText(const Pxa::TreeItem *item, const char *tag)
{
    return item->childValue(QString::fromLatin1(tag), 0).toString();
}

// The field at offset takes the text's Latin-1 bytes up to its width; the
// bytes after a shorter text stay zero, a text that fills the field has no
// terminating zero.
void putText(QByteArray &record, int offset, int width, const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    std::memcpy(record.data() + offset, bytes.constData(), size_t(qMin(width, bytes.size())));
}

void putUInt16(QByteArray &record, int offset, quint16 value)
{
    // The byte order is fixed here, so the record comes out the same on a big-endian host; 18000
    // (0x4650) is stored as 0x50, 0x46.
    qToLittleEndian(value, record.data() + offset);
}

// The item's description converts the tree value to the number used in binary data, so callers
// need not know how the tree represents it.
int binaryValueOf(const Pxa::TreeItem *item)
{
    return item->description()->binaryValueFromVariant(item->value());
}

} // namespace

Pxa::XoverPresetInfoList::Info xoverPresetInfoFromPreset(const Pxa::DPreset &preset,
                                                         const Pxa::XoverPresetInfoList::Location &location)
{
    const Pxa::TreeItem *meta = preset.item(speakerMetaAddr());
    Pxa::XoverPresetInfoList::Info info;
    info.productLineName = childText(meta, "product-line-name");
    info.speakerComponentName = childText(meta, "speaker-component-name");
    info.productLineId = childText(meta, "product-line-id");
    info.speakerComponentId = childText(meta, "speaker-component-id");
    info.presetId = childText(meta, "preset-id");
    info.presetDisplayName = childText(meta, "preset-display-name");
    info.presetName = Pxa::presetDeviceName(preset);
    info.sampleRate = quint8(binaryValueOf(preset.item(Pxa::TIAddr{"device", "samplerate"})));

    const QList<Pxa::TreeItem *> channels = preset.itemsMatching(speakerChannelMetaPatterns());
    for (const Pxa::TreeItem *channel : channels) {
        const int category = channel->childValue(SpeakerChannelCategory, 0).toInt();
        // As unsigned, a negative category becomes a very large number, so one comparison rejects
        // both -1 and 12 while 0 to 11 pass.
        if (uint(category) > uint(HighestChannelCategory))
            throw Pxa::TreeItemDataOutOfRange(category, SpeakerChannelCategory);
        info.channelCategories.append(category);
    }
    info.location = location;
    return info;
}

QByteArray xoverPresetInfoRecord(const Pxa::DPreset &preset, const Pxa::PresetInfoList::Index &index)
{
    const Pxa::TreeItem *meta = preset.item(speakerMetaAddr());
    const QList<Pxa::TreeItem *> channels = preset.itemsMatching(speakerChannelMetaPatterns());

    // The zero filling matters: short texts and the unused bytes of the channel words rely on it.
    // With four matched speaker channels the record has 152 + 16 = 168 bytes.
    QByteArray record(Pxa::XoverPresetInfoList::RecordHeadSize + 4 * channels.size(), '\0');
    record[0] = char(index.bank);
    record[1] = char(index.index);
    record[2] = char(preset.childCount(Pxa::TIAddr{"device"}, QStringLiteral("output")));
    record[3] = char(Pxa::presetSampleRateIndex(&preset));
    const QString band = QStringLiteral("nominal-band");
    putUInt16(record, 4, quint16(binaryValueOf(meta->child(band, 0))));
    putUInt16(record, 6, quint16(binaryValueOf(meta->child(band, 1))));

    // The text fields lie back to back: 8 + 16 = 24, 24 + 24 = 48, and so on until 128 + 24 = 152,
    // the size of the head. A changed width would move the fields after it.
    putText(record, 8, 16, childText(meta, "product-line-id"));
    putText(record, 24, 24, childText(meta, "product-line-name"));
    putText(record, 48, 16, childText(meta, "speaker-component-id"));
    putText(record, 64, 24, childText(meta, "speaker-component-name"));
    putText(record, 88, 16, childText(meta, "preset-id"));
    putText(record, 104, 24, childText(meta, "preset-display-name"));
    putText(record, 128, 24, Pxa::presetDeviceName(preset));

    int offset = Pxa::XoverPresetInfoList::RecordHeadSize;
    for (const Pxa::TreeItem *channel : channels) {
        // The category takes the first byte of its four-byte word; the other three stay zero.
        record[offset] = char(binaryValueOf(channel->child(SpeakerChannelCategory, 0)));
        offset += 4;
    }
    return record;
}

QVector<XoverPresetPositionPair> matchXoverPresetInfoLists(const Pxa::XoverPresetInfoList &a,
                                                           const Pxa::XoverPresetInfoList &b)
{
    QVector<XoverPresetPositionPair> pairs;
    for (int p = 0; p < a.productLineCount(); ++p) {
        // Position takes entry, component and product line in that order, so the zeros stand for
        // the levels below the one being counted.
        const int components = a.groupCountAt(Pxa::XoverPresetInfoList::Position{0, 0, p});
        for (int c = 0; c < components; ++c) {
            const int entries = a.infoCountAt(Pxa::XoverPresetInfoList::Position{0, c, p});
            for (int e = 0; e < entries; ++e) {
                const Pxa::XoverPresetInfoList::Position inA{e, c, p};
                // The lookup by key finds the entry wherever it sits in b; an entry that b lacks
                // gives an invalid position and no pair.
                const Pxa::XoverPresetInfoList::Position inB = b.positionOf(a.infoAt(inA).key());
                if (Pxa::XoverPresetInfoList::isValidPosition(inB))
                    pairs.append({e, c, p, inB.entry, inB.component, inB.productLine});
            }
        }
    }
    return pairs;
}

Pxa::XoverPresetInfoList::Info speakerPresetInfo(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress,
                                                 const Pxa::XoverPresetInfoProvider &provider)
{
    return speakerPresetInfoOfRef(preset.item(channelAddress.child(SpeakerPresetRef)), provider);
}

Pxa::XoverPresetInfoList::Info speakerPresetInfoOfRef(const Pxa::TreeItem *speakerPresetRef,
                                                      const Pxa::XoverPresetInfoProvider &provider)
{
    return provider.xoverPresetInfo(speakerPresetKey(speakerPresetRef));
}

std::optional<QPair<QString, int>> speakerPresetListEntry(const Pxa::DPreset &preset,
                                                          const Pxa::TIAddr &channelAddress,
                                                          const XoverPresetRowLookup &model)
{
    // With false the own list is searched first, and a hit there yields no row, since the lookup
    // returns one just for a preset found in a named library.
    return model.libraryRowOf(speakerPresetKey(preset.item(channelAddress.child(SpeakerPresetRef))), false);
}

} // namespace Pxl
