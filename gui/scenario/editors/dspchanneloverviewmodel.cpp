/*
 * Flattens the channels of the DSP devices' active presets into one list, storing a device pointer
 * and a channel address for each row. The set of rows is a snapshot, but data() asks the preset
 * and the mapper afresh for label and sync state on each call. rebuild() also connects the rows of
 * amplifiers to the state signal of their mapped device, and the kept connections let the next
 * rebuild cut them again.
 */
#include "scenario/editors/dspchanneloverviewmodel.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiba.h"
#include "pxl/core/orv.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenariodbmanager.h"

DspChannelOverviewModel::DspChannelOverviewModel(Pxl::ScenarioDbManager *scenario,
                                                 Pxl::SystemConnectedDevicesModel *connectedDevices, QObject *parent)
    : QAbstractListModel(parent)
    , m_devices(scenario ? scenario->devicesModel() : nullptr)
    , m_mapper(connectedDevices ? connectedDevices->mapper() : nullptr)
{
    rebuild();
}

DspChannelOverviewModel::~DspChannelOverviewModel()
{
    disconnectAll();
}

void DspChannelOverviewModel::disconnectAll()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void DspChannelOverviewModel::rebuild()
{
    // The connected lambdas carry row numbers of the old list, so they must go before the rows are
    // replaced; otherwise a state change would signal rows that now belong to other channels.
    disconnectAll();
    beginResetModel();
    m_entries.clear();
    const QList<Pxl::DeviceObject *> devices = m_devices ? m_devices->dspDevices() : QList<Pxl::DeviceObject *>();
    Pxa::TIBA patterns;
    patterns << Pxa::TIAddr{"device", "input", Pxa::AnyIndex} << Pxa::TIAddr{"device", "output", Pxa::AnyIndex};
    for (Pxl::DeviceObject *device : devices) {
        Pxa::DPreset *preset = device->activePreset();
        if (!preset)
            continue;
        const int first = m_entries.size();
        for (const Pxa::TIAddr &channel : preset->addressesMatching(patterns)) {
            if (preset->exists(channel + Pxa::TIAddr{"eq"}))
                m_entries.append({device, channel});
        }
        // The rows of one device are contiguous. With 8 rows already listed and 4 channels kept,
        // first is 8 and last is 11; with none kept, last is 7, which is below first, and no
        // connection is made.
        const int last = m_entries.size() - 1;
        if (last < first || !qobject_cast<Pxl::AmplifierObject *>(device))
            continue;
        Pxl::AbstractMappedDevice *mapped = m_mapper ? m_mapper->mappedDevice(device) : nullptr;
        if (!mapped)
            continue;
        m_connections << connect(mapped, &Pxl::AbstractMappedDevice::stateChanged, this, [this, first, last] {
            emit dataChanged(index(first, 0), index(last, 0), {SyncStateRole});
        });
    }
    endResetModel();
}

int DspChannelOverviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant DspChannelOverviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= m_entries.size())
        return QVariant();
    const Entry &entry = m_entries.at(index.row());
    Pxl::DeviceObject *device = entry.device;
    // The device may have been destroyed since the last rebuild; its QPointer is then null while
    // the row still counts.
    if (!device)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        Pxa::DPreset *preset = device->activePreset();
        // The address comes from the preset active at the last rebuild, the label from the one
        // active now.
        const QString label = preset ? Pxl::channelLabel(*preset, entry.channel) : QString();
        // A single arg() call replaces both markers in one pass, so a device name containing "%2"
        // stays as it is.
        return QStringLiteral("%1: %2").arg(device->name(), label);
    }
    case DeviceRole:
        return QVariant::fromValue(device);
    case ChannelRole:
        return QVariant::fromValue(entry.channel);
    case SyncStateRole: {
        Pxl::AbstractMappedDevice *mapped = m_mapper ? m_mapper->mappedDevice(device) : nullptr;
        return QVariant::fromValue(mapped ? mapped->state() : Pxl::Orv::Unmapped);
    }
    default:
        return QVariant();
    }
}

Pxl::DeviceObject *DspChannelOverviewModel::device(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).device.data() : nullptr;
}

Pxa::TIAddr DspChannelOverviewModel::channelAddress(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).channel : Pxa::TIAddr();
}
