#pragma once

#include "pxa/image/abstractaddressschemer.h"

namespace Pxa {
class PresetDescription;
}

namespace DAGlobalBin {

// Layout of a global preset image: header, device record, A input records,
// B output records, M amplifier module records, A speaker preset references,
// E EQ slots per input and the names (preset, then one per input). The CRC
// covers the whole image.
class AddressSchemer : public Pxa::AbstractAddressSchemer
{
public:
    // M and E are the description's maxima of "amp" under "device" and "eq"
    // under "input". Throws Pxa::TreeExportFailure when a count does not fit
    // its 8-bit field.
    AddressSchemer(const Pxa::PresetDescription &description, int inputs, int outputs);
    AddressSchemer(int inputs, int outputs, int amps, int eqPerInput);
    ~AddressSchemer() override;
    AddressSchemer(const AddressSchemer &) = default;
    AddressSchemer &operator=(const AddressSchemer &) = default;

    quint8 inputCount() const override { return m_a; }
    quint8 outputCount() const override { return m_b; }
    quint16 reservedCount() const override { return 0; }
    quint8 hardwareOutputCount() const override { return 0; }
    quint8 inputEqCount() const override { return m_e; }
    quint8 outputEqCount() const override { return 0; }
    quint8 outputFilterCount() const override { return 0; }
    quint8 limiterCount() const override { return 0; }
    quint32 deviceBlockOffset() const override { return 60; }
    quint32 namesOffset() const override { return m_g5; }
    quint32 reservedOffset() const override { return 0; }
    quint32 inputEqOffset(quint8 i) const override { return m_g4 + 12u * m_e * i; }
    quint32 outputExtraOffset(quint8) const override { return 0; }
    quint32 channelNameOffset(quint8 i) const override { return m_g5 + 24u * (i + 1u); }
    quint32 inputFirOffset(quint8) const override { return 0; }
    quint32 crcLength() const override { return m_imageSize; }

    quint8 ampCount() const { return m_m; }
    quint32 inputsOffset() const { return 100; }
    quint32 outputsOffset() const { return m_g1; }
    quint32 ampsOffset() const { return m_g2; }
    quint32 speakerPresetRefOffset(quint8 i) const { return m_g3 + 52u * i; }

private:
    quint8 m_a = 0, m_b = 0, m_m = 0, m_e = 0;
    quint32 m_g1 = 0, m_g2 = 0, m_g3 = 0, m_g4 = 0, m_g5 = 0;
};

} // namespace DAGlobalBin
