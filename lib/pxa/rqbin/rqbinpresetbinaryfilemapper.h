#pragma once

#include "pxa/image/abstractpresetbinaryfilemapper.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/rqbin/rqbinaddressschemer.h"
#include "pxa/rqbin/rqbindeviceblock.h"

namespace Pxa {
class TreeItem;
}

namespace RqBin {

class InputBlock;
class OutputBlock;

using BinaryFile = Pxa::ExtendedBinaryFile<AddressSchemer, DeviceBlock>;

// Presets of the RQ family (preset types 250, 251 and 360) to and from their
// images. Writes format version 2; reads versions 0 (no band limiters, no
// pilot values), 1 (no pilot values) and later. Every field written is read
// back, so a read-modify-write through a device keeps it.
class PresetBinaryFileMapper : public Pxa::AbstractPresetBinaryFileMapper<BinaryFile>, public Pxa::BinaryMapperBase
{
public:
    static constexpr quint32 FormatVersion = 2;

    explicit PresetBinaryFileMapper(Pxa::PresetDescription *description);
    ~PresetBinaryFileMapper() override;

    AddressSchemer computeLayout(const Pxa::DPreset &preset) const override;
    void buildTree(Pxa::DPreset &preset, const BinaryFile &image) const override;
    void fillImage(const Pxa::DPreset &preset, BinaryFile &image) const override;

protected:
    QStringList replacedDeviceChildren() const override;

private:
    void writeInput(const Pxa::TreeItem *input, InputBlock view) const;
    void writeOutput(const Pxa::TreeItem *output, OutputBlock view) const;
    void readInput(Pxa::TreeItem *input, const InputBlock &view, int eqCount, quint32 version) const;
    void readOutput(Pxa::TreeItem *output, const OutputBlock &view, int eqCount, int limiterCount,
                    int biquadsPerLimiter, quint32 version) const;
};

} // namespace RqBin
