/*
 * Reads speaker definition archives into maps keyed by id and answers lookups from them. A load
 * opens the archive once, parses its enciphered JSON document, fills the maps in a fixed order
 * and, given a registry, extracts and checks the embedded preset database. Map writes during a
 * load are noted first, so a failure can put the earlier values back. Filters are built during the
 * load, whereas measurements are kept as JSON and loaded on request, with weak caches and a table
 * of running loads shared between requesters. Signals tell listeners when the definitions change
 * and when a batch of measurement loads starts and ends.
 */
#include "pxl/definitions/speakerlibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>
#include <sstream>
#include <vector>

#include <quazip.h>

#include "pxa/core/savefiles.h"
#include "pxa/core/exception.h"
#include "pxa/crypto/crcblob.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/dsp/measuredfilter.h"
#include "pxa/dsp/spkreader.h"
#include "pxa/future/deferredfuture.h"
#include "pxa/future/futureobserver.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonfile.h"
#include "pxa/json/jsonpatharray.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/abstractpresetdb.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetcontextdbman.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/definitions/definitionid.h"
#include "pxl/definitions/extrapresetlib.h"
#include "pxl/definitions/safepath.h"
#include "pxl/definitions/speakerfilters.h"
#include "pxl/definitions/speakermeasurements.h"
#include "pxl/definitions/xovpresetlibdescription.h"
#include "pxl/definitions/ziparchive.h"
#include "pxl/upload/xoverpresethelpers.h"
#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/registry/dcruniversal.h"

namespace Pxl {

namespace {

const QString kDocumentEntry = QStringLiteral("speaker_library");
const QString kEmbeddedPresets = QStringLiteral("presets.ddd");

// Why the description of an archive could not be opened: a file that cannot
// be read is not found; one that is there is no definition archive.
[[noreturn]] void definitionArchiveUnopened(const QString &archivePath, bool isArchive)
{
    // The file is opened here only to choose the message: a missing or unreadable file is reported
    // before the question of its format arises.
    QFile file(archivePath);
    if (!QFileInfo(archivePath).isFile() || !file.open(QIODevice::ReadOnly))
        throw Pxa::ConfigFileNotFoundError(archivePath);
    if (!isArchive)
        throw Pxa::ConfigurationError(archivePath, QStringLiteral("not a zip archive"));
    throw Pxa::ConfigurationError(archivePath, QStringLiteral("no entry \"%1\" in the archive").arg(kDocumentEntry));
}
constexpr int kSecondGenerationTypeId = 176;

QString dsdIdText(const QString &id)
{
    return QStringLiteral("DsdId(") + id + QLatin1Char(')');
}

// Throws, naming the archive and the value, when a preset of the database
// holds a value its description refuses: its presets come from outside as a
// preset file does.
void refuseEmbeddedPresetsOutOfDescription(const DbManager &db, const QString &archivePath)
{
    const QString refused = db.firstRefusedPreset();
    if (!refused.isEmpty())
        throw Pxa::ConfigurationError(kEmbeddedPresets, Pxa::unreadablePresetFileText(archivePath, refused));
}

// Throws unless the database is an intact, signed preset library of the
// definition's vendor for the second-generation amplifiers whose every preset
// fits its description.
void checkEmbeddedPresetDb(const DbManager &db, const DsdInfo &info, const QString &archivePath)
{
    // A preset that does not read at all is named as far as it can be.
    if (db.fileState() == DbManager::InvalidPresets)
        refuseEmbeddedPresetsOutOfDescription(db, archivePath);
    // An InvalidPresets state whose offending preset could not be named falls through to this
    // check and is reported by its state number.
    if (db.fileState() != 0)
        throw Pxa::ConfigurationError(kEmbeddedPresets, QStringLiteral("FileState %1").arg(db.fileState()));
    if (!db.isSignatureValid())
        throw Pxa::ConfigurationError(kEmbeddedPresets, QStringLiteral("Invalid signature"));
    if (db.deviceTypeId() != kSecondGenerationTypeId)
        throw Pxa::ConfigurationError(kEmbeddedPresets, QStringLiteral("Unsupported dti %1").arg(db.deviceTypeId()));
    if (vendorIdFromSettings(db.projectSettings()) != info.vendorId.value())
        throw Pxa::ConfigurationError(kEmbeddedPresets, QStringLiteral("VendorId mismatch"));
    // A database whose state is 0 can still hold a readable value that its description refuses, so
    // the presets are examined here as well.
    refuseEmbeddedPresetsOutOfDescription(db, archivePath);
}

} // namespace

// The earlier value (or absence) of every map entry that a load writes,
// undone in reverse order, so that each entry gets back the value it had
// before the load, however often the load wrote it.
class SpeakerLibraryLoadUndo
{
public:
    // Must run before the write it covers, since it copies the value the map holds now. The step
    // keeps a reference to the map but its own copies of key and value, so the map has to outlive
    // the recorder.
    template<typename Map>
    void remember(Map &map, const typename Map::key_type &key)
    {
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            m_steps.push_back([&map, key] { map.remove(key); });
        else
            m_steps.push_back([&map, key, earlier = it.value()] { map.insert(key, earlier); });
    }

    // Reverse order matters when a key is written twice. If key A was absent, the steps are
    // "remove A" and then "insert the first value"; run backwards, they put the first value back
    // and then remove it, leaving A absent as before the load.
    void undo()
    {
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            (*it)();
        m_steps.clear();
    }

private:
    std::vector<std::function<void()>> m_steps;
};

// Does nothing outside a load, when no recorder is set. Code that writes a map during a load calls
// this just before the write; a write without it would survive a failed load.
template<typename Map>
void SpeakerLibrary::noteLoadWrite(Map &map, const typename Map::key_type &key)
{
    if (m_loadUndo)
        m_loadUndo->remember(map, key);
}

SpeakerLibrary::SpeakerLibrary(QObject *parent)
    : SpeakerLibrary(nullptr, parent)
{
}

SpeakerLibrary::SpeakerLibrary(const DCRUniversal *registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{
}

SpeakerLibrary::~SpeakerLibrary()
{
    // The preset databases are files in the temporary folder: close them first.
    m_entries.clear();
    // Each preset store made by a load shares ownership of its database through its deleter, so
    // clearing the entries alone would leave the database files open.
    m_definitions.clear();
}

QString SpeakerLibrary::temporaryFolderPrefix()
{
    return QStringLiteral("speakerlib");
}

// The folder is created on first use and then reused for later loads. Creation can fail, so
// callers that write into it test isValid() first.
const Pxa::OwnedTemporaryDir &SpeakerLibrary::temporaryDir() const
{
    if (!m_tempDir)
        m_tempDir = std::make_unique<Pxa::OwnedTemporaryDir>(temporaryFolderPrefix());
    return *m_tempDir;
}

QByteArray SpeakerLibrary::encipherDocument(const QByteArray &json)
{
    return Pxa::encryptCrcBlob(json, Pxa::CryptoSettings::dataPassPhrase());
}

// Uses the same pass phrase as encipherDocument(), so the two must change together or stored
// documents can no longer be read.
QByteArray SpeakerLibrary::decipherDocument(const QByteArray &stored)
{
    return Pxa::decryptCrcBlob(stored, Pxa::CryptoSettings::dataPassPhrase());
}

Pxa::JsonPathObject SpeakerLibrary::readDescription(const QString &archivePath)
{
    return readDescription(*openDefinitionArchive(archivePath));
}

// Never returns null: an archive that does not open and one without the document entry both end in
// an exception, and the second argument tells the two cases apart.
std::shared_ptr<ZipArchive> SpeakerLibrary::openDefinitionArchive(const QString &archivePath)
{
    std::shared_ptr<ZipArchive> archive = openZipArchive(archivePath);
    if (!archive || !archive->contains(kDocumentEntry))
        definitionArchiveUnopened(archivePath, archive != nullptr);
    return archive;
}

Pxa::JsonPathObject SpeakerLibrary::readDescription(ZipArchive &archive)
{
    return Pxa::parseJsonObject(decipherDocument(readFileFromZip(archive, kDocumentEntry, ZipDocumentCap)),
                                kDocumentEntry);
}

// The open archive and its path are members while the description is read, so that
// archiveHasFile(), archiveFile() and cabinet() can recognise requests for this archive. Both
// exits drop the archive and the drawings. The path may stay behind, because those methods test
// the archive pointer first.
SpeakerLibrary::LoadResult SpeakerLibrary::loadDsd(const QString &archivePath)
{
    // One open archive serves every file the load reads from it.
    const std::shared_ptr<ZipArchive> zip = openDefinitionArchive(archivePath);
    const Pxa::JsonPathObject document = readDescription(*zip);
    m_loadingZip = zip;
    m_loadingPath = archivePath;
    try {
        const LoadResult result = loadDescription(document, archivePath);
        m_loadingZip.reset();
        m_loadingCabinets.clear();
        return result;
    } catch (...) {
        m_loadingZip.reset();
        m_loadingCabinets.clear();
        throw;
    }
}

SpeakerLibrary::LoadResult SpeakerLibrary::loadDescription(const Pxa::JsonPathObject &document,
                                                           const QString &archivePath)
{
    // These required parts and the id are read before anything is stored, so a fault in them
    // leaves the maps untouched and needs no undo.
    const Pxa::JsonPathArray components = document.requireArray(QStringLiteral("speaker_components"));
    const Pxa::JsonPathArray systems = document.requireArray(QStringLiteral("speaker_systems"));
    const Pxa::JsonPathArray frames = document.contains(QStringLiteral("frames"))
        ? document.requireArray(QStringLiteral("frames"))
        : Pxa::JsonPathArray();
    // Read once and handed on: each is asked for again by the description.
    const QVector<Pxa::JsonPathObject> componentObjects = components.requireObjects();
    const QVector<Pxa::JsonPathObject> systemObjects = systems.requireObjects();
    const QVector<Pxa::JsonPathObject> frameObjects = frames.requireObjects();
    // The id names files and folders: its form is always checked.
    const QString dsdId = readDefinitionId(document, QStringLiteral("dsd_id"), QString(), DefinitionIdForm);

    // The recorder lives on this stack frame, so both exits must reset m_loadUndo before
    // returning; the previous pointer is kept for that.
    SpeakerLibraryLoadUndo undo;
    SpeakerLibraryLoadUndo *const outerUndo = m_loadUndo;
    m_loadUndo = &undo;
    DsdEntry incomplete;
    bool stored = false;
    try {
        DsdEntry entry;
        entry.archivePath = archivePath;
        entry.info = DsdInfo(document, componentObjects, frameObjects, systemObjects, this);
        // A provisional entry goes in before the document is read, because readDocument() adds to
        // it by id. This first note holds the entry from before the load.
        noteLoadWrite(m_entries, dsdId);
        m_entries.insert(dsdId, entry);
        incomplete = entry;
        stored = true;
        readDocument(document, {componentObjects, frameObjects, systemObjects}, dsdId, archivePath);
        // readDocument() stored the description in the map's copy of the entry, not in this local
        // one. Without copying it back, the final insert would overwrite it with nothing.
        entry.xovPresetLib = m_entries.value(dsdId).xovPresetLib;
        // Without a registry the load succeeds but registers no preset store and no extra preset
        // libraries.
        if (m_registry)
            readPresetLibraries(document, dsdId, entry);
        // Set only after everything above has been read, since the failure path uses this flag to
        // decide which entry to keep.
        entry.info.complete = true;
        const Pxa::VendorId vendor = document.requireVendorId(QStringLiteral("vendor_id"));
        // Needs no note of its own: the one made before the provisional insert is undone last and
        // restores the earlier entry.
        m_entries.insert(dsdId, entry);
        // Recording ends before the signal, so that writes made by its listeners are not taken for
        // part of this load.
        m_loadUndo = outerUndo;
        if (entry.presetDb)
            emit modelReset();
        return LoadResult{dsdId, vendor};
    } catch (...) {
        m_loadUndo = outerUndo;
        undo.undo();
        // After the undo, a complete entry from an earlier load stays in force. Otherwise the
        // entry of the failed load is put back, so its id, archive path and info remain known. If
        // DsdInfo itself threw, nothing was stored and nothing is put back.
        const bool keepsComplete = m_entries.contains(dsdId) && m_entries.value(dsdId).info.complete;
        if (stored && !keepsComplete)
            m_entries.insert(dsdId, incomplete);
        throw;
    }
}

// Measurements, filters, limiters and filtersets are stored before components, frames and systems,
// whose descriptions receive this library and can look them up in it. Faults throw and leave the
// clean-up to loadDescription().
void SpeakerLibrary::readDocument(const Pxa::JsonPathObject &document, const DocumentParts &parts,
                                  const QString &dsdId, const QString &archivePath)
{
    // A document without a version counts as -1, which passes the upper limit and is treated as an
    // old format below.
    const int formatVersion = document.intOr(QStringLiteral("format_version"), -1);
    if (formatVersion > SupportedFormatVersion)
        throw Pxa::UnsupportedFormatVersion(formatVersion, SupportedFormatVersion);
    // The version only supplies the default: format 2, or none, skips the global id check, while
    // format 3 makes it. An explicit "dont_check_ids" overrides both.
    const bool checkIds = !document.boolOr(QStringLiteral("dont_check_ids"), formatVersion < 3);
    const int idMode = checkIds ? DefinitionIdGlobal : DefinitionIdUnchecked;

    const QVector<Pxa::JsonPathObject> filters = document.requireArray(QStringLiteral("filters")).requireObjects();
    readMeasurements(document, dsdId);
    readFilters(filters, dsdId);

    if (document.contains(QStringLiteral("limiters"))) {
        for (const Pxa::JsonPathObject &l : document.requireArray(QStringLiteral("limiters")).requireObjects()) {
            const QString limiterId = l.requireString(QStringLiteral("limiter_id"));
            // The key includes the definition's id, so two definitions can use the same limiter
            // id. Within one document a repeated id replaces the earlier limiter.
            const Key key(dsdId, limiterId);
            noteLoadWrite(m_limiters, key);
            m_limiters.insert(key, readLimiter(l));
        }
    }
    if (document.contains(QStringLiteral("filtersets"))) {
        for (const Pxa::JsonPathObject &f : document.requireArray(QStringLiteral("filtersets")).requireObjects()) {
            const QString id = readDefinitionId(f, QStringLiteral("filterset_id"), dsdId, DefinitionIdForm);
            // The note has to come before the lookup result is used, because an existing set is
            // extended in place by readFiltermap(). Filtersets are keyed by their id alone, so a
            // set already stored by another load is extended too rather than replaced.
            noteLoadWrite(m_filtersets, id);
            auto it = m_filtersets.find(id);
            if (it != m_filtersets.end())
                it->readFiltermap(f);
            else
                m_filtersets.insert(id, FiltersetDescription(f, dsdId));
        }
    }
    for (const Pxa::JsonPathObject &c : parts.components) {
        const QString id = readDefinitionId(c, QStringLiteral("component_id"), dsdId, idMode);
        noteLoadWrite(m_components, id);
        m_components.insert(id, std::make_shared<SpeakerComponentDescription>(c, dsdId, id, archivePath, this));
    }
    for (const Pxa::JsonPathObject &f : parts.frames) {
        const QString id = readDefinitionId(f, QStringLiteral("component_id"), dsdId, idMode);
        noteLoadWrite(m_frames, id);
        m_frames.insert(id, FrameDescription(f, dsdId, id, archivePath, *this));
    }
    for (const Pxa::JsonPathObject &s : parts.systems) {
        const QString id = readDefinitionId(s, QStringLiteral("speaker_system_id"), dsdId, idMode);
        noteLoadWrite(m_speakerSystems, id);
        m_speakerSystems.insert(id, SpeakerSystemDescription(s, dsdId, id, this));
    }
    if (document.contains(QStringLiteral("xov_preset_lib"))) {
        // Noted a second time because the provisional entry is changed here; the undo first
        // restores that one and then the entry from before the load.
        noteLoadWrite(m_entries, dsdId);
        m_entries[dsdId].xovPresetLib = std::make_shared<XovPresetLibDescription>(
            document.requireObject(QStringLiteral("xov_preset_lib")));
    }
}

// Only the JSON objects are kept. A bad symmetry, for example, therefore does not fail the load
// but shows up when measurement() is called for that id.
void SpeakerLibrary::readMeasurements(const Pxa::JsonPathObject &document, const QString &dsdId)
{
    for (const Pxa::JsonPathObject &m : document.requireArray(QStringLiteral("measurements")).requireObjects()) {
        const Key key(dsdId, m.requireString(QStringLiteral("measurement_id")));
        noteLoadWrite(m_measurementObjects, key);
        m_measurementObjects.insert(key, m);
    }
}

void SpeakerLibrary::readFilters(const QVector<Pxa::JsonPathObject> &filters, const QString &dsdId)
{
    // Lets the filter reader fetch measured filters by file and channel alone; the definition's id
    // is bound here. It goes through measuredFilter(), so filters naming the same file and channel
    // share one object while it is alive.
    const MeasuredFilterLookup measured = [this, dsdId](const QString &file, int channel) {
        return measuredFilter(dsdId, file, channel);
    };
    for (const Pxa::JsonPathObject &f : filters) {
        const Key key(dsdId, f.requireString(QStringLiteral("filter_id")));
        // Built before the note and the insert, so a filter that throws writes nothing under its
        // key.
        Pxa::FilterPtr filter = readSpeakerFilter(f, measured);
        noteLoadWrite(m_filters, key);
        m_filters.insert(key, std::move(filter));
        if (ChannelFilterStackPtr stack = readDspFilterStack(f)) {
            noteLoadWrite(m_dspFilterStacks, key);
            m_dspFilterStacks.insert(key, stack);
        }
    }
}

// Works on the caller's entry, which reaches m_entries only after this returns, whereas the
// definition is inserted here and noted for the undo.
void SpeakerLibrary::readPresetLibraries(const Pxa::JsonPathObject &document, const QString &dsdId, DsdEntry &entry)
{
    if (!archiveHasFile(entry.archivePath, kEmbeddedPresets)) {
        qCDebug(lcDefinitions).noquote() << kEmbeddedPresets << "does not exist in" << dsdIdText(dsdId);
    } else if (!temporaryDir().isValid()) {
        // Unlike a damaged database, a missing temporary folder does not fail the load: the
        // definition stays usable, but presetStore() finds nothing for it.
        qCWarning(lcDefinitions) << "Failed extracting presets: tmpdir invalid";
    } else {
        const Pxa::OwnedTemporaryDir &tempDir = temporaryDir();
        // The id is used as the file name, so it is resolved against the folder and refused if the
        // result lies outside.
        const QString target = QDir(tempDir.path()).filePath(dsdId);
        if (!isPathInsideFolder(tempDir.path(), target))
            throw Pxa::ConfigurationErrorJP(document.path().child(QStringLiteral("dsd_id")).toString(),
                                            QStringLiteral("Id \"%1\" names no file of its own").arg(dsdId));
        // QSaveFile replaces the target only on commit, so an incomplete write leaves an earlier
        // extraction of the same id as it was.
        QSaveFile out(target);
        const QByteArray bytes = archiveFile(entry.archivePath, kEmbeddedPresets);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !Pxa::commitSaveFile(out))
            throw Pxa::ConfigurationError(kEmbeddedPresets, QStringLiteral("cannot be extracted"));
        std::shared_ptr<DbManager> db(DbManager::openReadOnly(const_cast<DCRUniversal *>(m_registry), target));
        if (!db)
            throw Pxa::ConfigurationError(kEmbeddedPresets, QStringLiteral("cannot be opened"));
        // Runs before the entry and the definition refer to the database, so one that is refused
        // is never registered and closes as the exception leaves this block.
        checkEmbeddedPresetDb(*db, entry.info, entry.archivePath);
        qCDebug(lcDefinitions).noquote() << "Registering presets for DSD" << dsdIdText(dsdId);
        entry.presetDb = db;
        Definition definition;
        definition.id = dsdId;
        if (PresetListSqlModel *model = db->presetModel())
            definition.xoverPresetInfoList = xoverPresetInfoListFromModel(*model);
        // Joins two kinds of shared pointer. The deleter deletes nothing; it holds a
        // std::shared_ptr copy, so the database stays open until the entry and the last
        // QSharedPointer have both let go. A plain QSharedPointer to the raw pointer would delete
        // it a second time.
        definition.presetStore = QSharedPointer<AbstractPresetDb>(db.get(), [keep = db](AbstractPresetDb *) {});
        noteLoadWrite(m_definitions, dsdId);
        m_definitions.insert(dsdId, definition);
    }
    // Read whether or not the archive holds an embedded database.
    if (document.contains(QStringLiteral("extra_preset_libs"))) {
        for (const Pxa::JsonPathObject &e : document.requireArray(QStringLiteral("extra_preset_libs")).requireObjects())
            entry.extraPresetLibs.push_back(std::make_shared<ExtraPresetLib>(e, entry.archivePath, m_registry));
    }
}

const SpeakerComponentDescription *SpeakerLibrary::component(const QString &id) const
{
    const auto it = m_components.constFind(id);
    return it == m_components.constEnd() ? nullptr : it.value().get();
}

// The pointer refers to the value inside the map, so use it before the next load or clear()
// changes the map.
const FiltersetDescription *SpeakerLibrary::filterset(const QString &id) const
{
    const auto it = m_filtersets.constFind(id);
    return it == m_filtersets.constEnd() ? nullptr : &it.value();
}

// Components are searched before frames, so an id present in both gives the component's geometry.
// An unknown id gives a default geometry, not an error.
ComponentGeometry SpeakerLibrary::componentGeometry(const QString &id) const
{
    if (const SpeakerComponentDescription *c = component(id))
        return c->geometry();
    const auto frame = m_frames.constFind(id);
    if (frame != m_frames.constEnd())
        return frame->geometry();
    return ComponentGeometry();
}

// A system does not carry its vendor; that comes from the entry of the definition it belongs to,
// looked up for each system with a matching DSP type.
bool SpeakerLibrary::hasSystemFor(Pxa::VendorId vendor, int dspTypeId) const
{
    for (const SpeakerSystemDescription &system : m_speakerSystems) {
        if (system.dspTypeId == dspTypeId && m_entries.value(system.dsdId).info.vendorId == vendor)
            return true;
    }
    return false;
}

// An unknown pair gives a default-constructed result, not an exception as in measurement().
Pxa::FilterPtr SpeakerLibrary::filter(const QString &dsdId, const QString &filterId)
{
    return m_filters.value(Key(dsdId, filterId));
}

std::shared_ptr<SpeakerComponentDescription::Limiter> SpeakerLibrary::limiter(const QString &dsdId,
                                                                             const QString &limiterId)
{
    return m_limiters.value(Key(dsdId, limiterId));
}

// A "$" reference counts as present without being resolved, because no filterset is given here.
// dspFilterStack() can still return null for it.
bool SpeakerLibrary::hasDspFilter(const QString &dsdId, const QString &reference) const
{
    return reference == QLatin1String("bypass") || reference.startsWith(QLatin1Char('$'))
        || m_dspFilterStacks.contains(Key(dsdId, reference));
}

// Null means not found, while "bypass" gives a new, empty stack. For example, "$low" looks up the
// alias "low" in the filterset; if that maps to "f1", the stack stored under the definition's id
// and "f1" is returned.
ChannelFilterStackPtr SpeakerLibrary::dspFilterStack(const QString &dsdId, const QString &reference,
                                                     const QString &filtersetId) const
{
    QString name = reference;
    if (reference.startsWith(QLatin1Char('$'))) {
        const FiltersetDescription *set = filterset(filtersetId);
        if (!set)
            return nullptr;
        // Aliases are resolved once only: a target that itself starts with "$" is looked up as a
        // plain filter id.
        name = set->aliases().value(reference.mid(1));
    }
    // Tested after the alias step, so an alias can also stand for "bypass".
    if (name == QLatin1String("bypass"))
        return std::make_shared<ChannelFilterStack>();
    return m_dspFilterStacks.value(Key(dsdId, name));
}

std::shared_ptr<const Pxa::MeasuredFilter> SpeakerLibrary::measuredFilter(const QString &dsdId, const QString &file,
                                                                          int channel)
{
    const MeasuredFilterKey key{dsdId, file, channel};
    // The cache holds weak references: a filter is shared while someone uses it and read from the
    // archive again afterwards.
    if (auto cached = m_measuredFilterCache.value(key).lock())
        return cached;
    const QString archive = archivePath(dsdId);
    const QByteArray bytes = archiveFile(archive, file);
    try {
        // The size is passed explicitly because the data is binary; a string built from the
        // pointer alone would end at the first zero byte.
        Pxa::SpkReader reader(std::make_unique<std::istringstream>(std::string(bytes.constData(), size_t(bytes.size())),
                                                                   std::ios::in | std::ios::binary));
        if (channel < 0 || channel >= reader.channelCount())
            throw Pxa::ConfigurationError(QStringLiteral("channel"),
                                          QStringLiteral("Channel %1 not available in spk \"%2::%3\"")
                                              .arg(QString::number(channel), archive, file));
        // The reader delivers channels in sequence, so the earlier ones are read and dropped. For
        // channel 2, channels 0 and 1 are skipped and the third read is the one kept.
        for (int i = 0; i < channel; ++i)
            reader.readChannel();
        auto filter = std::make_shared<const Pxa::MeasuredFilter>(reader.readChannel(), reader.grid());
        m_measuredFilterCache.insert(key, filter);
        return filter;
    } catch (const Pxa::SpkReadError &e) {
        // A damaged file of a definition fails its load like any other fault
        // of the definition, whoever loads it.
        throw Pxa::ConfigurationError(file, QString::fromStdString(e.what()));
    }
}

std::shared_ptr<const Pxa::MeasuredFilter> SpeakerLibrary::frequencyResponse(const QString &dsdId,
                                                                             const QString &file, int channel)
{
    return measuredFilter(dsdId, file, channel);
}

// An archive that cannot be opened counts as not having the file. Outside a load, each call opens
// the archive anew.
bool SpeakerLibrary::archiveHasFile(const QString &archive, const QString &fileName)
{
    if (m_loadingZip && archive == m_loadingPath)
        return m_loadingZip->contains(fileName);
    const std::shared_ptr<ZipArchive> other = openZipArchive(archive);
    return other && other->contains(fileName);
}

QByteArray SpeakerLibrary::archiveFile(const QString &archive, const QString &fileName)
{
    if (m_loadingZip && archive == m_loadingPath)
        return readFileFromZip(*m_loadingZip, fileName, ZipMeasurementCap);
    return readFileFromZip(archive, fileName, ZipMeasurementCap);
}

// Drawings are remembered only during a load, by file name alone, which suffices because the table
// serves a single archive and loadDsd() empties it. A null drawing is remembered too, so a failed
// lookup is not repeated.
std::shared_ptr<GeomJsonRenderer> SpeakerLibrary::cabinet(const QString &archive, const QString &fileName)
{
    if (!m_loadingZip || archive != m_loadingPath)
        return SpeakerComponentLibrary::cabinet(archive, fileName);
    const auto known = m_loadingCabinets.constFind(fileName);
    if (known != m_loadingCabinets.constEnd())
        return known.value();
    std::shared_ptr<GeomJsonRenderer> drawing = SpeakerComponentLibrary::cabinet(archive, fileName);
    m_loadingCabinets.insert(fileName, drawing);
    return drawing;
}

// An unknown id or symmetry throws at once instead of giving a failed future. Otherwise the
// request is met from the cache, then from a running load, and only then by a new load. A test
// request can use the first two, but its own load is neither tabled, cached nor signalled.
QFuture<Pxa::RadiatorMeasurementPtr> SpeakerLibrary::measurement(const QString &dsdId, const QString &measurementId,
                                                                 bool testOnly)
{
    const Key key(dsdId, measurementId);
    const auto object = m_measurementObjects.constFind(key);
    if (object == m_measurementObjects.constEnd())
        throw Pxa::ConfigurationError(QStringLiteral("measurement::%1").arg(measurementId),
                                      QStringLiteral("Measurement is unknown"));
    // The result is already at hand, so the caller gets a future that is complete from the start.
    if (auto alive = m_measurementCache.value(key).lock()) {
        Pxa::DeferredFuture<Pxa::RadiatorMeasurementPtr> result;
        result.complete(alive);
        return result.future();
    }
    const auto running = m_measurementLoads.constFind(key);
    if (running != m_measurementLoads.constEnd()) {
        // Each requester gets a future of its own that follows the shared load, so no second load
        // starts for the same key.
        Pxa::DeferredFuture<Pxa::RadiatorMeasurementPtr> result;
        result.follow(this, running.value());
        return result.future();
    }

    const QString archive = archivePath(dsdId);
    const QString symmetry = object->requireString(QStringLiteral("symmetry"));
    // The signals enclose a batch, not each load. If B starts while A is running, only A sends the
    // start, and the end is sent when both have left the table.
    const bool started = !testOnly && m_measurementLoads.isEmpty();
    if (started)
        emit startedLoadingSpeakers();
    QFuture<Pxa::RadiatorMeasurementPtr> load;
    const bool hasSpkDir = object->contains(QStringLiteral("spk_dir"));
    try {
        // "axial" keeps this initial value, which its loader does not take. Without "spk_dir",
        // "axial" is rejected like an unknown symmetry.
        Pxa::MeasurementSymmetry range = Pxa::MeasurementSymmetry::Quarter;
        if (symmetry == QLatin1String("quarter"))
            range = Pxa::MeasurementSymmetry::Quarter;
        else if (symmetry == QLatin1String("right-half"))
            range = Pxa::MeasurementSymmetry::RightHalf;
        else if (symmetry == QLatin1String("full"))
            range = Pxa::MeasurementSymmetry::Full;
        else if (symmetry != QLatin1String("axial") || !hasSpkDir)
            throw Pxa::ConfigurationError(QStringLiteral("symmetry"), QStringLiteral("%1 is not known").arg(symmetry));
        if (symmetry == QLatin1String("axial"))
            load = load2DMeasurement(*object, archive, testOnly);
        else if (hasSpkDir)
            load = loadBalloonMeasurement(*object, archive, range, testOnly);
        else
            load = loadDatMeasurement(*object, archive, range, testOnly);
    } catch (...) {
        // Whoever saw the start must see the end.
        if (started && m_measurementLoads.isEmpty())
            emit finishedLoadingSpeakers();
        throw;
    }
    if (!testOnly) {
        // The load must be in the table before it is observed, because onMeasurementLoaded()
        // ignores a load it cannot find there.
        m_measurementLoads.insert(key, load);
        Pxa::observeFuture<Pxa::RadiatorMeasurementPtr>(
            this, load, [this, key](const QFuture<Pxa::RadiatorMeasurementPtr> &done) { onMeasurementLoaded(key, done); },
            [this, key, load]() { onMeasurementLoaded(key, load); });
    }
    // A test request's load has ended already and is the requester's alone:
    // it is handed out as it is. Another load that has ended is taken over at
    // once: no watcher and no event for it.
    if (testOnly && load.isFinished())
        return load;
    Pxa::DeferredFuture<Pxa::RadiatorMeasurementPtr> result;
    if (load.isFinished())
        result.takeOver(load);
    else
        result.follow(this, load);
    return result.future();
}

// The future is compared as well as the key: if clear() ran and the same measurement was requested
// again, the late end of the old load must not remove the new one.
void SpeakerLibrary::onMeasurementLoaded(const Key &key, const QFuture<Pxa::RadiatorMeasurementPtr> &load)
{
    const auto it = m_measurementLoads.find(key);
    if (it == m_measurementLoads.end() || it.value() != load)
        return;
    // A failed load is forgotten, so that the next request loads again.
    if (!load.isCanceled() && load.resultCount() > 0 && !Pxa::FutureDetail::hasException(load))
        m_measurementCache.insert(key, load.result());
    // Removed only after the result is cached, and before the emptiness test, so that the last
    // load of a batch is the one that sends the end signal.
    m_measurementLoads.erase(it);
    if (m_measurementLoads.isEmpty())
        emit finishedLoadingSpeakers();
}

ExtraPresetLib *SpeakerLibrary::extraPresetLibFor(const QString &dsdId, const Pxa::DeviceIdentity &identity) const
{
    // This is a copy, but the returned pointer stays valid, since the stored entry shares the
    // libraries until it is replaced or cleared.
    const DsdEntry entry = m_entries.value(dsdId);
    // An identity with several models matches no library, because only its first model id is
    // compared below.
    if (entry.info.vendorId.value() != identity.vendor || identity.modelIds.size() > 1)
        return nullptr;
    for (const auto &lib : entry.extraPresetLibs) {
        if (lib->dspTypeId() == identity.deviceTypeId && lib->modelIds().contains(identity.firstModelId()))
            return lib.get();
    }
    return nullptr;
}

// Stops at the first library that fails and logs it. With no extra libraries loaded, the result is
// true.
bool SpeakerLibrary::verifyExtraPresetLibs() const
{
    for (const DsdEntry &entry : m_entries) {
        for (const auto &lib : entry.extraPresetLibs) {
            // For the log only: type 176 appears as "0xb0".
            const QString type = QStringLiteral("0x") + QString::number(lib->dspTypeId(), 16);
            if (!lib->verifyChecksums()) {
                qCDebug(lcDefinitions).noquote() << "Preset hash verification failed for lib for:" << type
                                                 << lib->modelIds();
                return false;
            }
            if (lib->libVersion() != entry.info.version) {
                qCDebug(lcDefinitions).noquote() << "DSD Version mismatch for lib for" << type << lib->modelIds();
                return false;
            }
        }
    }
    return true;
}

void SpeakerLibrary::installDefinition(const Definition &definition)
{
    m_definitions.insert(definition.id, definition);
    emit modelReset();
}

// Removes only the definition record; the components, filters and entry that a load stored under
// the same id stay. Listeners are told only if something was removed.
void SpeakerLibrary::removeDefinition(const QString &id)
{
    if (m_definitions.remove(id) > 0)
        emit modelReset();
}

// Both signals come after all the maps are empty, so listeners that query the library see its
// final state. The temporary folder is kept for later loads.
void SpeakerLibrary::clear()
{
    m_measurementObjects.clear();
    m_components.clear();
    m_frames.clear();
    m_speakerSystems.clear();
    m_dspFilterStacks.clear();
    m_filters.clear();
    m_filtersets.clear();
    m_limiters.clear();
    m_entries.clear();
    m_measurementCache.clear();
    // Must be recorded before the table is emptied. The running loads are no longer found by
    // onMeasurementLoaded() when they end, so the end signal they owe is sent from here.
    const bool loading = !m_measurementLoads.isEmpty();
    m_measurementLoads.clear();
    m_measuredFilterCache.clear();
    m_definitions.clear();
    if (loading)
        emit finishedLoadingSpeakers();
    emit modelReset();
}

// The pointer refers into the map, so it must not be kept across a load, installDefinition(),
// removeDefinition() or clear().
const SpeakerLibrary::Definition *SpeakerLibrary::definition(const QString &id) const
{
    const auto it = m_definitions.constFind(id);
    return it == m_definitions.constEnd() ? nullptr : &it.value();
}

QSharedPointer<XoverPresetIndex> SpeakerLibrary::xoverPresetIndex(const QString &id) const
{
    const Definition *d = definition(id);
    return d ? d->xoverPresetIndex : QSharedPointer<XoverPresetIndex>();
}

// For a store made by a load, the returned pointer keeps the database open even after the
// definition is removed.
QSharedPointer<AbstractPresetDb> SpeakerLibrary::presetStore(const QString &id) const
{
    const Definition *d = definition(id);
    return d ? d->presetStore : QSharedPointer<AbstractPresetDb>();
}

// Definitions without a preset store are left out, whereas one whose store has no presets appears
// with an empty list.
QMap<QString, Pxa::XoverPresetInfoList> SpeakerLibrary::xoverPresetInfoLists() const
{
    QMap<QString, Pxa::XoverPresetInfoList> lists;
    for (const Definition &d : m_definitions) {
        if (d.presetStore)
            lists.insert(d.id, d.xoverPresetInfoList);
    }
    return lists;
}

// If several definitions have a picture for the key, the first in the map's order wins. A null
// image means that none has one.
QImage SpeakerLibrary::speakerPicture(const QString &speakerKey) const
{
    for (const Definition &d : m_definitions) {
        const auto it = d.speakerPictures.constFind(speakerKey);
        if (it != d.speakerPictures.constEnd())
            return it.value();
    }
    return {};
}

} // namespace Pxl
