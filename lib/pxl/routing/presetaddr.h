#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace Zor {

// The address of a preset in a developer project: three bytes, the third of
// which is the bank.
struct PresetAddr
{
    quint8 bytes[3] = {0, 0, 0};

    bool operator==(const PresetAddr &other) const
    {
        return bytes[0] == other.bytes[0] && bytes[1] == other.bytes[1] && bytes[2] == other.bytes[2];
    }
    bool operator!=(const PresetAddr &other) const { return !(*this == other); }
};

} // namespace Zor

Q_DECLARE_METATYPE(Zor::PresetAddr)

namespace Pxl {

// A developer preset address is valid while its bank is below 16.
inline bool isValidPresetAddr(const Zor::PresetAddr &address)
{
    return address.bytes[2] < 16;
}

} // namespace Pxl
