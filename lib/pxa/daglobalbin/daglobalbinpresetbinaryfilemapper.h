#pragma once

#include <QVector>

#include "pxa/image/abstractpresetbinaryfilemapper.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/daglobalbin/daglobalbinaddressschemer.h"
#include "pxa/daglobalbin/daglobalbindeviceblock.h"

namespace Pxa {
class ImageFieldMap;
class TIBA;
class TreeItem;

// The values of the items matching the patterns, in match order, as ints (0
// when a value does not convert).
QVector<int> intValuesAt(const DPreset &preset, const TIBA &patterns);
} // namespace Pxa

namespace DAGlobalBin {

class InputBlock;
class OutputBlock;

using BinaryFile = Pxa::ExtendedBinaryFile<AddressSchemer, DeviceBlock>;

// Global presets of the DSP amplifier (preset type 4001) to and from their
// images: inputs with names, EQs and speaker preset references, outputs with
// their input, speaker channel and amplifier channel, and the amplifier
// modules, whose count the image carries so that they read back.
class PresetBinaryFileMapper : public Pxa::AbstractPresetBinaryFileMapper<BinaryFile>, public Pxa::BinaryMapperBase
{
public:
    explicit PresetBinaryFileMapper(Pxa::PresetDescription *description);
    ~PresetBinaryFileMapper() override;

    AddressSchemer computeLayout(const Pxa::DPreset &preset) const override;
    void buildTree(Pxa::DPreset &preset, const BinaryFile &image) const override;
    void fillImage(const Pxa::DPreset &preset, BinaryFile &image) const override;

private:
    void writeInput(const Pxa::TreeItem *input, InputBlock view, bool taken, const Pxa::ImageFieldMap &fields) const;
    void writeOutput(const Pxa::TreeItem *output, OutputBlock view, const Pxa::ImageFieldMap &fields) const;
    void readInput(Pxa::TreeItem *input, const InputBlock &view, int eqCount, const Pxa::ImageFieldMap &fields) const;
};

} // namespace DAGlobalBin
