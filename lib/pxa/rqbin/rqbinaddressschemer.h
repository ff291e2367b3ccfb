#pragma once

#include "pxa/image/abstractaddressschemer.h"

namespace Pxa {
class PresetDescription;
}

namespace RqBin {

// Layout of an RQ image: header, device record, inputs, outputs, power
// limiter, hardware inputs, input and output EQ biquads, limiter biquads,
// band limiters, beam blob, mount angles, input and output FIR taps and the
// names, back to back, each section raised to a multiple of 4 bytes. The
// image carries no CRC range (its CRC field holds 0xFFFF).
class AddressSchemer : public Pxa::AbstractAddressSchemer
{
public:
    // The per-record maxima of a preset description.
    struct Counts
    {
        int nIn = 0;
        int nXhw = 0;
        int nBeam = 0;
        int nMount = 0;
        int eqIn = 0;
        int eqOut = 0;
    };

    static Counts countsOf(const Pxa::PresetDescription &description);

    // Throws Pxa::TreeExportFailure when a count does not fit its 8-bit field.
    AddressSchemer(const Counts &counts, int nOut);
    AddressSchemer(const Pxa::PresetDescription &description, int nOut);
    ~AddressSchemer() override;
    AddressSchemer(const AddressSchemer &) = default;
    AddressSchemer &operator=(const AddressSchemer &) = default;

    quint8 inputCount() const override { return m_nIn; }
    quint8 outputCount() const override { return m_nOut; }
    quint16 reservedCount() const override { return 0; }
    quint8 hardwareOutputCount() const override { return 0; }
    quint8 inputEqCount() const override { return m_eqIn; }
    quint8 outputEqCount() const override { return m_eqOut; }
    quint8 outputFilterCount() const override { return 0; }
    quint8 limiterCount() const override { return 4; }
    quint32 deviceBlockOffset() const override { return 60; }
    quint32 namesOffset() const override { return m_oNames; }
    quint32 reservedOffset() const override { return 0; }
    quint32 inputEqOffset(quint8 i) const override { return m_oEqIn + 12u * m_eqIn * i; }
    quint32 outputExtraOffset(quint8) const override { return m_oBandLim; }
    quint32 channelNameOffset(quint8 i) const override { return m_oNames + 24u * (i + 1u); }
    quint32 inputFirOffset(quint8 i) const override { return m_oFirIn + 4096u * i; }
    quint32 crcLength() const override { return 0; }

    quint8 hardwareInputCount() const { return m_nXhw; }
    quint8 beamParameterCount() const { return m_nBeam; }
    quint32 inputsOffset() const { return m_oIn; }
    quint32 inputOffset(quint8 i) const { return m_oIn + 28u * i; }
    quint32 outputsOffset() const { return m_oOut; }
    quint32 outputOffset(quint8 o) const { return m_oOut + 32u * o; }
    quint32 powerLimiterOffset() const { return m_oPl; }
    quint32 hardwareInputsOffset() const { return m_oXhw; }
    quint32 outputEqOffset(quint8 o) const { return m_oEqOut + 12u * m_eqOut * o; }
    quint32 limiterBiquadOffset(quint8 o, int j) const { return m_oLimBq + 12u * (4u * o + quint32(j)); }
    quint32 bandLimiterOffset(quint8 o) const { return m_oBandLim + 48u * o; }
    quint32 beamBlobOffset() const { return m_oBeam; }
    quint32 mountAnglesOffset() const { return m_oMount; }
    quint32 outputFirOffset(quint8 o) const { return m_oFirOut + 2048u * o; }
    quint32 outputNameOffset(quint8 o) const { return m_oNames + 24u * (1u + m_nIn + o); }

private:
    quint8 m_nIn = 0, m_nOut = 0, m_nXhw = 0, m_nBeam = 0, m_nMount = 0, m_eqIn = 0, m_eqOut = 0;
    quint32 m_oIn = 0, m_oOut = 0, m_oPl = 0, m_oXhw = 0, m_oEqIn = 0, m_oEqOut = 0, m_oLimBq = 0,
            m_oBandLim = 0, m_oBeam = 0, m_oMount = 0, m_oFirIn = 0, m_oFirOut = 0, m_oNames = 0;
};

} // namespace RqBin
