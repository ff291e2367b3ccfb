#pragma once

#include <QFuture>
#include <QVector>

#include <memory>

#include "pxa/acoustics/point.h"

class QThreadPool;

namespace Pxa {
class PrecomputedBandAudioSystem;
}

namespace Pxl {

// The points of an SPL map in blocks of this many, one task per block.
constexpr int kSplMapBlockSize = 256;

// Sound pressure levels (dB) of a band system at the points, computed on the
// pool in blocks of blockSize points. Result i belongs to point i whatever the
// number of threads or the split into blocks: every point is evaluated on its
// own, in a fixed order. Cancelling the future stops the remaining blocks.
QFuture<double> mapSplValues(std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system,
                             QVector<Pxa::Point> points, int blockSize = kSplMapBlockSize,
                             QThreadPool *pool = nullptr);

} // namespace Pxl
