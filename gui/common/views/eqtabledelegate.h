#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Edits EQ and filter tables whose model describes each cell by the roles
// below: check boxes and remove buttons live in their cells as persistent
// widgets, value lists and numbers are edited in combo and spin boxes, and
// every click or change is committed at once.
class EqTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Role {
        // "checkbox", "valuelist", "button" or "scalar".
        CellKindRole = Qt::UserRole + 1,
        // "remove" for a remove button, "checkbox" for a toggle button.
        ButtonKindRole = Qt::UserRole + 2,
        MinimumRole = Qt::UserRole + 3,
        MaximumRole = Qt::UserRole + 4,
        ResolutionRole = Qt::UserRole + 5,
        UnitRole = Qt::UserRole + 6,
        LabelsRole = Qt::UserRole + 7,
        ValuesRole = Qt::UserRole + 8,
        EqIdRole = Qt::UserRole + 10,
        HighlightedRole = Qt::UserRole + 11,
    };

    explicit EqTableDelegate(QAbstractItemView *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // A new button for a "button" cell, without parent; the view takes it.
    virtual QWidget *createButton(const QModelIndex &index) const;

    QAbstractItemView *view() const { return m_view; }

public slots:
    // Marks the sending widget "justclicked" and commits it.
    void forceCommit();

protected:
    // The editor's decimals and single step for the cell's resolution.
    static void applyResolution(class QDoubleSpinBox *spin, double resolution);

private:
    QAbstractItemView *m_view;
};
