#pragma once

#include "pxa/dsp/frequencygrid.h"

#include <QVector>

#include <armadillo>
#include <complex>

// Plottable curves (frequency in Hz, level in dB, phase in degrees) of spectra
// and sampled responses, and group delays from phase curves.
namespace Pxa {

// Complex values at the given frequencies (Hz), one per frequency.
struct SampledCurve
{
    QVector<double> frequencies;
    QVector<std::complex<double>> values;
};

struct LevelPhaseCurves
{
    QVector<double> frequencies;
    QVector<double> levels;
    QVector<double> phases;
};

struct GroupDelayCurve
{
    QVector<double> delaysMs;
    QVector<double> frequencies;
};

// Sound pressure levels re 2e-5 Pa and phases; the phases advanced by the
// grid's delay; the 0 Hz point moved to a hundredth of the second frequency.
LevelPhaseCurves responseToCurves(const arma::cx_fvec &spectrum, const SpectrumGrid &grid);
// responseToCurves at the given points of the spectrum only, in their order
// (throws std::out_of_range for a point beyond it).
LevelPhaseCurves responseToCurvesAt(const arma::cx_fvec &spectrum, const SpectrumGrid &grid,
                                    const QVector<int> &indexes);
// The frequency responseToCurves gives point k of n.
double responseFrequency(int k, int n, const SpectrumGrid &grid);
// Sound pressure levels and phases at the curve's frequencies.
LevelPhaseCurves curveToSplCurves(const SampledCurve &curve);
// Plain levels (20 log10 |v|) and phases at the curve's frequencies.
LevelPhaseCurves curveToLevelCurves(const SampledCurve &curve);
// One group delay in ms per pair of neighbours, at their mid frequency; phase
// steps above 90 degrees count as falls of 360 less, below -270 as rises.
GroupDelayCurve groupDelayCurve(const QVector<double> &frequencies, const QVector<double> &phasesDeg);
// groupDelayCurve's delay of one pair of neighbours.
double groupDelayMs(double f0, double f1, double p0Deg, double p1Deg);

} // namespace Pxa
