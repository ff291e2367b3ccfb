#include "pxl/deviceinfo/eqbandtext.h"

namespace Pxl {

QString eqBandText(const Pxa::EqBand &band)
{
    static const char *const typeNames[] = {"LP6 ", "LP12", "HP6 ", "HP12", "Bell", "LS6 ",
                                            "LS12", "HS6 ", "HS12", "AP6 ", "AP12"};
    QString text;
    if (band.eqType >= 0 && band.eqType < int(sizeof(typeNames) / sizeof(typeNames[0])))
        text = QLatin1String(typeNames[band.eqType]);
    text += band.active ? QStringLiteral("  (on): ") : QStringLiteral(" (off): ");
    text += QStringLiteral("f=%1Hz, g=%2dB, q=%3")
                .arg(QString::number(band.frequency, 'f', 1), QString::number(band.gain, 'f', 1),
                     QString::number(band.quality, 'f', 2));
    return text;
}

} // namespace Pxl
