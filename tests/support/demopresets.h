#pragma once

// The crossover presets that the demo definition's sources carry
// (tests/support/dsdsources/kv.demo/presets.ddd, its embedded preset
// library): presets for the second-generation amplifiers (device type 176,
// vendor 4, the definition's) of the product line "kv.demo" and its speaker
// "box". The file is this writer's output; a test compares the two.

#include <QString>
#include <QStringList>

#include "pxl/registry/dcruniversal.h"
#include "support/crossoverddd.h"

namespace HalcyraTest {

inline QStringList demoCrossoverPresetIds()
{
    return {QStringLiteral("Standard"), QStringLiteral("Near Field")};
}

// Writes folder/presets.ddd; empty on a failure.
inline QString writeDemoCrossoverPresets(Pxl::DCRUniversal &registry, const QString &folder)
{
    return writeCrossoverDdd(registry, folder, QStringLiteral("presets"), 176, 4, demoCrossoverPresetIds(), QString(),
                             QStringLiteral("kv.demo"), QStringLiteral("box"));
}

} // namespace HalcyraTest
