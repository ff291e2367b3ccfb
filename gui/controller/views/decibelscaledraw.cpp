#include "controller/views/decibelscaledraw.h"

#include <QLocale>
#include <cmath>
#include <qwt_text.h>

namespace PxaGui {

DecibelScaleDraw::DecibelScaleDraw(bool zeroLabelEnabled, const QColor &zeroLabelColour)
    : m_zeroLabelEnabled(zeroLabelEnabled)
    , m_zeroLabelColour(zeroLabelColour)
{
}

QwtText DecibelScaleDraw::label(double value) const
{
    const QLocale locale;
    if (m_zeroLabelEnabled && std::abs(value) <= 1e-12) {
        QwtText text(QStringLiteral("0 dB"), QwtText::PlainText);
        text.setColor(m_zeroLabelColour);
        return text;
    }
    // Zero must never read "-0": a tiny negative value rounds to it.
    const double shown = std::abs(value) < 0.5 ? 0.0 : value;
    const QString number = locale.toString(shown, 'f', 0);
    if (shown > 0)
        return QwtText(QStringLiteral("+%1").arg(number), QwtText::PlainText);
    return QwtText(number, QwtText::PlainText);
}

void DecibelScaleDraw::drawBackbone(QPainter *) const
{
}

} // namespace PxaGui

namespace {

// The values lower + k·step not above upper, leaving out every k that is a
// multiple of skipEvery (0: keep all). Multiplying instead of adding keeps
// the ticks free of accumulated rounding.
QList<double> ticksOf(double lower, double upper, double step, int skipEvery)
{
    QList<double> ticks;
    if (!(step > 0) || upper < lower)
        return ticks;
    const double tolerance = step * 1e-9;
    for (long k = 0;; ++k) {
        const double v = lower + double(k) * step;
        if (v > upper + tolerance)
            break;
        if (skipEvery > 0 && k % skipEvery == 0)
            continue;
        ticks << v;
    }
    return ticks;
}

} // namespace

QwtScaleDiv makeLinearScaleDiv(double lower, double upper, double majorStep, int mediumPerMajor, int minorPerMedium)
{
    QList<double> ticks[QwtScaleDiv::NTickTypes];
    if (upper >= lower && majorStep > 0) {
        const double medium = majorStep / (mediumPerMajor + 1);
        const double minor = medium / (minorPerMedium + 1);
        ticks[QwtScaleDiv::MajorTick] = ticksOf(lower, upper, majorStep, 0);
        ticks[QwtScaleDiv::MediumTick] = ticksOf(lower, upper, medium, mediumPerMajor + 1);
        ticks[QwtScaleDiv::MinorTick] = ticksOf(lower, upper, minor, minorPerMedium + 1);
    }
    return QwtScaleDiv(lower, upper, ticks);
}
