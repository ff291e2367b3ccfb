#pragma once

#include <QAbstractListModel>
#include <QVector>

namespace Pxa {
class Device;
}

namespace Pxl {
namespace Cus {

class DeviceSyncer;

// The devices of a running custom controller found so far, in unique-id
// order, and one row counting those still missing. Offline devices and the
// missing row are painted in the alert colour.
class DevicesContainedModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit DevicesContainedModel(DeviceSyncer *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    int missingCount() const { return m_missingCount; }

private:
    void onDeviceDiscovered(Pxa::Device *device);
    void onDeviceOnlineChanged(Pxa::Device *device);
    void follow(Pxa::Device *device);

    DeviceSyncer *m_controller;
    QVector<Pxa::Device *> m_devices;
    int m_missingCount = 0;
};

} // namespace Cus
} // namespace Pxl
