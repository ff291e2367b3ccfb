/*
 * Lists the slopes as fixed texts built once and works out afresh, on each flags call, which of
 * them the preset's current characteristics permit; no characteristic is cached.
 */
#include "designer/editors/filterordermodel.h"

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiba.h"

FilterOrderModel::FilterOrderModel(Pxa::DPreset *preset, const QList<Pxa::TIAddr> &characteristicAddresses,
                                   QObject *parent)
    : QAbstractListModel(parent), m_preset(preset), m_addresses(characteristicAddresses)
{
    for (int order = 1; order <= OrderCount; ++order)
        m_texts << tr("%1 dB/Oct").arg(6 * order);
}

void FilterOrderModel::setCharacteristicAddresses(const QList<Pxa::TIAddr> &characteristicAddresses)
{
    m_addresses = characteristicAddresses;
}

int FilterOrderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : OrderCount;
}

QVariant FilterOrderModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    return m_texts.at(index.row());
}

bool FilterOrderModel::anyCharacteristicIs(int characteristic) const
{
    if (!m_preset || m_addresses.isEmpty())
        return false;
    const Pxa::TIBA patterns(m_addresses.toVector());
    return Pxa::testValuesMatching(m_preset, patterns, [characteristic](const QVariant &value) {
        // toInt gives 0 for a value that is no number, and 0 is also the code of Critical, so the
        // conversion result has to be checked before the code is compared.
        bool ok = false;
        const int code = value.toInt(&ok);
        return ok && code == characteristic;
    });
}

bool FilterOrderModel::isOrderAllowed(int order) const
{
    if (order < 1 || order > OrderCount)
        return false;
    // With Linkwitz-Riley, order 3 (18 dB/Oct) is refused and order 4 (24 dB/Oct) allowed. If
    // Bessel is watched as well, 12, 14 and 16 fall too, which leaves 2, 4, 6, 8 and 10.
    if (order % 2 == 1 && anyCharacteristicIs(LinkwitzRiley))
        return false;
    if (order > 10 && anyCharacteristicIs(Bessel))
        return false;
    return true;
}

Qt::ItemFlags FilterOrderModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid() && !isOrderAllowed(index.row() + 1))
        flags &= ~Qt::ItemIsEnabled;
    return flags;
}
