#pragma once

#include <QVector>

#include "pxa/image/abstractaddressschemer.h"

namespace Pxa {
class PresetDescription;
}

namespace DAXoverBin {

// Layout of a crossover preset image: header, device record, N output
// records, speaker metadata, channel metadata, the preset name, 32 EQ slots
// per output, F filter records, P peak and R RMS limiter records per output,
// four biquads per limiter and the FIR coefficients. The CRC covers
// everything before the coefficients.
class AddressSchemer : public Pxa::AbstractAddressSchemer
{
public:
    // F, P and R are the description's maxima of "filter", "band-peaklimiter"
    // and "band-rmslimiter" under "output"; N is the number of tap counts.
    // Throws Pxa::TreeExportFailure when a count does not fit its field
    // (8-bit counts, 16-bit tap counts and their total).
    AddressSchemer(const Pxa::PresetDescription &description, const QVector<int> &tapCounts);
    AddressSchemer(int filters, int peakLimiters, int rmsLimiters, const QVector<int> &tapCounts);
    ~AddressSchemer() override;
    AddressSchemer(const AddressSchemer &) = default;
    AddressSchemer &operator=(const AddressSchemer &) = default;

    quint8 inputCount() const override { return 0; }
    quint8 outputCount() const override { return m_n; }
    quint16 reservedCount() const override { return 0; }
    quint8 hardwareOutputCount() const override { return 0; }
    quint8 inputEqCount() const override { return 0; }
    quint8 outputEqCount() const override { return 32; }
    quint8 outputFilterCount() const override { return 0; }
    quint8 limiterCount() const override { return quint8(m_p + m_r); }
    quint32 deviceBlockOffset() const override { return 60; }
    quint32 namesOffset() const override { return m_s3; }
    quint32 reservedOffset() const override { return 0; }
    quint32 inputEqOffset(quint8) const override { return 0; }
    quint32 outputExtraOffset(quint8) const override { return 0; }
    quint32 channelNameOffset(quint8) const override { return 0; }
    quint32 inputFirOffset(quint8) const override { return 0; }
    quint32 crcLength() const override { return m_s10; }

    quint8 filterCount() const { return m_f; }
    quint8 peakLimiterCount() const { return m_p; }
    quint8 rmsLimiterCount() const { return m_r; }
    quint32 outputsOffset() const { return 100; }
    quint32 speakerMetaOffset() const { return m_s1; }
    quint32 channelMetaOffset(quint8 i) const { return m_s2 + 4u * i; }
    quint32 outputEqOffset(quint8 i) const { return m_s4 + 384u * i; }
    quint32 outputFilterOffset(quint8 i) const { return m_s5 + 8u * m_f * i; }
    quint32 peakLimiterOffset(quint8 i) const { return m_s6 + 12u * m_p * i; }
    quint32 rmsLimiterOffset(quint8 i) const { return m_s7 + 12u * m_r * i; }
    quint32 peakLimiterBiquadOffset(quint8 k) const { return m_s8 + 48u * k; }
    quint32 rmsLimiterBiquadOffset(quint8 k) const { return m_s9 + 48u * k; }
    quint32 firOffset() const { return m_s10; }
    quint32 firTapsOffset(quint8 i) const;
    quint16 firTapCount(quint8 i) const { return i < m_taps.size() ? m_taps.at(i) : 0; }
    quint16 totalFirTapCount() const { return m_totalTaps; }

private:
    quint8 m_n = 0, m_f = 0, m_p = 0, m_r = 0;
    QVector<quint16> m_taps;
    quint16 m_totalTaps = 0;
    quint32 m_s1 = 0, m_s2 = 0, m_s3 = 0, m_s4 = 0, m_s5 = 0, m_s6 = 0, m_s7 = 0, m_s8 = 0, m_s9 = 0, m_s10 = 0;
};

} // namespace DAXoverBin
