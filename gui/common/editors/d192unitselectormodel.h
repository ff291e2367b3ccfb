#pragma once

#include <QAbstractListModel>
#include <QList>

namespace PxaGui {

// The units in which a delay of 1/192 ms steps is shown: one row per unit with
// its short label (display role), long label (tool-tip role) and the unit
// itself (user role).
class D192UnitSelectorModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Unit { Ms = 0, Mm = 1, M = 2, Ft = 3, SamplesCurrent = 4, Samples192 = 5 };
    Q_ENUM(Unit)

    explicit D192UnitSelectorModel(const QList<Unit> &units, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<Unit> &units() const { return m_units; }
    // Every unit in enumeration order.
    static QList<Unit> allUnits();
    // "ms", "mm", …; empty for a value outside the enumeration.
    static QString shortLabel(int unit);
    static QString longLabel(int unit);
    static int decimals(Unit unit);
    static double singleStep(Unit unit);

private:
    QList<Unit> m_units;
};

} // namespace PxaGui
