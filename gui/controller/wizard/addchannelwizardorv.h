#pragma once

#include <QSharedPointer>

#include <memory>

#include "controller/wizard/addchannelwizardbase.h"

namespace Pxl {
class DsdDddFacade;
class PresetProvider;
} // namespace Pxl

namespace TarnixCon {

class XoverPresetFinderLib;

// The add-channel wizard of the scenario tool: edits the preset of a
// modelled amplifier through its provider and browses the speaker presets of
// a library. It uploads, takes drops and removes nothing.
class AddChannelWizardOrv : public AddChannelWizardBase
{
    Q_OBJECT

public:
    AddChannelWizardOrv(std::unique_ptr<Pxl::PresetProvider> presetProvider, const ChannelSource &source,
                        const QSharedPointer<Pxl::DsdDddFacade> &presetLibraryFacade, QWidget *parent = nullptr);
    ~AddChannelWizardOrv() override;

    // Null when the wizard could not be set up (no preset or no library).
    XoverPresetFinderLib *finder() const { return m_finder; }

private:
    QSharedPointer<Pxl::DsdDddFacade> m_presetLibraryFacade;
    XoverPresetFinderLib *m_finder = nullptr;
};

} // namespace TarnixCon
