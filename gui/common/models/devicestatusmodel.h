#pragma once

#include <QIcon>
#include <QIdentityProxyModel>

namespace Pxl {

class DevicesModel;

// The icon of a problem severity: 0 "check32", 1 "warning32", 2 "block32"
// (table icons of the application style), any other an empty icon.
QIcon statusIcon(int severity);

// The scenario's device list with a fifth column that shows each device
// object's worst problem as an icon.
class DeviceStatusModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    static constexpr int StatusColumn = 4;

    explicit DeviceStatusModel(DevicesModel *source, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    // The status column has no source index to take a sibling from.
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    DevicesModel *m_devices;
};

} // namespace Pxl
