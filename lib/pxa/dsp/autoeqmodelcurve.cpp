#include "pxa/dsp/autoeqmodelcurve.h"

#include <algorithm>
#include <cmath>

#include "pxa/dsp/spectrumhelpers.h"
#include "pxa/dsp/targetresponse.h"

namespace Pxa {

arma::vec autoEqModelCurve(const AutoEqConfig &config, const arma::fvec &sourceCurve, const FrequencyGrid &grid)
{
    const arma::uword n = sourceCurve.n_elem;
    if (n == 0)
        return arma::vec();
    arma::vec magnitudes(n);
    for (arma::uword i = 0; i < n; ++i)
        magnitudes[i] = std::isfinite(sourceCurve[i]) ? std::abs(double(sourceCurve[i])) : 0.0;

    const double deltaF = grid.angularStep / (2.0 * M_PI);
    double sum = 0.0;
    arma::uword count = 0;
    for (arma::uword i = 0; i < n; ++i) {
        const double f = double(i) * deltaF;
        if (f >= 750.0 && f < 1500.0) {
            sum += magnitudes[i];
            ++count;
        }
    }
    const double midband = count > 0 ? sum / double(count) : 0.0;
    const arma::vec smoothed = fractionalOctaveSmooth(magnitudes, deltaF, config.logSmoothBWOctFraction);

    const TargetResponse target(config, FrequencyGrid::standard());
    const double cap = std::exp(config.maxBoost_dB * 0.1151292546497023);
    arma::vec model(n);
    for (arma::uword i = 0; i < n; ++i) {
        double gain;
        if (smoothed[i] > 0.0)
            gain = midband / smoothed[i] * std::abs(target.response(double(i) * grid.angularStep));
        else
            gain = midband > 0.0 ? cap : 0.0;
        model[i] = std::isfinite(gain) ? std::min(gain, cap) : cap;
    }
    return model;
}

} // namespace Pxa
