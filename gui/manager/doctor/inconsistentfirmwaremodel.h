#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include "pxa/identity/devicedata.h"
#include "pxa/identity/firmwareversionnumber.h"

// The firmware each component of a device runs, one row per component.
class InconsistentFirmwareModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit InconsistentFirmwareModel(const Pxa::DeviceData &data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QVector<Pxa::FirmwareVersionNumber> versions() const { return m_versions; }

private:
    QVector<Pxa::FirmwareVersionNumber> m_versions;
};
