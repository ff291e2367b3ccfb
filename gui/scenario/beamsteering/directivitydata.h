#pragma once

#include <memory>
#include <vector>

#include <qwt_matrix_raster_data.h>

#include "pxa/acoustics/point.h"

namespace Pxl {
class BeamsteeringArray;
}

// The level matrix of the directivity plot: the levels of a beam-steering
// array on a vertical circle (181 angles from -89.5 to +89.5 degrees) at 300
// frequencies from 100 Hz to 20 kHz, relative to the level on one axis of the
// circle or to the mean of the two highest levels of each frequency. The
// circle lies in the vertical plane of the array's horizontal aiming
// direction, angle 0 along it; its centre is given in the array's own frame.
class DirectivityData : public QwtMatrixRasterData
{
public:
    explicit DirectivityData(std::shared_ptr<Pxl::BeamsteeringArray> array);
    ~DirectivityData() override;

    const Pxa::Point &centre() const { return m_centre; }
    void setCentre(const Pxa::Point &centre) { m_centre = centre; }
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    // Degrees.
    double axisAngle() const { return m_axisAngle; }
    void setAxisAngle(double degrees) { m_axisAngle = degrees; }
    // 0 Axis, anything else Maximum.
    int normalisation() const { return m_normalisation; }
    void setNormalisation(int normalisation) { m_normalisation = normalisation; }

    // The circle's points for the current centre and radius; the levels are
    // stale until computeLevels.
    void rebuildPoints();
    // Evaluates the array at every point and frequency, then normalise().
    void computeLevels();
    // The relative levels from the stored ones; evaluates the array only for
    // the level on an axis it has not met since the last computeLevels.
    void normalise();

    const std::vector<double> &angles() const { return m_angles; }
    const std::vector<double> &frequencies() const { return m_frequencies; }
    const std::vector<Pxa::Point> &points() const { return m_points; }
    // Absolute levels, point-major (point j, frequency i at j * 300 + i).
    const std::vector<double> &levels() const { return m_levels; }
    // The relative levels handed to the raster, in the same order.
    const std::vector<double> &relativeLevels() const { return m_relative; }
    bool hasLevels() const { return m_hasLevels; }
    const std::shared_ptr<Pxl::BeamsteeringArray> &array() const { return m_array; }

private:
    Pxa::Point mappedCentre() const;

    Pxa::Point m_centre;
    double m_radius = 1000.0;
    double m_axisAngle = 0.0;
    double m_angleStep = 1.0;
    int m_normalisation = 0;
    std::vector<double> m_angles;
    std::vector<Pxa::Point> m_points;
    std::vector<double> m_levels;
    std::vector<double> m_relative;
    bool m_hasLevels = false;
    // The levels on the axis of m_axisLevelsAngle, valid while m_axisLevelsValid.
    std::vector<double> m_axisLevels;
    double m_axisLevelsAngle = 0.0;
    bool m_axisLevelsValid = false;
    std::shared_ptr<Pxl::BeamsteeringArray> m_array;
    std::vector<double> m_frequencies;
};
