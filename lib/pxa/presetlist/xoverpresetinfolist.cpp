/*
 * Parses back-to-back binary records into three nested levels, product line, speaker component and
 * preset, each a vector in order of first appearance. The constructor decodes a record and hands
 * it to add, which creates missing levels and refuses a preset id repeated within its component.
 * Look-ups search the vectors linearly and express a place as a Position, a set of three
 * subscripts that the methods ending in At read through. Since add appends at each level, it does
 * not shift existing positions.
 */
#include "pxa/presetlist/xoverpresetinfolist.h"

#include <QDebug>

#include "pxa/core/bytereader.h"
#include "pxa/presetlist/presetlisterrors.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/core/logcategories.h"

namespace Pxa {

namespace {

// A Latin-1 text field that must hold its terminating zero within the width.
QString terminatedText(const char *head, int offset, int width)
{
    const char *field = head + offset;
    // The search stops at the field's width, so a missing zero cannot make the text run into the
    // next field. Bytes after the first zero are ignored: a zero at place 5 gives five characters.
    const void *nul = std::memchr(field, 0, size_t(width));
    if (!nul)
        throw TreeImportFailure(QStringLiteral("Name misses 0 termination"));
    return QString::fromLatin1(field, int(static_cast<const char *>(nul) - field));
}

} // namespace

XoverPresetInfoList::XoverPresetInfoList(const QByteArray &bytes)
{
    ByteReader reader(bytes);
    // The loop ends once less than a record head is left, so a shorter remainder is ignored
    // without an error.
    while (reader.remaining() >= RecordHeadSize) {
        const QByteArray headBytes = reader.bytes(RecordHeadSize);
        const char *head = headBytes.constData();
        // The cast keeps counts above 127 positive where char is signed: byte 200 would otherwise
        // read as -56.
        const int channels = quint8(head[2]);
        // Each channel takes four bytes after the head. Checking the total first means the channel
        // loop below cannot run out of data.
        if (reader.remaining() < 4 * qint64(channels)) {
            throw PresetListParseFailed(QStringLiteral("%1 channels claimed, %2 bytes left")
                                            .arg(channels)
                                            .arg(reader.remaining()));
        }
        Info info;
        // The text fields lie back to back from byte 8 to byte 151, ids 16 bytes wide and names
        // 24. A field without its zero throws out of the constructor, unlike a duplicate, which is
        // only skipped.
        info.productLineName = terminatedText(head, 24, 24);
        info.speakerComponentName = terminatedText(head, 64, 24);
        info.productLineId = terminatedText(head, 8, 16);
        info.speakerComponentId = terminatedText(head, 48, 16);
        info.presetId = terminatedText(head, 88, 16);
        info.presetDisplayName = terminatedText(head, 104, 24);
        info.presetName = terminatedText(head, 128, 24);
        info.sampleRate = quint8(head[3]);
        // Byte 1 is the slot and byte 0 the bank; the up flag is set to false for each record.
        info.location = PresetInfoList::Index(quint8(head[1]), false, quint8(head[0]));
        info.channelCategories.reserve(channels);
        // Only the low byte of each 32-bit word is kept, so 0x00000103 gives 3. All words must be
        // read, or the next head would start at the wrong place.
        for (int i = 0; i < channels; ++i)
            info.channelCategories.append(int(reader.u32() & 0xFFu));
        // The first record with an id wins. The reader is already past the whole record here, so
        // parsing goes on with the next one.
        try {
            add(info);
        } catch (const DuplicateInfoException &e) {
            qCWarning(lcImage2).noquote() << "Ignoring duplicate meta:" << e.first() << e.second();
        }
    }
}

int XoverPresetInfoList::productLineAt(const QString &productLineId) const
{
    for (int i = 0; i < m_productLines.size(); ++i) {
        if (m_productLines[i].first == productLineId)
            return i;
    }
    return -1;
}

int XoverPresetInfoList::componentAt(const ProductLine &line, const QString &componentId)
{
    for (int i = 0; i < line.second.size(); ++i) {
        if (line.second[i].first == componentId)
            return i;
    }
    return -1;
}

void XoverPresetInfoList::add(const Info &info)
{
    int p = productLineAt(info.productLineId);
    if (p < 0) {
        m_productLines.append(ProductLine(info.productLineId, {}));
        p = m_productLines.size() - 1;
    }
    // Taken only after a possible append, which may move the elements and would invalidate an
    // earlier reference.
    ProductLine &line = m_productLines[p];
    int c = componentAt(line, info.speakerComponentId);
    if (c < 0) {
        line.second.append(Component(info.speakerComponentId, {}));
        c = line.second.size() - 1;
    }
    QVector<Entry> &entries = line.second[c].second;
    // Ids are compared within one component only; the same preset id may occur under another
    // component or product line. A level created just above has no entries to collide with, so the
    // exception leaves no empty level behind.
    for (const Entry &e : qAsConst(entries)) {
        if (e.first == info.presetId)
            throw DuplicateInfoException(info.productLineId + QLatin1Char('.') + info.speakerComponentId,
                                         info.presetId);
    }
    entries.append(Entry(info.presetId, info));
}

XoverPresetInfoList::Position XoverPresetInfoList::positionOf(const Key &key) const
{
    Position pos;
    // Resolved from the outer level inwards. The first id not found leaves -1 at its level, and
    // the deeper members keep their defaults.
    pos.productLine = productLineAt(key.productLineId);
    if (pos.productLine < 0)
        return pos;
    const ProductLine &line = m_productLines[pos.productLine];
    pos.component = componentAt(line, key.speakerComponentId);
    if (pos.component < 0)
        return pos;
    const QVector<Entry> &entries = line.second[pos.component].second;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].first == key.presetId) {
            pos.entry = i;
            break;
        }
    }
    return pos;
}

XoverPresetInfoList::Info XoverPresetInfoList::findInfo(const Key &key) const
{
    const Position pos = positionOf(key);
    // A key that does not match on all three levels gives a default Info, returned as a copy.
    return isValidPosition(pos) ? infoAt(pos) : Info();
}

const XoverPresetInfoList::Info &XoverPresetInfoList::infoAt(const Position &p) const
{
    // The position must exist, since at() does not tolerate a subscript out of range. The
    // reference refers into the list and lasts only while the vectors are unchanged.
    return m_productLines.at(p.productLine).second.at(p.component).second.at(p.entry).second;
}

QString XoverPresetInfoList::presetIdAt(const Position &p) const
{
    return m_productLines.at(p.productLine).second.at(p.component).second.at(p.entry).first;
}

QString XoverPresetInfoList::componentIdAt(const Position &p) const
{
    // The entry member is not used, so a position that is valid down to the component is enough.
    return m_productLines.at(p.productLine).second.at(p.component).first;
}

QString XoverPresetInfoList::productLineIdAt(const Position &p) const
{
    return m_productLines.at(p.productLine).first;
}

int XoverPresetInfoList::infoCountAt(const Position &p) const
{
    // Counts the presets of the component that the position lies in.
    return m_productLines.at(p.productLine).second.at(p.component).second.size();
}

int XoverPresetInfoList::groupCountAt(const Position &p) const
{
    // Counts the components of the product line; only the productLine member is used.
    return m_productLines.at(p.productLine).second.size();
}

int XoverPresetInfoList::presetCount() const
{
    int n = 0;
    for (const ProductLine &line : m_productLines) {
        for (const Component &c : line.second)
            n += c.second.size();
    }
    return n;
}

QString XoverPresetInfoList::productLineNameOf(const QString &productLineId) const
{
    const int p = productLineAt(productLineId);
    if (p < 0)
        return {};
    const ProductLine &line = m_productLines[p];
    if (line.second.isEmpty() || line.second.first().second.isEmpty())
        return {};
    // The name is stored with each preset, not with the line, so the first preset of the first
    // component speaks for the line. A different name in a later record has no effect.
    return line.second.first().second.first().second.productLineName;
}

QString XoverPresetInfoList::speakerComponentNameOf(const QString &productLineId, const QString &componentId) const
{
    const int p = productLineAt(productLineId);
    if (p < 0)
        return {};
    const int c = componentAt(m_productLines[p], componentId);
    if (c < 0)
        return {};
    const QVector<Entry> &entries = m_productLines[p].second[c].second;
    // As with the product line, the component's first preset supplies the name.
    return entries.isEmpty() ? QString() : entries.first().second.speakerComponentName;
}

QVector<XoverPresetInfoList::Position> XoverPresetInfoList::positionsOfComponent(const QString &productLineId,
                                                                                const QString &componentId) const
{
    QVector<Position> result;
    const int p = productLineAt(productLineId);
    if (p < 0)
        return result;
    const int c = componentAt(m_productLines[p], componentId);
    if (c < 0)
        return result;
    const int n = m_productLines[p].second[c].second.size();
    for (int e = 0; e < n; ++e)
        result.append(Position{e, c, p});
    return result;
}

QVector<XoverPresetInfoList::Position> XoverPresetInfoList::positionsOfProductLine(const QString &productLineId) const
{
    QVector<Position> result;
    const int p = productLineAt(productLineId);
    if (p < 0)
        return result;
    const QVector<Component> &components = m_productLines[p].second;
    // Positions come out component by component, with each component's presets in stored order.
    for (int c = 0; c < components.size(); ++c) {
        for (int e = 0; e < components[c].second.size(); ++e)
            result.append(Position{e, c, p});
    }
    return result;
}

QSet<PresetInfoList::Index> XoverPresetInfoList::deviceIndexes() const
{
    QSet<PresetInfoList::Index> result;
    for (const ProductLine &line : m_productLines) {
        for (const Component &c : line.second) {
            for (const Entry &e : c.second) {
                // Locations that hold another alternative of the variant are skipped, and presets
                // sharing an index give one element in the set.
                if (const auto *index = std::get_if<PresetInfoList::Index>(&e.second.location))
                    result.insert(*index);
            }
        }
    }
    return result;
}

QString XoverPresetInfoList::toString() const
{
    return QStringLiteral("XoverPresetInfoList(nPresets=%1,nProductLines=%2)")
        .arg(presetCount())
        .arg(m_productLines.size());
}

} // namespace Pxa
