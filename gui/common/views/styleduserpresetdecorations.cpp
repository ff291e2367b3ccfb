/*
 * Answers the decoration queries of the list models from the application style. The colour helpers
 * return the caller's fallback when no style instance exists, so the overrides below compute the
 * base class's colour first and hand it in.
 */
#include "common/views/styleduserpresetdecorations.h"

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"

namespace PxaGui {

QIcon styledDecorationIcon(const QString &name)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    // The conditional binds last, so a missing style and an empty name both end in a null icon.
    return style && !name.isEmpty() ? style->icon(name, true, QString()) : QIcon();
}

QColor styledWeakTextColour(const QColor &fallback)
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->tableFontColourWeak() : fallback;
}

QColor styledSemiAlertTextColour(const QColor &fallback)
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->semiAlertFontColor() : fallback;
}

QColor styledAlertTextColour(const QColor &fallback)
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->alertFontColor() : fallback;
}

QSize styledSizeHintForChars(int chars)
{
    return itemSizeHintForChars(chars);
}

// Only the alert colours need overrides here; icon, weak text colour and size come from the
// template base.
QColor StyledCusConModelDecorations::semiAlertTextColour() const
{
    return styledSemiAlertTextColour(Pxl::Cus::ModelDecorations::semiAlertTextColour());
}

QColor StyledCusConModelDecorations::alertTextColour() const
{
    return styledAlertTextColour(Pxl::Cus::ModelDecorations::alertTextColour());
}

} // namespace PxaGui
