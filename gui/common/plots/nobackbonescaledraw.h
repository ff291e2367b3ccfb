#pragma once

#include <qwt_scale_draw.h>

namespace PxaGui {

// A scale that draws its ticks and labels but no backbone line, for scales that
// stand beside a bar meter.
class NoBackboneScaleDraw : public QwtScaleDraw
{
protected:
    void drawBackbone(QPainter *painter) const override;
};

} // namespace PxaGui
