/*
 * Draws a pixmap symbol at a fixed opacity by setting it on the painter before Qwt renders the
 * points.
 */
#include "scenario/venue/semitransparentpixmapsymbol.h"

#include <QPainter>

SemiTransparentPixmapSymbol::SemiTransparentPixmapSymbol(double opacity)
    : QwtSymbol(QwtSymbol::Pixmap)
    , m_opacity(opacity)
{
}

void SemiTransparentPixmapSymbol::renderSymbols(QPainter *painter, const QPointF *points, int numPoints) const
{
    painter->setOpacity(m_opacity);
    QwtSymbol::renderSymbols(painter, points, numPoints);
}
