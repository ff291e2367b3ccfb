#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QVector>

#include "pxl/scenario/deviceobject.h"

// One row per DSP output channel of a beam loudspeaker system's preset: what
// feeds it and its parameters, limiters, filters and EQs, compared with the
// speaker definitions of the system's components. Every cell is HTML. The
// table shows the preset as it was at the last rebuild.
class PresetLimiterViewerModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { RoutingColumn, ChannelColumn, PeakLimiterColumn, RmsLimiterColumn, FilterColumn, EqColumn };
    struct Row
    {
        QString routing;
        QString channel;
        QString peakLimiter;
        QString rmsLimiter;
        QString filter;
        QString eq;
    };

    explicit PresetLimiterViewerModel(QObject *parent = nullptr);

    void setDevice(Pxl::DeviceObject *device);
    Pxl::DeviceObject *device() const { return m_device; }
    void rebuild();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "DeviceObject(#id,name=...,Category)", "DeviceObject(0)" for none.
    static QString deviceText(Pxl::DeviceObject *device);

private:
    void buildRows();

    QPointer<Pxl::DeviceObject> m_device;
    QVector<Row> m_rows;
};
