#include "pxl/scenario/beamrelativespl.h"

#include <QtConcurrent>

#include <functional>
#include <memory>

#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/beamsteeringbandlevel.h"

namespace Pxl {

QFuture<double> computeRelativeSpl(const BeamsteeringArray &array, const QVector<QVector3D> &points,
                                   const QVector<double> &frequencies)
{
    // One private copy serves the reference and every point: the band level
    // only reads it.
    std::shared_ptr<const BeamsteeringArray> copy = array.clone();
    auto level = std::make_shared<const BeamsteeringBandLevel>(copy, frequencies);
    const double reference = level->levelAt(copy->acousticCentre(Pxa::Point{1.0, 0.0, 0.0}));
    const std::function<double(const QVector3D &)> relative = [level, reference](const QVector3D &p) {
        return level->levelAt(Pxa::Point{double(p.x()), double(p.y()), double(p.z())}) - reference;
    };
    return QtConcurrent::mapped(points, relative);
}

} // namespace Pxl
