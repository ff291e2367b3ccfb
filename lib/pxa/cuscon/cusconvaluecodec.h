#pragma once

#include <QByteArray>
#include <optional>

#include "pxa/cuscon/cusconvalues.h"

namespace Pxa {

class DeviceConfigRepo;
class TreeItem;

// The device records of custom-controller values: the value block (a flags
// word and one type/flags/length entry per control) and its payloads. Values
// take their binary form from the item descriptions of the custom-controller
// value preset type 6502 ("gain", "delay192" and the EQ band items) that the
// repository gives. Decoders give
// no value for malformed input instead of throwing; the reason goes to the
// debug log.
class CusConValueCodec
{
public:
    static constexpr int BiquadSize = 12;
    static constexpr int MaxEqBands = 255 / BiquadSize;
    static constexpr int ValuePresetTypeId = 6502;

    // Encoders throw IllegalItemData for a value its item description cannot
    // convert, and IllegalCusConValue for an EQ of more than MaxEqBands bands
    // (its length would not fit the entry's length byte).
    static QByteArray cusConValuesToBinary(const CusConValues &values, const DeviceConfigRepo &repository);
    static std::optional<CusConValues> cusConValuesFromBinary(const QByteArray &bytes,
                                                              const DeviceConfigRepo &repository);
    static QByteArray ctlValuesToBinary(const QList<CusConCtlValue> &values, const DeviceConfigRepo &repository);
    static std::optional<QList<CusConCtlValue>> ctlValuesFromBinary(const QByteArray &bytes,
                                                                    const DeviceConfigRepo &repository);
    static QByteArray ctlValuePayload(const CusConCtlValue &value, const DeviceConfigRepo &repository);
    // Decodes one payload with the descriptions of the given preset type.
    static std::optional<QVariant> ctlValueFromPayload(const QByteArray &payload, quint8 type,
                                                       const DeviceConfigRepo &repository, int presetTypeId = 6502);
    static QByteArray eqBandsToBinary(const CusConEqValue &bands, const DeviceConfigRepo &repository);
    // Throws nothing; a band that is not a valid EQ record gives no value.
    static std::optional<CusConEqValue> eqBandsFromBinary(const QByteArray &bytes, int bandCount,
                                                           const DeviceConfigRepo &repository);
};

// Sets the "eq" item's children "frequency", "eqtype", "quality", "gain" and
// "active" from band index; returns false (changing nothing) for an index
// outside the list.
bool writeCusConEqBand(const CusConEqValue &bands, int index, TreeItem *eq);


} // namespace Pxa
