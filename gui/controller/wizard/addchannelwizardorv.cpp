/*
 * Sets up the wizard for a preset reached through a provider that the caller hands over. All work
 * is done in the constructor: it creates the library finder and has the base class build the pages
 * around it, leaving the base's handling of drops and uploads as it is.
 */
#include "controller/wizard/addchannelwizardorv.h"

#include "controller/finder/xoverpresetfinderlib.h"
#include "pxl/definitions/dsdddfacade.h"
#include "pxl/sync/presetprovider.h"

namespace TarnixCon {

// The base is constructed before m_presetLibraryFacade, so the list model has to be taken from the
// parameter.
AddChannelWizardOrv::AddChannelWizardOrv(std::unique_ptr<Pxl::PresetProvider> presetProvider,
                                         const ChannelSource &source,
                                         const QSharedPointer<Pxl::DsdDddFacade> &presetLibraryFacade,
                                         QWidget *parent)
    : AddChannelWizardBase(std::move(presetProvider),
                           presetLibraryFacade ? presetLibraryFacade->xoverPresetListModel() : nullptr, parent)
    , m_presetLibraryFacade(presetLibraryFacade)
{
    if (!presetLibraryFacade)
        return;
    m_finder = new XoverPresetFinderLib(presetLibraryFacade, this);
    m_finder->setEmptyExplanation(
        tr("<p>The speaker presets offered here are the crossover presets that the installed speaker definitions "
           "carry. None of the installed definitions carries any.</p>"
           "<p>Install a speaker definition with crossover presets: \"Install Speaker Definitions ...\" in the "
           "scenario tool's \"Add\" &gt; \"... Speaker System\" dialog, or drop its file on the manager "
           "window.</p>"));
    // Resetting the pointer lets finder() tell the caller that the setup failed.
    if (!setupPages(m_finder, source))
        m_finder = nullptr;
}

AddChannelWizardOrv::~AddChannelWizardOrv() = default;

} // namespace TarnixCon
