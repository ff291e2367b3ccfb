/*
 * Gives neutral defaults for a list's look, while the two composed answers go through the virtual
 * methods and so pick up a subclass's icons and sizes.
 */
#include "pxl/libraries/userpresetlistdecorations.h"

#include "pxl/core/itemroles.h"

namespace Pxl {

UserPresetListDecorations::~UserPresetListDecorations() = default;

QIcon UserPresetListDecorations::icon(const QString &) const
{
    return QIcon();
}

QColor UserPresetListDecorations::weakTextColour() const
{
    return QColor(Qt::gray);
}

QColor UserPresetListDecorations::alertTextColour() const
{
    return QColor(Qt::red);
}

QSize UserPresetListDecorations::sizeHintForChars(int) const
{
    // A default QSize is -1 by -1 and therefore invalid, which sizeHintData turns into a null
    // variant.
    return QSize();
}

QVariant UserPresetListDecorations::sizeHintData(int chars) const
{
    const QSize size = sizeHintForChars(chars);
    return size.isValid() ? QVariant(size) : QVariant();
}

QVariant UserPresetListDecorations::menuCellData(int role) const
{
    if (role == Qt::DecorationRole)
        return icon(QStringLiteral("gear32"));
    if (role == Qt::SizeHintRole)
        return sizeHintData(5);
    if (role == EditorTypeRole)
        return QStringLiteral("menu");
    // Other roles, the menu entries among them, are left to the model.
    return QVariant();
}

} // namespace Pxl
