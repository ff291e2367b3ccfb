#pragma once

#include <QVector>

#include "pxa/image/abstractaddressschemer.h"
#include "pxa/image/recordmaxima.h"

namespace Pxa {
class PresetDescription;
}

namespace GeskBin {

// Layout of a GESK image: header, device record, the input, the outputs, a
// spare and an empty section, input EQ, 16 biquad slots per output, filter
// records, a reserved area, band peak and RMS limiters with their biquads,
// the component specification, name, filter set id, beam blob and the FIR
// taps (input, then each output, then K zero words). The CRC covers
// everything before the taps.
class AddressSchemer : public Pxa::AbstractAddressSchemer
{
public:
    using Maxima = Pxa::RecordMaxima;

    // taps: per output; eqPeak and eqRms: the biquad count of band limiter
    // l = o * nPeak + j (o * nRms + j), absent entries count 0. Throws
    // Pxa::TreeExportFailure when a count does not fit its field (8-bit
    // counts, 16-bit tap counts, their total and the beam-blob length).
    AddressSchemer(const Maxima &maxima, const QVector<int> &taps, int inputTaps, int beamBlobLength,
                   const QVector<int> &eqPeak, const QVector<int> &eqRms, int biquadsPerOutput = 16);
    AddressSchemer(const Pxa::PresetDescription &description, const QVector<int> &taps, int inputTaps,
                   int beamBlobLength, const QVector<int> &eqPeak, const QVector<int> &eqRms,
                   int biquadsPerOutput = 16);
    ~AddressSchemer() override;
    AddressSchemer(const AddressSchemer &) = default;
    AddressSchemer &operator=(const AddressSchemer &) = default;

    quint8 inputCount() const override { return 1; }
    quint8 outputCount() const override { return m_nOut; }
    quint16 reservedCount() const override { return 0; }
    quint8 hardwareOutputCount() const override { return 0; }
    quint8 inputEqCount() const override { return m_eqIn; }
    quint8 outputEqCount() const override { return m_bqOut; }
    quint8 outputFilterCount() const override { return 0; }
    quint8 limiterCount() const override { return quint8(m_peak + m_rms); }
    quint32 deviceBlockOffset() const override { return 60; }
    quint32 namesOffset() const override { return m_oName; }
    quint32 reservedOffset() const override { return 0; }
    quint32 inputEqOffset(quint8 i) const override { return m_oEqIn + 12u * m_eqIn * i; }
    quint32 outputExtraOffset(quint8) const override { return 0; }
    quint32 channelNameOffset(quint8) const override { return 0; }
    quint32 inputFirOffset(quint8) const override { return m_oFir; }
    quint32 crcLength() const override { return m_oFir; }

    quint8 filterCount() const { return m_filters; }
    quint8 peakCount() const { return m_peak; }
    quint8 rmsCount() const { return m_rms; }
    quint16 inputTapCount() const { return m_k; }
    quint16 outputTapCount(quint8 o) const { return o < m_taps.size() ? m_taps.at(o) : 0; }
    quint16 totalTapCount() const { return m_total; }
    quint16 beamBlobLength() const { return m_j; }
    quint8 peakBiquadCount(int l) const { return l >= 0 && l < m_eqPeak.size() ? m_eqPeak.at(l) : 0; }
    quint8 rmsBiquadCount(int l) const { return l >= 0 && l < m_eqRms.size() ? m_eqRms.at(l) : 0; }

    quint32 inputOffset() const { return 116; }
    quint32 outputsOffset() const { return 152; }
    quint32 outputOffset(quint8 o) const { return 152u + 52u * o; }
    quint32 spareOffset() const { return m_oSpare; }
    quint32 emptyOffset() const { return m_oEqIn; }
    quint32 outputBiquadsOffset(quint8 o) const { return m_oBqOut + 12u * m_bqOut * o; }
    quint32 outputFiltersOffset(quint8 o) const { return m_oFilt + 8u * m_filters * o; }
    quint32 reservedAreaOffset() const { return m_oRes; }
    quint32 peakLimitersOffset(quint8 o) const { return m_oPeak + 12u * m_peak * o; }
    quint32 rmsLimitersOffset(quint8 o) const { return m_oRms + 12u * m_rms * o; }
    quint32 peakBiquadsOffset(int l) const;
    quint32 rmsBiquadsOffset(int l) const;
    quint32 componentSpecOffset() const { return m_oSpec; }
    quint32 filterSetIdOffset() const { return m_oSet; }
    quint32 beamBlobOffset() const { return m_oBeam; }
    quint32 firOffset() const { return m_oFir; }
    quint32 outputFirOffset(quint8 o) const;

private:
    quint8 m_nOut = 0, m_eqIn = 0, m_bqOut = 16, m_filters = 0, m_peak = 0, m_rms = 0;
    quint16 m_k = 0, m_total = 0, m_j = 0;
    QVector<quint16> m_taps;
    QVector<quint8> m_eqPeak, m_eqRms;
    quint32 m_oSpare = 0, m_oEqIn = 0, m_oBqOut = 0, m_oFilt = 0, m_oRes = 0, m_oPeak = 0, m_oRms = 0,
            m_oPeakBq = 0, m_oRmsBq = 0, m_oSpec = 0, m_oName = 0, m_oSet = 0, m_oBeam = 0, m_oFir = 0;
};

} // namespace GeskBin
