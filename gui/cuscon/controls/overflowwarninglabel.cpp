/*
 * Gives the base class an 18 by 18 warning icon, or an empty pixmap if there is no style instance.
 */
#include "cuscon/controls/overflowwarninglabel.h"

#include "common/styleparams/globalstyleparams.h"

namespace {

QPixmap warningPixmap()
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->icon(QStringLiteral("warning")).pixmap(18, 18) : QPixmap();
}

} // namespace

OverflowWarningLabel::OverflowWarningLabel(QWidget *parent)
    : PopUpExplicationIcon(warningPixmap(), parent)
{
}
