#pragma once

// A table of found devices for tests: one row per device, column 0 its
// display name, column 1 its type id.

#include <QList>
#include <QPointer>

#include "pxa/deviceinterface/device.h"
#include "pxl/devicemanager/abstractdeviceoverviewmodel.h"

class FoundDevicesTable : public Pxl::AbstractDeviceOverviewModel
{
public:
    explicit FoundDevicesTable(const QList<Pxa::Device *> &devices = {}, QObject *parent = nullptr)
        : Pxl::AbstractDeviceOverviewModel(parent)
    {
        for (Pxa::Device *device : devices)
            m_devices.append(device);
    }

    void append(Pxa::Device *device)
    {
        beginInsertRows(QModelIndex(), m_devices.size(), m_devices.size());
        m_devices.append(device);
        endInsertRows();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_devices.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        Pxa::Device *device = index.isValid() ? deviceAt(index.row()) : nullptr;
        if (!device || role != Qt::DisplayRole)
            return QVariant();
        return index.column() == 0 ? QVariant(device->displayName()) : QVariant(int(device->deviceTypeId()));
    }
    Pxa::Device *deviceAt(int row) const override { return m_devices.value(row).data(); }
    int rowOf(const Pxa::Device *device) const override
    {
        for (int row = 0; row < m_devices.size(); ++row) {
            if (device && m_devices.at(row) == device)
                return row;
        }
        return -1;
    }

private:
    QList<QPointer<Pxa::Device>> m_devices;
};
