#pragma once

#include <QList>
#include <QPair>
#include <QVariant>

#include "pxa/tree/itemgroup.h"
#include "pxa/tree/preseterror.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"

namespace Pxl {

// Description of developer presets (the preset types of the preset designer).
// The schema comes from the configuration files as for the plain description;
// this class adds the structure rules of developer presets: every write runs the
// adaptations, locks and follow-up rules in a fixed order, and presetErrors lists
// every inconsistency. Holds no state; everything lives in the preset passed in.
class DeveloperPresetDescription : public Pxa::PresetDescription
{
public:
    DeveloperPresetDescription();
    ~DeveloperPresetDescription() override;

    bool setValue(Pxa::DPreset &preset, const Pxa::TIAddr &address, const QVariant &value) override;
    void setChildCount(Pxa::DPreset &preset, const Pxa::TIAddr &parentAddress, const QString &tag,
                       int n) override;
    QList<Pxa::PresetError> presetErrors(const Pxa::DPreset &preset) const override;
    // The base's report of refused values, then the amplifier checks'
    // findings where the preset's context names an amplifier: a preset that
    // does not fit the project's amplifier (its mode, its channels' gains) is
    // shown and repaired, not taken as clean.
    QList<Pxa::ItemGroup> itemGroups(const Pxa::DPreset &preset) const override;
    QPair<double, double> recommendedRange(const Pxa::DPreset &preset,
                                           const Pxa::TIAddr &address) const override;
    Pxa::TIBA rangeDependents(const Pxa::TIAddr &address) const override;

    // The write of one item with the value rules of developer presets (order
    // follows characteristic, odd taps and delays become even).
    bool writeItem(Pxa::DPreset &preset, const Pxa::TIAddr &address, const QVariant &value);
    // writeItem on every address matching the patterns; whether any changed.
    bool writeAll(Pxa::DPreset &preset, const Pxa::TIBA &patterns, const QVariant &value);

    // Adapts the outputs before a new crossover type is stored.
    void adaptToXoverType(Pxa::DPreset &preset, int xoverType);
    // The recommended target-delay range of one output, in ms.
    QPair<double, double> targetDelayRange(const Pxa::DPreset &preset, int output) const;
    // Carries a change at changedAddress over to the items that the lock at
    // lockAddress ties to it; whether any tied item changed.
    bool applyLock(Pxa::DPreset &preset, const Pxa::TIAddr &changedAddress,
                   const Pxa::TIAddr &lockAddress, const QVariant &value);
};

} // namespace Pxl
