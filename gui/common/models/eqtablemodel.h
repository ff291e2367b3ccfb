#pragma once

#include <memory>

#include "common/models/abstracttreetablemodel.h"

namespace Pxa {
class Filter;
}

// The parametric EQ bands ("eq" elements) of an input or output as rows:
// active, type, frequency, gain and quality. Gain and quality cells are
// disabled for band types without such a parameter.
class EqTableModel : public AbstractTreeTableModel
{
    Q_OBJECT

public:
    enum Column { ActiveColumn = 0, TypeColumn, FrequencyColumn, GainColumn, QualityColumn, ColumnCount };

    explicit EqTableModel(QObject *parent = nullptr);

    // The short name of an EQ type code ("LP6", "Bell", ...); "?" for any other code.
    static QString eqTypeName(int type);
    // Whether a band of the type has the column's parameter (pass filters and
    // all-passes have no gain, first-order types no quality).
    static bool isBandColumnEnabled(int type, int column);

    void setShortTypeNames(bool shortNames);
    bool shortTypeNames() const { return m_shortTypeNames; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // True whatever the preset answered.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // A change that alters what the EQ does: a band switched on or off, or a
    // value of an active band, or a new band.
    void eqEffectivelyChanged();

protected:
    QString headerText(int column) const override;
    QString columnTag(int column) const override;
    QPair<int, int> columnRangeForTag(const QString &tag) const override;
    bool isItemEnabled(const Pxa::TreeItem *item) const override;

private:
    bool m_shortTypeNames = false;
};

// The response of one EQ row of a model with the EQ table's columns and roles:
// a bypass while the band is off, else its biquad at the row's sample rate;
// null for a type above 10.
std::unique_ptr<Pxa::Filter> filterForEqRow(const QAbstractItemModel *model, int row);
