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

bool OptimizerParams::operator==(const OptimizerParams &other) const
{
    return optimizerParamsFields(*this) == optimizerParamsFields(other);
}

} // namespace Mom
} // namespace Pxl
