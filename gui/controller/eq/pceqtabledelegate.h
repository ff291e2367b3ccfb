#pragma once

#include "common/views/eqtabledelegate.h"

// The delegate of a controller channel's EQ table (bands as columns): numbered
// glowing toggle buttons for the own bands, numbered icons for the bands of
// custom controllers, frequency and quality editors that commit every step,
// and a frame around the hovered band. Reports the band under the mouse or in
// an editor with elementHovered.
class PcEqTableDelegate : public EqTableDelegate
{
    Q_OBJECT

public:
    explicit PcEqTableDelegate(QAbstractItemView *view);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // Besides the value, the quality editor takes the step that belongs to it.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createButton(const QModelIndex &index) const override;

signals:
    void elementHovered(int band);
    void resetRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
