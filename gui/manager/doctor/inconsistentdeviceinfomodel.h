#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/identity/devicedata.h"

// The names the components of a device carry: one row per distinct name, in
// the order the names first appear, with the components that carry it.
class InconsistentDeviceInfoModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Group
    {
        QString name;
        QVector<int> components;
    };

    explicit InconsistentDeviceInfoModel(const Pxa::DeviceData &data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QVector<Group> &groups() const { return m_groups; }

    // "#1", "#3", ...: the components as the user counts them.
    static QStringList componentLabels(const QVector<int> &components);

private:
    QVector<Group> m_groups;
};
