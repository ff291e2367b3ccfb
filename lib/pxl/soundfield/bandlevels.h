#pragma once

#include <QFuture>
#include <QPointF>
#include <QVector>

#include <memory>
#include <vector>

#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/point.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "pxa/tables/din.h"

namespace Pxl {

class CurveBandForms;
class KeptSpectrumParts;

// The level at a point per band of a band system, as (centre frequency in Hz,
// SPL in dB), from the lowest band up to and including the first band whose
// highest frequency point reaches 20 kHz. At least one band is computed; a
// band system without bands gives one point at the floor level.
QVector<QPointF> bandLevelsAt(const Pxa::AudioSystem &audioSystem, const Pxa::Point &point,
                              Pxa::Din::BandType bandType);

// One band of a band curve: its centre frequency (Hz) and its frequencies.
struct CurveBand
{
    double centre = 0.0;
    Pxa::FractionalOctaveBands band;
};

// Below the maps: the queued blocks of every map run before a curve's bands.
constexpr int kBandCurvePriority = -1;

// The weighted mean of the band levels over the points, as (centre frequency
// in Hz, level in dB) per band: for each band, the sum over the points in
// their order of weight times the level (dB) of the band's form of the
// model there. Every band is a task on the global pool, queued at
// kBandCurvePriority, that takes the band's form from the forms (made there
// by the first curve that asks for it, never in the calling thread) and maps
// all points at once in the form's point lanes. The future's progress counts
// the bands; cancelling it skips the bands not yet started. No bands or no
// points: an empty curve. With kept parts, each band takes the parts of the
// speakers that evaluate as those kept of the same points in the band (a
// move of one system evaluates that system only), summed in the groups of
// speakers the map sums them in (the same numbers), and keeps its own (one
// group per speaker, within the parts' memory).
QFuture<QVector<QPointF>> averagedBandLevels(std::shared_ptr<CurveBandForms> forms, const QVector<CurveBand> &bands,
                                             const std::vector<Pxa::Point> &points, const std::vector<double> &weights,
                                             std::shared_ptr<KeptSpectrumParts> kept = nullptr);

// The weighted mean of the levels over the points at each frequency (Hz),
// as (frequency, level in dB): for each frequency, the sum over the points in
// their order of weight times the level there of the model's form at the
// frequencies (CurveBandForms::spectrumForm), where the speakers' pressures
// add as complex values at the coherent frequencies (up to the system's
// coherence threshold) and as powers above it, in speaker order (as
// Pxa::AudioSystem::combinePowers adds them). The points go in blocks, each a
// task on the global pool queued at kBandCurvePriority, evaluated in the
// form's point lanes; the form is made there by the first block that asks
// for it, never in the calling thread. The future's progress counts the
// blocks; cancelling it skips the blocks not yet started. No frequencies or
// no points: an empty curve. With kept parts, a curve takes the sums of the
// groups of speakers that evaluate as those of the parts kept of the same
// points and frequencies (KeptSpectrumParts; a move of one system evaluates
// that system's group only), and keeps its own parts there when it ends
// (within the parts' memory).
QFuture<QVector<QPointF>> averagedSpectrumLevels(std::shared_ptr<CurveBandForms> forms,
                                                 const QVector<double> &frequencies,
                                                 const std::vector<Pxa::Point> &points,
                                                 const std::vector<double> &weights,
                                                 std::shared_ptr<KeptSpectrumParts> kept = nullptr);

} // namespace Pxl
