#include "pxl/libraries/userpresetlistdecorations.h"

#include "pxl/libraries/rowaction.h"

namespace Pxl {

UserPresetListDecorations::~UserPresetListDecorations() = default;

QObject *UserPresetListDecorations::createAction(const QString &text, const QString &iconName, bool separator) const
{
    auto *action = new RowAction;
    action->setText(text);
    action->setIcon(icon(iconName));
    action->setSeparator(separator);
    return action;
}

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
    return QSize();
}

} // namespace Pxl
