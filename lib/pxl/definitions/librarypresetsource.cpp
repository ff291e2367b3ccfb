/*
 * Looks up crossover presets by key in two steps: a list taken from the library at construction
 * gives the row, and the definition's preset store gives the preset at that row. The lists are a
 * snapshot, but the store is fetched anew on each lookup. Callers own the copies they receive.
 */
#include "pxl/definitions/librarypresetsource.h"

#include <stdexcept>

#include "pxa/preset/dpreset.h"
#include "pxl/db/abstractpresetdb.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/definitions/speakerlibrary.h"

namespace Pxl {

namespace {

bool libraryPresetSourceHasEntry(const Pxa::XoverPresetInfoList &list, const Pxa::XoverPresetInfoList::Key &key)
{
    return Pxa::XoverPresetInfoList::isValidPosition(list.positionOf(key));
}

} // namespace

LibraryPresetSource::LibraryPresetSource(const SpeakerLibrary &library)
    : m_library(&library), m_lists(library.xoverPresetInfoLists())
{
}

bool LibraryPresetSource::containsAll(const QVector<Key> &keys) const
{
    for (const Key &key : keys) {
        bool found = false;
        for (const auto &list : m_lists) {
            if (libraryPresetSourceHasEntry(list, key)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

std::unique_ptr<Pxa::DPreset> LibraryPresetSource::presetFor(const Key &key) const
{
    // QMap iterates in ascending key order, so when two definitions list the same key, the lower
    // id wins every time.
    for (auto it = m_lists.constBegin(); it != m_lists.constEnd(); ++it) {
        if (!libraryPresetSourceHasEntry(it.value(), key))
            continue;
        const Pxa::XoverPresetInfoList::Info info = it.value().findInfo(key);
        // The location is a variant; get_if yields null when it holds something other than a row
        // number.
        const int *row = std::get_if<int>(&info.location);
        if (!row)
            throw std::logic_error("crossover preset entry of a definition has no preset row");
        const auto store = m_library->presetStore(it.key());
        const PresetListSqlModel *model = store ? store->presetModel() : nullptr;
        if (!model)
            throw std::logic_error("definition lists presets but has no preset store");
        return model->presetCopyAt(*row, true);
    }
    return nullptr;
}

std::vector<std::unique_ptr<Pxa::DPreset>> LibraryPresetSource::presetsFor(const QVector<Key> &keys) const
{
    std::vector<std::unique_ptr<Pxa::DPreset>> presets;
    for (const Key &key : keys) {
        // Unknown keys add nothing, so the result can be shorter than the input: three keys with
        // one unknown give two presets, and positions no longer match.
        if (auto preset = presetFor(key))
            presets.push_back(std::move(preset));
    }
    return presets;
}

} // namespace Pxl
