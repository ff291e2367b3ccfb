#pragma once

#include "pxa/dsp/frequencygrid.h"
#include "pxa/dsp/sampledresponse.h"

#include <QList>
#include <QVector>

#include <armadillo>
#include <complex>
#include <memory>
#include <vector>

namespace Pxa {
class DPreset;
class Filter;
class TIAddr;
class TreeItem;
} // namespace Pxa

// The operations the designer's curve calculators share: frequencies of grids,
// products with the filters of preset nodes, and a channel's delay, gain and
// polarity. They read the tree and therefore run in the GUI thread.
namespace Pxl {

// n frequencies spaced logarithmically from first to last (both included).
QVector<double> logSpace(int n, double first, double last);
// The frequencies a plot needs to show each active bell of the preset's input
// and output EQs at the depth it was set to: its centre and the edges of its
// bandwidth (centre / Q), those between 0 Hz and half the sample rate,
// ascending, each once. A narrow bell falls between the points of any fixed
// grid.
QVector<double> bellPlotPoints(const Pxa::DPreset &preset, double sampleRate);
// The centre f0 and the band edges f1 < f0 < f2 of one bell (f2 - f1 = f0 /
// Q, f1 f2 = f0^2), ascending; empty for a centre or quality that is not a
// positive finite number.
QVector<double> bellPoints(double centre, double q);
// The designer's plot frequencies: 1000 points spaced logarithmically from
// 20 Hz to half the sample rate, with the bells' points merged in.
QVector<double> plotFrequencies(const Pxa::DPreset *preset, double sampleRate);
// The grid {fs, N + 1 points, fs pi / N} with N = 8192 up to 48 kHz, 16384 up
// to 96 kHz, else 32768.
Pxa::FrequencyGrid nyquistFrequencyGrid(double sampleRate);
// The frequencies of the grid's points in Hz.
QVector<double> gridFrequencies(const Pxa::FrequencyGrid &grid);

// Multiplies value k by the response at 2 pi frequency k of the filter of every
// active item, in list order. Only the first count points when count >= 0.
void applyFilterNodes(arma::cx_fvec &values, const QVector<double> &frequencies,
                      const QList<Pxa::TreeItem *> &items, double sampleRate, int count = -1);
void applyFilterNodes(QVector<std::complex<double>> &values, const QVector<double> &frequencies,
                      const QList<Pxa::TreeItem *> &items, double sampleRate);

// The filters of the active items, built at the sample rate, in list order.
using FilterList = std::vector<std::shared_ptr<const Pxa::Filter>>;
FilterList activeFilterNodes(const QList<Pxa::TreeItem *> &items, double sampleRate);
// Multiplies value k by the response at 2 pi frequency k of every filter, in
// list order; the same products as applyFilterNodes over the items the filters
// were built from. Only the first count points when count >= 0. The responses
// of biquad and IIR sections are kept per frequency list (the plot frequencies,
// the analysis grids), so that unchanged sections are not evaluated again.
void applyFilters(arma::cx_fvec &values, const QVector<double> &frequencies, const FilterList &filters,
                  double sampleRate, int count = -1);
void applyFilters(QVector<std::complex<double>> &values, const QVector<double> &frequencies, const FilterList &filters,
                  double sampleRate, int count = -1);

// A channel's delay in seconds, gain factor and polarity (+1 or -1).
struct DelayGainPolarity
{
    double delay = 0.0;
    double gain = 1.0;
    double polarity = 1.0;
};
// Read as applyChannelDelayGainPolarity reads them.
DelayGainPolarity channelDelayGainPolarity(const Pxa::TreeItem *channel, double sampleRate);
// value k times polarity gain exp(-j 2 pi frequency k delay), the first count points.
void applyDelayGainPolarity(arma::cx_fvec &values, const QVector<double> &frequencies, const DelayGainPolarity &dgp,
                            int count = -1);
void applyDelayGainPolarity(QVector<std::complex<double>> &values, const QVector<double> &frequencies,
                            const DelayGainPolarity &dgp, int count = -1);
// exp(-j 2 pi f seconds) at every frequency; kept per frequency list.
std::shared_ptr<const std::vector<std::complex<double>>> delayPhasors(const QVector<double> &frequencies,
                                                                      double seconds);

// The spectrum at each frequency, linearly interpolated between its two
// neighbouring points (the last point repeated at the end); 0 at and below
// 0 Hz and from the end of the spectrum on. The delay of its grid is not applied.
QVector<std::complex<double>> spectrumAtFrequencies(const Pxa::SampledResponse &record,
                                                    const QVector<double> &frequencies);

// Delay ("delay" samples), gain ("gain" dB) and polarity ("phase-inversion") of
// the channel node, each only where the node has it; the first count points.
void applyChannelDelayGainPolarity(arma::cx_fvec &values, const QVector<double> &frequencies,
                                   const Pxa::TreeItem *channel, double sampleRate, int count = -1);

// Gain and polarity of the channel node; both children must exist.
void applyGainAndPolarity(arma::cx_fvec &values, const Pxa::TreeItem *channel);
void applyGainAndPolarity(QVector<std::complex<double>> &values, const Pxa::TreeItem *channel);

// The product of a channel's EQs and, for mode 2 (Iir), its filters; mode 8
// (MasterEq) keeps the EQs not marked "is-special", mode 9 (RoomEq) those marked.
arma::cx_fvec iirNodesResponseF(const QVector<double> &frequencies, const Pxa::TreeItem *channel, int mode,
                                double sampleRate);
QVector<std::complex<double>> iirNodesResponse(const QVector<double> &frequencies, const Pxa::TreeItem *channel,
                                               int mode, double sampleRate);

// The amplifier gain in dB that the channel's sound passes through
// (appliedAmplifierGainDb).
double amplifierExternalGain(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress);

// The index of the address's last part; -1 for the empty address.
int lastIndexOf(const Pxa::TIAddr &address);
// 1 when the address's last tag is "output", else 0.
int sideOf(const Pxa::TIAddr &address);

// The largest magnitude among the values; 0 for none.
double peakMagnitude(const QVector<std::complex<double>> &values);

} // namespace Pxl
