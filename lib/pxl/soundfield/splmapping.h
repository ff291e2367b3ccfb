#pragma once

#include <QFuture>
#include <QVector>

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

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

// What an SPL map keeps of each speaker of its band system: the speaker's
// part of every point's level (Pxa::PrecomputedBandAudioSystem::speakerPart),
// so that a later map of the same points whose speakers partly evaluate as
// these evaluates only the others. Memory: per speaker and point 8 bytes and
// 16 per coherent frequency (bytesFor).
struct SplMapParts
{
    struct Speaker
    {
        std::vector<double> incoherent;
        // coherentCount values per point, point after point.
        std::vector<std::complex<double>> coherent;
    };

    std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system;
    QVector<Pxa::Point> points;
    std::vector<std::shared_ptr<const Speaker>> speakers;
    // The levels of the points.
    std::vector<double> levels;

    static std::size_t bytesFor(const Pxa::PrecomputedBandAudioSystem &system, int points);
};

// A map that keeps its parts: they (and the levels) are complete once the
// future has finished without being cancelled. reused counts the speakers
// whose parts came from the previous map.
struct SplMapRun
{
    QFuture<double> future;
    std::shared_ptr<const SplMapParts> parts;
    int reused = 0;
};

// As mapSplValues, keeping the speakers' parts, and taking those of the
// speakers that evaluate as one of the previous map's speakers (of the same
// points) from it instead of evaluating them. The levels are the same
// numbers a map without kept parts gives.
SplMapRun mapSplValuesKeepingParts(std::shared_ptr<const Pxa::PrecomputedBandAudioSystem> system,
                                   QVector<Pxa::Point> points, std::shared_ptr<const SplMapParts> previous,
                                   int blockSize = kSplMapBlockSize, QThreadPool *pool = nullptr);

// True when the two lists hold the same points in the same order.
bool samePoints(const QVector<Pxa::Point> &a, const QVector<Pxa::Point> &b);

} // namespace Pxl
