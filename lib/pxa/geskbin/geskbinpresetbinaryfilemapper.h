#pragma once

#include "pxa/image/abstractpresetbinaryfilemapper.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/geskbin/geskbinaddressschemer.h"
#include "pxa/geskbin/geskbindeviceblock.h"

namespace Pxa {
class ImageFieldMap;
class TreeItem;
}

namespace GeskBin {

class InputBlock;
class OutputBlock;

using BinaryFile = Pxa::ExtendedBinaryFile<AddressSchemer, DeviceBlock>;

// Presets of the GESK family (preset type 252) to and from their images.
// Writes format version 5; reads every earlier version (one biquad per band
// limiter below 2, a 512-byte beam blob below 4, no filter set id up to 2, no
// component specification up to 4). Active crossover filters are stored as
// designed biquads after the EQs of their output; FIR taps are scrambled.
class PresetBinaryFileMapper : public Pxa::AbstractPresetBinaryFileMapper<BinaryFile>, public Pxa::BinaryMapperBase
{
public:
    static constexpr quint32 FormatVersion = 5;
    static constexpr int MaxBeamBlobLength = 4096;
    static constexpr int MaxInputType = 25;
    static constexpr int InputTypeOff = 16;
    // Crossover sections are designed for this rate, whatever the preset says.
    static constexpr double DesignSampleRate = 48000.0;

    explicit PresetBinaryFileMapper(Pxa::PresetDescription *description);
    ~PresetBinaryFileMapper() override;

    // Throws TreeImportFailure "Max number of biquads per output (%1)
    // exceeded: %2" when an output's EQs and crossover sections need more
    // than 16 slots; a beam blob longer than 4095 characters is left out
    // with a warning.
    AddressSchemer computeLayout(const Pxa::DPreset &preset) const override;
    void buildTree(Pxa::DPreset &preset, const BinaryFile &image) const override;
    void fillImage(const Pxa::DPreset &preset, BinaryFile &image) const override;

private:
    // seed: the scrambler seed of the conversion's FIR taps.
    // fields: the fields of an input's or an output's children.
    void writeInput(const Pxa::TreeItem *input, InputBlock view, int eqSlots, quint32 seed,
                    const Pxa::ImageFieldMap &fields) const;
    void writeOutput(const Pxa::TreeItem *output, OutputBlock view, int filterRecords, int peakLimiters,
                     int rmsLimiters, quint32 seed, const Pxa::ImageFieldMap &fields) const;
    void writeCrossoverSections(const Pxa::TreeItem *output, OutputBlock &view, int firstSlot) const;
    void readInput(Pxa::TreeItem *input, const InputBlock &view, int eqCount, quint32 seed,
                   const Pxa::ImageFieldMap &fields) const;
    void readOutput(Pxa::TreeItem *output, const OutputBlock &view, quint32 version, quint32 seed,
                    const Pxa::ImageFieldMap &fields) const;
};

} // namespace GeskBin
