#pragma once

#include <QList>

#include <complex>
#include <functional>
#include <vector>

namespace Pxa {
class Filter;
class TreeItem;
} // namespace Pxa

using ComplexResponse = std::vector<std::complex<double>>;

// The 1000 frequencies from 20 Hz to 20 kHz, logarithmically spaced, at which
// every EQ curve is computed. Built once for the whole process.
const std::vector<double> &eqFrequencyGrid();

// response[k] times the filter's response at 2π × frequencies[k].
void multiplyByFilterResponse(ComplexResponse &response, const Pxa::Filter &filter,
                              const std::vector<double> &frequencies);
std::vector<double> mapResponse(const ComplexResponse &response,
                                const std::function<double(const std::complex<double> &)> &function);
// 10 log10 |h|² (at least the smallest normal double); values within 1e-6 of 0 are 0.
double responseToDb(const std::complex<double> &h);
// Multiplies in the filter of each node whose "active" child is true.
void applyActiveFilterNodes(ComplexResponse &response, const std::vector<double> &frequencies,
                            const QList<Pxa::TreeItem *> &nodes, double sampleRate);
