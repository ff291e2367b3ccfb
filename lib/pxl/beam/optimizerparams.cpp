#include "pxl/beam/optimizerparams.h"

#include <tuple>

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

} // namespace Mom
} // namespace Pxl
