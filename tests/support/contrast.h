#pragma once

// The contrast ratio of two colours as the Web Content Accessibility
// Guidelines define it: (L1 + 0.05) / (L2 + 0.05) over the relative
// luminances of the sRGB colours, the lighter one first. Controls need 3:1
// against what lies around them, texts 4.5:1.

#include <algorithm>
#include <cmath>

#include <QColor>

namespace HalcyraTest {

inline double relativeLuminance(const QColor &colour)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace HalcyraTest
