/*
 * Forwards each style query to the GlobalStyleParams singleton at call time and caches nothing, so
 * a changed parameter shows at the next query. The singleton must exist before the first query.
 */
#include "common/styleparams/styledlistenerobjectstyle.h"

#include "common/styleparams/globalstyleparams.h"

QColor StyledListenerObjectStyle::border() const
{
    return GlobalStyleParams::instance()->listenerObjectBorder();
}

QColor StyledListenerObjectStyle::borderActive() const
{
    return GlobalStyleParams::instance()->listenerObjectBorderActive();
}

QColor StyledListenerObjectStyle::colourCycleColour(int i) const
{
    return GlobalStyleParams::instance()->colourCycleColour(i);
}

QIcon StyledListenerObjectStyle::groupIcon() const
{
    return GlobalStyleParams::instance()->icon(QStringLiteral("objgroup32"), false, QString());
}
