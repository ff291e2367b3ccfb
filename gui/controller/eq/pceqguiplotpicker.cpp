#include "controller/eq/pceqguiplotpicker.h"

#include <QLocale>

#include "pxa/dsp/biquadparam.h"

PcEqGuiPlotPicker::PcEqGuiPlotPicker(EqBandPlot *plot)
    : EqGuiPlotPicker(plot)
{
}

QString PcEqGuiPlotPicker::trackerString(const QPointF &position) const
{
    const QLocale locale;
    return tr("%1 Hz | %2 dB")
        .arg(locale.toString(position.x(), 'f', 0), locale.toString(position.y(), 'f', 1));
}

QString PcEqGuiPlotPicker::bandTrackerString(double frequency, double gain, int type) const
{
    const QLocale locale;
    const QString f = locale.toString(frequency, 'f', 0);
    const QString g = locale.toString(gain, 'f', 1);
    switch (type) {
    case 1:
        return tr("LP12\n%1 Hz").arg(f);
    case 2:
        return tr("HP6\n%1 Hz").arg(f);
    case 3:
        return tr("HP12\n%1 Hz").arg(f);
    case 4:
        return tr("Bell\n%1 Hz | %2 dB").arg(f, g);
    case 5:
        return tr("LS6\n%1 Hz | %2 dB").arg(f, g);
    case 6:
        return tr("LS12\n%1 Hz | %2 dB").arg(f, g);
    case 7:
        return tr("HS6\n%1 Hz | %2 dB").arg(f, g);
    case 8:
        return tr("HS12\n%1 Hz | %2 dB").arg(f, g);
    case 9:
        return tr("AP6\n%1 Hz").arg(f);
    case 10:
        return tr("AP12\n%1 Hz").arg(f);
    case 0:
    default:
        return tr("LP6\n%1 Hz").arg(f);
    }
}
