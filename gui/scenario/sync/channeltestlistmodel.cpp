/*
 * Shows the channels that a replaceable source function yields for a device as list rows, fetched
 * once per setDevice.
 */
#include "scenario/sync/channeltestlistmodel.h"

#include "pxl/scenario/abstractmappeddevice.h"

ChannelTestListModel::ChannelTestListModel(QObject *parent) : QAbstractListModel(parent) {}

// A source set later takes effect only at the next call, even for the same device.
void ChannelTestListModel::setDevice(Pxl::AbstractMappedDevice *device)
{
    beginResetModel();
    m_device = device;
    m_channels = device && m_source ? m_source(device) : QVector<Channel>();
    endResetModel();
}

int ChannelTestListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_channels.size();
}

QVariant ChannelTestListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_channels.size())
        return QVariant();
    const Channel &channel = m_channels.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Rows outlive a destroyed device until the next setDevice; their label is then a dash.
        if (!m_device)
            return QStringLiteral("-");
        return tr("%1 (Cmpt %2 - %3)").arg(channel.label).arg(channel.component).arg(channel.second);
    case FirstNumberRole:
        return channel.first;
    case SecondNumberRole:
        return channel.second;
    default:
        return QVariant();
    }
}
