/*
 * Decodes fixed-size preset records into entry lists, answers look-ups on them and encodes them
 * again. Each append call adds one component's list. Look-ups by name or index and both encoders
 * use the first list, while combinedStateAt and isConsistent go through all lists. A look-up that
 * finds nothing gives an empty, default or -1 result instead of throwing. The free functions after
 * the class handle encoder mapping records, the manufacturer table and name validation without
 * touching the lists.
 */
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/tree/treeerrors.h"

#include <QTextCodec>

#include "pxa/core/bytereader.h"

namespace Pxa {

namespace {

// The accessors return references, so the empty result has to be an object that outlives the call.
const QVector<PresetInfoList::Entry> &emptyEntries()
{
    static const QVector<PresetInfoList::Entry> none;
    return none;
}

QString latin1Field(ByteReader &r, int width)
{
    return QString::fromLatin1(r.fixedText(width));
}

// Latin-1 bytes of the name, at most width, zero-filled to width (no
// terminator when the name fills the field).
QByteArray nameField(const QString &name, int width)
{
    // Cutting first keeps the padding count from going negative: with width 23, a 30-character
    // name is cut to 23 bytes and gets no zeros.
    QByteArray b = name.toLatin1().left(width);
    b.append(QByteArray(width - b.size(), '\0'));
    return b;
}

} // namespace

bool PresetInfoList::Index::operator<(const Index &o) const
{
    // When the flags differ exactly one is set, so !up is true just for the side without it.
    if (up != o.up)
        return !up;
    if (bank != o.bank)
        return bank < o.bank;
    return index < o.index;
}

PresetInfoList::Index &PresetInfoList::Index::operator++()
{
    // Slot 254 is the last of a bank: slot 254 of bank 0 is followed by slot 0 of bank 1. The up
    // flag is kept.
    if (index >= 254) {
        ++bank;
        index = 0;
    } else {
        ++index;
    }
    return *this;
}

uint qHash(const PresetInfoList::Index &i, uint seed)
{
    // Slot, bank and flag occupy separate ranges, so different indexes give different numbers
    // before hashing: slot 3, bank 2, flag set is 3 + 512 + 65536 = 66051.
    return ::qHash(uint(i.index) + 256u * i.bank + (i.up ? 65536u : 0u), seed);
}

QDebug operator<<(QDebug debug, const PresetInfoList::Index &i)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "PIL::Index(" << int(i.index) << ", up=" << (i.up ? "true" : "false") << ", bank=" << int(i.bank)
                    << ")";
    return debug;
}

void PresetInfoList::appendComponent(const QVector<Entry> &entries, int announcedValue)
{
    // A negative member means that no value is held yet. After that the smallest wins: 10 followed
    // by 8 leaves 8.
    m_announcedValue = m_announcedValue < 0 ? announcedValue : qMin(m_announcedValue, announcedValue);
    m_components.append(entries);
}

void PresetInfoList::appendExtendedRecords(ByteReader &r, int count, int announcedValue)
{
    QVector<Entry> entries;
    for (int k = 0; k < count; ++k) {
        // Each record has its own 32-byte reader: five single bytes, a four-byte integer and the
        // 23-byte name. The outer reader therefore moves on by whole records.
        ByteReader rec = r.sub(ExtendedRecordSize);
        Entry e;
        const quint8 flags = rec.u8();
        e.index.up = flags & 0x01;
        // Bit 0x04 takes precedence over 0x02, so flags of 0x07 give state 2 with up set.
        e.state = (flags & 0x04) ? 2 : (flags & 0x02) ? 1 : 0;
        e.index.bank = rec.u8();
        e.index.index = rec.u8();
        e.baseIndex.bank = rec.u8();
        e.baseIndex.index = rec.u8();
        e.extra = rec.i32();
        e.name = latin1Field(rec, NameWidth);
        entries.append(e);
    }
    // Reached only after all records were read, so an exception midway leaves the components and
    // the announced value unchanged.
    appendComponent(entries, announcedValue);
}

void PresetInfoList::appendBasicRecords(ByteReader &r, int count, int announcedValue, bool clearUp)
{
    QVector<Entry> entries;
    for (int k = 0; k < count; ++k) {
        ByteReader rec = r.sub(BasicRecordSize);
        // This format carries no bank, state or extra value; those keep the defaults 0, 0 and -1.
        Entry e;
        e.index.index = rec.u8();
        e.index.up = rec.u8() & 0x01;
        e.baseIndex.index = rec.u8();
        e.name = latin1Field(rec, NameWidth);
        // The bytes have been consumed either way; clearing only discards what they said.
        if (clearUp) {
            e.index.up = false;
            e.baseIndex.index = 0;
        }
        entries.append(e);
    }
    appendComponent(entries, announcedValue);
}

const QVector<PresetInfoList::Entry> &PresetInfoList::entries() const
{
    return m_components.isEmpty() ? emptyEntries() : m_components.first();
}

const QVector<PresetInfoList::Entry> &PresetInfoList::componentEntries(int component) const
{
    return component >= 0 && component < m_components.size() ? m_components.at(component) : emptyEntries();
}

int PresetInfoList::count(int component) const
{
    return component >= 0 && component < m_components.size() ? m_components.at(component).size() : 0;
}

QString PresetInfoList::nameAt(int position) const
{
    return entries().value(position).name;
}

PresetInfoList::Index PresetInfoList::indexAt(int position) const
{
    // Out of range this gives the default Index, which equals slot 0 of bank 0; check the position
    // against count() where the difference matters.
    return entries().value(position).index;
}

PresetInfoList::Index PresetInfoList::indexAt(int position, int component) const
{
    if (component < 0 || component >= m_components.size())
        return Index();
    return m_components.at(component).value(position).index;
}

int PresetInfoList::positionOf(const Index &index) const
{
    const auto &e = entries();
    // The first match wins when several entries share an index.
    for (int i = 0; i < e.size(); ++i)
        if (e.at(i).index == index)
            return i;
    return -1;
}

QString PresetInfoList::nameOf(const Index &index) const
{
    const int p = positionOf(index);
    return p < 0 ? QString() : entries().at(p).name;
}

QString PresetInfoList::baseNameAt(int position) const
{
    const auto &e = entries();
    if (position < 0 || position >= e.size())
        return QString();
    // The base is searched in the same first list. The record readers leave baseIndex.up false, so
    // only an entry without the flag can match.
    return nameOf(e.at(position).baseIndex);
}

bool PresetInfoList::containsName(const QString &name) const
{
    for (const Entry &e : entries())
        if (e.name == name)
            return true;
    return false;
}

// Gives 1 only if every component has state 1 at the position, 2 if one has state 2 or lacks the
// position, and 0 otherwise. States 1 and 0 give 0; states 1 and 1 with a third list too short
// give 2. Without components the result is 1.
int PresetInfoList::combinedStateAt(int position) const
{
    bool allOne = true;
    bool missingOrTwo = false;
    for (const auto &component : m_components) {
        if (position < 0 || position >= component.size()) {
            allOne = false;
            missingOrTwo = true;
            continue;
        }
        const int s = component.at(position).state;
        if (s != 1)
            allOne = false;
        if (s == 2)
            missingOrTwo = true;
    }
    if (allOne)
        return 1;
    return missingOrTwo ? 2 : 0;
}

bool PresetInfoList::isConsistent() const
{
    if (m_components.isEmpty())
        return true;
    const auto &first = m_components.first();
    for (int c = 1; c < m_components.size(); ++c) {
        const auto &other = m_components.at(c);
        if (other.size() != first.size())
            return false;
        // Only names and indexes must agree; state, base index and extra may differ between
        // components.
        for (int i = 0; i < first.size(); ++i)
            if (other.at(i).name != first.at(i).name || !(other.at(i).index == first.at(i).index))
                return false;
    }
    return true;
}

QByteArray PresetInfoList::toExtendedRecords() const
{
    QByteArray out;
    ByteWriter w(&out);
    for (const Entry &e : entries()) {
        // Reverses the flag decoding of appendExtendedRecords; a state other than 1 or 2 sets no
        // state bit.
        quint8 flags = e.state == 1 ? 0x02 : e.state == 2 ? 0x04 : 0x00;
        if (e.index.up)
            flags |= 0x01;
        w.u8(flags).u8(e.index.bank).u8(e.index.index).u8(e.baseIndex.bank).u8(e.baseIndex.index).i32(e.extra);
        w.bytes(nameField(e.name, NameWidth));
    }
    return out;
}

QByteArray PresetInfoList::toBasicRecords() const
{
    QByteArray out;
    ByteWriter w(&out);
    for (const Entry &e : entries()) {
        // A basic record has no bank byte, so entries in or based on another bank are skipped, and
        // the output may hold fewer records than entries() has.
        if (e.index.bank != 0 || e.baseIndex.bank != 0)
            continue;
        w.u8(e.index.index).u8(e.index.up ? 1 : 0).u8(e.baseIndex.index);
        w.bytes(nameField(e.name, NameWidth));
    }
    return out;
}

QByteArray EncoderPresetMappingEntry::toRecord() const
{
    QByteArray out;
    // The up flag and the low, middle and high digits are not written; the reader derives the
    // digits from the record's place, so records must stay in order.
    ByteWriter(&out).u8(index.index).u8(index.bank).u32(value);
    return out;
}

QVector<EncoderPresetMappingEntry> encoderPresetMappingFromRecords(const QByteArray &records)
{
    QVector<EncoderPresetMappingEntry> out;
    ByteReader r(records);
    for (int k = 0; !r.atEnd(); ++k) {
        ByteReader rec = r.sub(EncoderPresetMappingEntry::RecordSize);
        EncoderPresetMappingEntry e;
        e.index.index = rec.u8();
        e.index.bank = rec.u8();
        e.value = rec.u32();
        // The record number is split into base-15 digits, the highest counting from 1: record 240
        // gives low 0, middle 1 and high 2.
        e.low = quint8(k % 15);
        e.middle = quint8((k / 15) % 15);
        e.high = quint8(1 + k / 225);
        out.append(e);
    }
    return out;
}

QByteArray manufacturerTableBytes(const QVector<QPair<QString, QString>> &manufacturers)
{
    // The count is one byte on the wire: a longer table would wrap it and the
    // device would read the records as something else.
    if (manufacturers.size() > 0xFF)
        throw TreeExportFailure(
            QStringLiteral("Manufacturer table holds %1 entries, at most 255 fit").arg(manufacturers.size()));
    QByteArray out;
    ByteWriter w(&out);
    w.u8(0x01).u8(quint8(manufacturers.size()));
    for (const auto &m : manufacturers) {
        w.fixedText(m.first.toLatin1(), 10);
        w.bytes(nameField(m.second, 32));
    }
    return out;
}

QValidator::State latin1NameState(const QString &text, int maxLength)
{
    if (text.isEmpty())
        return QValidator::Intermediate;
    // A text of exactly maxLength is refused too: with 24, the longest accepted name has 23
    // characters.
    if (text.size() >= maxLength)
        return QValidator::Invalid;
    QTextCodec *codec = QTextCodec::codecForName("ISO-8859-1");
    if (codec && !codec->canEncode(text))
        return QValidator::Invalid;
    // Needed because codecForName may return null, in which case the test above is skipped.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

} // namespace Pxa
