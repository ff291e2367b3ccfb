#pragma once

#include <QAbstractTableModel>
#include <QPair>
#include <QPointer>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class TreeItem;
}

// The repeated child elements of one item of a preset tree as table rows: one
// row per element tagged rowTag under the parent address, one column per child
// parameter of the element. Reads go to the preset at the moment of the call
// and edits are written straight into it; the model keeps no copy of values and
// follows the preset's change signals.
class AbstractTreeTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The contract with the EQ table delegates; the numbers are fixed.
    enum Role {
        ValueIndexRole = Qt::UserRole,
        EditorKindRole = Qt::UserRole + 1,
        ButtonKindRole = Qt::UserRole + 2,
        MinimumRole = Qt::UserRole + 3,
        MaximumRole = Qt::UserRole + 4,
        ResolutionRole = Qt::UserRole + 5,
        UnitSuffixRole = Qt::UserRole + 6,
        ValueListRole = Qt::UserRole + 7,
        ValueListDataRole = Qt::UserRole + 8,
        RawValueRole = Qt::UserRole + 9,
        RowRole = Qt::UserRole + 10,
        HighlightedRole = Qt::UserRole + 11,
        SampleRateRole = Qt::UserRole + 12,
    };

    AbstractTreeTableModel(const QString &rowTag, QObject *parent = nullptr);

    void setPreset(Pxa::DPreset *preset, const Pxa::TIAddr &parentAddress);
    Pxa::DPreset *preset() const { return m_preset; }
    const Pxa::TIAddr &parentAddress() const { return m_parentAddress; }
    const QString &rowTag() const { return m_rowTag; }

    void setElementValue(int row, const QString &tag, const QVariant &value);
    void setHighlightedRow(int row);
    int highlightedRow() const { return m_highlightedRow; }

    Pxa::TreeItem *parentItem() const;
    Pxa::TreeItem *elementItem(int row) const;
    Pxa::TreeItem *itemAt(const QModelIndex &index) const;
    Pxa::TIAddr cellAddress(const QModelIndex &index) const;
    bool isElementActive(int row) const;
    bool canRemoveElement() const;
    QPair<double, double> valueRangeAt(const QModelIndex &index) const;

    virtual bool canAddElement() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    int addElement();
    void clear();

protected:
    virtual QString headerText(int column) const = 0;
    virtual QString columnTag(int column) const = 0;
    // The columns to refresh when a value of the tag changes; (-1, -1) when no
    // column shows it.
    virtual QPair<int, int> columnRangeForTag(const QString &tag) const = 0;
    // Called inside setPreset once the new binding is stored.
    virtual void presetAssigned() {}
    virtual bool isItemEnabled(const Pxa::TreeItem *item) const;

    // The text of a value as the display role shows it.
    static QString displayText(const Pxa::TreeItem *item);

private:
    void onValueChanged(const Pxa::TIAddr &changed);
    void onStructureChanged(const Pxa::TIAddr &changed);
    void emitRowChanged(int row);

    QString m_rowTag;
    QPointer<Pxa::DPreset> m_preset;
    Pxa::TIAddr m_parentAddress;
    int m_highlightedRow = -1;
    bool m_ownStructureChange = false;
};
