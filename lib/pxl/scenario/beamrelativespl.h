#pragma once

#include <QFuture>
#include <QVector3D>
#include <QVector>

namespace Pxl {

class BeamsteeringArray;

// The relative level of a beam-steering array at each point over the
// frequency points (Hz) of a band: its level there minus its level one metre
// in front of its acoustic centre on its main axis, in dB (positive is louder
// than that reference). The array is copied at once (the caller may change
// or drop it afterwards); the reference is computed in the calling thread,
// the points on the global thread pool in blocks; the results, one per point
// in point order, come all at once when every point is done (none once the
// future is cancelled). Its progress counts the blocks done.
QFuture<double> computeRelativeSpl(const BeamsteeringArray &array, const QVector<QVector3D> &points,
                                   const QVector<double> &frequencies);

} // namespace Pxl
