#pragma once

#include <QMetaType>
#include <QObject>
#include <QPair>

namespace Zor {

// The address of a preset of the designer: the list that holds it (null for
// the project's own preset list, the only one used) and its row there; row -1
// names no preset. Its debug form is "QPair(" source "," row ")".
using PresetAddr = QPair<QObject *, int>;

inline PresetAddr noPresetAddr()
{
    return PresetAddr(nullptr, -1);
}

// Registers "Zor::PresetAddr" once; safe to call often.
void registerPresetAddrMetaType();

} // namespace Zor
