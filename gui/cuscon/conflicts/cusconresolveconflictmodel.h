#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace Pxa {
class Device;
}

namespace Pxl {
namespace Cus {
class DeviceSyncer;
}
} // namespace Pxl

// The values of every device of a custom controller that disagree with each
// other: one row per device (ascending unique id), one column per
// conflicting control (-1: the controller's bypass flag) and a last column
// that selects the one device whose values are to win. The rows and columns
// are taken once; the values are read from the controller on every request.
class CusConResolveConflictModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CusConResolveConflictModel(Pxl::Cus::DeviceSyncer *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The device of the selected row; null without rows (or when it is gone).
    Pxa::Device *selectedDevice() const;
    int selectedRow() const { return m_selectedRow; }
    // The conflicting items in column order (-1: the bypass flag).
    const QList<int> &conflictItems() const { return m_items; }

private:
    int selectColumn() const { return m_items.size() + 1; }

    QPointer<Pxl::Cus::DeviceSyncer> m_controller;
    QList<QPointer<Pxa::Device>> m_devices;
    QList<int> m_items;
    int m_selectedRow = 0;
};
