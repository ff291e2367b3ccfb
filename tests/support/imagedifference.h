#pragma once

// How far two drawings are apart: the largest difference of one colour
// channel over all pixels (256 when their sizes differ).

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace HalcyraTest {

inline int largestChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

} // namespace HalcyraTest
