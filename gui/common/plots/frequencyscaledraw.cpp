#include "common/plots/frequencyscaledraw.h"

#include <qwt_text.h>

namespace PxaGui {

QwtText FrequencyScaleDraw::label(double value) const
{
    const double k = value / 1000.0;
    const int n = int(k);
    const double fraction = k - n;
    if (fraction >= 0.0 && fraction < 0.001 && value != 0.0)
        return QwtText(QStringLiteral("%1k").arg(n));
    return QwtText(QString::number(value, 'g'));
}

} // namespace PxaGui
