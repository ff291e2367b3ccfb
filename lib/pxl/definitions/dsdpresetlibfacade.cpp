/*
 * Gathers the presets of one definition for upload to a device. The description, the extra presets
 * and the version come from the working library, which is the owned one if given and else the
 * installed one; the named presets are looked up in the installed library. buildPresetLibForUpload
 * requires an extra library for the device first, then gives the extra and the checked named
 * presets their indexes, and writes the version word last. Failures on the way are thrown, so a
 * caller gets complete content or none.
 */
#include "pxl/definitions/dsdpresetlibfacade.h"

#include <QtEndian>

#include <algorithm>

#include <stdexcept>

#include "pxa/identity/deviceidentity.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxl/db/abstractpresetdb.h"
#include "pxl/db/projectsettings.h"
#include "pxl/definitions/dsdddfacade.h"
#include "pxl/definitions/extrapresetlib.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/xovpresetlibdescription.h"
#include "pxl/libraries/xoverpresetlistmodel.h"

namespace Pxl {

namespace {

// Banks 16 to 31, both included, take the uploaded presets. deviceIndexesOfKeys leaves out device
// presets from bank 16 upwards.
constexpr quint8 FirstReservedBank = 16;
constexpr quint8 LastReservedBank = 31;
constexpr quint8 LibraryWordTag = 4;

} // namespace

InconsistentPresetLibError::InconsistentPresetLibError(const QString &text) : Pxa::Exception(text) {}

InconsistentPresetLibErrorMissingPreset::InconsistentPresetLibErrorMissingPreset(const QString &keyText)
    : InconsistentPresetLibError(QStringLiteral("Inconsistent preset lib: Preset %1 is missing").arg(keyText))
{
}

InconsistentPresetLibErrorWrongSignature::InconsistentPresetLibErrorWrongSignature(const QString &keyText)
    : InconsistentPresetLibError(QStringLiteral("Inconsistent preset lib: DDD signature mismatch for %1").arg(keyText))
{
}

TooManyPresetsError::TooManyPresetsError()
    : InconsistentPresetLibError(QStringLiteral("Number of presets exceeds number of reserved banks on device."))
{
}

// The parts are joined by dots: product line "L1", component "C2" and preset "P3" give "L1.C2.P3".
// The error texts name a preset this way.
QString presetKeyText(const Pxa::XoverPresetInfoList::Key &key)
{
    return key.productLineId + QLatin1Char('.') + key.speakerComponentId + QLatin1Char('.') + key.presetId;
}

// Hands out count consecutive indexes. The start index in bank 16 is itself not used, because
// running advances before it is appended. A count of zero or less gives an empty vector.
QVector<Pxa::PresetInfoList::Index> assignPresetIndexes(int count, bool up)
{
    QVector<Pxa::PresetInfoList::Index> indexes;
    indexes.reserve(qMax(0, count));
    Pxa::PresetInfoList::Index running(0, up, FirstReservedBank);
    for (int i = 0; i < count; ++i) {
        ++running;
        // The running index is checked after it advances, so that nothing is
        // placed beyond bank 31.
        if (running.bank > LastReservedBank)
            throw TooManyPresetsError();
        indexes.append(running);
    }
    return indexes;
}

// Finds where the device holds presets of these keys outside the reserved banks. Keys without such
// a place are skipped, so the result can be shorter than keys and its positions do not match
// theirs.
QVector<Pxa::PresetInfoList::Index> deviceIndexesOfKeys(const Pxa::XoverPresetInfoList &deviceList,
                                                        const QVector<Pxa::XoverPresetInfoList::Key> &keys)
{
    const Pxa::PresetInfoList::Index none(255, false, 0);
    QVector<Pxa::PresetInfoList::Index> indexes;
    for (const auto &key : keys) {
        const Pxa::XoverPresetInfoList::Info info = deviceList.findInfo(key);
        // The location is a variant, and get_if gives null when it holds something other than an
        // index. The condition below tests this before it reads through the pointer.
        const auto *index = std::get_if<Pxa::PresetInfoList::Index>(&info.location);
        if (info.channelCategories.isEmpty() || !index || *index == none || index->bank >= FirstReservedBank)
            continue;
        indexes.append(*index);
    }
    return indexes;
}

// The first byte is the lowest: the bytes 4, 7, 0, 0 give 7 * 256 + 4 = 1796. A word that is not
// exactly four bytes long gives 0.
quint32 DsdPresetLibFacade::UploadContent::libraryWordValue() const
{
    return libraryWord.size() == 4 ? qFromLittleEndian<quint32>(libraryWord.constData()) : 0;
}

// Without a manufacturer block the image is the table of an empty name list, not an empty byte
// array.
QByteArray DsdPresetLibFacade::UploadContent::libraryImage() const
{
    return manufacturerBlock.isEmpty() ? Pxa::manufacturerTableBytes({}) : manufacturerBlock;
}

DsdPresetLibFacade::DsdPresetLibFacade(SpeakerLibrary *installedLibrary, const QString &definitionId,
                                       std::unique_ptr<SpeakerLibrary> ownedLibrary, QObject *parent)
    : QObject(parent), m_owned(std::move(ownedLibrary)), m_definitionId(definitionId), m_installed(installedLibrary)
{
}

DsdPresetLibFacade::~DsdPresetLibFacade() = default;

// The owned library wins over the installed one. The result is null when neither exists, for
// instance after the installed library has been destroyed, so callers test it.
SpeakerLibrary *DsdPresetLibFacade::workingLibrary() const
{
    return m_owned ? m_owned.get() : m_installed.data();
}

ExtraPresetLib *DsdPresetLibFacade::extraPresetLibFor(const Pxa::DeviceIdentity &identity) const
{
    const SpeakerLibrary *working = workingLibrary();
    return working ? working->extraPresetLibFor(m_definitionId, identity) : nullptr;
}

std::optional<int> DsdPresetLibFacade::presetLibVersion() const
{
    const SpeakerLibrary *working = workingLibrary();
    // A definition without an entry gives no value, which keeps it apart from one whose version is
    // 0.
    if (!working || !working->entries().contains(m_definitionId))
        return std::nullopt;
    return working->entry(m_definitionId).info.version;
}

bool DsdPresetLibFacade::verifyExtraPresetLibs() const
{
    const SpeakerLibrary *working = workingLibrary();
    return working && working->verifyExtraPresetLibs();
}

bool DsdPresetLibFacade::requiredSignaturesInstalled() const
{
    const SpeakerLibrary *working = workingLibrary();
    const XovPresetLibDescription *description = working ? working->xovPresetLib(m_definitionId) : nullptr;
    // Without a description no signatures are asked for, so the requirement counts as met.
    if (!description)
        return true;
    // Starts with all required signatures and strikes out those found in the installed stores;
    // whatever is left is missing.
    std::vector<QByteArray> missing = description->dddSignatures();
    if (m_installed) {
        for (const QString &id : m_installed->definitionIds()) {
            const QSharedPointer<AbstractPresetDb> store = m_installed->presetStore(id);
            const ProjectSettings *settings = store ? store->projectSettings() : nullptr;
            if (!settings)
                continue;
            const QByteArray signature = settings->value(QStringLiteral("ddd_signature")).toByteArray();
            const auto it = std::find(missing.begin(), missing.end(), signature);
            // One store strikes out one occurrence, so a signature that the description lists
            // twice needs two stores that carry it.
            if (it != missing.end())
                missing.erase(it);
        }
    }
    return missing.empty();
}

// Returns the presets in the order of the description's keys. The first key that fails a test
// throws, so no partial list is returned. The pointers do not pass ownership to the caller.
std::vector<const Pxa::DPreset *> DsdPresetLibFacade::checkedPresets() const
{
    std::vector<const Pxa::DPreset *> presets;
    const SpeakerLibrary *working = workingLibrary();
    const XovPresetLibDescription *description = working ? working->xovPresetLib(m_definitionId) : nullptr;
    if (!description)
        return presets;
    const std::vector<QByteArray> signatures = description->dddSignatures();
    // A temporary model over the installed lists serves the key lookup and is gone when the method
    // returns.
    XoverPresetListModel model;
    if (m_installed)
        model.setPresetInfoLists(m_installed->xoverPresetInfoLists());
    for (const auto &key : description->presetKeys()) {
        const StoredPresetHit hit = storedPresetOf(model, m_installed.data(), key);
        if (!hit.preset)
            throw InconsistentPresetLibErrorMissingPreset(presetKeyText(key));
        // A matching key is not enough: the signature that comes with the hit also has to be one
        // the description lists.
        if (std::find(signatures.begin(), signatures.end(), hit.signature) == signatures.end())
            throw InconsistentPresetLibErrorWrongSignature(presetKeyText(key));
        presets.push_back(hit.preset);
    }
    return presets;
}

DsdPresetLibFacade::UploadContent
DsdPresetLibFacade::buildPresetLibForUpload(const Pxa::XoverPresetInfoList &deviceList,
                                            const Pxa::DeviceIdentity &identity) const
{
    UploadContent content;
    const ExtraPresetLib *extra = extraPresetLibFor(identity);
    if (!extra)
        throw InconsistentPresetLibError(
            QStringLiteral("The preset library has no presets for this type of device (%1).").arg(identity.toString()));
    const std::vector<Pxa::DPreset *> extraPresets = extra->presets();
    // Extra and named presets are numbered in separate runs that both start at bank 16, with the
    // up flag true here and false for the named ones. The limit of bank 31 therefore applies to
    // each run by itself.
    const QVector<Pxa::PresetInfoList::Index> extraIndexes = assignPresetIndexes(int(extraPresets.size()), true);
    for (int i = 0; i < extraIndexes.size(); ++i)
        content.presets.append({extraPresets.at(size_t(i)), extraIndexes.at(i)});

    const SpeakerLibrary *working = workingLibrary();
    // Without a description only the extra presets are uploaded; the manufacturer block and the
    // replaced indexes stay empty.
    if (const XovPresetLibDescription *description = working ? working->xovPresetLib(m_definitionId) : nullptr) {
        const std::vector<const Pxa::DPreset *> named = checkedPresets();
        const QVector<Pxa::PresetInfoList::Index> namedIndexes = assignPresetIndexes(int(named.size()), false);
        for (int i = 0; i < namedIndexes.size(); ++i)
            content.presets.append({named.at(size_t(i)), namedIndexes.at(i)});
        content.manufacturerBlock = Pxa::manufacturerTableBytes(description->manufacturerNames());
        // These are places the device reports for the same keys below bank 16, not the new places
        // assigned above.
        content.replacedIndexes = deviceIndexesOfKeys(deviceList, description->presetKeys());
    }

    const std::optional<int> version = presetLibVersion();
    if (!version)
        throw std::runtime_error("Preset Lib missing during upload process.");
    // Byte 0 holds the tag, byte 1 the low eight bits of the version, and the other two stay 0.
    // Version 300 is stored as 300 - 256 = 44.
    content.libraryWord = QByteArray(4, '\0');
    content.libraryWord[0] = char(LibraryWordTag);
    content.libraryWord[1] = char(quint8(*version & 0xFF));
    return content;
}

SpeakerLibrary *DsdPresetLibFacade::installedLibrary() const
{
    return m_installed.data();
}

} // namespace Pxl
