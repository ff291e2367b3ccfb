#pragma once

#include <armadillo>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "pxa/acoustics/beamsteeringmultibeamfilter.h"
#include "pxa/optim/optimizersettings.h"
#include "pxl/scenario/beamsteeringmodel.h"

// The MOM frequency sweep: a global search at 1 kHz, then a walk up to
// 20 kHz and down to the lowest frequency of interest, each step warm-started
// from its neighbour and refined by the simplex search. A run is a function
// of plain data (input, cancel flag, progress) that returns its result.
namespace Pxl {
namespace Mom {

using Progress = std::shared_ptr<std::atomic<double>>;

// What one run works on: the lines, the settings and its own array.
struct OptimizerInput
{
    OptimizerAreas areas;
    OptimizerParams params;
    BeamsteeringArrayPtr array;
};

struct AbstractAmplitudeProfile
{
    double width = 0.0;
    double centre = 0.0;
};

// The first beam's taper over frequency, keyed by ln(2 pi f).
class AmplitudeProfile
{
public:
    // After any equal key.
    void record(double frequency, double width, double centre);
    // Linear over the keys at ln(2 pi f); not a number outside them.
    AbstractAmplitudeProfile operator()(double frequency) const;

    const std::vector<double> &keys() const { return m_keys; }
    const std::vector<double> &widths() const { return m_widths; }
    const std::vector<double> &centres() const { return m_centres; }

private:
    std::vector<double> m_keys;
    std::vector<double> m_widths;
    std::vector<double> m_centres;
};

struct FrequencyScore
{
    double frequency = 0.0;
    OptimizerScore score;
};

struct OptimizerResult
{
    std::vector<std::shared_ptr<Pxa::BeamsteeringMultiBeamFilter>> filters;
    AmplitudeProfile amplitudeProfile;
    std::vector<FrequencyScore> scores; // ascending frequency
    double globalValue = std::numeric_limits<double>::max();
};

// The frequencies of a sweep: high from 1 kHz to 20 kHz, low from 1 kHz
// down to notBelowFreq (both start at 1 kHz), and the steps after the first.
struct FrequencyChain
{
    std::vector<double> high;
    std::vector<double> low;
    int lowCount = 0;
    int laterSteps = 0;
};

FrequencyChain frequencyChain(const OptimizerParams &params);

// Why the settings cannot make a chain that starts at 1 kHz; empty when
// they can.
QString frequencyChainProblem(const OptimizerParams &params);

// The settings of the global search: the reduced set when goReduced and
// localRefine (at most two coefficients, taper fixed).
OptimizerParams workingParams(const OptimizerParams &full);

// A vector of the working layout in the full one: each beam block padded
// with zeros (log-widths -1 when the working taper is fixed), the amplitude
// and phase values after them.
arma::vec expandToFullLayout(const arma::vec &working, const OptimizerParams &workingParams,
                             const OptimizerParams &full);

// The population minimisers' settings for the global search, seeded with 333.
Pxa::OptimizerSettings globalSearchSettings(const OptimizerParams &working);

// The state a sweep carries from step to step.
struct StepContext
{
    OptimizerInput input;
    double frequency = 1000.0;
    arma::vec x;
    std::vector<double> target;
    OptimizerScore score;
    double globalValue = std::numeric_limits<double>::max();
};

// The optimisation at context.frequency: updates x, score and (at the first
// step) globalValue; one filter per steered channel.
std::vector<Pxa::MultiGainDelayPhaseFilterPtr> optimiseStep(StepContext &context, const CancelFlag &cancel = {});

class MultiFreqOptimizer
{
public:
    MultiFreqOptimizer(OptimizerInput input, CancelFlag cancel, Progress progress);

    // Blocking; meant for a worker thread. Returns early (with what it has)
    // when the cancel flag is set before a frequency; throws
    // OptimizationCancelled when it is found set inside a step.
    OptimizerResult operator()();

    // Called with the index of each later step (1 ..) before it runs.
    std::function<void(int)> stepStarting;

private:
    OptimizerInput m_input;
    CancelFlag m_cancel;
    Progress m_progress;
};

} // namespace Mom
} // namespace Pxl
