#pragma once

#include "pxa/acoustics/radiator.h"

#include <atomic>
#include <cstdint>

namespace Pxa {

// A rigid circular piston in an infinite baffle, radiating alike to front and
// back, optionally calibrated by a recorded on-axis response: the model's
// magnitude is scaled per frequency so that on axis at 1 m it follows the
// recording.
class PistonRadiator : public Radiator
{
public:
    explicit PistonRadiator(double radius);
    PistonRadiator(const PistonRadiator &other);

    std::unique_ptr<Radiator> clone() const override;
    Responses responses(const std::vector<double> &omegas, const Point &local) const override;
    Responses bandResponses(const FractionalOctaveBands &bands, const Point &local) const override;

    // The recorded response is read through its grid and responseOnGrid(); it is
    // shared, not copied. The calibration is computed once, with the
    // environment the piston has now. An empty pointer is a caller error.
    void setRecordedResponse(std::shared_ptr<const Filter> recorded);

    // The analytic piston alone, at a point in the piston's own frame; zero
    // closer than 1 mm to the centre.
    std::complex<double> modelResponse(double omega, const Point &local) const;
    // The model times the calibration. Beyond the recorded range: 0, and one
    // warning per piston in the log.
    std::complex<double> responseAt(double omega, const Point &local) const;

    double radius() const { return m_radius; }
    double calibrationStep() const { return m_calibrationStep; }
    const std::shared_ptr<const Filter> &recordedResponse() const { return m_recordedResponse; }
    const std::vector<float> &calibration() const { return m_calibration; }

    // 2 J1(v) / v, 1 at v = 0: the directivity at v = k a sin(angle).
    static double directivity(double v);

    // The distance r and the sine s of the angle to the axis of a point in the
    // piston's own frame, as every evaluation computes them.
    static void distanceAndSine(const Point &local, double *r, double *s);
    // responses() into out (omegas.size() values), without allocating.
    void responsesInto(const std::vector<double> &omegas, const Point &local, std::complex<double> *out) const
    {
        evaluate(omegas.data(), omegas.size(), local, out);
    }
    // responseAt() at one frequency for n points given by r and s (from
    // distanceAndSine) and 1 / r, computed in vector lanes; out[i] for point i.
    void responsesAtDistances(double omega, const double *r, const double *invR, const double *s, std::size_t n,
                              std::complex<double> *out) const;

private:
    void updateCalibration();
    // Fills out[i] with the calibrated responses at omegas[i], i < n.
    void evaluate(const double *omegas, std::size_t n, const Point &local, std::complex<double> *out) const;
    std::complex<double> modelAt(double omega, double r, double s) const;
    double calibrationFactor(double omega, bool *inRange) const;
    void warnOutOfRange(double omega) const;

    double m_radius;
    double m_calibrationStep = 0.0;
    std::shared_ptr<const Filter> m_recordedResponse;
    std::vector<float> m_calibration;
    // Names the calibration's values (copies share it); 0 without one.
    std::uint64_t m_calibrationId = 0;
    mutable std::atomic<bool> m_rangeWarned{false};
};

} // namespace Pxa
