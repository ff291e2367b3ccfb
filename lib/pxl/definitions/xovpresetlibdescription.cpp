/*
 * Keeps a tree of manufacturers, product lines, components and preset ids, reads it from JSON and
 * flattens it into keys; the free functions produce that JSON from the preset lists of a library.
 * Writer and reader belong together: the keys written are the ones the constructor requires, and
 * signatures are Base64 text on one side and bytes on the other. The writer splits a dotted
 * product line id into manufacturer and line, and presetKeys() joins the two with a dot again.
 */
#include "pxl/definitions/xovpresetlibdescription.h"

#include <QJsonArray>

#include "pxa/json/jsonpatharray.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/projectsettings.h"
#include "pxl/definitions/speakerlibrary.h"

namespace Pxl {

namespace {

// The object of the array whose "id" is the id; appended (holding only the
// id) when there is none. Returns its index.
int xovJsonUpsertById(QJsonArray &array, const QString &id)
{
    for (int i = 0; i < array.size(); ++i) {
        if (array.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    }
    // Elements are only ever appended, so indexes handed out earlier stay valid.
    array.append(QJsonObject{{QStringLiteral("id"), id}});
    return array.size() - 1;
}

// Merges one preset into the tree and creates the missing levels on the way. Lists of several
// definitions can thus share a manufacturer, line or component without repeating it.
void xovAddEntryToJson(QJsonArray &manufacturers, const Pxa::XoverPresetInfoList::Info &info)
{
    // Only the first dot separates: "a.b.c" becomes manufacturer "a" and line "b.c". Without a dot
    // the whole text is the manufacturer and the line id is empty.
    const int dot = info.productLineId.indexOf(QLatin1Char('.'));
    const QString manufacturerId = dot < 0 ? info.productLineId : info.productLineId.left(dot);
    const QString lineId = dot < 0 ? QString() : info.productLineId.mid(dot + 1);

    const int m = xovJsonUpsertById(manufacturers, manufacturerId);
    // Objects and arrays taken out of Qt's JSON types are copies, so changes to them do not reach
    // the manufacturers array until they are written back below.
    QJsonObject manufacturer = manufacturers.at(m).toObject();
    QJsonArray lines = manufacturer.value(QStringLiteral("product_lines")).toArray();
    const int l = xovJsonUpsertById(lines, lineId);
    QJsonObject line = lines.at(l).toObject();
    QJsonArray components = line.value(QStringLiteral("components")).toArray();
    const int c = xovJsonUpsertById(components, info.speakerComponentId);
    QJsonObject component = components.at(c).toObject();
    QJsonArray presetIds = component.value(QStringLiteral("preset_ids")).toArray();
    // The same preset may arrive from more than one definition; it is listed once per component.
    if (!presetIds.contains(info.presetId))
        presetIds.append(info.presetId);

    // Written back from the inside out. Each step stores a copy of the level below, so a level
    // stored before its content is finished would lose the new preset.
    component.insert(QStringLiteral("preset_ids"), presetIds);
    components.replace(c, component);
    line.insert(QStringLiteral("components"), components);
    lines.replace(l, line);
    manufacturer.insert(QStringLiteral("product_lines"), lines);
    // The lists supply no separate name, so the id doubles as one; the constructor requires the
    // key.
    if (!manufacturer.contains(QStringLiteral("name")))
        manufacturer.insert(QStringLiteral("name"), manufacturerId);
    manufacturers.replace(m, manufacturer);
}

} // namespace

XovPresetLibDescription::XovPresetLibDescription(const Pxa::JsonPathObject &object)
{
    // The order of the signatures is kept, and an empty text gives an empty signature rather than
    // being dropped.
    for (const QString &text : object.requireStringList(QStringLiteral("ddd_signatures")))
        m_dddSignatures.push_back(QByteArray::fromBase64(text.toLatin1()));
    for (const Pxa::JsonPathObject &m : object.requireArray(QStringLiteral("manufacturers")).requireObjects()) {
        Manufacturer manufacturer;
        for (const Pxa::JsonPathObject &p : m.requireArray(QStringLiteral("product_lines")).requireObjects()) {
            ProductLine line;
            // Each level is completed before push_back(), which stores a copy; fields set
            // afterwards would be missing from the tree.
            for (const Pxa::JsonPathObject &c : p.requireArray(QStringLiteral("components")).requireObjects()) {
                Component component;
                component.presetIds = c.requireStringList(QStringLiteral("preset_ids")).toVector();
                component.id = c.requireString(QStringLiteral("id"));
                line.components.push_back(component);
            }
            line.id = p.requireString(QStringLiteral("id"));
            manufacturer.productLines.push_back(line);
        }
        manufacturer.id = m.requireString(QStringLiteral("id"));
        manufacturer.name = m.requireString(QStringLiteral("name"));
        m_manufacturers.push_back(manufacturer);
    }
}

QVector<QPair<QString, QString>> XovPresetLibDescription::manufacturerNames() const
{
    QVector<QPair<QString, QString>> names;
    for (const Manufacturer &m : m_manufacturers)
        names.append({m.id, m.name});
    return names;
}

// Gives one key per preset id, in the order of the tree. Manufacturer "a" with line "b" yields the
// product line id "a.b", and a component without presets yields no key.
QVector<Pxa::XoverPresetInfoList::Key> XovPresetLibDescription::presetKeys() const
{
    QVector<Pxa::XoverPresetInfoList::Key> keys;
    for (const Manufacturer &m : m_manufacturers) {
        for (const ProductLine &p : m.productLines) {
            for (const Component &c : p.components) {
                for (const QString &presetId : c.presetIds)
                    keys.append({presetId, c.id, m.id + QLatin1Char('.') + p.id});
            }
        }
    }
    return keys;
}

// Both maps are walked in the order of their definition ids, so equal input gives equal output.
// The ids themselves are not written, and a signature is written even if its definition has no
// presets.
QJsonObject xovPresetLibJson(const QMap<QString, Pxa::XoverPresetInfoList> &listsByDefinition,
                             const QMap<QString, QByteArray> &signaturesByDefinition)
{
    QJsonArray manufacturers;
    for (const Pxa::XoverPresetInfoList &list : listsByDefinition) {
        // One position serves as the counter of all three loops. An inner loop leaves its field at
        // the end value, so component and entry are set back to 0 before the next count is asked
        // for.
        Pxa::XoverPresetInfoList::Position p;
        for (p.productLine = 0; p.productLine < list.productLineCount(); ++p.productLine) {
            p.component = 0;
            p.entry = 0;
            const int groups = list.groupCountAt(p);
            for (p.component = 0; p.component < groups; ++p.component) {
                p.entry = 0;
                const int entries = list.infoCountAt(p);
                for (p.entry = 0; p.entry < entries; ++p.entry)
                    xovAddEntryToJson(manufacturers, list.infoAt(p));
            }
        }
    }
    QJsonArray signatures;
    for (const QByteArray &signature : signaturesByDefinition)
        signatures.append(QString::fromLatin1(signature.toBase64()));
    return QJsonObject{{QStringLiteral("manufacturers"), manufacturers}, {QStringLiteral("ddd_signatures"), signatures}};
}

// Collects the signatures from the preset databases of the entries and leaves the rest to the
// overload above. Entries without a database add no signature.
QJsonObject xovPresetLibJson(const SpeakerLibrary &library)
{
    QMap<QString, QByteArray> signatures;
    for (auto it = library.entries().constBegin(); it != library.entries().constEnd(); ++it) {
        if (!it->presetDb)
            continue;
        const ProjectSettings *settings = it->presetDb->projectSettings();
        // A database without project settings still gets an entry, which ends up as an empty text
        // in "ddd_signatures".
        signatures.insert(it.key(), settings ? settings->value(QStringLiteral("ddd_signature")).toByteArray()
                                             : QByteArray());
    }
    return xovPresetLibJson(library.xoverPresetInfoLists(), signatures);
}

} // namespace Pxl
