/*
 * Answers questions about an index of a crossover preset list with the model and the library that
 * the concrete facade supplies, either of which may be null. The depth of the index decides what
 * it stands for: 1 is a speaker, 2 a preset. A preset is found in two steps: the model turns its
 * key into a row and an optional list name, and the store chosen by that name gives the preset at
 * the row.
 */
#include "pxl/definitions/dsdddfacade.h"

#include <variant>

#include "pxl/definitions/speakerlibrary.h"
#include "pxl/db/abstractpresetdb.h"
#include "pxl/db/projectsettings.h"
#include "pxl/libraries/xoverpresetlistmodel.h"

namespace Pxl {

DsdDddFacade::DsdDddFacade(QObject *parent) : QObject(parent) {}

DsdDddFacade::~DsdDddFacade() = default;

Pxa::XoverPresetInfoList::Info DsdDddFacade::xoverPresetInfo(const Pxa::XoverPresetInfoList::Key &key) const
{
    const XoverPresetListModel *model = xoverPresetListModel();
    return model ? model->xoverPresetInfo(key) : Pxa::XoverPresetInfoList::Info();
}

DsdDddFacade::SpeakerInfo DsdDddFacade::speakerInfo(const QModelIndex &index) const
{
    SpeakerInfo info;
    QModelIndex speaker = index;
    // A preset index climbs to its speaker, so both kinds give the same answer; an index at
    // another depth gives an empty info.
    while (xoverPresetNodeDepth(speaker) == 2)
        speaker = speaker.parent();
    if (xoverPresetNodeDepth(speaker) != 1)
        return info;
    info.name = speaker.data(XoverPresetListModel::LabelRole).toString();
    if (const SpeakerLibrary *library = presetLibrary())
        info.picture = library->speakerPicture(xoverPresetSpeakerKey(speaker));
    return info;
}

const Pxa::DPreset *DsdDddFacade::presetOf(const QModelIndex &index) const
{
    const XoverPresetListModel *model = xoverPresetListModel();
    if (!model || xoverPresetNodeDepth(index) != 2)
        return nullptr;
    return storedPresetOf(*model, presetLibrary(), xoverPresetSortKey(index)).preset;
}

std::shared_ptr<const SpeakerComponentDescription> DsdDddFacade::componentDescriptionAt(const QModelIndex &index) const
{
    const SpeakerLibrary *library = presetLibrary();
    if (!library || xoverPresetNodeDepth(index) > 2)
        return nullptr;
    return library->components().value(xoverPresetSpeakerIdOf(index));
}

StoredPresetHit storedPresetOf(const XoverPresetListModel &model, const SpeakerLibrary *library,
                               const Pxa::XoverPresetInfoList::Key &key)
{
    StoredPresetHit result;
    const auto hit = model.findInfo(key, false);
    if (!hit)
        return result;
    // The location can hold something other than a row number; such an entry stands in no store
    // and has no preset to return.
    const int *row = std::get_if<int>(&hit->info.location);
    if (!row)
        return result;
    QSharedPointer<AbstractPresetDb> store;
    if (!hit->listName)
        store = model.presetStore();
    else if (library)
        store = library->presetStore(*hit->listName);
    if (!store)
        return result;
    // The result does not keep the store alive: the shared pointer here ends with the call, so the
    // preset may be used only while another owner holds the store.
    result.preset = store->presetAt(*row);
    // A store without settings leaves the signature empty; the preset is returned all the same.
    if (const ProjectSettings *settings = store->projectSettings())
        result.signature = settings->value(QStringLiteral("ddd_signature")).toByteArray();
    return result;
}

} // namespace Pxl
