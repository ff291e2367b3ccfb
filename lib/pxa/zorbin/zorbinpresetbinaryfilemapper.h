#pragma once

#include "pxa/image/abstractpresetbinaryfilemapper.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/zorbin/zorbinaddressschemer.h"
#include "pxa/zorbin/zorbindeviceblock.h"

namespace Pxa {
class ImageFieldMap;
class TreeItem;
}

namespace ZorBin {

using BinaryFile = Pxa::ExtendedBinaryFile<AddressSchemer, DeviceBlock>;

// Full presets of the main amplifier family (preset types 6401 and 6500)
// to and from ZorBin images. Items that the preset type's description does
// not have are skipped in both directions.
class PresetBinaryFileMapper : public Pxa::AbstractPresetBinaryFileMapper<BinaryFile>, public Pxa::BinaryMapperBase
{
public:
    static constexpr quint32 FormatVersion = 4;

    explicit PresetBinaryFileMapper(Pxa::PresetDescription *description);
    ~PresetBinaryFileMapper() override;

    AddressSchemer computeLayout(const Pxa::DPreset &preset) const override;
    void buildTree(Pxa::DPreset &preset, const BinaryFile &image) const override;
    void fillImage(const Pxa::DPreset &preset, BinaryFile &image) const override;

    void writeInput(const Pxa::TreeItem *input, InputBlock view) const;
    // The FIR taps are scrambled with seed (scramblerSeed(), read once per conversion).
    // fields: the fields of an output's children.
    void writeOutput(const Pxa::TreeItem *output, OutputBlock view, quint32 seed,
                     const Pxa::ImageFieldMap &fields) const;
    int writeFilterSections(const Pxa::TreeItem *filter, OutputBlock view, int first) const;
    void writeCrossoverFir(const Pxa::TreeItem *item, Pxa::CrossoverFirBlock record) const;

    void readInput(Pxa::TreeItem *input, const InputBlock &view, int eqCount) const;
    // fields: the fields of an output's children.
    void readOutput(Pxa::TreeItem *output, const OutputBlock &view, int eqCount, quint32 seed,
                    const Pxa::ImageFieldMap &fields) const;
    void readCrossoverFir(Pxa::TreeItem *item, const Pxa::CrossoverFirBlock &record) const;

private:
    // Biquads an output fills: its EQs and the sections of its filters.
    static int outputBiquadCount(const Pxa::TreeItem *output);
};

} // namespace ZorBin
