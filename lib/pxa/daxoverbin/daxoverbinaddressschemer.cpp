#include "pxa/daxoverbin/daxoverbinaddressschemer.h"

#include "pxa/image/imagelimits.h"
#include "pxa/tree/presetdescription.h"

namespace DAXoverBin {

AddressSchemer::AddressSchemer(const Pxa::PresetDescription &d, const QVector<int> &tapCounts)
    : AddressSchemer(d.maxChildCount(QStringLiteral("output"), QStringLiteral("filter")),
                     d.maxChildCount(QStringLiteral("output"), QStringLiteral("band-peaklimiter")),
                     d.maxChildCount(QStringLiteral("output"), QStringLiteral("band-rmslimiter")), tapCounts)
{
}

AddressSchemer::AddressSchemer(int filters, int peakLimiters, int rmsLimiters, const QVector<int> &tapCounts)
{
    m_n = quint8(Pxa::requireImageLimit("output count", tapCounts.size(), 255));
    m_f = quint8(Pxa::requireImageLimit("filter count", filters, 255));
    m_p = quint8(Pxa::requireImageLimit("peak limiter count", peakLimiters, 255));
    m_r = quint8(Pxa::requireImageLimit("RMS limiter count", rmsLimiters, 255));
    // Limiter biquads are addressed by 8-bit limiter indexes.
    Pxa::requireImageLimit("peak limiter total", m_n * m_p, 256);
    Pxa::requireImageLimit("RMS limiter total", m_n * m_r, 256);
    int total = 0;
    for (int taps : tapCounts) {
        m_taps.append(quint16(Pxa::requireImageLimit("FIR tap count", taps, 0xFFFF)));
        total += taps;
    }
    m_totalTaps = quint16(Pxa::requireImageLimit("total FIR tap count", total, 0xFFFF));

    const quint32 n = m_n;
    m_s1 = 100u + 52u * n;
    m_s2 = m_s1 + 408u;
    m_s3 = m_s2 + 4u * n;
    m_s4 = m_s3 + 24u;
    m_s5 = m_s4 + 384u * n;
    m_s6 = m_s5 + 8u * m_f * n;
    m_s7 = m_s6 + 12u * m_p * n;
    m_s8 = m_s7 + 12u * m_r * n;
    m_s9 = m_s8 + 48u * m_p * n;
    m_s10 = m_s9 + 48u * m_r * n;
    m_imageSize = m_s10 + 4u * m_totalTaps;
}

AddressSchemer::~AddressSchemer() = default;

quint32 AddressSchemer::firTapsOffset(quint8 i) const
{
    quint32 before = 0;
    for (int k = 0; k < i && k < m_taps.size(); ++k)
        before += m_taps.at(k);
    return m_s10 + 4u * before;
}

} // namespace DAXoverBin
