#pragma once

#include <vector>

#include <qwt_scale_div.h>

// n frequencies from f0 to f1, evenly spaced on a logarithmic axis; n <= 0 gives
// none, n = 1 gives f0 alone.
std::vector<double> logSpacedFrequencies(int n, double f0, double f1);

// Fixed scale divisions of phase and frequency axes.
QwtScaleDiv phaseScaleDiv();
QwtScaleDiv frequencyScaleDivFrom100Hz();
QwtScaleDiv audioFrequencyScaleDiv();
// 20 Hz to fmax: majors at 20, the decades below fmax and fmax, mediums at 50,
// 500, … below fmax, minors at the other whole multiples of each decade.
QwtScaleDiv frequencyScaleDivUpTo(double fmax);
