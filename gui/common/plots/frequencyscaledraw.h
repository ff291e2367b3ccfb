#pragma once

#include <qwt_scale_draw.h>

class QFont;

namespace PxaGui {

// Frequency axis labels: whole kilohertz as "1k", "20k", everything else as a plain number.
class FrequencyScaleDraw : public QwtScaleDraw
{
public:
    QwtText label(double value) const override;
    // True for the last major label of an axis too narrow to draw it apart
    // from the one before it ("10k20k"): it is left out, the decades stay
    // readable.
    bool dropsLabel(double value, const QFont &font) const;

protected:
    void drawLabel(QPainter *painter, double value) const override;
};

} // namespace PxaGui
