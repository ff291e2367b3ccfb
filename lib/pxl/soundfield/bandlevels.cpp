#include "pxl/soundfield/bandlevels.h"

#include "pxl/acoustics/channeldspmodel.h"

namespace Pxl {

QVector<QPointF> bandLevelsAt(const Pxa::AudioSystem &audioSystem, const Pxa::Point &point,
                              Pxa::Din::BandType bandType)
{
    QVector<QPointF> levels;
    for (int band = 0;; ++band) {
        const QVector<double> frequencies = Pxa::Din::bandFrequencies(bandType, band);
        // Past the last band of the system: done (the first band always counts).
        if (frequencies.isEmpty() && band > 0)
            break;
        const std::vector<double> omegas = toAngular(std::vector<double>(frequencies.begin(), frequencies.end()));
        levels.append(
            QPointF(Pxa::Din::bandCentreFrequency(bandType, band), audioSystem.splAt(omegas, point)));
        if (frequencies.isEmpty() || frequencies.last() >= 20000.0)
            break;
    }
    return levels;
}

} // namespace Pxl
