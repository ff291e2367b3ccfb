/*
 * Builds the frequency table on the first call and returns a reference to the same vector from
 * then on.
 */
#include "common/plots/plotfrequencygrid.h"

#include <cmath>

const QVector<double> &plotFrequencyGrid()
{
    static const QVector<double> grid = [] {
        QVector<double> frequencies;
        const int count = 1000;
        frequencies.reserve(count);
        const double first = std::log10(20.0);
        const double last = std::log10(20000.0);
        // Dividing by count - 1 puts the last index, 999, at 20 kHz.
        for (int i = 0; i < count; ++i)
            frequencies.append(std::pow(10.0, first + (last - first) * i / (count - 1)));
        return frequencies;
    }();
    return grid;
}
