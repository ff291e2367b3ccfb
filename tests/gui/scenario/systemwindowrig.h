#pragma once

// A working scenario for the scenario tool's window and project management:
// the registry of the embedded configuration, a scenario configuration over
// a temporary data folder, the working database in it, settings of the test
// and a recording prompter that answers every box and file dialog.

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "common/style/applicationstyle.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/soundfield/simulation.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/testsettings.h"

namespace SystemWindowRig {

// Once per test class: the settings of the test, the meta types, the style,
// the models the program gives every scenario.
// With programModels, every scenario gets the models the program gives it
// (its objects and the simulation); without, the library's plain models,
// which judge a file by its tables alone.
inline std::unique_ptr<Pxl::DCRUniversal> setUp(const QString &settingsName, bool programModels)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    useEmptyTestSettings(settingsName);
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    // As the program does at start: the scenario objects' own models and the simulation.
    if (programModels) {
        Pxl::ScenarioModelRegistry::useScenarioObjects();
        Pxl::Simulation::registerMaker();
    }
    return std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

class Rig
{
public:
    // The installed device definitions, when given, are those of the
    // working scenario and of every file it judges; not owned.
    explicit Rig(Pxl::DCRUniversal *registry, Pxl::ScenarioDspLibrary *dspLibrary = nullptr)
    {
        QSettings().clear();
        configuration = std::make_unique<Pxl::ScenarioConfiguration>(registry, dir.path(), dir.path());
        Pxl::ScenarioConfiguration::Libraries libraries;
        libraries.dspLibrary = dspLibrary;
        configuration->setLibraries(libraries);
        scenario = Pxl::ScenarioDbManager::openStateDatabase(*configuration, dir.filePath(QStringLiteral("scenario")));
    }

    bool ok() const { return dir.isValid() && scenario && scenario->checkScenario() == Pxl::FileState::Ok; }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString name() const { return scenario->scenario()->value(QStringLiteral("name")).toString(); }
    void rename(const QString &name) { scenario->scenario()->setValue(QStringLiteral("name"), name); }
    // A scenario file of the version with the edits; its path.
    QString fixture(const QString &name, int version, const QStringList &edits = {}) const
    {
        const QString file = dir.filePath(name);
        QString error;
        if (!ScenarioFiles::makeScenarioFile(file, version, edits, &error))
            qWarning().noquote() << "Cannot make" << file << ":" << error;
        return file;
    }
    // A project as the working scenario writes it, named; the working
    // scenario is cleared again. Before a project management exists.
    QString savedProject(const QString &name, const QString &projectName) const
    {
        const QString file = dir.filePath(name);
        scenario->scenario()->setValue(QStringLiteral("name"), projectName);
        if (!scenario->saveTo(file))
            qWarning().noquote() << "Cannot save" << file;
        scenario->clearProject();
        return file;
    }
    // The name stored in a scenario file, read by the sqlite3 shell.
    static QString storedName(const QString &file)
    {
        return ScenarioFiles::shell(file, QStringLiteral("SELECT name FROM scenario;")).trimmed();
    }

    QTemporaryDir dir;
    std::unique_ptr<Pxl::ScenarioConfiguration> configuration;
    Pxl::ScenarioDbManager::Handle scenario;
    RecordingPrompterGuard prompter;
};

} // namespace SystemWindowRig
