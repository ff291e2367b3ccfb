#pragma once

#include <armadillo>

#include <atomic>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/dsp/filter.h"
#include "pxa/dsp/firfilter.h"
#include "pxl/scenario/beamsteeringarray.h"

// A vertical line array for beam-steering tests and benchmarks: n channels,
// each one piston of the radius facing +x, channel k at height base + pitch k,
// all steered, with empty channel stacks. The speaker stands at the origin.
namespace HalcyraTest {

inline Pxl::BeamsteeringArrayPtr makeLineArray(int n, double pitch = 0.1, double base = 4.0, double radius = 0.04,
                                               const std::vector<int> &subs = {})
{
    std::vector<Pxa::CompositeRadiatorPtr> radiators;
    std::vector<Pxl::BeamsteeringArray::Channel> channels;
    for (int k = 0; k < n; ++k) {
        auto composite = std::make_shared<Pxa::CompositeRadiator>();
        auto piston = std::make_unique<Pxa::PistonRadiator>(radius);
        piston->setPlacement(Pxa::Placement(0.0, 0.0, 0.0, {0.0, 0.0, base + pitch * k}, false));
        composite->addRadiator(std::move(piston));
        radiators.push_back(composite);
        bool sub = false;
        for (int s : subs)
            sub = sub || s == k;
        channels.push_back({std::make_shared<Pxl::ChannelFilterStack>(), sub, false});
    }
    Pxa::AudioSystem::Speaker speaker(radiators);
    Pxa::AudioSystem system;
    system.addSpeaker(speaker);
    return std::make_shared<Pxl::BeamsteeringArray>(speaker, channels);
}

// The taps of a beam filter that delays channel k by k * step samples (a
// Hann-windowed sinc about the middle of n taps), so that the array's beam
// tilts; deterministic for tests, benchmarks and their NumPy models.
inline arma::fvec beamSteeringTaps(int channel, double step, int n = 512)
{
    arma::fvec taps(arma::uword(n), arma::fill::zeros);
    const double centre = n / 2.0 + channel * step;
    for (int i = 0; i < n; ++i) {
        const double x = i - centre;
        const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1));
        taps[arma::uword(i)] = float(sinc * window);
    }
    return taps;
}

// Gives every channel a stack of its own with a FIR of the taps in its FIR
// slot (on the standard grid, without delay) and returns the taps.
inline std::vector<arma::fvec> installBeamFirs(Pxl::BeamsteeringArray &array, double step, int n = 512)
{
    std::vector<arma::fvec> all;
    std::vector<Pxl::ChannelFilterStackPtr> stacks;
    for (int k = 0; k < array.channelCount(); ++k) {
        all.push_back(beamSteeringTaps(k, step, n));
        auto stack = std::make_shared<Pxl::ChannelFilterStack>();
        stack->setFir(Pxa::makeFirFilter(all.back(), Pxa::FrequencyGrid::standard(), true));
        stacks.push_back(stack);
    }
    array.setChannelStacks(stacks);
    return all;
}

// A flat filter that counts how often it is evaluated (from any thread).
class CountingFilter : public Pxa::Filter
{
public:
    explicit CountingFilter(std::complex<double> value = 1.0) : m_value(value) {}
    std::complex<double> response(double) const override
    {
        m_calls.fetch_add(1, std::memory_order_relaxed);
        return m_value;
    }
    long long calls() const { return m_calls.load(); }
    void reset() { m_calls.store(0); }

private:
    std::complex<double> m_value;
    mutable std::atomic<long long> m_calls{0};
};

// Puts one counting filter (shared by all channels) into every channel's
// stack as an EQ; its count then says how often channel filters ran.
inline std::shared_ptr<CountingFilter> installCountingFilter(Pxl::BeamsteeringArray &array)
{
    auto counter = std::make_shared<CountingFilter>();
    std::vector<Pxl::ChannelFilterStackPtr> stacks;
    for (const Pxl::ChannelFilterStackPtr &old : array.channelStacks()) {
        auto stack = old ? std::make_shared<Pxl::ChannelFilterStack>(*old) : std::make_shared<Pxl::ChannelFilterStack>();
        stack->appendEqFilter(counter);
        stacks.push_back(stack);
    }
    array.setChannelStacks(stacks);
    return counter;
}

} // namespace HalcyraTest
