#pragma once

#include <QStyledItemDelegate>

// Edits a numeric vendor serial, 0 to 65534 (65535 stands for no serial).
class VendorSerialDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
