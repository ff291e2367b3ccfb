#pragma once

#include <QColor>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>

namespace PxaGui {

// Level and gain scales: positive values carry a plus sign, zero can read
// "0 dB" in a colour of its own, and no backbone line is drawn.
class DecibelScaleDraw : public QwtScaleDraw
{
public:
    explicit DecibelScaleDraw(bool zeroLabelEnabled = true, const QColor &zeroLabelColour = QColor(170, 170, 170));

    QwtText label(double value) const override;

    bool zeroLabelEnabled() const { return m_zeroLabelEnabled; }
    QColor zeroLabelColour() const { return m_zeroLabelColour; }

protected:
    void drawBackbone(QPainter *painter) const override;

private:
    bool m_zeroLabelEnabled;
    QColor m_zeroLabelColour;
};

} // namespace PxaGui

// A linear division from lower to upper with major ticks every majorStep,
// mediumPerMajor medium ticks between two majors and minorPerMedium minor
// ticks between two neighbouring ticks above them. Upper below lower gives
// no ticks.
QwtScaleDiv makeLinearScaleDiv(double lower, double upper, double majorStep, int mediumPerMajor, int minorPerMedium);
