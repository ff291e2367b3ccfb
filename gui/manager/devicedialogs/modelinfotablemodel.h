#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QMap>
#include <QPointer>

namespace Pxa {
class Device;
}

// The model information entries of a device, one row per component (the
// component's data element): model id, model name and vendor serial. Edits
// are kept as pending 50-byte entries until the dialog sends them; rows
// without an edit read the device's stored entries at every call.
class ModelInfoTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ModelIdColumn = 0, ModelNameColumn = 1, VendorSerialColumn = 2 };

    explicit ModelInfoTableModel(Pxa::Device *device, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    bool hasPendingEntries() const { return !m_pending.isEmpty(); }
    // The edited entries by row (the component's index), in row order.
    const QMap<int, QByteArray> &pendingEntries() const { return m_pending; }

private:
    // The pending entry of the row, else the stored one (all zero without one).
    QByteArray entryOf(int row) const;
    bool hasEntry(int row) const;

    QPointer<Pxa::Device> m_device;
    QMap<int, QByteArray> m_pending;
};
