#include "pxl/beam/optimizerparams.h"

#include <QString>

#include <cmath>
#include <tuple>

#include "pxl/beam/beamerrors.h"

namespace Pxl {
namespace Mom {

namespace {

auto optimizerParamsFields(const OptimizerParams &p)
{
    return std::tie(p.nBeams, p.order, p.volumeWeighting, p.silenceWeighting, p.sampleSpacing,
                    p.sampleSpacingMRad, p.inertiaWeighting, p.rolloffUniformity, p.allowGauss,
                    p.use1kHzAsTarget, p.localRefine, p.nFreqNodes, p.notBelowFreq, p.relPhase, p.legacyRef,
                    p.goStrategy, p.population, p.goReduced, p.deParF, p.deInitBounds, p.freqInterpolation,
                    p.tightenULF, p.fixedGauss);
}

} // namespace

OptimizerParams OptimizerParams::forPreset(Preset preset, int level)
{
    OptimizerParams p;
    switch (preset) {
    case Quick:
        // One fixed table: the level plays no part.
        p.order = 2;
        p.silenceWeighting = 0.3;
        p.nFreqNodes = 10;
        p.use1kHzAsTarget = true;
        p.notBelowFreq = 200.0;
        p.population = 200;
        return p;
    case Medium:
        p.nFreqNodes = 30;
        p.use1kHzAsTarget = true;
        break;
    case Best:
        p.order = 6;
        p.nFreqNodes = 100;
        p.inertiaWeighting = 1.0;
        p.use1kHzAsTarget = true;
        break;
    case SplitBeam:
    case SplitBeamAlternative:
        p.nBeams = 2;
        p.order = 3;
        p.nFreqNodes = 30;
        p.use1kHzAsTarget = true;
        p.sampleSpacing = 0.05;
        p.goReduced = true;
        p.deInitBounds = 0.13;
        p.goStrategy = 1;
        if (preset == SplitBeamAlternative)
            p.relPhase = false;
        break;
    case Custom:
    default:
        return p;
    }
    switch (qBound(minContrastLevel, level, maxContrastLevel)) {
    case 0:
        p.silenceWeighting = 0.0;
        p.allowGauss = false;
        if (preset == Medium)
            p.population = 200;
        break;
    case 1:
        p.silenceWeighting = 0.13;
        p.allowGauss = false;
        if (preset == Medium)
            p.population = 200;
        break;
    case 2:
        p.silenceWeighting = 0.13;
        p.allowGauss = true;
        break;
    case 3:
        p.silenceWeighting = 0.27;
        p.allowGauss = true;
        break;
    default:
        p.allowGauss = true;
        break;
    }
    return p;
}

bool OptimizerParams::operator==(const OptimizerParams &other) const
{
    return optimizerParamsFields(*this) == optimizerParamsFields(other);
}

namespace {

double boundedParam(const char *name, double value, double minimum, double maximum)
{
    if (!std::isfinite(value))
        throw BeamBlobUnreadable(
            QStringLiteral("\"%1\" is %2, not a finite number").arg(QLatin1String(name)).arg(value));
    return qBound(minimum, value, maximum);
}

} // namespace

OptimizerParams boundedOptimizerParams(const OptimizerParams &params)
{
    using R = OptimizerParamRanges;
    OptimizerParams p = params;
    p.nBeams = qBound(R::minBeams, p.nBeams, R::maxBeams);
    p.order = qBound(R::minOrder, p.order, R::maxOrder);
    p.volumeWeighting = boundedParam("loudnessWeight", p.volumeWeighting, R::minWeighting, R::maxWeighting);
    p.silenceWeighting = boundedParam("silenceWeight", p.silenceWeighting, R::minWeighting, R::maxWeighting);
    p.sampleSpacing = boundedParam("sampleSpacingDist", p.sampleSpacing, R::minSampleSpacing, R::maxSampleSpacing);
    p.sampleSpacingMRad =
        boundedParam("sampleSpacingAngle", p.sampleSpacingMRad, R::minSampleSpacingMRad, R::maxSampleSpacingMRad);
    p.inertiaWeighting =
        boundedParam("inertiaWeight", p.inertiaWeighting, R::minInertiaWeighting, R::maxInertiaWeighting);
    p.nFreqNodes = qBound(R::minFreqNodes, p.nFreqNodes, R::maxFreqNodes);
    p.notBelowFreq = boundedParam("notBelowFreq", p.notBelowFreq, R::minNotBelowFreq, R::maxNotBelowFreq);
    p.goStrategy = qBound(R::minGoStrategy, p.goStrategy, R::maxGoStrategy);
    p.population = qBound(R::minPopulation, p.population, R::maxPopulation);
    p.deParF = boundedParam("deParF", p.deParF, R::minDeParF, R::maxDeParF);
    p.deInitBounds = boundedParam("goInitBounds", p.deInitBounds, R::minDeInitBounds, R::maxDeInitBounds);
    p.freqInterpolation = qBound(R::minFreqInterpolation, p.freqInterpolation, R::maxFreqInterpolation);
    return p;
}

} // namespace Mom
} // namespace Pxl
