#include "pxa/acoustics/splmap.h"

#include "pxa/acoustics/precomputedbandaudiosystem.h"

#include <algorithm>
#include <complex>

namespace Pxa {

std::vector<double> splMap(const PrecomputedBandAudioSystem &system, const Point *first, const Point *last)
{
    const std::size_t total = std::size_t(last - first);
    const std::size_t speakers = system.system().speakers().size();
    const std::size_t c = system.coherentCount();
    std::vector<double> levels(total);
    // The speakers' parts of a block of points at a time, summed in groups
    // as splAt sums them point by point: the same numbers.
    constexpr std::size_t kBlock = 256;
    const std::size_t block = std::min(kBlock, total);
    std::vector<double> incoherent(block), groupIncoherent(block), part(block);
    std::vector<std::complex<double>> sums(block * c), groupSums(block * c), coherent(block * c);
    const std::size_t groups = PrecomputedBandAudioSystem::speakerGroups(speakers);
    for (std::size_t begin = 0; begin < total; begin += kBlock) {
        const std::size_t count = std::min(kBlock, total - begin);
        std::fill(incoherent.begin(), incoherent.end(), 0.0);
        std::fill(sums.begin(), sums.end(), std::complex<double>(0.0, 0.0));
        for (std::size_t g = 0; g < groups; ++g) {
            std::fill(groupIncoherent.begin(), groupIncoherent.end(), 0.0);
            std::fill(groupSums.begin(), groupSums.end(), std::complex<double>(0.0, 0.0));
            const std::size_t last = PrecomputedBandAudioSystem::firstSpeakerOfGroup(g + 1, speakers);
            for (std::size_t s = PrecomputedBandAudioSystem::firstSpeakerOfGroup(g, speakers); s < last; ++s) {
                system.speakerParts(first + begin, count, s, part.data(), coherent.data());
                PrecomputedBandAudioSystem::addParts(count, c, part.data(), coherent.data(), groupIncoherent.data(),
                                                     groupSums.data());
            }
            PrecomputedBandAudioSystem::addParts(count, c, groupIncoherent.data(), groupSums.data(), incoherent.data(),
                                                 sums.data());
        }
        for (std::size_t i = 0; i < count; ++i)
            levels[begin + i] = system.levelOfParts(incoherent[i], sums.data() + i * c);
    }
    return levels;
}

std::vector<double> splMap(const PrecomputedBandAudioSystem &system, const std::vector<Point> &points)
{
    return splMap(system, points.data(), points.data() + points.size());
}

} // namespace Pxa
