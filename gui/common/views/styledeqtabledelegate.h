#pragma once

#include "common/views/eqtabledelegate.h"

// The styled EQ table delegate: icon buttons numbered by their EQ element, a
// frequency editor for hertz cells, steps that follow the value for unitless
// numbers, a highlight frame around highlighted rows, and elementHovered with
// the EQ id under the mouse (-1 when the mouse leaves the view).
class StyledEqTableDelegate : public EqTableDelegate
{
    Q_OBJECT

public:
    explicit StyledEqTableDelegate(QAbstractItemView *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createButton(const QModelIndex &index) const override;

signals:
    void elementHovered(int eqId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
