#pragma once

#include <QAbstractListModel>
#include <memory>
#include <vector>

namespace Pxa {
class MockDevice;
}

namespace Pxl {

// The demo devices of one owner, one row each in the order they were
// added; the model owns the devices.
class MockDeviceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit MockDeviceListModel(QObject *parent = nullptr);
    ~MockDeviceListModel() override;

    void addDevice(std::unique_ptr<Pxa::MockDevice> device);
    // Throws std::out_of_range for a row outside the list.
    Pxa::MockDevice *deviceAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
};

} // namespace Pxl
