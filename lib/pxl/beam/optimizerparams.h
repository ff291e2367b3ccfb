#pragma once

#include <QtGlobal>

namespace Pxl {
namespace Mom {

// The optimiser presets the dialog offers; the value is stored with the
// settings.
enum Preset : qint32 {
    Quick = 0,
    Medium = 1,
    Best = 2,
    Custom = 3,
    SplitBeam = 4,
    SplitBeamAlternative = 5,
};

// The lowest and highest priority level: 0 favours level on the Sound areas,
// 4 the contrast to the Silence areas.
constexpr int minContrastLevel = 0;
constexpr int maxContrastLevel = 4;

// The parameter set of the MOM beam-steering optimiser, as the dialog edits
// it, the optimiser reads it and the settings stored in a preset keep it. A
// default-made record holds the values the optimiser and every preset start
// from. The dialog's labels name several fields differently; the second
// name in each comment is the one the dialog and the stored settings use.
// Field order is the order of declaration, not the stored order (see the
// settings' archive).
struct OptimizerParams
{
    // Number of beams ("N Beams").
    qint32 nBeams = 1;
    // Delay-profile coefficients per beam ("Order").
    qint32 order = 4;
    // Weight of the loudness term on sound areas; loudnessWeight.
    double volumeWeighting = 0.7;
    // Weight of the silence term on silence areas; silenceWeight.
    double silenceWeighting = 0.4;
    // Step of the sample points along sound areas, metres; sampleSpacingDist.
    double sampleSpacing = 0.15;
    // The same step as seen from the array, milliradians; sampleSpacingAngle.
    double sampleSpacingMRad = 15.0;
    // Weight tying a solution to the previous frequency's; inertiaWeight.
    double inertiaWeighting = 0.05;
    // Scale the uniformity term by f/(f + 100); auxFlag1, no control (the
    // dialog always sets it).
    bool rolloffUniformity = true;
    // Each beam also has a Gaussian amplitude taper ("Gauß Amplitude").
    bool allowGauss = false;
    // The 1 kHz level distribution becomes the target shape; auxFlag2, no
    // control (every preset and the dialog set it).
    bool use1kHzAsTarget = false;
    // Refine the global solution with the simplex search; auxFlag3, no control
    // (the dialog always sets it).
    bool localRefine = true;
    // Frequency nodes between 1 kHz and 20 kHz ("N Freq Nodes").
    qint32 nFreqNodes = 15;
    // Lowest optimised frequency, Hz ("Not Below").
    double notBelowFreq = 100.0;
    // Beams after the first have a free relative phase ("Relative Phase").
    bool relPhase = true;
    // Legacy reference levels ("Use Legacy Ref"); never stored.
    bool legacyRef = false;
    // Global optimiser: 0 differential evolution, 1 particle swarm ("GO Strategy").
    qint32 goStrategy = 0;
    // Population of the global optimiser; goPopulation.
    qint32 population = 300;
    // Global search on a reduced parameter set ("GO Reduced Ansatz").
    bool goReduced = false;
    // Differential weight of the differential evolution ("DE Par F").
    double deParF = 0.8;
    // Scale of the initial search box of the beam coefficients; goInitBounds.
    double deInitBounds = 0.125;
    // Interpolation of the channel filters over frequency: 0 monotone cubic,
    // 1 barycentric rational, 2 linear ("Interpolation").
    qint32 freqInterpolation = 0;
    // Anchor the channel filters at unity towards very low frequencies;
    // tightenUlf ("Tighten ULF").
    bool tightenULF = false;
    // The taper exists but is fixed (set only on the reduced copy of a run);
    // auxFlag4, no control; never stored.
    bool fixedGauss = false;

    // The parameter set of a preset at a priority level: the defaults above
    // with what the preset and the level change. Custom has no table and
    // gives the defaults; a level outside 0..4 counts as the nearest one.
    static OptimizerParams forPreset(Preset preset, int level);

    bool operator==(const OptimizerParams &other) const;
    bool operator!=(const OptimizerParams &other) const { return !(*this == other); }
};

// The range of each number the dialog edits (its fields take exactly these);
// stored settings are read within them.
struct OptimizerParamRanges
{
    static constexpr int minBeams = 1, maxBeams = 10;
    static constexpr int minOrder = 1, maxOrder = 7;
    static constexpr double minWeighting = 0.0, maxWeighting = 10.0;
    static constexpr double minSampleSpacing = 0.01, maxSampleSpacing = 10.0;
    static constexpr double minSampleSpacingMRad = 1.0, maxSampleSpacingMRad = 1000.0;
    static constexpr int minFreqNodes = 3, maxFreqNodes = 200;
    static constexpr double minNotBelowFreq = 20.0, maxNotBelowFreq = 500.0;
    static constexpr double minInertiaWeighting = 0.0, maxInertiaWeighting = 1000.0;
    static constexpr double minDeParF = 0.0, maxDeParF = 1.0;
    static constexpr double minDeInitBounds = 0.0, maxDeInitBounds = 1.0;
    static constexpr int minPopulation = 0, maxPopulation = 1000000;
    // Differential evolution, particle swarm.
    static constexpr int minGoStrategy = 0, maxGoStrategy = 1;
    // Monotone cubic, barycentric rational, linear.
    static constexpr int minFreqInterpolation = 0, maxFreqInterpolation = 2;
};

// The parameters with every number brought into its range (a count or value
// beyond it becomes its nearest end). Throws Pxl::BeamBlobUnreadable, naming
// the field, for a value that is not a finite number.
OptimizerParams boundedOptimizerParams(const OptimizerParams &params);

} // namespace Mom
} // namespace Pxl
