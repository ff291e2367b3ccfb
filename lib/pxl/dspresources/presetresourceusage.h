#pragma once

#include "pxl/dspresources/biquadsresource.h"
#include "pxl/dspresources/delaymemresource.h"
#include "pxl/dspresources/firtapsresource.h"
#include "pxl/dspresources/inputsresource.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class PresetListRows;

// What one preset of a preset list needs of a device's DSP budgets, and
// whether it is a crossover preset whose key another preset of the list has
// too. Built for one check or one display; the amounts are counted on every
// call of required().
class PresetResourceUsage
{
public:
    // row is the preset's row in model, -1 when it is not (yet) in it; model
    // may be null. For a crossover preset (type 4000) the key comparison
    // passes the failures of building the presets' crossover information.
    PresetResourceUsage(const Pxa::DPreset *preset, PresetListRows *model, int row);
    PresetResourceUsage(const PresetResourceUsage &) = delete;
    PresetResourceUsage &operator=(const PresetResourceUsage &) = delete;

    const Pxa::DPreset &preset() const { return *m_preset; }
    PresetListRows *model() const { return m_model; }
    int row() const { return m_row; }
    bool duplicateKey() const { return m_duplicateKey; }

    const AbstractResource &delayMem() const { return m_delayMem; }
    const AbstractResource &firTaps() const { return m_firTaps; }
    const AbstractResource &biquads() const { return m_biquads; }
    const AbstractResource &inputs() const { return m_inputs; }

    // Every budget holds what the preset needs (an available amount of 0
    // never does) and the key is not a duplicate.
    bool fits() const;

private:
    bool hasDuplicateKey() const;

    const Pxa::DPreset *m_preset;
    PresetListRows *m_model;
    int m_row;
    bool m_duplicateKey;
    DelayMemResource m_delayMem;
    FirTapsResource m_firTaps;
    BiquadsResource m_biquads;
    InputsResource m_inputs;
};

} // namespace Pxl
