#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

namespace Pxl {

class DCRUniversal;
class DsdDddFacadeBuiltInLib;
class DsdPresetLibFacade;
class DspLibrary;
class ExcitationSpectra;
class ScenarioDspLibrary;
class ScenarioSpeakerLibrary;
class SpeakerLibrary;
class SpeakerLibraryModel;

// The services every scenario of the running program shares: the device
// configuration repository, the installed device definitions, the installed
// speaker definitions and the two preset-library facades over them. Made once
// at start-up, before the working scenario database is opened.
//
// The definition libraries are made by the layer that knows them and handed
// in with setLibraries; until then (or when they are absent) their accessors
// answer null, and the scenario's definition checks answer that no library is
// installed.
class ScenarioConfiguration : public QObject
{
    Q_OBJECT
public:
    struct Libraries
    {
        // The installed device definitions and the installed speaker
        // definitions (the DSP library and the speaker library model), as the
        // scenario uses them. Not owned; their maker parents them to the
        // configuration.
        ScenarioDspLibrary *dspLibrary = nullptr;
        ScenarioSpeakerLibrary *speakerLibraryModel = nullptr;
        // The speaker library model's current library.
        SpeakerLibrary *speakerLibrary = nullptr;
        // Over the speaker library and "generic.preset_lib".
        QSharedPointer<DsdPresetLibFacade> presetLibFacade;
        // Over the speaker library model; may be empty.
        QSharedPointer<DsdDddFacadeBuiltInLib> builtInLibFacade;
        // The two libraries as their own classes, for the windows that show,
        // install and uninstall definitions.
        DspLibrary *dspDefinitions = nullptr;
        SpeakerLibraryModel *speakerDefinitions = nullptr;
    };

    // The repository is not owned and may be null in tests.
    ScenarioConfiguration(DCRUniversal *repository, const QString &localDataFolder, const QString &applicationFolder,
                          QObject *parent = nullptr);
    ~ScenarioConfiguration() override;

    void setLibraries(const Libraries &libraries);
    // The programme-signal spectra every scenario offers as its input signal;
    // a scenario opened without them offers none.
    void setExcitationSpectra(std::shared_ptr<const ExcitationSpectra> spectra);
    const std::shared_ptr<const ExcitationSpectra> &excitationSpectra() const { return m_excitationSpectra; }

    DCRUniversal *repository() const { return m_repository; }
    QString localDataFolder() const { return m_localDataFolder; }
    QString applicationFolder() const { return m_applicationFolder; }
    // "demo-projects" in the application's folder.
    QString demoProjectsFolder() const;

    ScenarioDspLibrary *dspLibrary() const { return m_libraries.dspLibrary; }
    ScenarioSpeakerLibrary *speakerLibraryModel() const { return m_libraries.speakerLibraryModel; }
    SpeakerLibrary *speakerLibrary() const { return m_libraries.speakerLibrary; }
    QSharedPointer<DsdPresetLibFacade> presetLibFacade() const { return m_libraries.presetLibFacade; }
    QSharedPointer<DsdDddFacadeBuiltInLib> builtInLibFacade() const { return m_libraries.builtInLibFacade; }
    DspLibrary *dspDefinitions() const { return m_libraries.dspDefinitions; }
    SpeakerLibraryModel *speakerDefinitions() const { return m_libraries.speakerDefinitions; }

private:
    DCRUniversal *m_repository;
    QString m_localDataFolder;
    QString m_applicationFolder;
    Libraries m_libraries;
    std::shared_ptr<const ExcitationSpectra> m_excitationSpectra;
};

} // namespace Pxl
