/*
 * Fills a combo box from the preset list of a device's syncer, so that a row number in the box
 * equals the preset's position in that list.
 */
#include "controller/toolbar/presetcombobox.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"

namespace TarnixCon {

void fillPresetComboBox(const Pxa::Device *device, QComboBox *comboBox)
{
    // clear() and setCurrentIndex() would otherwise emit currentIndexChanged, which the toolbar
    // answers by recalling a preset.
    const QSignalBlocker blocker(comboBox);
    comboBox->clear();
    const Pxa::PresetListSyncer *syncer = device ? device->presetListSyncer : nullptr;
    if (!syncer)
        return;
    const Pxa::PresetInfoList &list = syncer->presetList();
    const int active = syncer->activePresetPosition();
    GlobalStyleParams *style = GlobalStyleParams::instance();
    const QVector<Pxa::PresetInfoList::Entry> &entries = list.entries();
    for (int position = 0; position < entries.size(); ++position) {
        const Pxa::PresetInfoList::Index index = entries.at(position).index;
        QString name = list.nameAt(position);
        if (position == active && syncer->activeDirty())
            name += QLatin1Char('*');
        const QIcon icon = style->icon(index.up ? QStringLiteral("smile32") : QStringLiteral("factory32"));
        comboBox->addItem(icon, name, QVariant::fromValue(index));
    }
    // An active position outside the list, say 5 with three entries, becomes -1; otherwise the
    // first row, made current by addItem, would stay selected.
    comboBox->setCurrentIndex(active >= 0 && active < entries.size() ? active : -1);
}

} // namespace TarnixCon
