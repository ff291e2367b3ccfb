/*
 * Creates the cell editor, a hexadecimal spin box whose range excludes 0, so a stored 0 opens as
 * 0x1.
 */
#include "manager/devicedialogs/modeliddelegate.h"

#include <QSpinBox>

QWidget *ModelIdDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new QSpinBox(parent);
    editor->setFrame(false);
    editor->setRange(1, 65535);
    editor->setPrefix(QStringLiteral("0x"));
    editor->setDisplayIntegerBase(16);
    return editor;
}
