#pragma once

#include <QAbstractListModel>
#include <QList>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

// The filter orders 1 to 16 as slopes of 6 to 96 dB/Oct (row r is order r + 1).
// Orders that a characteristic at one of the watched addresses does not allow
// are disabled: odd orders with Linkwitz-Riley, orders above 10 with Bessel.
class FilterOrderModel : public QAbstractListModel
{
    Q_OBJECT

public:
    FilterOrderModel(Pxa::DPreset *preset, const QList<Pxa::TIAddr> &characteristicAddresses, QObject *parent = nullptr);

    // Views ask flags() afresh each time, so nothing is announced.
    void setCharacteristicAddresses(const QList<Pxa::TIAddr> &characteristicAddresses);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Pxa::DPreset *m_preset;
    QList<Pxa::TIAddr> m_characteristicAddresses;
};
