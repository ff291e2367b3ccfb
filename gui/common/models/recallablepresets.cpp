/*
 * Picks the presets of a device that can be recalled and offers them as entries, indexes, names or
 * combo box items. recallablePresets() alone holds the selection rules; the other functions build
 * on it and so agree on content and order. The preset list is read afresh on each call, and only
 * the two icons are kept between calls.
 */
#include "common/models/recallablepresets.h"

#include <QComboBox>
#include <QIcon>
#include <QSignalBlocker>
#include <QVariant>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxl/deviceinfo/presetpositions.h"
#include "pxl/registry/devicecapabilities.h"

QVector<Pxa::PresetInfoList::Entry> recallablePresets(const Pxa::Device *device)
{
    QVector<Pxa::PresetInfoList::Entry> presets;
    if (!device || !device->presetListSyncer)
        return presets;
    const Pxa::PresetInfoList &list = device->presetListSyncer->presetList();
    // Component 0 is read below on behalf of all components, which holds only when there is one
    // and they agree.
    if (list.componentCount() == 0 || !list.isConsistent())
        return presets;
    const bool bankZeroOnly = device->deviceTypeId() == 273;
    const QVector<Pxa::PresetInfoList::Entry> &entries = list.componentEntries(0);
    // The position is needed as well as the entry, because combinedStateAt() is asked by position.
    for (int i = 0; i < entries.size(); ++i) {
        const Pxa::PresetInfoList::Entry &e = entries.at(i);
        if (list.combinedStateAt(i) != 2 && (!bankZeroOnly || e.index.bank == 0))
            presets.append(e);
    }
    return presets;
}

QList<Pxa::PresetInfoList::Index> recallablePresetIndexes(const Pxa::Device *device)
{
    QList<Pxa::PresetInfoList::Index> indexes;
    for (const Pxa::PresetInfoList::Entry &e : recallablePresets(device))
        indexes.append(e.index);
    return indexes;
}

QStringList recallablePresetNames(const Pxa::Device *device)
{
    QStringList names;
    for (const Pxa::PresetInfoList::Entry &e : recallablePresets(device))
        names.append(e.name);
    return names;
}

void fillPresetComboBox(const Pxa::Device *device, QComboBox *box)
{
    if (!box)
        return;
    // Both icons are looked up once, on the first call with a box, so GlobalStyleParams has to
    // exist by then for them to show.
    static const QIcon userIcon = GlobalStyleParams::instance()
        ? GlobalStyleParams::instance()->icon(QStringLiteral("smile32"), false, QString())
        : QIcon();
    static const QIcon factoryIcon = GlobalStyleParams::instance()
        ? GlobalStyleParams::instance()->icon(QStringLiteral("factory32"), false, QString())
        : QIcon();

    // Lives until the function returns and so covers the final setCurrentIndex() too.
    const QSignalBlocker blocker(box);
    box->clear();
    if (device) {
        const QVector<Pxa::PresetInfoList::Entry> presets = recallablePresets(device);
        const Pxa::PresetListSyncer *syncer = device->presetListSyncer;
        const std::optional<Pxa::PresetInfoList::Index> active = syncer ? syncer->activeIdx() : std::nullopt;
        const bool modified = syncer && syncer->activeDirty();
        const int kind = Pxl::userPresetKind(device->deviceData());
        // Stays -1 when the active preset is unknown or not recallable. It must still be set at
        // the end, since a combo box makes the first item added to an empty box current by itself.
        int current = -1;
        for (const Pxa::PresetInfoList::Entry &preset : presets) {
            const bool isActive = active && *active == preset.index;
            const QString text = preset.name + (modified && isActive ? QStringLiteral("*") : QString());
            QIcon icon;
            // Kind 0 leaves the icon empty instead of marking every preset as factory.
            if (kind != 0)
                icon = Pxl::presetAddrMatches(preset.index, kind) ? userIcon : factoryIcon;
            box->addItem(icon, text, QVariant::fromValue(preset.index));
            if (isActive)
                current = box->count() - 1;
        }
        box->setCurrentIndex(current);
    }
}
