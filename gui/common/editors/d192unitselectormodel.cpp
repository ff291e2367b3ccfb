/*
 * Offers delay units as a flat list for a combo box. The list given to the constructor fixes the
 * rows, so a row number is not a unit; the unit of a row is read through the user role. The static
 * functions hold the labels, decimals and steps and also serve callers that have a unit but no
 * model.
 */
#include "common/editors/d192unitselectormodel.h"

namespace PxaGui {

D192UnitSelectorModel::D192UnitSelectorModel(const QList<Unit> &units, QObject *parent)
    : QAbstractListModel(parent)
    , m_units(units)
{
}

int D192UnitSelectorModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : m_units.size();
}

QVariant D192UnitSelectorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_units.size())
        return QVariant();
    const Unit unit = m_units.at(index.row());
    QString text;
    switch (role) {
    case Qt::DisplayRole:
        text = shortLabel(unit);
        break;
    case Qt::ToolTipRole:
        text = longLabel(unit);
        break;
    case Qt::UserRole:
        return QVariant::fromValue(unit);
    default:
        return QVariant();
    }
    // Without a label the view gets no data rather than an empty text.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QList<D192UnitSelectorModel::Unit> D192UnitSelectorModel::allUnits()
{
    return {Ms, Mm, M, Ft, SamplesCurrent, Samples192};
}

QString D192UnitSelectorModel::shortLabel(int unit)
{
    switch (unit) {
    case Ms:
        return tr("ms");
    case Mm:
        return tr("mm");
    case M:
        return tr("m");
    case Ft:
        return tr("ft");
    case SamplesCurrent:
        return tr("smp");
    case Samples192:
        return tr("i.u. (1/192 ms)");
    default:
        return QString();
    }
}

QString D192UnitSelectorModel::longLabel(int unit)
{
    switch (unit) {
    case Ms:
        return tr("milliseconds");
    case Mm:
        return tr("millimetres");
    case M:
        return tr("metres");
    case Ft:
        return tr("feet");
    case SamplesCurrent:
        return tr("samples");
    case Samples192:
        return tr("internal unit (1/192 ms)");
    default:
        return QString();
    }
}

int D192UnitSelectorModel::decimals(Unit unit)
{
    switch (unit) {
    case Ms:
    case Ft:
        return 2;
    case M:
        return 3;
    // Millimetres and both sample units are shown as whole numbers.
    default:
        return 0;
    }
}

double D192UnitSelectorModel::singleStep(Unit unit)
{
    switch (unit) {
    case Ms:
    case M:
    case Ft:
        return 0.01;
    case Mm:
        // Ten millimetres, the same distance as the 0.01 step in metres.
        return 10;
    default:
        return 1;
    }
}

} // namespace PxaGui
