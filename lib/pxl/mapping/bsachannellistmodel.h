#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

namespace Pxl {

class AbstractMappedDevice;

// The amplifier channels of a beam-steering array mapped to a found device,
// one row per channel, for the array's channel test: the element each channel
// drives and the component it belongs to ("%1 (Cmpt %2 - %3)"), and the two
// numbers the channel-test command carries (Qt::UserRole and
// Qt::UserRole + 1). The rows are the system's channels sorted by component
// and element; they change only when another device is set. Once the mapped
// device is gone the rows stay and read "-".
class BsaChannelListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { FirstNumberRole = Qt::UserRole, SecondNumberRole = Qt::UserRole + 1 };

    explicit BsaChannelListModel(QObject *parent = nullptr);

    // A device whose scenario object is gone or is no beam-steering system
    // gives no rows, as null does.
    void setMappedDevice(AbstractMappedDevice *device);
    AbstractMappedDevice *mappedDevice() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Channel
    {
        int first = 0;
        int second = 0;
        int component = 0;
        int element = 0;
    };

    QString displayText(const Channel &channel) const;

    QPointer<AbstractMappedDevice> m_device;
    QVector<Channel> m_channels;
};

} // namespace Pxl
