#include "designer/editors/filterordermodel.h"

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiba.h"

namespace {

constexpr int filterOrderRowCount = 16;
constexpr int linkwitzRileyCharacteristic = 3;
constexpr int besselCharacteristic = 1;
constexpr int highestBesselOrder = 10;

} // namespace

FilterOrderModel::FilterOrderModel(Pxa::DPreset *preset, const QList<Pxa::TIAddr> &characteristicAddresses, QObject *parent)
    : QAbstractListModel(parent), m_preset(preset), m_characteristicAddresses(characteristicAddresses)
{
}

void FilterOrderModel::setCharacteristicAddresses(const QList<Pxa::TIAddr> &characteristicAddresses)
{
    m_characteristicAddresses = characteristicAddresses;
}

int FilterOrderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : filterOrderRowCount;
}

QVariant FilterOrderModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= filterOrderRowCount)
        return QVariant();
    return tr("%1 dB/Oct").arg(6 * (index.row() + 1));
}

Qt::ItemFlags FilterOrderModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    if (!index.isValid() || !m_preset)
        return f;
    const auto holds = [this](int characteristic) {
        return Pxa::testValuesMatching(m_preset, Pxa::TIBA(m_characteristicAddresses.toVector()), [characteristic](const QVariant &v) {
            return v.toInt() == characteristic;
        });
    };
    const int order = index.row() + 1;
    if (order % 2 == 1 && holds(linkwitzRileyCharacteristic))
        f &= ~Qt::ItemIsEnabled;
    if (order > highestBesselOrder && holds(besselCharacteristic))
        f &= ~Qt::ItemIsEnabled;
    return f;
}
