#pragma once

// The crossover presets that the demo definition's sources carry
// (tests/support/dsdsources/kv.demo/presets.ddd, its embedded preset
// library): presets for the second-generation amplifiers (device type 176,
// vendor 4, the definition's and the DEMO Amp's) of the product line
// "kv.demo" and its speaker "box". The box is one way (its one DSP channel
// plays the measurement "hf" above a 900 Hz high-pass), so each preset has
// one output, of the channel category "HF", and the box's band: from its
// high-pass at 900 Hz to the top of the audio band. The file is this writer's output
// (the wizard test writes it anew with HALCYRA_WRITE_DEMO_PRESETS=1).

#include <QString>
#include <QStringList>

#include "pxl/registry/dcruniversal.h"
#include "support/crossoverddd.h"

namespace HalcyraTest {

// "HF" in the list of speaker channel categories.
constexpr int kDemoPresetChannelCategory = 7;

// The band the demo box plays (Hz).
inline NominalBand demoPresetBand()
{
    return {900, 20000};
}

inline QStringList demoCrossoverPresetIds()
{
    return {QStringLiteral("Standard"), QStringLiteral("Near Field")};
}

// Writes folder/presets.ddd; empty on a failure.
inline QString writeDemoCrossoverPresets(Pxl::DCRUniversal &registry, const QString &folder)
{
    return writeCrossoverDdd(registry, folder, QStringLiteral("presets"), 176, 4, demoCrossoverPresetIds(), QString(),
                             QStringLiteral("kv.demo"), QStringLiteral("box"), {kDemoPresetChannelCategory},
                             demoPresetBand());
}

} // namespace HalcyraTest
