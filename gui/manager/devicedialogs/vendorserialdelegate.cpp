/*
 * Supplies a frameless spin box as cell editor; the base class transfers the values.
 */
#include "manager/devicedialogs/vendorserialdelegate.h"

#include <QSpinBox>

QWidget *VendorSerialDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QSpinBox(parent);
    editor->setFrame(false);
    editor->setRange(0, 65534);
    return editor;
}
