#pragma once

#include <QList>
#include <QMetaType>

#include "pxa/tree/tiaddr.h"

namespace Pxa {

// One inconsistency of a preset. The addresses name the items concerned, most
// important first: one item, or an item and the item it contradicts.
struct PresetError
{
    enum Code {
        RefusedValue = 0,     // a value its item description refuses
        RuleBroken = 1,       // a value that breaks a rule of developer presets
        AmplifierMismatch = 2, // a structure that does not fit the amplifier
        OutsideRecommended = 3, // a value outside its recommended range
        MissingReference = 4  // a value naming an item that does not exist
    };

    int code = RefusedValue;
    QList<TIAddr> addresses;

    PresetError() = default;
    PresetError(int errorCode, const QList<TIAddr> &items) : code(errorCode), addresses(items) {}

    bool operator==(const PresetError &other) const
    {
        return code == other.code && addresses == other.addresses;
    }
    bool operator!=(const PresetError &other) const { return !(*this == other); }
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::PresetError)
