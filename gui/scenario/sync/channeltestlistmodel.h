#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>
#include <functional>

#include "pxl/scenario/abstractmappeddevice.h"

// The channels of a beam-steering array that the channel test can address,
// one row per channel. Role Qt::UserRole gives the first and Qt::UserRole + 1
// the second of the two numbers the channel-test command carries. Where the
// channels of a device come from is a function the owner sets; without one
// the list is empty.
class ChannelTestListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Channel
    {
        int first = 0;
        int second = 0;
        int component = 0;
        QString label;
    };
    using ChannelSource = std::function<QVector<Channel>(Pxl::AbstractMappedDevice *)>;

    enum Roles { FirstNumberRole = Qt::UserRole, SecondNumberRole = Qt::UserRole + 1 };

    explicit ChannelTestListModel(QObject *parent = nullptr);

    void setChannelSource(ChannelSource source) { m_source = std::move(source); }
    // Resets the rows to the device's channels; no rows for null.
    void setDevice(Pxl::AbstractMappedDevice *device);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ChannelSource m_source;
    QPointer<Pxl::AbstractMappedDevice> m_device;
    QVector<Channel> m_channels;
};
