/*
 * Lets the user pick a channel's speaker preset and writes the choice straight into the working
 * preset. The constructor selects the preset the channel already refers to; from then on each
 * selection change in the finder updates the reference and makes the wizard ask isComplete()
 * again.
 */
#include "controller/wizard/wizardpagepreset.h"

#include <QVBoxLayout>

#include "common/containers/contentscrollarea.h"

#include "controller/finder/xoverpresetfinder.h"
#include "pxa/preset/dpreset.h"
#include "pxl/routing/channelrouting.h"

namespace TarnixCon {

WizardPagePreset::WizardPagePreset(Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress,
                                   XoverPresetFinder *finder, QWidget *parent)
    : QWizardPage(parent)
    , m_finder(finder)
    , m_preset(preset)
    , m_refAddress(channelAddress.child(QStringLiteral("speaker-preset-ref")))
{
    setObjectName(QStringLiteral("TarnixCon__WizardPagePreset"));
    setTitle(tr("Please select speaker preset"));

    // An empty or unknown key leaves nothing selected.
    m_finder->selectPresetKey(Pxl::speakerPresetKey(preset->item(m_refAddress)));

    // The page scrolls where its wizard has less room than it asks for.
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    // Adding the finder to this layout reparents it below the page, so it is deleted together with
    // the page.
    layout->addWidget(m_finder);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PxaGui::ContentScrollArea(content, this));

    // Connected after the initial selection, so that showing the stored preset does not write it
    // back.
    connect(m_finder, &XoverPresetFinder::selectionChanged, this, &WizardPagePreset::onFinderSelectionChanged);
}

void WizardPagePreset::onFinderSelectionChanged()
{
    // A default-constructed key means that no preset is selected. The stored reference then stays
    // as it was, while completeChanged() still lets the wizard update its buttons.
    const Pxa::XoverPresetInfoList::Key key = m_finder->selectedPresetKey();
    if (m_preset && key != Pxa::XoverPresetInfoList::Key())
        Pxl::setSpeakerPresetRef(*m_preset, m_refAddress, key);
    emit completeChanged();
}

bool WizardPagePreset::isComplete() const
{
    return m_finder->currentPresetIndex().isValid();
}

} // namespace TarnixCon
