/*
 * Builds crossover test data at two levels: bare list entries filled from strings, and whole
 * preset trees from which entries are derived. xoverInfo and xoverList need neither a preset nor a
 * registry. crossoverPreset fills a tree that the registry creates; crossoverDefinition derives a
 * list entry from each tree it is given and then hands the tree to a MemoryPresetDb. An entry's
 * location and the store's key are the same row number there, which leads from the list back to
 * presetAt.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <map>
#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxl/db/abstractpresetdb.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/rules/presetaddresses.h"

// Crossover preset entries and lists written inline, and a preset store in
// memory:
//   XoverList list{xoverInfo("M.L", "S", "P", deviceSlot(1)), ...};
inline Pxa::XoverPresetInfoList::Location deviceSlot(int index, bool up = false, int bank = 0)
{
    // Index and bank are narrowed to quint8, so keep them within 0 to 255: an index of 256 would
    // wrap to 0.
    return Pxa::PresetInfoList::Index(quint8(index), up, quint8(bank));
}

// The other form of location, a plain row number, which crossoverDefinition uses to tie an entry
// to its preset in the store.
inline Pxa::XoverPresetInfoList::Location storeRow(int row)
{
    return row;
}

// The readable names are derived from the ids: "M.L", "S", "P" give "Line M.L", "Speaker S" and
// "Preset P", while presetName stays the bare "P". crossoverPreset uses the same prefixes, so keep
// the two in step.
inline Pxa::XoverPresetInfoList::Info xoverInfo(const QString &productLineId, const QString &speakerId,
                                                const QString &presetId,
                                                const Pxa::XoverPresetInfoList::Location &location,
                                                int sampleRate = 1, const QVector<int> &categories = {1, 2},
                                                const QString &displayName = QString())
{
    Pxa::XoverPresetInfoList::Info info;
    info.productLineId = productLineId;
    info.speakerComponentId = speakerId;
    info.presetId = presetId;
    info.productLineName = QStringLiteral("Line ") + productLineId;
    info.speakerComponentName = QStringLiteral("Speaker ") + speakerId;
    // An empty displayName counts as not given, so an entry with a blank display name can't be
    // made through this argument.
    info.presetDisplayName = displayName.isEmpty() ? QStringLiteral("Preset ") + presetId : displayName;
    info.presetName = presetId;
    info.channelCategories = categories;
    info.sampleRate = quint8(sampleRate);
    info.location = location;
    return info;
}

inline Pxa::XoverPresetInfoList xoverList(const QVector<Pxa::XoverPresetInfoList::Info> &infos)
{
    Pxa::XoverPresetInfoList list;
    for (const auto &info : infos)
        list.add(info);
    return list;
}

// A preset store whose presets the test puts at rows.
class MemoryPresetDb : public Pxl::AbstractPresetDb
{
public:
    // With settings false the store reports no project settings, an empty model name and device
    // type 0, whatever the other two arguments say; the presets stay reachable through presetAt.
    MemoryPresetDb(const QString &modelName = QStringLiteral("M"), int deviceTypeId = 176, bool settings = true)
        : m_modelName(modelName), m_deviceTypeId(deviceTypeId), m_settings(settings)
    {
    }

    // Takes ownership. Putting to a row already in use replaces its preset, so a pointer got
    // earlier from presetAt for that row must not be used afterwards.
    void put(int row, std::unique_ptr<Pxa::DPreset> preset) { m_presets[row] = std::shared_ptr<Pxa::DPreset>(std::move(preset)); }

    // No database stands behind this store, so the table and model accessors return null and
    // presets are reached by row through presetAt.
    Pxl::DemoDeviceSingletonTable *demoDevices() const override { return nullptr; }
    Pxl::ProjectSettings *projectSettings() const override { return nullptr; }
    Pxl::PresetListSqlModel *presetModel() const override { return nullptr; }
    bool hasBinaryPresets() const override { return false; }
    std::unique_ptr<Pxl::BinaryPresetListSqlModel> binaryPresetModel() const override { return nullptr; }
    const Pxa::DPreset *presetAt(int row) const override
    {
        // find rather than operator[], which would insert an empty entry and can't be called in a
        // const method; a row never filled gives null.
        const auto it = m_presets.find(row);
        return it == m_presets.end() ? nullptr : it->second.get();
    }
    bool hasProjectSettings() const override { return m_settings; }
    QString modelName() const override { return m_settings ? m_modelName : QString(); }
    int deviceTypeId() const override { return m_settings ? m_deviceTypeId : 0; }

private:
    QString m_modelName;
    int m_deviceTypeId;
    bool m_settings;
    // Keyed by row, so rows may be filled in any order and with gaps.
    std::map<int, std::shared_ptr<Pxa::DPreset>> m_presets;
};

// A crossover preset (type 4000) of the key, one output per channel category.
inline std::unique_ptr<Pxa::DPreset> crossoverPreset(const Pxl::DCRUniversal &registry, const QString &productLineId,
                                                     const QString &speakerId, const QString &presetId,
                                                     const QVector<int> &categories = {1, 2})
{
    std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(4000));
    const Pxa::TIAddr meta{"device", "speaker-meta"};
    preset->item(meta.child("product-line-id"))->setValue(productLineId);
    preset->item(meta.child("product-line-name"))->setValue(QStringLiteral("Line ") + productLineId);
    preset->item(meta.child("speaker-component-id"))->setValue(speakerId);
    preset->item(meta.child("speaker-component-name"))->setValue(QStringLiteral("Speaker ") + speakerId);
    preset->item(meta.child("preset-id"))->setValue(presetId);
    preset->item(meta.child("preset-display-name"))->setValue(QStringLiteral("Preset ") + presetId);
    // The outputs are sized before the loop addresses them: categories {1, 2} make two outputs,
    // with 1 set on output 0 and 2 on output 1.
    preset->deviceItem()->setChildCount(QStringLiteral("output"), categories.size());
    for (int o = 0; o < categories.size(); ++o)
        preset->item(Pxl::outputAddr(o).child("speaker-channel-meta").child("speaker-channel-category"))
            ->setValue(categories.at(o));
    return preset;
}

// A speaker definition of a library, with the id, whose crossover presets
// stand at the store rows 0, 1, ... in the order given.
inline Pxl::SpeakerLibrary::Definition crossoverDefinition(const QString &id,
                                                           std::vector<std::unique_ptr<Pxa::DPreset>> presets)
{
    // The store keeps the default device type, 176, and has project settings, so its model name is
    // reported.
    auto store = QSharedPointer<MemoryPresetDb>::create(QStringLiteral("Library model"));
    Pxl::SpeakerLibrary::Definition definition;
    definition.id = id;
    for (int row = 0; row < int(presets.size()); ++row) {
        // The entry must be read before put: the move leaves presets[row] null. Each pointer
        // passed in must therefore be non-null.
        definition.xoverPresetInfoList.add(Pxl::xoverPresetInfoFromPreset(*presets[row], storeRow(row)));
        store->put(row, std::move(presets[row]));
    }
    // A freshly created index; nothing is entered in it here.
    definition.xoverPresetIndex = QSharedPointer<Pxl::XoverPresetIndex>::create();
    definition.presetStore = store;
    return definition;
}
