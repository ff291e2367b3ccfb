/*
 * Computes where each section of an image starts from the record counts and FIR tap counts. The
 * constructor first checks the counts, then narrows them to their fields, then adds up the section
 * sizes in image order; the accessors combine the resulting offsets with a stride per record.
 */
#include "pxa/zorbin/zorbinaddressschemer.h"

#include "pxa/image/imagelimits.h"

namespace ZorBin {

namespace {

// Gives 8 for both 5 and 8. The record sizes used below are multiples of 4 already, so there it
// adds no padding.
quint32 roundUp4(quint64 n)
{
    return quint32((n + 3u) & ~quint64(3));
}

} // namespace

AddressSchemer::AddressSchemer(const Maxima &maxima, int nIn, int nOut, int nHw, const QVector<int> &taps)
{
    // The checks come before the casts below, which would silently cut a count of 256 down to 0.
    Pxa::requireImageLimit("input count", nIn, 255);
    Pxa::requireImageLimit("output count", nOut, 255);
    Pxa::requireImageLimit("hardware output count", nHw, 255);
    Pxa::requireImageLimit("EQ count per input", maxima.eqIn, 255);
    Pxa::requireImageLimit("filter count per output", maxima.filters, 255);
    Pxa::requireImageLimit("peak limiter count per output", maxima.peak, 255);
    Pxa::requireImageLimit("RMS limiter count per output", maxima.rms, 255);
    Pxa::requireImageLimit("limiter count per output", qint64(maxima.peak) + maxima.rms, 255);
    // Limiter biquads are numbered with 8 bits over all outputs.
    Pxa::requireImageLimit("peak limiter count", qint64(nOut) * maxima.peak, 256);
    Pxa::requireImageLimit("RMS limiter count", qint64(nOut) * maxima.rms, 256);
    qint64 total = 0;
    for (int t : taps) {
        Pxa::requireImageLimit("FIR tap count of an output", t, 65535);
        total += t;
    }
    Pxa::requireImageLimit("total FIR tap count", total, 65535);

    m_nIn = quint8(nIn);
    m_nOut = quint8(nOut);
    m_nHw = quint8(nHw);
    m_eqIn = quint8(maxima.eqIn);
    m_filt = quint8(maxima.filters);
    m_peak = quint8(maxima.peak);
    m_rms = quint8(maxima.rms);
    m_taps.reserve(taps.size());
    for (int t : taps)
        m_taps.append(quint16(t));
    m_totalTaps = quint16(total);
    m_eqInStride = 12u * m_eqIn;
    m_filtStride = 8u * m_filt;

    // Running offset, starting at the input records. With 2 inputs and 4 outputs, the outputs
    // start at 112 + 56 = 168, the power-limiter area at 168 + 240 = 408 and the hardware outputs
    // at 416.
    quint64 o = 112;
    o += roundUp4(28ull * m_nIn);
    m_oOut = quint32(o);
    o += roundUp4(60ull * m_nOut);
    m_oPl = quint32(o);
    o += 8;
    m_oHw = quint32(o);
    o += roundUp4(4ull * m_nHw);
    m_oEqIn = quint32(o);
    o += roundUp4(quint64(m_eqInStride) * m_nIn);
    m_oEqOut = quint32(o);
    o += roundUp4(quint64(m_eqOutStride) * m_nOut);
    m_oFlt = quint32(o);
    o += roundUp4(quint64(m_filtStride) * m_nOut);
    m_oXf = quint32(o);
    o += roundUp4(16ull * m_nOut);
    m_oPk = quint32(o);
    o += roundUp4(12ull * m_peak * m_nOut);
    m_oRms = quint32(o);
    o += roundUp4(12ull * m_rms * m_nOut);
    m_oPkBq = quint32(o);
    o += roundUp4(12ull * m_peak * m_nOut);
    m_oRmsBq = quint32(o);
    o += roundUp4(12ull * m_rms * m_nOut);
    m_oName = quint32(o);
    o += 24;
    // crcLength() returns this offset, so a section placed after it is left out of the CRC.
    m_oFir = quint32(o);
    o += roundUp4(4ull * m_totalTaps);
    m_imageSize = quint32(o);
}

AddressSchemer::~AddressSchemer() = default;

quint32 AddressSchemer::firTapsOffset(quint8 i) const
{
    // Taps take 4 bytes each and follow one another by output: with counts 100 and 200, output 1
    // starts 400 bytes into the section.
    quint32 sum = 0;
    for (int k = 0; k < i && k < m_taps.size(); ++k)
        sum += m_taps.at(k);
    return m_oFir + 4u * sum;
}

} // namespace ZorBin
