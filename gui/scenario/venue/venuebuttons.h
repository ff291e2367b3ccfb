#pragma once

#include <QPushButton>
#include <QString>

#include "common/styleparams/globalstyleparams.h"

// Gives a view control's button the style's icon; a button whose icon the
// style does not have shows the short text instead of an empty face.
inline void setVenueButtonIcon(QPushButton *button, const QString &iconName, const QString &fallbackText)
{
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        button->setIcon(style->icon(iconName));
    if (button->icon().isNull())
        button->setText(fallbackText);
}
