#pragma once

#include "pxl/scenario/listenerobjectstyle.h"

// What listener objects take from the application style: the border colours
// of their icons, the colour cycle and the averaging group's icon
// ("objgroup32"), read from GlobalStyleParams whenever they are asked for.
// The scenario tool installs it with Pxl::ListenerObjectStyle::install.
class StyledListenerObjectStyle : public Pxl::ListenerObjectStyle
{
public:
    QColor border() const override;
    QColor borderActive() const override;
    QColor colourCycleColour(int i) const override;
    QIcon groupIcon() const override;
};
