/*
 * Sorts a scenario's presets onto encoder positions by name and turns the result into an upload
 * list and an encoder table. The constructors run build, which groups presets by device profile,
 * collects duplicate slots and then calls findMissing; the other members only read those results.
 * uploadList gives presets their device indexes and sorts them, and buildEncoderMapping relies on
 * that sort for its binary search. encoderMappingBytes writes the table as records, and
 * encoderMappingFromRecords rebuilds entries from records by their order alone. The objects
 * pointed at must outlive the library and its upload lists.
 */
#include "pxl/libraries/readonlylib.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

#include "pxl/scenario/devicespecobject.h"
#include "pxl/scenario/presetobject.h"
#include "pxl/scenario/presetssystemmodel.h"
#include "pxl/scenario/scenariorow.h"

namespace Pxl {

namespace {

// Presets of other device types are skipped by build, whereas the vendor counts only towards the
// model code.
constexpr int readOnlyLibDeviceType = 273;
constexpr quint8 readOnlyLibVendor = 29;
constexpr int readOnlyLibLetters = 15;
constexpr int readOnlyLibNumbers = 15;
constexpr int readOnlyLibModelCodes = 3;

// Texts are looked up in the translation context of PresetsSystemModel, so moving them to another
// context would lose their translations. With n left at -1, no plural form is chosen and %n is not
// replaced.
QString readOnlyLibTr(const char *text, int n = -1)
{
    return QCoreApplication::translate("Pxl::PresetsSystemModel", text, nullptr, n);
}

// Orders entries by model code, then letter, then number.
bool readOnlyLibEntryLess(const ReadOnlyLibUploadEntry &a, const ReadOnlyLibUploadEntry &b)
{
    if (a.modelCode != b.modelCode)
        return a.modelCode < b.modelCode;
    return a.slot < b.slot;
}

// A bare position to search for, with its parts compared in the same order as the upload list is
// sorted.
struct ReadOnlyLibKey
{
    quint8 modelCode;
    quint8 letter;
    quint8 number;
};

// Must order exactly as readOnlyLibEntryLess does, because std::lower_bound gives meaningless
// results on a list sorted by another rule.
bool readOnlyLibKeyLess(const ReadOnlyLibUploadEntry &entry, const ReadOnlyLibKey &key)
{
    if (entry.modelCode != key.modelCode)
        return entry.modelCode < key.modelCode;
    if (entry.slot.letter != key.letter)
        return entry.slot.letter < key.letter;
    return entry.slot.number < key.number;
}

// The entry of the sorted list that selects the position; null for none.
const ReadOnlyLibUploadEntry *readOnlyLibResolve(const QVector<ReadOnlyLibUploadEntry> &list, ReadOnlyLibKey key)
{
    // Tries the exact position, then the nearest lower number of the same letter, then the same
    // number one letter down. With A01, A03 and C02 in the list, C01 finds nothing at or below it
    // in C, B is empty, and A01 matches exactly; the result is A01, not A03, because the number is
    // kept while the letter falls. The returned pointer points into the list and ends with it.
    while (true) {
        const auto it = std::lower_bound(list.cbegin(), list.cend(), key, readOnlyLibKeyLess);
        if (it != list.cend() && it->modelCode == key.modelCode && it->slot.letter == key.letter
            && it->slot.number == key.number)
            return &*it;
        // Nothing in the list sorts before the key, so there is no lower position to fall back on.
        if (it == list.cbegin())
            return nullptr;
        const ReadOnlyLibUploadEntry &previous = *(it - 1);
        // The fallback must not cross into another model code, whose presets belong to a different
        // encoder table.
        if (previous.modelCode != key.modelCode)
            return nullptr;
        if (previous.slot.letter == key.letter)
            return &previous;
        // Ends the search at letter A, as the unsigned letter would otherwise wrap to 255.
        if (key.letter == 0)
            return nullptr;
        --key.letter;
    }
}

} // namespace

// Both parts are stored from zero, so letter 1 with number 6 gives "B07".
QString LibSlot::text() const
{
    return QStringLiteral("%1%2").arg(QChar(char('A' + letter))).arg(int(number) + 1, 2, 10, QLatin1Char('0'));
}

std::optional<LibSlot> parseLibSlot(const QString &name)
{
    // The pattern still lets through 00 and 16 to 19, which the range check below rejects. The dot
    // matches line breaks too, so the free text after the space may hold several lines.
    static const QRegularExpression pattern(QStringLiteral("^[A-O][0-1][0-9]( .*)?$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    if (!pattern.match(name).hasMatch())
        return std::nullopt;
    // "B07 Lead" gives 10 * 0 + 7 - 1 = 6, while "A00" gives -1 and "A16" gives 15, both outside 0
    // to 14.
    const int number = 10 * (name.at(1).unicode() - '0') + (name.at(2).unicode() - '0') - 1;
    if (number < 0 || number >= readOnlyLibNumbers)
        return std::nullopt;
    LibSlot slot;
    slot.letter = quint8(name.at(0).unicode() - 'A');
    slot.number = quint8(number);
    return slot;
}

quint8 readOnlyLibModelCode(const Pxa::DeviceIdentity &identity)
{
    // An identity with no model id or with several is ambiguous and gets 255, which lies outside
    // the codes 1 to 3 that the encoder table covers.
    if (identity.vendor == readOnlyLibVendor && identity.deviceTypeId == readOnlyLibDeviceType
        && identity.modelIds.size() == 1)
        return quint8(identity.modelIds.first() & 0xFF);
    return 255;
}

QString modelCodeText(quint8 modelCode)
{
    switch (modelCode) {
    case 1:
        return QStringLiteral("M");
    case 2:
        return QStringLiteral("MS");
    case 3:
        return QStringLiteral("MSS");
    default:
        // Code 255 is shown as "dsiff" and code 10 as "dsi0a".
        return QStringLiteral("dsi%1").arg(int(modelCode), 2, 16, QLatin1Char('0'));
    }
}

// A null model leaves every list empty, including the missing positions. An empty preset list, by
// contrast, still runs findMissing and reports A01 for all three model codes.
ReadOnlyLib::ReadOnlyLib(const PresetsSystemModel *presets)
{
    if (presets)
        build(presets->userPresets());
}

ReadOnlyLib::ReadOnlyLib(const QList<PresetObject *> &presets)
{
    build(presets);
}

// Null presets and presets without a device profile are skipped. A preset of the right type goes
// either into a group, if its name gives a slot, or into the outside count of its profile.
void ReadOnlyLib::build(const QList<PresetObject *> &presets)
{
    auto bySpecId = [](DeviceSpecObject *a, DeviceSpecObject *b) { return a->id() < b->id(); };
    for (PresetObject *preset : presets) {
        DeviceSpecObject *spec = preset ? preset->deviceSpec() : nullptr;
        if (!spec || spec->spec().deviceTypeId != readOnlyLibDeviceType)
            continue;
        const std::optional<LibSlot> slot = parseLibSlot(preset->name());
        if (slot) {
            // Groups are matched by profile object, not by model code, so two profiles with the
            // same code stay two groups.
            auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                      [spec](const Group &g) { return g.spec == spec; });
            if (group == m_groups.end()) {
                Group fresh;
                fresh.spec = spec;
                fresh.modelCode = readOnlyLibModelCode(spec->identity());
                // Inserting before the first group with a higher id keeps the groups in ascending
                // id order without a later sort.
                const auto at = std::find_if(m_groups.begin(), m_groups.end(),
                                             [&](const Group &g) { return bySpecId(spec, g.spec); });
                // The insertion may move the vector's storage, so the iterator is taken anew from
                // insert.
                group = m_groups.insert(at, fresh);
            }
            group->presets.append(qMakePair(preset, *slot));
        } else {
            auto count = std::find_if(m_outside.begin(), m_outside.end(),
                                      [spec](const OutsideCount &c) { return c.spec == spec; });
            if (count == m_outside.end()) {
                const auto at = std::find_if(m_outside.begin(), m_outside.end(),
                                             [&](const OutsideCount &c) { return bySpecId(spec, c.spec); });
                count = m_outside.insert(at, OutsideCount{spec, 0});
            }
            ++count->count;
        }
    }
    for (Group &group : m_groups) {
        // The sort brings equal slots next to each other, which the duplicate scan below depends
        // on, and its stability keeps them in the order they came in.
        std::stable_sort(group.presets.begin(), group.presets.end(),
                         [](const auto &a, const auto &b) { return a.second < b.second; });
        // Walks runs of equal slots. For A01, A01, A02 the first run spans 0 to 2 and adds one
        // line with both names; the next starts at 2, has length 1 and adds nothing.
        for (int first = 0; first < group.presets.size();) {
            int end = first + 1;
            while (end < group.presets.size() && group.presets.at(end).second == group.presets.at(first).second)
                ++end;
            if (end - first >= 2) {
                QStringList names;
                for (int k = first; k < end; ++k)
                    names << group.presets.at(k).first->name();
                group.duplicates << names.join(QStringLiteral(", "));
            }
            first = end;
        }
    }
    findMissing();
}

// A position counts as missing if the fallback in readOnlyLibResolve could not fill it from its
// own letter, or at all. That is why number 01 matters: lower numbers never fall forward to higher
// ones.
void ReadOnlyLib::findMissing()
{
    for (quint8 code = 1; code <= readOnlyLibModelCodes; ++code) {
        const auto group =
            std::find_if(m_groups.cbegin(), m_groups.cend(), [code](const Group &g) { return g.modelCode == code; });
        // A model code without a group is reported by its first position, A01, alone rather than
        // by all 225.
        if (group == m_groups.cend()) {
            m_missing.append(Missing{code, LibSlot{0, 0}});
            continue;
        }
        for (quint8 letter = 0; letter < readOnlyLibLetters; ++letter) {
            int lowest = -1;
            for (const auto &entry : group->presets) {
                if (entry.second.letter == letter && (lowest < 0 || entry.second.number < lowest))
                    lowest = entry.second.number;
            }
            // A used letter must start at 01: with A01 and B03, the positions B01 and B02 would
            // select presets of letter A, so B01 is reported. An empty letter is accepted because
            // it falls back to the letters before it, except for A, which has none.
            if ((lowest > 0) || (lowest < 0 && letter == 0))
                m_missing.append(Missing{code, LibSlot{letter, 0}});
        }
    }
}

bool ReadOnlyLib::hasDuplicates() const
{
    return std::any_of(m_groups.cbegin(), m_groups.cend(), [](const Group &g) { return !g.duplicates.isEmpty(); });
}

QList<Pxa::DeviceIdentity> ReadOnlyLib::deviceIdentities() const
{
    QList<Pxa::DeviceIdentity> identities;
    for (const Group &group : m_groups)
        identities.append(group.spec->identity());
    return identities;
}

// Indexes are given in group order before the sort, so they depend on the profile ids and do not
// rise steadily through the returned list. Duplicates are not filtered out; callers can ask
// hasDuplicates first.
QVector<ReadOnlyLibUploadEntry> ReadOnlyLib::uploadList(quint8 firstBank) const
{
    QVector<ReadOnlyLibUploadEntry> list;
    quint8 index = 0;
    quint8 bank = firstBank;
    for (const Group &group : m_groups) {
        for (const auto &entry : group.presets) {
            ReadOnlyLibUploadEntry upload;
            upload.preset = entry.first;
            upload.index = Pxa::PresetInfoList::Index(index, false, bank);
            upload.crc = entry.first->xmlChecksum();
            upload.slot = entry.second;
            upload.modelCode = group.modelCode;
            list.append(upload);
            ++index;
            // The 8-bit index wraps from 255 to 0, and that wrap starts the next bank. With first
            // bank 1, the 256th preset gets index 255 in bank 1 and the 257th index 0 in bank 2.
            if (index == 0)
                ++bank;
        }
    }
    // Brings the groups into the order that the binary search of readOnlyLibResolve requires; the
    // indexes given above travel with their entries.
    std::stable_sort(list.begin(), list.end(), readOnlyLibEntryLess);
    return list;
}

QString ReadOnlyLib::duplicatesHtml() const
{
    if (!hasDuplicates())
        return QString();
    QString html = QCoreApplication::translate("QObject", "<h3>Preset Lib not valid: contains duplicate assignments</h3>");
    html += QStringLiteral("<ul>");
    for (const Group &group : m_groups) {
        // Labels and preset names are free text and are escaped so that they cannot act as markup.
        // Groups without duplicates are listed too, with a dash.
        html += QStringLiteral("<li><strong>") + group.spec->label().toHtmlEscaped() + QStringLiteral("</strong>: ")
            + (group.duplicates.isEmpty() ? QStringLiteral("-")
                                          : group.duplicates.join(QStringLiteral("; ")).toHtmlEscaped())
            + QStringLiteral("</li>");
    }
    html += QStringLiteral("</ul>");
    return html;
}

QString ReadOnlyLib::summaryHtml(quint8 version) const
{
    QString html;
    // Duplicates replace the whole upload summary: counts, missing positions and outside presets
    // are left out until they are resolved. The version line follows in both cases.
    if (hasDuplicates()) {
        html += readOnlyLibTr("<h3>Preset Lib contains duplicate assignments</h3>") + QStringLiteral("<ul>");
        for (const Group &group : m_groups) {
            html += QStringLiteral("<li><strong>") + group.spec->label().toHtmlEscaped()
                + QStringLiteral("</strong>: ")
                + (group.duplicates.isEmpty() ? QStringLiteral("-")
                                              : group.duplicates.join(QStringLiteral("; ")).toHtmlEscaped())
                + QStringLiteral("</li>");
        }
        html += QStringLiteral("</ul>");
    } else {
        html += readOnlyLibTr("<h3>Presets to be uploaded</h3>") + QStringLiteral("<ul>");
        // Sorts pointers, so the groups themselves keep their id order; groups with the same model
        // code stay in that order here as well.
        QVector<const Group *> byCode;
        for (const Group &group : m_groups)
            byCode.append(&group);
        std::stable_sort(byCode.begin(), byCode.end(),
                         [](const Group *a, const Group *b) { return a->modelCode < b->modelCode; });
        for (const Group *group : byCode) {
            html += QStringLiteral("<li><strong>") + group->spec->label().toHtmlEscaped()
                + QStringLiteral("</strong>: ") + readOnlyLibTr("%n Preset(s)", group->presets.size())
                + QStringLiteral("</li>");
        }
        if (byCode.isEmpty())
            html += QStringLiteral("<li>-</li>");
        html += QStringLiteral("</ul>");
        if (!m_missing.isEmpty()) {
            html += readOnlyLibTr("<h3>Missing encoder assignments</h3>")
                + readOnlyLibTr("The application needs presets to be defined for at least these indexes, or the "
                                "encoder definition will be incomplete.")
                + QStringLiteral("<ul>");
            for (const Missing &missing : m_missing) {
                html += QStringLiteral("<li><strong>") + modelCodeText(missing.modelCode)
                    + QStringLiteral("</strong>: ") + missing.slot.text() + QStringLiteral("</li>");
            }
            html += QStringLiteral("</ul>");
        }
        if (!m_outside.isEmpty()) {
            html += readOnlyLibTr("<h3>Presets outside naming convention</h3>") + QStringLiteral("<ul>");
            for (const OutsideCount &count : m_outside) {
                html += QStringLiteral("<li><strong>") + count.spec->label().toHtmlEscaped()
                    + QStringLiteral("</strong>: ") + readOnlyLibTr("%n Preset(s)", count.count)
                    + QStringLiteral("</li>");
            }
            html += QStringLiteral("</ul>");
        }
    }
    html += readOnlyLibTr("<p>Version: %1</p>").arg(int(version));
    return html;
}

quint8 readOnlyLibVersion(const QString &description)
{
    // The first match in the text counts, and no space is needed after the colon.
    static const QRegularExpression pattern(QStringLiteral("version\\:\\s*(\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(description);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const uint value = match.captured(1).toUInt(&ok, 10);
    // "version: 300" gives 300 & 255 = 44, and a version of 256 comes out as 0, like a description
    // without one.
    return ok ? quint8(value & 0xFF) : 0;
}

quint8 readOnlyLibVersion(Scenario *scenario)
{
    // A null scenario counts as version 0.
    return scenario ? readOnlyLibVersion(scenario->value(QStringLiteral("description")).toString()) : 0;
}

QVector<EncoderMappingEntry> buildEncoderMapping(const QVector<ReadOnlyLibUploadEntry> &uploadList)
{
    QVector<EncoderMappingEntry> mapping;
    mapping.reserve(readOnlyLibModelCodes * readOnlyLibLetters * readOnlyLibNumbers);
    // The nesting order fixes the place of a position in the table: (code - 1) * 225 + letter * 15
    // + number. B02 of code 2 lands at 225 + 15 + 1 = 241, and encoderMappingFromRecords undoes
    // the same sum.
    for (quint8 code = 1; code <= readOnlyLibModelCodes; ++code) {
        for (quint8 letter = 0; letter < readOnlyLibLetters; ++letter) {
            for (quint8 number = 0; number < readOnlyLibNumbers; ++number) {
                EncoderMappingEntry entry;
                entry.letter = letter;
                entry.number = number;
                // The entry keeps its own letter and number even if the preset comes from a lower
                // slot, so an unused B05 may carry the index of A05.
                if (const ReadOnlyLibUploadEntry *found =
                        readOnlyLibResolve(uploadList, ReadOnlyLibKey{code, letter, number})) {
                    entry.index = found->index.index;
                    entry.up = found->index.up ? 1 : 0;
                    entry.bank = found->index.bank;
                    entry.crc = found->crc;
                    entry.modelCode = found->modelCode;
                }
                mapping.append(entry);
            }
        }
    }
    return mapping;
}

QByteArray encoderMappingBytes(const QVector<EncoderMappingEntry> &mapping)
{
    // The full table of 675 entries takes 4050 bytes. The letter, number, up flag and model code
    // are not written, as the reader derives them or sets them to fixed values.
    QByteArray bytes(mapping.size() * 6, '\0');
    char *out = bytes.data();
    for (const EncoderMappingEntry &entry : mapping) {
        out[0] = char(entry.index);
        out[1] = char(entry.bank);
        // The checksum starts at offset 2, which may be unaligned; a value of 0x12345678 is
        // written as 78 56 34 12 whatever the host's byte order.
        qToLittleEndian<quint32>(entry.crc, out + 2);
        out += 6;
    }
    return bytes;
}

QByteArray encoderMappingBytes(const QVector<ReadOnlyLibUploadEntry> &uploadList)
{
    return encoderMappingBytes(buildEncoderMapping(uploadList));
}

QVector<EncoderMappingEntry> encoderMappingFromRecords(const QVector<QByteArray> &records)
{
    QVector<EncoderMappingEntry> mapping;
    mapping.reserve(records.size());
    for (int n = 0; n < records.size(); ++n) {
        const QByteArray &record = records.at(n);
        EncoderMappingEntry entry;
        // There are 15 * 15 = 225 positions per model code. Record 241 gives code 241 / 225 + 1 =
        // 2, letter 16 / 15 = 1 and number 241 % 15 = 1, which is B02.
        entry.modelCode = quint8(n / 225 + 1);
        entry.letter = quint8((n % 225) / 15);
        entry.number = quint8(n % 15);
        entry.up = 0;
        // A shorter or empty record still takes its place in the table, keeping index and bank 255
        // and checksum 0, so later positions do not shift.
        if (record.size() >= 6) {
            entry.index = quint8(record.at(0));
            entry.bank = quint8(record.at(1));
            entry.crc = qFromLittleEndian<quint32>(record.constData() + 2);
        }
        mapping.append(entry);
    }
    return mapping;
}

} // namespace Pxl
