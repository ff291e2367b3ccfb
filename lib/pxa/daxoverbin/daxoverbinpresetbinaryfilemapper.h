#pragma once

#include "pxa/image/abstractpresetbinaryfilemapper.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/daxoverbin/daxoverbinaddressschemer.h"
#include "pxa/daxoverbin/daxoverbindeviceblock.h"

namespace Pxa {
class ImageFieldMap;
class TreeItem;
}

namespace DAXoverBin {

class OutputBlock;

using BinaryFile = Pxa::ExtendedBinaryFile<AddressSchemer, DeviceBlock>;

// Crossover presets of the DSP amplifier (preset type 4000) to and from their
// images: speaker metadata, and per output its FIR taps (scrambled), 32 EQ
// slots holding the EQs followed by the designed sections of the active
// crossover filters, the filter records and the band limiters.
class PresetBinaryFileMapper : public Pxa::AbstractPresetBinaryFileMapper<BinaryFile>, public Pxa::BinaryMapperBase
{
public:
    static constexpr quint32 FormatVersion = 0;

    explicit PresetBinaryFileMapper(Pxa::PresetDescription *description);
    ~PresetBinaryFileMapper() override;

    // Refuses with TreeExportFailure a preset that does not fit the image:
    // more EQs and crossover sections on one output than its 32 slots, more
    // filters or band limiters than their records, more than four EQs in a
    // band limiter, tap counts beyond 16 bits.
    AddressSchemer computeLayout(const Pxa::DPreset &preset) const override;
    void buildTree(Pxa::DPreset &preset, const BinaryFile &image) const override;
    void fillImage(const Pxa::DPreset &preset, BinaryFile &image) const override;

private:
    // seed: the scrambler seed of the conversion's FIR taps.
    // fields: the fields of an output's children.
    void writeOutput(const Pxa::TreeItem *output, OutputBlock view, double sampleRate, quint32 seed,
                     const Pxa::ImageFieldMap &fields) const;
    void readOutput(Pxa::TreeItem *output, const OutputBlock &view, int eqSlots, quint32 seed,
                    const Pxa::ImageFieldMap &fields) const;
};

} // namespace DAXoverBin
