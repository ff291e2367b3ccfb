/*
 * Turns a beam-steering array into the raster that the directivity plot draws. Data flows one way:
 * circle points, absolute levels, then relative levels copied into the Qwt value matrix. The
 * results of each stage are kept, so a change of normalisation reruns only the last one. A new
 * centre or radius reaches the points through rebuildPoints(), which has to come before
 * computeLevels().
 */
#include "scenario/beamsteering/directivitydata.h"

#include <limits>

#include "pxl/scenario/beamdirectivity.h"
#include "pxl/scenario/beamsteeringarray.h"

DirectivityData::DirectivityData(std::shared_ptr<Pxl::BeamsteeringArray> array)
    : m_array(std::move(array)), m_frequencies(Pxl::BeamDirectivity::frequencies())
{
    setInterval(Qt::XAxis, QwtInterval(100.0, 20000.0));
    setInterval(Qt::YAxis, QwtInterval(-90.0, 90.0));
    setInterval(Qt::ZAxis, QwtInterval(-30.0, 3.0));
    m_angles = Pxl::BeamDirectivity::angles(m_angleStep);
    if (m_array)
        m_centre = m_array->defaultCentre();
    rebuildPoints();
    setResampleMode(QwtMatrixRasterData::BilinearInterpolation);
}

DirectivityData::~DirectivityData() = default;

Pxa::Point DirectivityData::mappedCentre() const
{
    return m_array ? m_array->mapToScenario(m_centre) : m_centre;
}

void DirectivityData::rebuildPoints()
{
    const Pxa::Point c = mappedCentre();
    const Pxa::Point aim = m_array ? m_array->horizontalAim() : Pxa::Point{1.0, 0.0, 0.0};
    m_points.clear();
    for (double angle : m_angles)
        m_points.push_back(Pxl::BeamDirectivity::circlePoint(c, m_radius, aim, angle));
    m_levels.assign(m_points.size() * m_frequencies.size(), 0.0);
    // With m_hasLevels cleared, normalise() returns early, so the placeholder zeros never reach
    // the raster.
    m_hasLevels = false;
    m_axisLevelsValid = false;
    // No colours until the levels are computed (the colour map leaves a
    // cell that is not a number empty).
    m_relative.assign(m_levels.size(), std::numeric_limits<double>::quiet_NaN());
    setValueMatrix(QVector<double>(m_relative.begin(), m_relative.end()), int(m_frequencies.size()));
}

void DirectivityData::computeLevels()
{
    if (!m_array)
        return;
    m_levels = Pxl::BeamDirectivity::levels(*m_array, m_points, m_frequencies);
    m_hasLevels = true;
    m_axisLevelsValid = false;
    normalise();
}

void DirectivityData::normalise()
{
    if (!m_hasLevels || !m_array)
        return;
    // The axis levels are cached by angle: going from 0 to 10 degrees evaluates one more point,
    // while switching to Maximum and back at 10 degrees evaluates nothing. The axis point uses the
    // current centre and radius, so these must still be the ones m_points was built from.
    if (m_normalisation == 0 && (!m_axisLevelsValid || m_axisLevelsAngle != m_axisAngle)) {
        const Pxa::Point axis = Pxl::BeamDirectivity::circlePoint(mappedCentre(), m_radius,
                                                                  m_array->horizontalAim(), m_axisAngle);
        m_axisLevels = Pxl::BeamDirectivity::levels(*m_array, {axis}, m_frequencies);
        m_axisLevelsAngle = m_axisAngle;
        m_axisLevelsValid = true;
    }
    m_relative = Pxl::BeamDirectivity::normalised(m_levels, m_axisLevels, m_normalisation,
                                                  int(m_frequencies.size()));
    setValueMatrix(QVector<double>(m_relative.begin(), m_relative.end()), int(m_frequencies.size()));
}
