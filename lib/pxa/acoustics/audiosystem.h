#pragma once

#include "pxa/acoustics/bandlimiter.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/placement.h"
#include "pxa/dsp/frequencygrid.h"

#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Pxa {

class ExcitationSpectrumFilter;
class RadiatorEnvironment;
class SerialFilter;
struct FractionalOctaveBands;

// The acoustic model of an installation: DSPs with their input and output
// filters, routing and limiters; speakers with their radiators, pose and gain;
// the connections from DSP outputs to DSP or speaker inputs; the excitation
// spectrum and the air. It is built and wired in one thread and then evaluated
// read-only by any number of threads; evaluation allocates its own temporary
// chains and never writes to the system.
class AudioSystem
{
public:
    // Port kinds: an input of a DSP or of a speaker (one per radiator).
    static constexpr uint8_t kDspPort = 0;
    static constexpr uint8_t kSpeakerPort = 1;

    struct Input
    {
        uint8_t kind = kDspPort;
        const void *owner = nullptr;
        uint32_t index = 0;

        // Speaker inputs order before DSP inputs, then by owner and index.
        bool operator<(const Input &other) const;
        bool operator==(const Input &other) const
        {
            return kind == other.kind && owner == other.owner && index == other.index;
        }
    };

    struct Output
    {
        uint8_t kind = kDspPort;
        const void *owner = nullptr;
        uint32_t index = 0;

        bool operator==(const Output &other) const
        {
            return kind == other.kind && owner == other.owner && index == other.index;
        }
    };

    struct LimitingLevel
    {
        enum LimitedBy { BandLimiter = 0, SpeakerPower = 1, DspInput = 2 };
        double level = 0.0;
        LimitedBy limitedBy = SpeakerPower;
    };

    // A DSP: a handle whose copies share one record.
    class DSP
    {
    public:
        struct Internal
        {
            std::vector<FilterPtr> inputFilters;
            std::vector<FilterPtr> outputFilters;
            // Per output, the DSP inputs mixed into it.
            std::vector<std::vector<uint32_t>> routing;
            std::vector<std::vector<Pxa::BandLimiter>> limiters;
            // Per input, the largest level in dB that it accepts; may be empty.
            std::vector<double> inputMaxLevels;
        };

        DSP();
        Input input(uint32_t i) const { return {kDspPort, d.get(), i}; }
        Output output(uint32_t i) const { return {kDspPort, d.get(), i}; }
        Internal &internal() const { return *d; }
        const void *identity() const { return d.get(); }

    private:
        std::shared_ptr<Internal> d;
    };

    // A speaker: radiator i is driven by input i. Copies share the radiators and
    // the pose and gain.
    class Speaker
    {
    public:
        struct Internal
        {
            std::vector<CompositeRadiatorPtr> radiators;
            Placement placement;
            Point position;
            double azimuth = 0.0;
            double gain = 1.0;
        };

        explicit Speaker(std::vector<CompositeRadiatorPtr> radiators = {});
        Input input(uint32_t i) const { return {kSpeakerPort, d.get(), i}; }
        const std::vector<CompositeRadiatorPtr> &radiators() const { return d->radiators; }
        const Placement &placement() const { return d->placement; }
        double gain() const { return d->gain; }
        const void *identity() const { return d.get(); }

        void setPosition(const Point &position);
        // Rotation about the vertical axis, in radians.
        void setAzimuth(double radians);
        void setGainDb(double dB);

    private:
        std::shared_ptr<Internal> d;
    };

    using InputVisitor = std::function<void(const Input &, const SerialFilter &)>;
    using OutputVisitor = std::function<void(const Output &, const SerialFilter &)>;
    using Pressures = std::vector<std::complex<double>>;

    AudioSystem();

    // Gives every radiator of the speaker the system's environment, then adds it.
    void addSpeaker(const Speaker &speaker);
    void addDsp(const DSP &dsp);
    // The first connection to an input stays; later ones are ignored.
    void connect(const Output &output, const Input &input);
    // Puts newDsp in oldDsp's place and moves oldDsp's outputs to newDsp.
    void replaceDsp(const DSP &oldDsp, const DSP &newDsp);
    std::vector<Input> inputsConnectedTo(const Output &output) const;

    const std::vector<Speaker> &speakers() const { return m_speakers; }
    const std::vector<DSP> &dsps() const { return m_dsps; }
    const std::map<Input, Output> &connections() const { return m_connections; }
    const std::shared_ptr<RadiatorEnvironment> &environment() const { return m_environment; }
    const std::shared_ptr<ExcitationSpectrumFilter> &excitation() const { return m_excitation; }
    bool hasExcitationSpectrum() const;
    FrequencyGrid excitationGrid() const;
    // Angular frequency (rad/s) at and below which speakers add coherently.
    double coherentThreshold() const { return m_coherentThreshold; }
    void setCoherentThreshold(double omega) { m_coherentThreshold = omega; }

    // The serial filter from the system's sources to the input.
    std::shared_ptr<SerialFilter> chainFilter(const Input &input, bool includeExcitation) const;
    Pressures speakerPressure(const std::vector<double> &omegas, const Point &point, const Speaker &speaker,
                              bool includeExcitation) const;
    Pressures speakerBandPressure(const FractionalOctaveBands &bands, const Point &point,
                                  const Speaker &speaker) const;
    // Squared pressure per frequency (Pa^2), speakers combined with the coherence threshold.
    std::vector<double> powerSpectrumAt(const std::vector<double> &omegas, const Point &point) const;
    // The trapezoidal mean of the powers over the frequencies; 0 without any.
    double bandMean(const std::vector<double> &omegas, const std::vector<double> &powers) const;
    double splAt(const std::vector<double> &omegas, const Point &point) const;
    std::vector<double> spectrumAt(const std::vector<double> &omegas, const Point &point) const;
    double speakerBandSpl(const FractionalOctaveBands &bands, const Point &point, const Speaker &speaker) const;

    // The radiator of a speaker input; null for a DSP input.
    CompositeRadiatorPtr radiatorOfInput(const Input &input) const;
    // The radiator's pressure at a world point, without the chain before it.
    Pressures radiatorResponseAt(const std::vector<double> &omegas, const Point &point, const Input &input) const;

    LimitingLevel limitingLevel(const Input &input) const;
    double dspInputHeadroom(const Input &input, const SerialFilter &chain) const;

    // The upstream walk from an input to the sources, appending to the chain.
    // A routing loop (an output that feeds, through any number of DSPs, an
    // input mixed into itself) throws AudioSystemInconsistency.
    void traceInput(SerialFilter &chain, const Input &input, const InputVisitor &inputVisitor,
                    const OutputVisitor &outputVisitor) const;
    // Throws AudioSystemInconsistency when the connections and the DSPs'
    // routing close a loop anywhere in the system.
    void checkForLoops() const;

    // Sound pressure level (dB re 20 uPa) of a mean squared pressure, floored
    // at the smallest normal double instead of minus infinity.
    static double levelOf(double meanSquaredPressure);
    // Combines the speakers' pressures per frequency: powers add above the
    // threshold, pressures at and below it.
    static void combinePowers(const std::vector<double> &omegas, double threshold,
                              const std::vector<Pressures> &pressures, std::vector<double> &powers);

    const Speaker &speakerOf(const Input &input) const;

private:
    friend class PrecomputedAudioSystem;
    friend class PrecomputedBandAudioSystem;

    const DSP &dspOfOutput(const Output &output) const;
    const DSP *findDsp(const void *owner) const;
    void traceInput(SerialFilter &chain, const Input &input, const InputVisitor &inputVisitor,
                    const OutputVisitor &outputVisitor, std::vector<Output> &path) const;
    void traceOutput(SerialFilter &chain, const Output &output, const InputVisitor &inputVisitor,
                     const OutputVisitor &outputVisitor, std::vector<Output> &path) const;
    // The pressure of speaker input i's radiator, the radiator's own filter applied.
    Pressures radiatorPressure(const Speaker &speaker, uint32_t i, const std::vector<double> &omegas,
                               const Point &point) const;
    // The limiter's margin (dB) over a chain of the power at the grid's points.
    double bandLimiterMargin(const Pxa::BandLimiter &limiter, const std::vector<float> &chainPower,
                             const FrequencyGrid &grid) const;

    std::shared_ptr<ExcitationSpectrumFilter> m_excitation;
    std::shared_ptr<RadiatorEnvironment> m_environment;
    std::vector<Speaker> m_speakers;
    std::vector<DSP> m_dsps;
    std::map<Input, Output> m_connections;
    double m_coherentThreshold = 1570.7963267948965;
};

} // namespace Pxa
