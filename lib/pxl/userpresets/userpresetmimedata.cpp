/*
 * Describes a selection of presets on a device as MIME data. The constructor builds a text with
 * the preset names once, and the accessors hand out the syncer and the indexes for receivers that
 * want the presets themselves.
 */
#include "pxl/userpresets/userpresetmimedata.h"

#include <QCoreApplication>

#include "pxa/devices/presetlistsyncer.h"

namespace Pxl {

DeviceUserPresetMimeData::DeviceUserPresetMimeData(Pxa::PresetListSyncer *syncer,
                                                   QList<Pxa::PresetInfoList::Index> indexes)
    : m_syncer(syncer)
    , m_indexes(std::move(indexes))
{
    // Without a syncer the text still gets its heading, with an empty device name, and the indexes
    // are looked up in an empty list.
    const QString deviceName = syncer ? syncer->deviceName() : QString();
    QString text = QCoreApplication::translate("Pxl::DeviceUserPresetMimeData", "Presets on \"%1\":\n").arg(deviceName);
    const Pxa::PresetInfoList list = syncer ? syncer->presetList() : Pxa::PresetInfoList();
    // Reads m_indexes because the parameter has already been moved from.
    for (const Pxa::PresetInfoList::Index &index : qAsConst(m_indexes))
        text += list.nameOf(index) + QLatin1Char('\n');
    setText(text);
}

bool DeviceUserPresetMimeData::isLocal() const
{
    return false;
}

Pxa::DeviceIdentity DeviceUserPresetMimeData::sourceDevice() const
{
    return Pxa::deviceIdentityOfSyncer(m_syncer);
}

QString DeviceUserPresetMimeData::sourceText() const
{
    return m_syncer ? m_syncer->logPrefix() : QStringLiteral("PLS::");
}

QList<int> DeviceUserPresetMimeData::localPresetIds() const
{
    return {};
}

Pxa::PresetListSyncer *DeviceUserPresetMimeData::presetListSyncer() const
{
    return m_syncer;
}

QList<Pxa::PresetInfoList::Index> DeviceUserPresetMimeData::devicePresetIndexes() const
{
    return m_indexes;
}

} // namespace Pxl
