/*
 * Loads one definition file into a library of its own and answers each preset-store call by
 * forwarding it to the store which that library registered under the id that the load returned.
 */
#include "pxl/definitions/speakerlibasdbmanager.h"

#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/definitions/speakerlibrary.h"

namespace Pxl {

std::unique_ptr<SpeakerLibAsDbManager> SpeakerLibAsDbManager::fromFile(const DCRUniversal *registry,
                                                                       const QString &path)
{
    auto library = std::make_unique<SpeakerLibrary>(registry, nullptr);
    // A null registry also ends in a null result, because the library registers preset stores only
    // when it has a registry.
    const QString id = library->loadDsd(path).id;
    if (!library->presetStore(id))
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SpeakerLibAsDbManager>(new SpeakerLibAsDbManager(std::move(library), id));
}

SpeakerLibAsDbManager::SpeakerLibAsDbManager(std::unique_ptr<SpeakerLibrary> library, const QString &dsdId)
    : m_library(std::move(library)), m_dsdId(dsdId)
{
}

SpeakerLibAsDbManager::~SpeakerLibAsDbManager() = default;

// presetStore() returns a temporary shared pointer, yet the reference outlives it because the
// library's definition map holds the same store. Do not let anything remove that definition while
// this object exists.
AbstractPresetDb &SpeakerLibAsDbManager::store() const
{
    // Checked at construction; the private library never changes afterwards.
    return *m_library->presetStore(m_dsdId);
}

DemoDeviceSingletonTable *SpeakerLibAsDbManager::demoDevices() const
{
    return store().demoDevices();
}

ProjectSettings *SpeakerLibAsDbManager::projectSettings() const
{
    return store().projectSettings();
}

PresetListSqlModel *SpeakerLibAsDbManager::presetModel() const
{
    return store().presetModel();
}

bool SpeakerLibAsDbManager::hasBinaryPresets() const
{
    return store().hasBinaryPresets();
}

std::unique_ptr<BinaryPresetListSqlModel> SpeakerLibAsDbManager::binaryPresetModel() const
{
    return store().binaryPresetModel();
}

const Pxa::DPreset *SpeakerLibAsDbManager::presetAt(int row) const
{
    return store().presetAt(row);
}

bool SpeakerLibAsDbManager::hasProjectSettings() const
{
    return store().hasProjectSettings();
}

QString SpeakerLibAsDbManager::modelName() const
{
    return store().modelName();
}

int SpeakerLibAsDbManager::deviceTypeId() const
{
    return store().deviceTypeId();
}

} // namespace Pxl
