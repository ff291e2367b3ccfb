#pragma once

#include <QStyledItemDelegate>

// Edits a model id as four hexadecimal digits, 0x0001 to 0xffff.
class ModelIdDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
