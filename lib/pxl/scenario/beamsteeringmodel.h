#pragma once

#include <armadillo>

#include <atomic>
#include <memory>
#include <vector>

#include "pxa/acoustics/point.h"
#include "pxa/core/exception.h"
#include "pxa/dsp/multigaindelayphasefilter.h"
#include "pxl/beam/optimizerparams.h"
#include "pxl/scenario/beamsteeringarray.h"

// What the MOM beam-steering optimiser minimises: beam filters from a
// parameter vector, the sound and silence samples along the audience lines,
// the four-number score of a set of channel filters at one frequency, the
// penalty that keeps the parameters in a soft box, and the objectives.
namespace Pxl {
namespace Mom {

// An audience line the beam should cover, with the target level at its
// start and how far the target falls towards its end (dB).
struct SoundArea
{
    Pxa::Point start;
    Pxa::Point end;
    double startLevel = 0.0;
    double levelDrop = 0.0;
};

// An audience line that should stay quiet; every sample has the weight.
struct SilenceArea
{
    Pxa::Point start;
    Pxa::Point end;
    double weight = 1.0;
};

// The lines of one optimisation, in the plane of the array.
struct OptimizerAreas
{
    std::vector<SoundArea> soundAreas;
    std::vector<SilenceArea> silenceAreas;
};

// All zeros: nothing was rated.
struct OptimizerScore
{
    double loudness = 0.0;
    double uniformity = 0.0;
    double silence = 0.0;
    double total = 0.0;
};

struct SoundSample
{
    Pxa::Point point;
    double target = 0.0;
};

struct SilenceSample
{
    Pxa::Point point;
    double weight = 1.0;
};

// A failure of the model: no sound sample, targets of the wrong length, a
// parameter vector too short for its layout, special functions out of range.
class BeamModelError : public Pxa::Exception
{
public:
    explicit BeamModelError(const QString &text);
};

// An optimisation run stopped on request.
class OptimizationCancelled : public Pxa::Exception
{
public:
    OptimizationCancelled();
};

// Shared between a run and the job that started it.
using CancelFlag = std::shared_ptr<std::atomic<int>>;

// Where the values of a parameter vector sit.
struct ParameterLayout
{
    explicit ParameterLayout(const OptimizerParams &params);

    int beams;
    int order;
    bool gauss;
    bool fixedGauss;
    bool relPhase;
    // Values per beam block: the coefficients, then centre and log-width.
    int block;

    int size() const { return beams * block + (relPhase ? 2 : 1) * (beams - 1); }
    int coefficientIndex(int beam, int k) const { return beam * block + k - 1; }
    int centreIndex(int beam) const { return beam * block + order; }
    int logWidthIndex(int beam) const { return beam * block + order + 1; }
    // For beams 1 .. B-1.
    int amplitudeIndex(int beam) const { return beams * block + (relPhase ? 2 : 1) * (beam - 1); }
    int phaseIndex(int beam) const { return amplitudeIndex(beam) + 1; }
};

// The steered channels' heights mapped onto [-1, 1], lowest -1, highest +1.
std::vector<double> channelCoordinates(const BeamsteeringArray &array);

// C(2k, k) / 2^k, the leading coefficient of the Legendre polynomial P_k.
double legendreLeadingCoefficient(int k);
// P_k(xi) / lambda_k: the delay-profile basis.
double delayProfileBasis(int k, double xi);

std::vector<SoundSample> soundSamples(const std::vector<SoundArea> &areas, const BeamsteeringArray &array,
                                      const OptimizerParams &params);
std::vector<SilenceSample> silenceSamples(const std::vector<SilenceArea> &areas);

// One filter per steered channel, each with one gain/delay/phase member per
// beam in beam order.
std::vector<Pxa::MultiGainDelayPhaseFilterPtr> buildBeamFilters(const arma::vec &x, const OptimizerParams &params,
                                                                const std::vector<double> &xi);

double penalty(const arma::vec &x, const OptimizerParams &params);

// The silence term of a silence level S relative to its reference.
double silenceTerm(double s);

// The indices the inertia ties with inertiaWeighting (A) and, phases only,
// with max(1, inertiaWeighting) (P).
std::vector<arma::uword> inertiaIndices(const OptimizerParams &params);
std::vector<arma::uword> phaseIndices(const OptimizerParams &params);

// Everything needed to rate channel filters at one frequency: the samples,
// two prepared copies of the array and the reference levels. Only read
// once built, so several objectives may share it.
class RatingContext
{
public:
    RatingContext(const OptimizerAreas &areas, double frequency, const OptimizerParams &params,
                  const BeamsteeringArray &array);

    double frequency() const { return m_frequency; }
    const std::vector<SoundSample> &soundPoints() const { return m_sound; }
    const std::vector<SilenceSample> &silencePoints() const { return m_silence; }
    const std::vector<double> &targets() const { return m_targets; }
    void setTargets(const std::vector<double> &targets) { m_targets = targets; }
    double loudnessReference() const { return m_loudnessReference; }
    double silenceReference() const { return m_silenceReference; }

    // One filter per steered channel in the channels' FIR slots.
    OptimizerScore score(const std::vector<Pxa::MultiGainDelayPhaseFilterPtr> &filters) const;
    // The same from the filters' responses at the context's frequency.
    OptimizerScore scoreResponses(const arma::cx_vec &responses) const;
    // With whole channel stacks installed in both copies (one per channel
    // entry), rated as they are.
    OptimizerScore scoreStacks(const std::vector<ChannelFilterStackPtr> &stacks);
    // The score of the powers at the sound and the silence samples.
    OptimizerScore scorePowers(const std::vector<double> &sound, const std::vector<double> &silence) const;

private:
    double m_frequency;
    double m_volumeWeighting;
    double m_silenceWeighting;
    double m_uniformityFactor;
    std::vector<SoundSample> m_sound;
    std::vector<SilenceSample> m_silence;
    std::vector<double> m_targets;
    std::vector<double> m_silenceWeights;
    BeamsteeringArrayPtr m_soundArray;
    BeamsteeringArrayPtr m_silenceArray;
    double m_loudnessReference = 0.0;
    double m_silenceReference = 0.0;
};

// The objectives over one rating context: total + penalty (global) and, from
// a start vector, the same plus the inertia terms (local). Evaluates the
// beam filters' responses without building them. Checks the cancel flag
// every 1000 evaluations and throws OptimizationCancelled when it is set.
class BeamObjective
{
public:
    // layout: the settings whose parameter layout x follows; the weights
    // of the score are the context's.
    BeamObjective(const RatingContext &context, const OptimizerParams &layout, const std::vector<double> &xi,
                  CancelFlag cancel = {});

    double global(const arma::vec &x);
    void setStart(const arma::vec &x0, bool inertia);
    double local(const arma::vec &x);
    unsigned long evaluations() const { return m_evaluations; }

private:
    void count();

    const RatingContext &m_context;
    OptimizerParams m_params;
    ParameterLayout m_layout;
    std::vector<double> m_xi;
    arma::mat m_basis; // channel x order: delayProfileBasis
    CancelFlag m_cancel;
    arma::vec m_x0;
    bool m_inertia = false;
    std::vector<arma::uword> m_a;
    std::vector<arma::uword> m_p;
    arma::cx_vec m_responses;
    unsigned long m_evaluations = 0;
};

} // namespace Mom
} // namespace Pxl
