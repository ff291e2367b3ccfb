/*
 * Writes axis values as short labels and leaves out the last major label when it would run into
 * its neighbour. Drawing and width test both take their text from frequencyText(), so what is
 * measured is what gets drawn.
 */
#include "common/plots/frequencyscaledraw.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

namespace PxaGui {

namespace {

QString frequencyText(double value)
{
    const double k = value / 1000.0;
    const int n = int(k);
    const double fraction = k - n;
    // The tolerance absorbs small remainders: 2000.5 has n = 2 and a fraction of 0.0005 and reads
    // "2k", while 1500 has 0.5 and stays "1500".
    if (fraction >= 0.0 && fraction < 0.001 && value != 0.0)
        return QStringLiteral("%1k").arg(n);
    return QString::number(value, 'g');
}

} // namespace

QwtText FrequencyScaleDraw::label(double value) const
{
    return QwtText(frequencyText(value));
}

bool FrequencyScaleDraw::dropsLabel(double value, const QFont &font) const
{
    const QList<double> ticks = scaleDiv().ticks(QwtScaleDiv::MajorTick);
    const QwtScaleMap &map = scaleMap();
    if (ticks.size() < 2 || value != ticks.last() || std::abs(map.p2() - map.p1()) <= 0.0)
        return false;
    const double previous = ticks.at(ticks.size() - 2);
    const double gap = std::abs(map.transform(value) - map.transform(previous));
    const QFontMetricsF metrics(font);
    // Each centred label reaches half its width towards the other: with texts 20 and 24 wide and a
    // digit of 6, a gap below 28 drops the label.
    const double needed = (metrics.horizontalAdvance(frequencyText(value))
                           + metrics.horizontalAdvance(frequencyText(previous))) / 2.0
                          + metrics.horizontalAdvance(QLatin1Char('0'));
    return gap < needed;
}

void FrequencyScaleDraw::drawLabel(QPainter *painter, double value) const
{
    if (dropsLabel(value, painter->font()))
        return;
    QwtScaleDraw::drawLabel(painter, value);
}

} // namespace PxaGui
