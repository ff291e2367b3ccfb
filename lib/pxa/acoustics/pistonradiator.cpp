#include "pxa/acoustics/pistonradiator.h"

#include "pxa/acoustics/pistonwaves.h"
#include "pxa/acoustics/radiatorenvironment.h"
#include "pxa/core/logcategories.h"
#include "pxa/dsp/fractionaloctavebands.h"

#include <armadillo>
#include <boost/math/special_functions/bessel.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pxa {

namespace {

// Double arithmetic throughout (Boost would otherwise promote to long double).
using PistonBesselPolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

// Points closer than this to the centre give zero pressure.
constexpr double kPistonNearLimit = 1e-3;

std::atomic<std::uint64_t> pistonCalibrations{0};

// What a piston's evaluation over a list of frequencies needs per frequency,
// made once per thread for the list and the air (maps evaluate every point
// at the same frequencies): the wave number and the absorption rate.
struct PistonFrequencyTable
{
    std::vector<double> omegas;
    double temperature = 0.0;
    double humidity = 0.0;
    bool absorbing = false;
    std::uint64_t generation = 0;
    std::vector<double> k;
    std::vector<double> rate;

    bool matches(const double *w, std::size_t n, const RadiatorEnvironment &env) const
    {
        return generation != 0 && omegas.size() == n && temperature == env.temperature() &&
               humidity == env.humidity() && absorbing == env.airAbsorption &&
               (n == 0 || std::memcmp(omegas.data(), w, n * sizeof(double)) == 0);
    }
};

// Per piston size and calibration over such a table: k a, the source
// strength -0.5 omega a^2 and the calibration factors. A few are kept, for
// systems that mix piston sizes.
struct PistonSizeTable
{
    std::uint64_t tableGeneration = 0;
    double radius = 0.0;
    std::uint64_t calibrationId = 0;
    std::vector<double> ka;
    std::vector<double> strength;
    std::vector<double> gain;
    std::vector<char> inRange;
};

struct PistonTables
{
    PistonFrequencyTable frequencies;
    PistonSizeTable sizes[4];
    std::size_t nextSize = 0;
    std::uint64_t generations = 0;
};

PistonTables &pistonTables()
{
    thread_local PistonTables tables;
    return tables;
}

} // namespace

PistonRadiator::PistonRadiator(double radius) : m_radius(radius) {}

PistonRadiator::PistonRadiator(const PistonRadiator &other)
    : Radiator(other), m_radius(other.m_radius), m_calibrationStep(other.m_calibrationStep),
      m_recordedResponse(other.m_recordedResponse), m_calibration(other.m_calibration),
      m_calibrationId(other.m_calibrationId)
{
}

std::unique_ptr<Radiator> PistonRadiator::clone() const
{
    return std::make_unique<PistonRadiator>(*this);
}

double PistonRadiator::directivity(double v)
{
    if (!(v > 0.0))
        return 1.0;
    return 2.0 * boost::math::cyl_bessel_j(1, v, PistonBesselPolicy()) / v;
}

// The piston at distance r (at least 1 mm) and sine s of the angle to its axis.
std::complex<double> PistonRadiator::modelAt(double omega, double r, double s) const
{
    const RadiatorEnvironment &env = *environment();
    const double k = omega / env.speedOfSound();
    const double d = directivity(k * m_radius * s);
    const double a = env.attenuation(omega, r);
    const double u = 0.05 * a * (-0.5 * omega * m_radius * m_radius) * d;
    const double phi = 1.5707963267948966 - k * r;
    return {u * std::cos(phi) / r, u * std::sin(phi) / r};
}

std::complex<double> PistonRadiator::modelResponse(double omega, const Point &p) const
{
    const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (!(r >= kPistonNearLimit))
        return {0.0, 0.0};
    return modelAt(omega, r, std::sqrt(p.y * p.y + p.z * p.z) / r);
}

void PistonRadiator::distanceAndSine(const Point &p, double *r, double *s)
{
    *r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    *s = std::sqrt(p.y * p.y + p.z * p.z) / *r;
}

void PistonRadiator::responsesAtDistances(double omega, const double *r, const double *invR, const double *s,
                                          std::size_t n, std::complex<double> *out) const
{
    const RadiatorEnvironment &env = *environment();
    const double k = omega / env.speedOfSound();
    const double rate = env.airAbsorption ? env.attenuationRate(omega) : 0.0;
    pistonWavesAtPoints(k, k * m_radius, -0.5 * omega * m_radius * m_radius, rate, r, invR, s, n, kPistonNearLimit,
                        out);
    if (m_calibration.empty())
        return;
    bool inRange = false;
    const double g = calibrationFactor(omega, &inRange);
    if (!inRange) {
        warnOutOfRange(omega);
        std::fill(out, out + n, std::complex<double>(0.0, 0.0));
        return;
    }
    for (std::size_t j = 0; j < n; ++j)
        out[j] = {out[j].real() * g, out[j].imag() * g};
}

void PistonRadiator::warnOutOfRange(double omega) const
{
    if (!m_rangeWarned.exchange(true, std::memory_order_relaxed))
        qCWarning(lcDsp).noquote()
            << QStringLiteral("Value out of recorded frequency range (w=%1) requested! Returning 0.").arg(omega);
}

double PistonRadiator::calibrationFactor(double omega, bool *inRange) const
{
    const double q = omega / m_calibrationStep;
    const double t = std::trunc(q);
    const double f = q - t;
    // A frequency at or beyond the table (or one that is not a number) is out of range.
    if (!(t < double(m_calibration.size())) || t < 0.0) {
        *inRange = false;
        return 0.0;
    }
    const std::size_t i = std::size_t(t);
    const float low = m_calibration[i];
    const float high = i + 1 < m_calibration.size() ? m_calibration[i + 1] : low;
    *inRange = true;
    return double(float(1.0 - f) * low + float(f) * high);
}

std::complex<double> PistonRadiator::responseAt(double omega, const Point &local) const
{
    const std::complex<double> m = modelResponse(omega, local);
    if (m_calibration.empty())
        return m;
    bool inRange = false;
    const double g = calibrationFactor(omega, &inRange);
    if (!inRange) {
        warnOutOfRange(omega);
        return {0.0, 0.0};
    }
    return {m.real() * g, m.imag() * g};
}

void PistonRadiator::evaluate(const double *omegas, std::size_t n, const Point &local,
                              std::complex<double> *out) const
{
    double r = 0.0;
    double s = 0.0;
    distanceAndSine(local, &r, &s);
    if (!(r >= kPistonNearLimit)) {
        std::fill(out, out + n, std::complex<double>(0.0, 0.0));
        return;
    }
    const RadiatorEnvironment &env = *environment();
    PistonTables &tables = pistonTables();
    PistonFrequencyTable &table = tables.frequencies;
    if (!table.matches(omegas, n, env)) {
        table.omegas.assign(omegas, omegas + n);
        table.temperature = env.temperature();
        table.humidity = env.humidity();
        table.absorbing = env.airAbsorption;
        table.generation = ++tables.generations;
        table.k.resize(n);
        table.rate.assign(env.airAbsorption ? n : 0, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            table.k[i] = omegas[i] / env.speedOfSound();
            if (env.airAbsorption)
                table.rate[i] = env.attenuationRate(omegas[i]);
        }
    }
    PistonSizeTable *size = nullptr;
    for (PistonSizeTable &candidate : tables.sizes) {
        if (candidate.tableGeneration == table.generation && candidate.radius == m_radius &&
            candidate.calibrationId == m_calibrationId)
            size = &candidate;
    }
    if (!size) {
        size = &tables.sizes[tables.nextSize];
        tables.nextSize = (tables.nextSize + 1) % (sizeof tables.sizes / sizeof tables.sizes[0]);
        size->tableGeneration = table.generation;
        size->radius = m_radius;
        size->calibrationId = m_calibrationId;
        size->ka.resize(n);
        size->strength.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            size->ka[i] = table.k[i] * m_radius;
            size->strength[i] = -0.5 * omegas[i] * m_radius * m_radius;
        }
        size->gain.assign(m_calibration.empty() ? 0 : n, 1.0);
        size->inRange.assign(m_calibration.empty() ? 0 : n, 1);
        for (std::size_t i = 0; i < size->gain.size(); ++i) {
            bool inRange = false;
            size->gain[i] = calibrationFactor(omegas[i], &inRange);
            size->inRange[i] = inRange ? 1 : 0;
        }
    }
    pistonWavesAtFrequencies(table.k.data(), size->ka.data(), size->strength.data(),
                             table.absorbing ? table.rate.data() : nullptr, n, r, s, out);
    for (std::size_t i = 0; i < size->gain.size(); ++i) {
        if (!size->inRange[i]) {
            warnOutOfRange(omegas[i]);
            out[i] = {0.0, 0.0};
            continue;
        }
        out[i] = {out[i].real() * size->gain[i], out[i].imag() * size->gain[i]};
    }
}

Responses PistonRadiator::responses(const std::vector<double> &omegas, const Point &local) const
{
    Responses out(omegas.size());
    evaluate(omegas.data(), omegas.size(), local, out.data());
    return out;
}

Responses PistonRadiator::bandResponses(const FractionalOctaveBands &bands, const Point &local) const
{
    return responses(bands.frequencies, local);
}

void PistonRadiator::setRecordedResponse(std::shared_ptr<const Filter> recorded)
{
    m_recordedResponse = std::move(recorded);
    m_calibrationStep = m_recordedResponse->grid().angularStep;
    m_rangeWarned.store(false, std::memory_order_relaxed);
    updateCalibration();
    m_calibrationId = ++pistonCalibrations;
}

void PistonRadiator::updateCalibration()
{
    const arma::cx_fvec x = m_recordedResponse->responseOnGrid();
    m_calibration.assign(x.n_elem, 0.0f);
    for (arma::uword i = 0; i < x.n_elem; ++i) {
        const std::complex<double> model = modelResponse(double(i) * m_calibrationStep, Point{1.0, 0.0, 0.0});
        const double ref = std::hypot(model.real(), model.imag());
        const double rec = double(std::abs(x[i]));
        const double q = rec / ref;
        m_calibration[i] = std::isfinite(q) ? float(std::min(q, 1000000.0)) : 1000000.0f;
    }
}

} // namespace Pxa
