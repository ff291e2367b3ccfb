#pragma once

#include <QList>

#include "pxa/image/abstractpresetbinaryfilemapper.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/zorbin/zorbinaddressschemer.h"
#include "pxa/zorbin/zorbindeviceblock.h"
#include "pxa/zorbin/zorbinpresetbinaryfilemapper.h"

namespace Pxa {
class TIAddr;
class TreeItem;
} // namespace Pxa

namespace ZorBin {

// User presets of the main amplifier family (preset type 6501) to and from
// ZorBin images. A user image holds what the base preset leaves to the user;
// the biquads of the user's filters are placed where the base preset's
// special filters have theirs, which needs the base preset from the preset's
// context (context/base-preset) when writing.
class UserPresetBinaryFileMapper : public Pxa::AbstractPresetBinaryFileMapper<BinaryFile>, public Pxa::BinaryMapperBase
{
public:
    static constexpr quint32 FormatVersion = 1;

    explicit UserPresetBinaryFileMapper(Pxa::PresetDescription *description);
    ~UserPresetBinaryFileMapper() override;

    AddressSchemer computeLayout(const Pxa::DPreset &preset) const override;
    void buildTree(Pxa::DPreset &preset, const BinaryFile &image) const override;
    void fillImage(const Pxa::DPreset &preset, BinaryFile &image) const override;

    void writeInput(const Pxa::TreeItem *input, InputBlock view) const;
    void writeOutput(const Pxa::DPreset &preset, const Pxa::TIAddr &address, OutputBlock view) const;
    // Fills the sections of the user filters from biquad k on, one base
    // special filter after the other, and returns the next free biquad. The
    // k-th special filter of the base output goes with the k-th user filter;
    // where one list is shorter, the pairs stop with it.
    int writeBaseFilterSections(const Pxa::DPreset &preset, const Pxa::TIBA &pattern, OutputBlock view, int k,
                                const QList<Pxa::TreeItem *> &userFilters) const;
    // The sections of one user filter in the biquads that its base filter
    // reserves ((max-order + 1) / 2 from first); returns that count.
    int writeFilterSections(const Pxa::TreeItem *userFilter, const Pxa::TreeItem *baseFilter, OutputBlock view,
                            int first) const;

    void readInput(Pxa::TreeItem *input, const InputBlock &view, int eqCount) const;
    // Throws TreeImportFailure for a limiter count other than 0 and 2.
    void readOutput(Pxa::TreeItem *output, const OutputBlock &view, int eqCount, int limiterCount) const;

private:
    // The base preset held by the preset's context; null without one.
    static const Pxa::DPreset *basePresetOf(const Pxa::DPreset &preset);
    // Biquads that the output fills: its EQs and the sections of its filters'
    // counterparts in the base preset.
    static int outputBiquadCount(const Pxa::DPreset &preset, int output);
};

} // namespace ZorBin
