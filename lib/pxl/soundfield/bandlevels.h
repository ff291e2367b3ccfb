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
// points: an empty curve.
QFuture<QVector<QPointF>> averagedBandLevels(std::shared_ptr<CurveBandForms> forms, const QVector<CurveBand> &bands,
                                             const std::vector<Pxa::Point> &points, const std::vector<double> &weights);

} // namespace Pxl
