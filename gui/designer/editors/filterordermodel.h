#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

// The filter orders 1 to 16 as slopes of 6 to 96 dB/Oct (row r is order r + 1).
// Orders that a characteristic of the watched addresses does not allow are
// disabled: odd orders while one of them is Linkwitz-Riley, orders above 10
// while one of them is Bessel. Views ask for the flags afresh each time, so a
// changed characteristic needs no signal.
class FilterOrderModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int OrderCount = 16;

    // Characteristic codes of the crossover filters.
    enum Characteristic { Critical = 0, Bessel = 1, Butterworth = 2, LinkwitzRiley = 3 };

    // The preset is not owned; the addresses are patterns (index -1 = any).
    FilterOrderModel(Pxa::DPreset *preset, const QList<Pxa::TIAddr> &characteristicAddresses,
                     QObject *parent = nullptr);

    void setCharacteristicAddresses(const QList<Pxa::TIAddr> &characteristicAddresses);
    const QList<Pxa::TIAddr> &characteristicAddresses() const { return m_addresses; }

    // Whether an order (1 to 16) is allowed with the current characteristics.
    bool isOrderAllowed(int order) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool anyCharacteristicIs(int characteristic) const;

    Pxa::DPreset *m_preset;
    QList<Pxa::TIAddr> m_addresses;
    QStringList m_texts;
};
