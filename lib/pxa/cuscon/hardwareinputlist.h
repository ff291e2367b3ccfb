#pragma once

#include <QByteArray>
#include <QVector>

namespace Pxa {

class PresetDescription;

// One hardware input as the speaker devices store it (8 bytes): gain u16,
// flags u16 (bit 0 active, bit 1 AES/SPDIF switch, bits 2-3 stereo channel),
// input type u8, a reserved byte, fallback threshold u16.
struct tHardwareInput
{
    static constexpr int size = 8;

    quint16 gain = 0;
    quint16 flags = 0;
    quint8 inputType = 0;
    quint16 fallbackThreshold = 0;
};

// The name of the gain item that holds the gain of an input type: "aes-gain"
// for 7-9 and 23-25, "ultimo-gain" for 10-15, else "analog-gain".
QString hardwareInputGainItem(int inputType);

// The hardware inputs a speaker device is sent: at most eight records behind
// the payload marker 0x4208.
class HardwareInputList
{
public:
    static constexpr quint16 PayloadMarker = 0x4208;
    static constexpr int MaxInputs = 8;
    static constexpr int PayloadSize = 2 + MaxInputs * tHardwareInput::size;

    HardwareInputList() = default;
    // Takes the records whose active bit is set, in payload order; a payload
    // shorter than 66 bytes counts as zero-filled.
    explicit HardwareInputList(const QByteArray &payload);

    // Appends an active record with the binary values of the input type's gain
    // item and of "fallback-threshold" from the description; mode 1 sets the
    // AES/SPDIF switch. Throws IllegalItemData for a value that does not fit
    // its 16-bit field or that the description refuses.
    void append(int inputType, double gainDb, double fallbackThresholdDbfs, const PresetDescription &description,
                int mode);

    // 66 bytes: the marker and the first eight records, the rest zero.
    QByteArray payload() const;

    int count() const { return m_inputs.size(); }
    const tHardwareInput &at(int i) const { return m_inputs.at(i); }
    quint8 inputType(int i) const { return m_inputs.at(i).inputType; }

private:
    QVector<tHardwareInput> m_inputs;
};

} // namespace Pxa
