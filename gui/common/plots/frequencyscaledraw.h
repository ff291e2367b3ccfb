#pragma once

#include <qwt_scale_draw.h>

namespace PxaGui {

// Frequency axis labels: whole kilohertz as "1k", "20k", everything else as a plain number.
class FrequencyScaleDraw : public QwtScaleDraw
{
public:
    QwtText label(double value) const override;
};

} // namespace PxaGui
