#pragma once

#include <QByteArray>
#include <optional>

#include "image2/cusconvalues.h"

namespace Pxa {

class PresetDescription;
class TreeItem;

// The device records of custom-controller values: the value block (a flags
// word and one type/flags/length entry per control) and its payloads. Values
// take their binary form from the item descriptions of the custom-controller
// value preset type ("gain", "delay192" and the EQ band items). Decoders give
// no value for malformed input instead of throwing; the reason goes to the
// debug log.
class CusConValueCodec
{
public:
    static constexpr int BiquadSize = 12;
    static constexpr int MaxEqBands = 255 / BiquadSize;

    // Encoders throw IllegalItemData for a value its item description cannot
    // convert, and IllegalCusConValue for an EQ of more than MaxEqBands bands
    // (its length would not fit the entry's length byte).
    static QByteArray cusConValuesToBinary(const CusConValues &values, const PresetDescription &description);
    static std::optional<CusConValues> cusConValuesFromBinary(const QByteArray &bytes,
                                                              const PresetDescription &description);
    static QByteArray ctlValuesToBinary(const QList<CusConCtlValue> &values, const PresetDescription &description);
    static std::optional<QList<CusConCtlValue>> ctlValuesFromBinary(const QByteArray &bytes,
                                                                    const PresetDescription &description);
    static QByteArray ctlValuePayload(const CusConCtlValue &value, const PresetDescription &description);
    static std::optional<QVariant> ctlValueFromPayload(const QByteArray &payload, quint8 type,
                                                       const PresetDescription &description);
    static QByteArray eqBandsToBinary(const CusConEqValues &bands, const PresetDescription &description);
    // Throws nothing; a band that is not a valid EQ record gives no value.
    static std::optional<CusConEqValues> eqBandsFromBinary(const QByteArray &bytes, int bandCount,
                                                           const PresetDescription &description);
};

// Sets the "eq" item's children "frequency", "eqtype", "quality", "gain" and
// "active" from band index; returns false (changing nothing) for an index
// outside the list.
bool writeCusConEqBand(const CusConEqValues &bands, int index, TreeItem *eq);

} // namespace Pxa
