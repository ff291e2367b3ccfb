#pragma once

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

#include "pxl/scenario/filestate.h"
#include "pxl/scenario/scenariodsplibrary.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

class ExcitationSpectra;
class AbstractPersistentObject;
class AbstractPersistentObjectsModel;
class DCRUniversal;
class DevicesModel;
class PendingWrites;
class ReadOnlySource;
class Scenario;
class ScenarioAutoEqsModel;
class ScenarioConfiguration;
class ScenarioListenerModel;
class ScenarioPresetsModel;
class ScenarioRoutingModel;

// The owner of one scenario database: the working scenario in the per-user
// data folder ("scenario", written by every edit) or a scenario file opened
// read-only to judge and summarise it. Owns the scenario row, the object
// models, the signal filter and the simulation, and the write-back queue of
// its persistent objects.
class ScenarioDbManager : public QObject
{
    Q_OBJECT
public:
    using FileState = Pxl::FileState;
    enum LoadState { NotReady = 0, Opened = 1, Ready = 2 };

    // Disposal of a manager: deletes it, then frees its connection name.
    struct Disposer
    {
        void operator()(ScenarioDbManager *manager) const;
    };
    using Handle = std::unique_ptr<ScenarioDbManager, Disposer>;

    // The answer of checking a speaker definition against the scenario.
    struct DsdVerifyResult
    {
        int state = 0;
        QList<ScenarioSpeakerLibrary::Finding> findings;
        // Installing the definition would remove speaker systems, components
        // or frames that the scenario's loudspeaker systems use.
        bool usedInScenario = false;
        // The identifier of the definition's first entry; empty without one.
        QString firstEntryId;
        // Why a file that could not be read was refused, when it was told.
        QString problem;
    };
    // The answer of checking a device definition file against the scenario.
    struct DeviceDefinitionCheck
    {
        int state = 0;
        QString modelIdString;
        bool differs = false;
        bool usedInScenario = false;
        // The first preset its description refuses (the file is unreadable).
        QString refusedPreset;
    };
    // State of a check when no library of that kind is installed.
    static constexpr int NoLibraryInstalled = -1;

    // Nesting of guarded database operations (removals, additions through
    // models): transitionFinished() follows the end of the outermost one.
    class TransitionGuard
    {
    public:
        explicit TransitionGuard(ScenarioDbManager *manager);
        ~TransitionGuard();
        TransitionGuard(const TransitionGuard &) = delete;
        TransitionGuard &operator=(const TransitionGuard &) = delete;

    private:
        ScenarioDbManager *m_manager;
    };

    // Adds the named connection (not opened). Libraries may be absent.
    ScenarioDbManager(const QString &connectionName, DCRUniversal *repository, ScenarioDspLibrary *dspLibrary,
                      ScenarioSpeakerLibrary *speakerLibrary, QObject *parent = nullptr);
    // Writes pending values, disposes of the models, runs "VACUUM;" and
    // closes the connection (the name stays until the handle frees it).
    ~ScenarioDbManager() override;

    // The working scenario database (connection "scenario"). Never empty: an
    // unusable database shows in its checkScenario().
    static Handle openStateDatabase(const ScenarioConfiguration &configuration);
    // The same on another file; the main auto-EQ of a new database gets the
    // colour (the style's primary curve colour, white by default).
    static Handle openStateDatabase(const ScenarioConfiguration &configuration, const QString &path,
                                    const QColor &mainAutoEqColour = QColor(Qt::white));
    // A scenario file opened read-only ("readonly_scenario_<n>"); never written.
    // Its scenario row offers the given excitation spectra.
    static Handle openReadOnly(const QString &path, DCRUniversal *repository, ScenarioDspLibrary *dspLibrary,
                               ScenarioSpeakerLibrary *speakerLibrary,
                               std::shared_ptr<const ExcitationSpectra> excitationSpectra = nullptr);
    Handle openReadOnly(const QString &path) const;
    // The file "scenario" in the per-user local application data.
    static QString stateDatabasePath();
    static bool isUsableState(FileState state);
    static bool isUsableState(int state);
    // The static check of a scenario database file.
    static FileState checkFile(const QSqlDatabase &database);
    // The meta-type id of the rigging summary (0 until that type exists).
    static int riggingSummaryTypeId();

    // Resets the working database to an empty scenario.
    void clearProject();
    // Replaces the working database's contents by those of a scenario file.
    // False when the file cannot be read or its objects cannot be made from
    // its rows: the working database and its objects then stay as they were.
    bool loadFromFile(const QString &path);
    // Writes the working database into a file (never half-written), with
    // every value that waits for its write-back. A value the database refused
    // never entered it: the file gets what the database holds, and the
    // refused object gives up its value and shows the stored one again (its
    // refusal was announced through valueRefused() when it happened). On
    // failure *reason (when given) says why.
    bool saveTo(const QString &path, QString *reason = nullptr);
    FileState checkScenario();
    // The same; for an answer other than Ok and Legacy, *problem says which
    // check failed (for missing definitions, which ones).
    FileState checkScenario(QString *problem);
    QString summaryHtml();
    int fileVersion() const;
    QFuture<DsdVerifyResult> verifySpeakerDefinition(const QString &path);
    DeviceDefinitionCheck checkDeviceDefinitionFile(const QString &path);
    void listenerObjectRemoved(AbstractPersistentObject *object);
    void presetRemoved(AbstractPersistentObject *preset);
    // Writes every value that waits for its write-back; true when all are in
    // the database.
    bool writePendingValues();
    // Whether a column of a table of this database refuses NULL (NOT NULL);
    // false for a table or column it does not have.
    bool columnRefusesNull(const QString &table, const QString &column);
    // Tells the listeners of valueRefused() (a persistent object refused a
    // value before it was queued).
    void reportRefusedValue(const QString &text);

    QSqlDatabase database() const { return m_database; }
    QString connectionName() const { return m_connectionName; }
    LoadState loadState() const { return m_loadState; }
    bool isReloading() const { return m_reloading; }
    int transitionDepth() const { return m_transitionDepth; }
    DCRUniversal *repository() const { return m_repository; }
    ScenarioDspLibrary *dspLibrary() const { return m_dspLibrary; }
    ScenarioSpeakerLibrary *speakerLibrary() const { return m_speakerLibrary; }
    // The spectra handed in when the manager was made (the configuration's for
    // the working database); null when none were.
    const std::shared_ptr<const ExcitationSpectra> &excitationSpectra() const { return m_excitationSpectra; }
    PendingWrites *pendingWrites() const { return m_pendingWrites; }

    Scenario *scenario() const { return m_scenario; }
    AbstractPersistentObjectsModel *deviceSpecModel() const { return m_deviceSpecs; }
    ScenarioPresetsModel *presetsModel() const { return m_presets; }
    DevicesModel *devicesModel() const { return m_devices; }
    ScenarioListenerModel *listenerObjectsModel() const { return m_listenerObjects; }
    ScenarioRoutingModel *routingModel() const { return m_routing; }
    ScenarioAutoEqsModel *autoEqsModel() const { return m_autoEqs; }
    QObject *signalFilter() const { return m_signalFilter; }
    QObject *simulation() const { return m_simulation; }

    // The scenario's schema operations on this connection.
    void applyPragmas();
    void createTables();
    void migrate();
    void ensureDefaultRows();
    void reloadModels();

signals:
    void userChange();
    void summaryChanged();
    void modelsReloaded();
    void transitionFinished();
    // A value was refused, before it was queued or by the database when it
    // was written: the text names the value and why.
    void valueRefused(const QString &text);

private:
    void createModels();
    void connectModels();
    void updateVirtualMatrixPreset();
    // Makes the models' objects anew from the tables (reloading flag raised);
    // throws what making them throws.
    void resetModels();
    void copyAttachedFile();
    void deleteScenarioObjectRows();
    void clearProjectUnguarded();
    void disposeModels();

    QSqlDatabase m_database;
    QString m_connectionName;
    DCRUniversal *m_repository = nullptr;
    ScenarioDspLibrary *m_dspLibrary = nullptr;
    ScenarioSpeakerLibrary *m_speakerLibrary = nullptr;
    std::shared_ptr<const ExcitationSpectra> m_excitationSpectra;
    // What a read-only manager reads (the file, or a copy of it).
    std::unique_ptr<ReadOnlySource> m_readOnlySource;
    PendingWrites *m_pendingWrites = nullptr;
    Scenario *m_scenario = nullptr;
    AbstractPersistentObjectsModel *m_deviceSpecs = nullptr;
    ScenarioPresetsModel *m_presets = nullptr;
    DevicesModel *m_devices = nullptr;
    ScenarioListenerModel *m_listenerObjects = nullptr;
    ScenarioRoutingModel *m_routing = nullptr;
    ScenarioAutoEqsModel *m_autoEqs = nullptr;
    QObject *m_signalFilter = nullptr;
    QObject *m_simulation = nullptr;
    int m_transitionDepth = 0;
    bool m_reloading = false;
    LoadState m_loadState = NotReady;
    // Why the objects of a file could not be made, when they could not.
    QString m_loadProblem;
    QColor m_mainAutoEqColour = QColor(Qt::white);
    // The NOT NULL columns of each table asked about.
    QHash<QString, QSet<QString>> m_notNullColumns;
};

} // namespace Pxl
