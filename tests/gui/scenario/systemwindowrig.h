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
#include "pxl/scenario/scenariorow.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "support/testsettings.h"

namespace SystemWindowRig {

// Once per test class.
inline std::unique_ptr<Pxl::DCRUniversal> setUp(const QString &settingsName)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    useEmptyTestSettings(settingsName);
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    return std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

class Rig
{
public:
    explicit Rig(Pxl::DCRUniversal *registry)
    {
        QSettings().clear();
        configuration = std::make_unique<Pxl::ScenarioConfiguration>(registry, dir.path(), dir.path());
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
