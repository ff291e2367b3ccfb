#pragma once

#include <qwt_symbol.h>

// A pixmap symbol drawn at its own opacity (listener pins fade with their
// distance from the side plane).
class SemiTransparentPixmapSymbol : public QwtSymbol
{
public:
    explicit SemiTransparentPixmapSymbol(double opacity);

    double opacity() const { return m_opacity; }
    void renderSymbols(QPainter *painter, const QPointF *points, int numPoints) const override;

private:
    double m_opacity;
};
