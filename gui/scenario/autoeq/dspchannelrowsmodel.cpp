/*
 * Flattens the DSP devices of a scenario into one list of channels that have EQs. reload() walks
 * the devices and keeps a guarded device pointer and a channel address for each hit. data() builds
 * the row text from these on request, so names are read live while the set of rows stays as it was
 * at the last reload.
 */
#include "scenario/autoeq/dspchannelrowsmodel.h"

#include "pxa/preset/dpreset.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenariodbmanager.h"

DspChannelRowsModel::DspChannelRowsModel(Pxl::ScenarioDbManager *dbManager, QObject *parent)
    : QAbstractListModel(parent)
    , m_dbManager(dbManager)
{
    reload();
}

void DspChannelRowsModel::reload()
{
    beginResetModel();
    m_entries.clear();
    Pxl::DevicesModel *devices = m_dbManager ? m_dbManager->devicesModel() : nullptr;
    if (devices) {
        for (Pxl::DeviceObject *device : devices->dspDevices()) {
            Pxa::DPreset *preset = device ? device->activePreset() : nullptr;
            // A device without an active preset has no tree to search; a virtual matrix is left
            // out even if its channels have EQs.
            if (!preset || device->category() == Pxl::DeviceObject::VirtualMatrix)
                continue;
            for (const QString &tag : {QStringLiteral("input"), QStringLiteral("output")}) {
                const int count = preset->childCount(Pxa::TIAddr::deviceRoot(), tag);
                for (int i = 0; i < count; ++i) {
                    const Pxa::TIAddr channel = Pxa::TIAddr::deviceRoot().child(tag, i);
                    // The address keeps the channel's own index: if only input 1 of three has an
                    // EQ, the single input row still refers to input 1.
                    if (preset->childCount(channel, QStringLiteral("eq")) > 0)
                        m_entries.append({device, channel});
                }
            }
        }
    }
    endResetModel();
}

int DspChannelRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant DspChannelRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size() || index.column() != 0)
        return QVariant();
    const Entry &entry = m_entries.at(index.row());
    // A device deleted since the last reload leaves its row in place, but without data.
    if (!entry.device)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        Pxa::DPreset *preset = entry.device->activePreset();
        // The label needs the preset; without one the plain address is shown.
        const QString label = preset ? Pxl::channelLabel(*preset, entry.channel) : entry.channel.toString();
        return QStringLiteral("%1: %2").arg(entry.device->name(), label);
    }
    case DeviceRole:
        return QVariant::fromValue(entry.device.data());
    case ChannelRole:
        return QVariant::fromValue(entry.channel);
    default:
        return QVariant();
    }
}
