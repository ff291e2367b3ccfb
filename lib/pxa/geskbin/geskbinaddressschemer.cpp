#include "pxa/geskbin/geskbinaddressschemer.h"

#include "pxa/image/imagelimits.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/image/recordmaxima.h"

namespace GeskBin {

namespace {

quint32 align4(quint64 n)
{
    return quint32((n + 3u) & ~quint64(3));
}

QVector<quint8> counts8(const QVector<int> &counts, const char *what)
{
    QVector<quint8> result;
    result.reserve(counts.size());
    for (int c : counts)
        result.append(quint8(Pxa::requireImageLimit(what, c, 255)));
    return result;
}

quint32 sumBefore(const QVector<quint8> &counts, int l)
{
    quint32 sum = 0;
    for (int i = 0; i < l && i < counts.size(); ++i)
        sum += counts.at(i);
    return sum;
}

} // namespace

AddressSchemer::AddressSchemer(const Pxa::PresetDescription &description, const QVector<int> &taps, int inputTaps,
                               int beamBlobLength, const QVector<int> &eqPeak, const QVector<int> &eqRms,
                               int biquadsPerOutput)
    : AddressSchemer(Pxa::RecordMaxima::of(description), taps, inputTaps, beamBlobLength, eqPeak, eqRms,
                     biquadsPerOutput)
{
}

AddressSchemer::AddressSchemer(const Maxima &m, const QVector<int> &taps, int inputTaps, int beamBlobLength,
                               const QVector<int> &eqPeak, const QVector<int> &eqRms, int biquadsPerOutput)
{
    m_nOut = quint8(Pxa::requireImageLimit("output count", taps.size(), 255));
    m_eqIn = quint8(Pxa::requireImageLimit("input EQ count", m.eqIn, 255));
    m_bqOut = quint8(Pxa::requireImageLimit("biquads per output", biquadsPerOutput, 255));
    m_filters = quint8(Pxa::requireImageLimit("filter count", m.filters, 255));
    m_peak = quint8(Pxa::requireImageLimit("peak limiter count", m.peak, 255));
    m_rms = quint8(Pxa::requireImageLimit("RMS limiter count", m.rms, 255));
    m_k = quint16(Pxa::requireImageLimit("input FIR tap count", inputTaps, 0xFFFF));
    m_j = quint16(Pxa::requireImageLimit("beam blob length", beamBlobLength, 0xFFFF));
    qint64 total = m_k;
    for (int t : taps) {
        m_taps.append(quint16(Pxa::requireImageLimit("output FIR tap count", t, 0xFFFF)));
        total += t;
    }
    // Output taps are addressed through 16-bit sums: a larger total would
    // make later outputs overwrite earlier ones.
    m_total = quint16(Pxa::requireImageLimit("total FIR tap count", total, 0xFFFF));
    m_eqPeak = counts8(eqPeak, "peak limiter biquad count");
    m_eqRms = counts8(eqRms, "RMS limiter biquad count");

    const quint64 n = m_nOut;
    quint64 at = 152 + 52 * n;
    auto section = [&at](quint64 size) {
        const quint32 start = quint32(at);
        at = align4(at + size);
        return start;
    };
    m_oSpare = section(8);
    m_oEqIn = section(12u * m_eqIn);
    m_oBqOut = section(12u * m_bqOut * n);
    m_oFilt = section(8u * m_filters * n);
    m_oRes = section(16u * n);
    m_oPeak = section(12u * m_peak * n);
    m_oRms = section(12u * m_rms * n);
    m_oPeakBq = section(12u * sumBefore(m_eqPeak, m_eqPeak.size()));
    m_oRmsBq = section(12u * sumBefore(m_eqRms, m_eqRms.size()));
    m_oSpec = section(72);
    m_oName = section(24);
    m_oSet = section(32);
    m_oBeam = section(m_j);
    m_oFir = section(4u * (quint64(m_total) + m_k));
    m_imageSize = quint32(at);
}

AddressSchemer::~AddressSchemer() = default;

quint32 AddressSchemer::peakBiquadsOffset(int l) const
{
    return m_oPeakBq + 12u * sumBefore(m_eqPeak, l);
}

quint32 AddressSchemer::rmsBiquadsOffset(int l) const
{
    return m_oRmsBq + 12u * sumBefore(m_eqRms, l);
}

quint32 AddressSchemer::outputFirOffset(quint8 o) const
{
    quint32 before = m_k;
    for (int i = 0; i < o && i < m_taps.size(); ++i)
        before += m_taps.at(i);
    return m_oFir + 4u * (before & 0xFFFFu);
}

} // namespace GeskBin
