#pragma once

#include <QPointer>
#include <QWizardPage>

#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
}

namespace TarnixCon {

class XoverPresetFinder;

// First page of the add-channel wizard: the channel's speaker preset, chosen
// in a speaker-preset finder. Every choice of a preset is written into the
// channel's speaker-preset-ref of the wizard's working preset.
class WizardPagePreset : public QWizardPage
{
    Q_OBJECT

public:
    // The preset is not owned and must outlive the page; the finder is
    // taken into the page.
    WizardPagePreset(Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress, XoverPresetFinder *finder,
                     QWidget *parent = nullptr);

    bool isComplete() const override;

    XoverPresetFinder *finder() const { return m_finder; }

private:
    void onFinderSelectionChanged();

    XoverPresetFinder *m_finder;
    QPointer<Pxa::DPreset> m_preset;
    Pxa::TIAddr m_refAddress;
};

} // namespace TarnixCon
