#include "common/views/styleduserpresetdecorations.h"

#include <QAction>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"

namespace PxaGui {

QObject *StyledUserPresetListDecorations::createAction(const QString &text, const QString &iconName,
                                                       bool separator) const
{
    auto *action = new QAction(icon(iconName), text);
    action->setSeparator(separator);
    return action;
}

QIcon StyledUserPresetListDecorations::icon(const QString &name) const
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style && !name.isEmpty() ? style->icon(name, true, QString()) : QIcon();
}

QColor StyledUserPresetListDecorations::weakTextColour() const
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->tableFontColourWeak() : Pxl::UserPresetListDecorations::weakTextColour();
}

QSize StyledUserPresetListDecorations::sizeHintForChars(int chars) const
{
    return itemSizeHintForChars(chars);
}

} // namespace PxaGui
