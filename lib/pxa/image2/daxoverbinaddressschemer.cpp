/*
 * Lays out an image as consecutive sections whose sizes follow from the output count, the filters
 * and limiters per output and each output's FIR tap count. The constructor checks the counts
 * against their limits, then sums the offsets, each built on the one before. The tap section comes
 * last, and firTapsOffset finds one output's place in it.
 */
#include "daxoverbinaddressschemer.h"

#include "core/exception.h"
#include "tree/presetdescription.h"

namespace DAXoverBin {

namespace {

int checked(int n, int max, const char *what)
{
    if (n < 0 || n > max)
        throw Pxa::TreeExportFailure(QStringLiteral("Preset does not fit the image: %1 is %2, at most %3 possible")
                                         .arg(QLatin1String(what))
                                         .arg(n)
                                         .arg(max));
    return n;
}

} // namespace

AddressSchemer::AddressSchemer(const Pxa::PresetDescription &d, const QVector<int> &tapCounts)
    : AddressSchemer(d.maxChildCount(QStringLiteral("output"), QStringLiteral("filter")),
                     d.maxChildCount(QStringLiteral("output"), QStringLiteral("band-peaklimiter")),
                     d.maxChildCount(QStringLiteral("output"), QStringLiteral("band-rmslimiter")), tapCounts)
{
}

AddressSchemer::AddressSchemer(int filters, int peakLimiters, int rmsLimiters, const QVector<int> &tapCounts)
{
    m_n = quint8(checked(tapCounts.size(), 255, "output count"));
    m_f = quint8(checked(filters, 255, "filter count"));
    m_p = quint8(checked(peakLimiters, 255, "peak limiter count"));
    m_r = quint8(checked(rmsLimiters, 255, "RMS limiter count"));
    // Limiter biquads are addressed by 8-bit limiter indexes.
    checked(m_n * m_p, 256, "peak limiter total");
    checked(m_n * m_r, 256, "RMS limiter total");
    int total = 0;
    // At most 255 entries of up to 65535 are summed, which an int holds, so the total can be
    // checked after the loop.
    for (int taps : tapCounts) {
        m_taps.append(quint16(checked(taps, 0xFFFF, "FIR tap count")));
        total += taps;
    }
    m_totalTaps = quint16(checked(total, 0xFFFF, "total FIR tap count"));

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

// Adds up the taps of the outputs before i at 4 bytes each: with counts 100, 50 and 200, output 2
// starts 600 bytes after m_s10. An index past the list stops at its end and gives m_imageSize.
quint32 AddressSchemer::firTapsOffset(quint8 i) const
{
    quint32 before = 0;
    for (int k = 0; k < i && k < m_taps.size(); ++k)
        before += m_taps.at(k);
    return m_s10 + 4u * before;
}

} // namespace DAXoverBin
