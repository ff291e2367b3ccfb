#pragma once

#include <QPicture>
#include <QVector>

#include <complex>

// The small pictures inside the blocks of the signal-flow diagrams, each 65 x
// 30 units: the master/room EQ's magnitude, the crossover's kind and
// magnitude, the limiter's type.
namespace SignalFlowPictures {

// A magnitude curve: complex values at frequencies in Hz.
struct Curve
{
    QVector<double> frequencies;
    QVector<std::complex<double>> values;
};

QPicture eqPicture(const Curve &curve);
// 0 "Simple", 1 "2 Band", 2 "Custom", 3 "Off"; other types an empty box.
QPicture limiterPicture(int limiterType);
// 0 off, 1 and 2 FIR, 3 IIR, 4 both; above 4 an empty picture.
QPicture crossoverPicture(int kind, const Curve &curve);

// The text in the picture's label box; empty when it has none. For tests.
QString labelOfLimiterType(int limiterType);

} // namespace SignalFlowPictures
