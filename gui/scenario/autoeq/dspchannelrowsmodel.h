#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QVector>

#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/deviceobject.h"

namespace Pxl {
class ScenarioDbManager;
}

// The DSP channels with EQs of a scenario as the auto-EQ's apply page lists
// them: one row per /device/input[*] and /device/output[*] of each DSP
// device's preset that has an "eq" child, inputs first. Row data: the text
// "<device>: <channel>", role 256 the device (Pxl::DeviceObject *), role 257
// the channel address (Pxa::TIAddr). The rows change only on reload.
//
// It stands in for the scenario editors' DSP channel overview (which also
// gives each row its device's sync state) until that joins the tree.
class DspChannelRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { DeviceRole = Qt::UserRole, ChannelRole = Qt::UserRole + 1 };

    explicit DspChannelRowsModel(Pxl::ScenarioDbManager *dbManager, QObject *parent = nullptr);

    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Entry
    {
        QPointer<Pxl::DeviceObject> device;
        Pxa::TIAddr channel;
    };

    QPointer<Pxl::ScenarioDbManager> m_dbManager;
    QVector<Entry> m_entries;
};
