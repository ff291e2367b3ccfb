#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

#include "pxa/cuscon/cuscontypes.h"
#include "pxa/tree/treeutils.h"

namespace Pxa {

class DeviceConfigRepo;
class DPreset;

// Value of a parametric-EQ control: a list of EQ bands shared between copies.
// The null (default) value is the empty one.
class CusConEqValue
{
public:
    CusConEqValue() = default;
    explicit CusConEqValue(std::vector<EqBand> bands);

    bool isNull() const { return !m_bands; }
    int bandCount() const { return m_bands ? int(m_bands->size()) : 0; }
    const std::vector<EqBand> &bands() const;

    // Same number of bands, each band equal in all five fields.
    bool operator==(const CusConEqValue &other) const;
    bool operator!=(const CusConEqValue &other) const { return !(*this == other); }

private:
    std::shared_ptr<std::vector<EqBand>> m_bands;
};

// A band as a new EQ control holds it: 1000 Hz, Bell, quality 0.577315, 0 dB, off.
EqBand defaultCusConEqBand();

// One band as devices store it: quality u32, flags u16, gain u16, frequency
// u16, two zero bytes; little-endian.
using CusConEqRecord = std::array<quint8, 12>;

int cusConEqBandCount(const CusConEqValue &value);
// Throws IllegalCusConValue at the first record with a bad flags word.
CusConEqValue cusConEqFromBinary(const std::vector<CusConEqRecord> &records, const DeviceConfigRepo &repository);
std::vector<CusConEqRecord> cusConEqToBinary(const CusConEqValue &value, const DeviceConfigRepo &repository);
// The EQ bands of the first input of a virtual-matrix preset.
CusConEqValue cusConEqFromPreset(const DPreset &preset);
// A new virtual-matrix preset, owned by the caller, whose first input holds the bands.
DPreset *cusConEqToPreset(const CusConEqValue &value, const DeviceConfigRepo &repository);
// Control type, a zero byte and the payload length of the control's value.
QByteArray cusConValueHeader(CusConCtlType type, const QVariant &value);

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::CusConEqValue)
