/*
 * Builds the DSP library and the speaker library model first, then the facades that work on the
 * model's library, and hands them all to the configuration in a single call.
 */
#include "pxl/definitions/definitionlibraries.h"

#include <QDir>

#include <memory>

#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/definitions/dsplibrary.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/scenario/scenarioconfiguration.h"

namespace Pxl {

void createDefinitionLibraries(ScenarioConfiguration &configuration)
{
    if (configuration.dspDefinitions())
        return;
    const QDir dataFolder(configuration.localDataFolder());
    // Kept in a unique_ptr so that an exception while the speaker model is made destroys it again.
    auto dsp = std::make_unique<DspLibrary>(configuration.repository(), dataFolder,
                                            QDir(configuration.demoProjectsFolder()), &configuration);
    auto *speakers = new SpeakerLibraryModel(dataFolder, configuration.repository(), &configuration);
    ScenarioConfiguration::Libraries libraries;
    libraries.dspLibrary = dsp.get();
    libraries.speakerLibraryModel = speakers;
    // Has to come after the get() above, since release() leaves the pointer null; from here the
    // configuration's side owns the object.
    libraries.dspDefinitions = dsp.release();
    libraries.speakerDefinitions = speakers;
    libraries.speakerLibraryModel = speakers;
    libraries.speakerLibrary = speakers->library();
    libraries.presetLibFacade = QSharedPointer<DsdPresetLibFacade>::create(
        speakers->library(), ProperSpeakerLibrary::GenericPresetLibId);
    libraries.builtInLibFacade = makeBuiltInLibFacade(speakers->library());
    configuration.setLibraries(libraries);
}

} // namespace Pxl
