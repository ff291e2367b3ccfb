#pragma once

#include <QVector>

#include "pxa/image/abstractaddressschemer.h"
#include "pxa/image/recordmaxima.h"

namespace ZorBin {

// Layout of a ZorBin image: header, device record, input and output records,
// power-limiter area, hardware outputs, biquads, filter records, crossover-FIR
// records, band limiters with their biquads, the name area and the FIR taps,
// back to back, each section on a 4-byte boundary.
class AddressSchemer : public Pxa::AbstractAddressSchemer
{
public:
    // The per-record maxima that a preset description gives.
    using Maxima = Pxa::RecordMaxima;

    // Throws Pxa::TreeExportFailure when a count does not fit its field (8-bit
    // counts, 16-bit tap counts and total, limiter biquad indexes).
    AddressSchemer(const Maxima &maxima, int nIn, int nOut, int nHw, const QVector<int> &taps);
    ~AddressSchemer() override;
    AddressSchemer(const AddressSchemer &) = default;
    AddressSchemer &operator=(const AddressSchemer &) = default;

    quint8 inputCount() const override { return m_nIn; }
    quint8 outputCount() const override { return m_nOut; }
    quint16 reservedCount() const override { return 0; }
    quint8 hardwareOutputCount() const override { return m_nHw; }
    quint8 inputEqCount() const override { return m_eqIn; }
    quint8 outputEqCount() const override { return m_eqOut; }
    quint8 outputFilterCount() const override { return 0; }
    quint8 limiterCount() const override { return quint8(m_peak + m_rms); }
    quint32 deviceBlockOffset() const override { return m_oDev; }
    quint32 namesOffset() const override { return m_oName; }
    quint32 reservedOffset() const override { return 0; }
    quint32 inputEqOffset(quint8 i) const override { return m_oEqIn + m_eqInStride * i; }
    quint32 outputExtraOffset(quint8) const override { return 0; }
    quint32 channelNameOffset(quint8) const override { return 0; }
    quint32 inputFirOffset(quint8) const override { return 0; }
    quint32 crcLength() const override { return m_oFir; }

    quint32 inputsOffset() const { return m_oIn; }
    quint32 outputsOffset() const { return m_oOut; }
    quint32 powerLimiterOffset() const { return m_oPl; }
    quint32 hardwareOutputsOffset() const { return m_oHw; }
    quint32 outputEqOffset(quint8 i) const { return m_oEqOut + m_eqOutStride * i; }
    quint32 outputFilterOffset(quint8 i) const { return m_oFlt + m_filtStride * i; }
    quint32 crossoverFirOffset(quint8 i) const { return m_oXf + 16u * i; }
    quint32 peakLimiterOffset(quint8 i) const { return m_oPk + 12u * m_peak * i; }
    quint32 rmsLimiterOffset(quint8 i) const { return m_oRms + 12u * m_rms * i; }
    quint32 peakLimiterBiquadOffset(quint8 k) const { return m_oPkBq + 12u * k; }
    quint32 rmsLimiterBiquadOffset(quint8 k) const { return m_oRmsBq + 12u * k; }
    quint32 firTapsOffset(quint8 i) const;
    quint16 firTapCount(quint8 i) const { return i < m_taps.size() ? m_taps.at(i) : 0; }
    quint16 totalFirTapCount() const { return m_totalTaps; }
    quint32 firOffset() const { return m_oFir; }

    quint8 eqIn() const { return m_eqIn; }
    quint8 filt() const { return m_filt; }
    quint8 peak() const { return m_peak; }
    quint8 rms() const { return m_rms; }

private:
    quint8 m_nIn = 0, m_nOut = 0, m_nHw = 0;
    quint8 m_eqIn = 0, m_eqOut = 32, m_filt = 0, m_rms = 0, m_peak = 0;
    QVector<quint16> m_taps;
    quint16 m_totalTaps = 0;
    quint32 m_eqInStride = 0, m_eqOutStride = 384, m_filtStride = 0;
    quint32 m_oDev = 60, m_oIn = 112, m_oOut = 0, m_oPl = 0, m_oHw = 0, m_oEqIn = 0, m_oEqOut = 0,
            m_oFlt = 0, m_oXf = 0, m_oPk = 0, m_oRms = 0, m_oPkBq = 0, m_oRmsBq = 0, m_oName = 0, m_oFir = 0;
};

} // namespace ZorBin
