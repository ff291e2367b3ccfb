/*
 * Loads one extra preset library from an archive and keeps its presets in memory. The constructor
 * reads the index file, replays its changelog into the list of presets that are current, and
 * parses each of them; any failure throws, so an object that exists is fully loaded. The current
 * list and the loaded presets share the same order. verifyChecksums later opens the archive anew
 * and compares the stored files with the checksums from that list, without touching the loaded
 * presets.
 */
#include "pxl/definitions/extrapresetlib.h"

#include <QBuffer>
#include <algorithm>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"
#include "pxa/json/jsonpatharray.h"
#include "pxa/json/jsonpathobject.h"
#include "pxa/preset/dpreset.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/core/logcategories.h"
#include "pxl/definitions/ziparchive.h"

namespace Pxl {

namespace {

const QString kExtraLibIndexSubject = QStringLiteral("extra_preset_lib_index");

// The match is exact and case sensitive. Any other word throws with the JSON path of the change,
// so a misspelt entry is not silently skipped.
ExtraPresetLib::ChangeKind extraLibChangeKind(const Pxa::JsonPathObject &change)
{
    const QString text = change.requireString(QStringLiteral("change"));
    if (text == QLatin1String("add"))
        return ExtraPresetLib::Add;
    if (text == QLatin1String("remove"))
        return ExtraPresetLib::Remove;
    if (text == QLatin1String("replace"))
        return ExtraPresetLib::Replace;
    throw Pxa::ConfigurationErrorJP(change.path().toString(), QStringLiteral("Unknown change type: %1").arg(text));
}

} // namespace

ExtraPresetLib::ExtraPresetLib(const Pxa::JsonPathObject &entry, const QString &archivePath,
                               const Pxa::DeviceConfigRepo *repository)
    : m_archivePath(archivePath)
{
    m_dspTypeId = entry.requireInt(QStringLiteral("dsp_type_id"));
    for (const QJsonValue &v : entry.requireArray(QStringLiteral("model_ids")).array())
        m_modelIds.insert(quint16(v.toInt(0)));
    const QString indexFile = entry.requireString(QStringLiteral("index_file"));
    // Preset file names in the changelog are relative to the index file's folder, so this must be
    // set before entryName is first called.
    m_indexDir = QDir(QFileInfo(indexFile).path());

    // One open archive serves the index and every preset.
    const std::shared_ptr<ZipArchive> archive = openZipArchive(archivePath);
    if (!archive)
        throw Pxa::ConfigurationError(indexFile, QStringLiteral("cannot be opened"));
    const Pxa::JsonPathObject index =
        Pxa::parseJsonObject(readFileFromZip(*archive, indexFile, ZipDocumentCap), indexFile);
    // Throws on an inconsistent changelog, before any preset is read.
    m_changelog = std::make_unique<Changelog>(readChangelog(index));

    for (const PresetRef &ref : m_changelog->current) {
        const QString name = entryName(ref.fnam);
        qCDebug(lcDefinitions).noquote() << "Opening" << archivePath << ":" << name;
        std::unique_ptr<Pxa::DPreset> preset;
        // Declared outside the try block because the error text below still needs it after a
        // failed read.
        QString outOfRange;
        try {
            QByteArray xml = readFileFromZip(*archive, name, ZipDocumentCap);
            // QBuffer works on the byte array itself, so xml has to outlive the reading.
            QBuffer buffer(&xml);
            preset.reset(Pxa::readOutsidePresetXml(&buffer, repository, &outOfRange));
        } catch (const Pxa::Exception &) {
            preset.reset();
        }
        // A number outside its range refuses the library: it would reach devices as it stands.
        if (!preset)
            throw Pxa::ConfigurationError(QStringLiteral("extra_preset_lib::preset"),
                                          outOfRange.isEmpty()
                                              ? name + QStringLiteral(" could not be read")
                                              : name + QStringLiteral(" could not be read: ") + outOfRange);
        m_presets.push_back(std::move(preset));
    }
}

ExtraPresetLib::~ExtraPresetLib() = default;

// Works in two passes: the first parses all versions as written, the second replays their changes
// in order to find the current presets. For example, add a, add b, replace a with new_id c, remove
// b leaves one preset with the id c.
ExtraPresetLib::Changelog ExtraPresetLib::readChangelog(const Pxa::JsonPathObject &index)
{
    Changelog log;
    for (const Pxa::JsonPathObject &v : index.requireArray(QStringLiteral("changelog")).requireObjects()) {
        ChangelogVersion version;
        if (v.contains(QStringLiteral("description")))
            version.description = v.requireStringList(QStringLiteral("description"));
        version.libVersion = v.requireInt(QStringLiteral("lib_version"));
        for (const Pxa::JsonPathObject &c : v.requireArray(QStringLiteral("presets")).requireObjects()) {
            PresetChange change;
            change.fnam = c.requireString(QStringLiteral("fnam"));
            change.kind = extraLibChangeKind(c);
            change.checksum = c.requireString(QStringLiteral("checksum"));
            change.id = c.requireString(QStringLiteral("id"));
            // An empty newId means that a replacement keeps the old id.
            change.newId = c.contains(QStringLiteral("new_id")) ? c.requireString(QStringLiteral("new_id")) : QString();
            version.changes.push_back(change);
        }
        log.versions.push_back(version);
    }
    // libVersion() takes the last element without a check and depends on this refusal.
    if (log.versions.empty())
        throw Pxa::ConfigurationError(QStringLiteral("extra_preset_lib_index:changelog"),
                                      QStringLiteral("Empty changelog."));

    // Starting at -1 lets the first version be 0. After that each must be greater than the one
    // before: 0, 1, 5 passes, while 1, 1 is refused.
    int previous = -1;
    for (const ChangelogVersion &version : log.versions) {
        if (version.libVersion <= previous)
            throw Pxa::ConfigurationError(kExtraLibIndexSubject,
                                          QStringLiteral("Versions in changelog need to be ascending and positive: %1 < %2")
                                              .arg(version.libVersion)
                                              .arg(previous));
        previous = version.libVersion;
        for (const PresetChange &change : version.changes) {
            if (change.kind == Add) {
                log.current.push_back({change.fnam, change.checksum, change.id});
                continue;
            }
            // Changes take effect at once, so a replace or remove may refer to a preset added
            // earlier in the same version, but not to one that is added later.
            auto it = std::find_if(log.current.begin(), log.current.end(),
                                   [&](const PresetRef &ref) { return ref.id == change.id; });
            if (it == log.current.end())
                throw Pxa::ConfigurationError(
                    kExtraLibIndexSubject,
                    (change.kind == Remove ? QStringLiteral("remove refers to unknown preset: %1")
                                           : QStringLiteral("replace refers to unknown preset: %1"))
                        .arg(change.id));
            if (change.kind == Remove) {
                log.current.erase(it);
            } else {
                // Replacing edits the entry in place, so the preset keeps its position in the
                // list. Once a new id is set, later changes have to use that one.
                it->checksum = change.checksum;
                it->fnam = change.fnam;
                if (!change.newId.isEmpty())
                    it->id = change.newId;
            }
        }
    }
    return log;
}

// The pointers stay owned by this library and must not be deleted or used after it is gone. Their
// order is that of the current list.
std::vector<Pxa::DPreset *> ExtraPresetLib::presets() const
{
    std::vector<Pxa::DPreset *> result;
    for (const auto &p : m_presets)
        result.push_back(p.get());
    return result;
}

// Stops at the first file that is missing, unreadable or different, and logs which one it was.
bool ExtraPresetLib::verifyChecksums() const
{
    const std::shared_ptr<ZipArchive> archive = openZipArchive(m_archivePath);
    for (const PresetRef &ref : m_changelog->current) {
        try {
            // Thrown inside the try block so that an archive that cannot be opened is logged and
            // answered with false like an unreadable file.
            if (!archive)
                throw Pxa::ConfigurationError(entryName(ref.fnam), QStringLiteral("cannot be opened"));
            const QByteArray bytes = readFileFromZip(*archive, entryName(ref.fnam), ZipDocumentCap);
            const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
            // toHex() writes lower-case digits and the comparison is case sensitive, so a checksum
            // in the index matches only in lower case.
            if (md5 != ref.checksum) {
                qCDebug(lcDefinitions).noquote() << "Hash mismatch for" << ref.fnam << ", is" << md5 << "should be"
                                                 << ref.checksum;
                return false;
            }
        } catch (const Pxa::Exception &e) {
            qCDebug(lcDefinitions).noquote() << "Failed reading" << ref.fnam << ":" << e.message();
            return false;
        }
    }
    return true;
}

int ExtraPresetLib::libVersion() const
{
    // The last version is also the highest, because readChangelog accepts only ascending,
    // non-empty changelogs.
    return m_changelog->versions.back().libVersion;
}

QMap<int, QStringList> ExtraPresetLib::changelog() const
{
    QMap<int, QStringList> map;
    // Version numbers are unique by the ascending rule, so no insert overwrites another. A version
    // without a description gets an empty list.
    for (const ChangelogVersion &version : m_changelog->versions)
        map.insert(version.libVersion, version.description);
    return map;
}

QString ExtraPresetLib::entryName(const QString &fnam) const
{
    // With the index at libs/a/index.json, the name p.xml becomes libs/a/p.xml.
    return m_indexDir.path() + QLatin1Char('/') + fnam;
}

} // namespace Pxl
