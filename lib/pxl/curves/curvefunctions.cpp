#include "pxl/curves/curvefunctions.h"

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/filter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/treeitem.h"
#include "pxl/rules/amplifierlevels.h"

#include <array>
#include <cmath>

namespace Pxl {

namespace {

bool curveFnItemActive(const Pxa::TreeItem *item)
{
    return item->childValue(QStringLiteral("active")).toBool();
}

QList<Pxa::TreeItem *> curveFnIirItems(const Pxa::TreeItem *channel, int mode)
{
    QList<Pxa::TreeItem *> items = channel->children(QStringLiteral("eq"));
    if (mode == 2) {
        items += channel->children(QStringLiteral("filter"));
    } else {
        const bool dropSpecial = (mode == 8);
        QList<Pxa::TreeItem *> kept;
        for (Pxa::TreeItem *eq : qAsConst(items))
            if (Pxa::propertyAsBool(eq, QStringLiteral("is-special"), false) != dropSpecial)
                kept.append(eq);
        items = kept;
    }
    return items;
}

} // namespace

QVector<double> logSpace(int n, double first, double last)
{
    QVector<double> out;
    if (n <= 0)
        return out;
    out.resize(n);
    if (n == 1) {
        out[0] = first;
        return out;
    }
    const double a = std::log10(first);
    const double b = std::log10(last);
    for (int i = 0; i < n; ++i)
        out[i] = std::pow(10.0, a + (b - a) * i / (n - 1));
    return out;
}

Pxa::FrequencyGrid nyquistFrequencyGrid(double sampleRate)
{
    const uint32_t n = sampleRate <= 48000.0 ? 8192u : sampleRate <= 96000.0 ? 16384u : 32768u;
    return Pxa::FrequencyGrid{sampleRate, n + 1u, sampleRate * M_PI / n, 0.0};
}

QVector<double> gridFrequencies(const Pxa::FrequencyGrid &grid)
{
    QVector<double> out(int(grid.pointCount));
    for (int i = 0; i < out.size(); ++i)
        out[i] = grid.angularStep * 0.5 / M_PI * i;
    return out;
}

namespace {

// cos and sin of 2 pi f / fs at a list of frequencies, kept per thread for
// the last few lists and rates asked for: the curves of one preset evaluate
// the same few grids (the analysis grid, the plot frequencies) again and again.
struct UnitCirclePoints
{
    QVector<double> frequencies;
    double sampleRate = 0.0;
    std::vector<double> c;
    std::vector<double> s;
};

const UnitCirclePoints &unitCirclePoints(const QVector<double> &frequencies, double sampleRate)
{
    constexpr size_t kept = 4;
    thread_local std::array<UnitCirclePoints, kept> cache;
    thread_local size_t next = 0;
    for (const UnitCirclePoints &points : cache) {
        if (points.sampleRate == sampleRate && points.frequencies == frequencies)
            return points;
    }
    UnitCirclePoints &points = cache[next];
    next = (next + 1) % kept;
    points.frequencies = frequencies;
    points.sampleRate = sampleRate;
    points.c.resize(size_t(frequencies.size()));
    points.s.resize(size_t(frequencies.size()));
    for (int k = 0; k < frequencies.size(); ++k) {
        const double x = 2.0 * M_PI * frequencies[k] / sampleRate;
        points.c[size_t(k)] = std::cos(x);
        points.s[size_t(k)] = std::sin(x);
    }
    return points;
}

// Multiplies values[0..n) by the responses of the active filter items, one
// item after the other; biquad sections share the sines of the points.
template <typename Values, typename Multiply>
void multiplyFilterNodes(Values &values, int n, const QVector<double> &frequencies,
                         const QList<Pxa::TreeItem *> &items, double sampleRate, Multiply multiply)
{
    const UnitCirclePoints *points = nullptr;
    for (const Pxa::TreeItem *item : items) {
        if (!curveFnItemActive(item))
            continue;
        const std::unique_ptr<Pxa::Filter> filter = Pxa::filterFromTreeItem(item, sampleRate);
        const auto *biquad = dynamic_cast<const Pxa::BiquadFilter *>(filter.get());
        if (biquad && biquad->grid().sampleRate == sampleRate) {
            if (!points)
                points = &unitCirclePoints(frequencies, sampleRate);
            for (int k = 0; k < n; ++k)
                multiply(values[k], biquad->responseAtUnit(points->c[size_t(k)], points->s[size_t(k)]));
        } else {
            for (int k = 0; k < n; ++k)
                multiply(values[k], filter->response(2.0 * M_PI * frequencies[k]));
        }
    }
}

} // namespace

void applyFilterNodes(arma::cx_fvec &values, const QVector<double> &frequencies, const QList<Pxa::TreeItem *> &items,
                      double sampleRate, int count)
{
    int n = std::min<int>(int(values.n_elem), frequencies.size());
    if (count >= 0)
        n = std::min(n, count);
    multiplyFilterNodes(values, n, frequencies, items, sampleRate,
                        [](std::complex<float> &v, const std::complex<double> &h) { v *= std::complex<float>(h); });
}

void applyFilterNodes(QVector<std::complex<double>> &values, const QVector<double> &frequencies,
                      const QList<Pxa::TreeItem *> &items, double sampleRate)
{
    const int n = std::min(values.size(), frequencies.size());
    multiplyFilterNodes(values, n, frequencies, items, sampleRate,
                        [](std::complex<double> &v, const std::complex<double> &h) { v *= h; });
}

void applyChannelDelayGainPolarity(arma::cx_fvec &values, const QVector<double> &frequencies,
                                   const Pxa::TreeItem *channel, double sampleRate, int count)
{
    const double delay = channel->hasChild(QStringLiteral("delay"))
                             ? channel->childValue(QStringLiteral("delay")).toDouble() / sampleRate
                             : 0.0;
    const double gain = channel->hasChild(QStringLiteral("gain"))
                            ? Pxa::dbToGain(channel->childValue(QStringLiteral("gain")).toDouble())
                            : 1.0;
    const double polarity = channel->hasChild(QStringLiteral("phase-inversion"))
                                    && channel->childValue(QStringLiteral("phase-inversion")).toBool()
                                ? -1.0
                                : 1.0;
    int n = std::min<int>(int(values.n_elem), frequencies.size());
    if (count >= 0)
        n = std::min(n, count);
    for (int k = 0; k < n; ++k)
        values[k] *= std::complex<float>(polarity * gain
                                         * std::exp(std::complex<double>(0.0, -2.0 * M_PI * frequencies[k] * delay)));
}

namespace {

double curveFnGainAndPolarity(const Pxa::TreeItem *channel)
{
    // Both children are read without a presence test: a missing one throws.
    const double gain = Pxa::dbToGain(channel->child(QStringLiteral("gain"))->value().toDouble());
    const bool inverted = channel->child(QStringLiteral("phase-inversion"))->value().toBool();
    return inverted ? -gain : gain;
}

} // namespace

void applyGainAndPolarity(arma::cx_fvec &values, const Pxa::TreeItem *channel)
{
    values *= float(curveFnGainAndPolarity(channel));
}

void applyGainAndPolarity(QVector<std::complex<double>> &values, const Pxa::TreeItem *channel)
{
    const double k = curveFnGainAndPolarity(channel);
    for (std::complex<double> &v : values)
        v *= k;
}

arma::cx_fvec iirNodesResponseF(const QVector<double> &frequencies, const Pxa::TreeItem *channel, int mode,
                                double sampleRate)
{
    arma::cx_fvec values(arma::uword(frequencies.size()));
    values.fill(std::complex<float>(1.0f, 0.0f));
    applyFilterNodes(values, frequencies, curveFnIirItems(channel, mode), sampleRate);
    return values;
}

QVector<std::complex<double>> iirNodesResponse(const QVector<double> &frequencies, const Pxa::TreeItem *channel,
                                               int mode, double sampleRate)
{
    QVector<std::complex<double>> values(frequencies.size(), std::complex<double>(1.0, 0.0));
    applyFilterNodes(values, frequencies, curveFnIirItems(channel, mode), sampleRate);
    return values;
}

double amplifierExternalGain(const Pxa::DPreset &preset, const Pxa::TIAddr &channelAddress)
{
    const Pxa::AmplifierCharacteristic *characteristic = amplifierCharacteristic(preset);
    if (!characteristic || channelAddress.isEmpty())
        return 0.0;
    return characteristic->amplifierGainDb(dacOutputIndex(preset, channelAddress));
}

int lastIndexOf(const Pxa::TIAddr &address)
{
    return address.isEmpty() ? -1 : address.parts().last().index;
}

int sideOf(const Pxa::TIAddr &address)
{
    return address.lastTag() == QLatin1String("output") ? 1 : 0;
}

double peakMagnitude(const QVector<std::complex<double>> &values)
{
    double peak = 0.0;
    for (const std::complex<double> &v : values)
        peak = std::max(peak, std::abs(v));
    return peak;
}

} // namespace Pxl
