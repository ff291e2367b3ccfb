/*
 * Suppresses the backbone by overriding its drawing with an empty body.
 */
#include "common/plots/nobackbonescaledraw.h"

namespace PxaGui {

void NoBackboneScaleDraw::drawBackbone(QPainter *) const
{
}

} // namespace PxaGui
