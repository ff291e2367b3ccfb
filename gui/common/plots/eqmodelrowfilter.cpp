#include "common/plots/eqmodelrowfilter.h"

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/bypassfilter.h"

#include <QAbstractItemModel>

std::unique_ptr<Pxa::Filter> eqModelRowFilter(const QAbstractItemModel *model, int row)
{
    auto value = [&](int column) { return model->index(row, column).data(EqValueRole); };
    if (!value(0).toBool())
        return std::make_unique<Pxa::BypassFilter>(Pxa::FrequencyGrid::forSampleRate(48000.0));
    const int type = value(1).toInt();
    if (type < Pxa::LowPass6 || type > Pxa::Allpass12)
        return nullptr;
    const double sampleRate = model->index(row, 0).data(EqSampleRateRole).toDouble();
    return Pxa::BiquadFilter::BiquadFilterFromValues(value(2).toDouble(), type, value(4).toDouble(),
                                                     value(3).toDouble(),
                                                     Pxa::FrequencyGrid::forSampleRate(sampleRate));
}
