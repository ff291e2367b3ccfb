#include "manager/window/startupstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

#include "common/prompt/prompter.h"
#include "manager/window/windowlogcategories.h"
#include "pxa/core/savefiles.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/sqlhelpers.h"
#include "pxl/scenario/scenariodbmanager.h"

namespace {

const char *const MarkerPrefix = "STARTUP";
const char *const RescueFolderName = "rescue";
const char *const RescueTimeFormat = "yyyy-MM-ddTHH_mm_ss";
const char *const ScenarioName = "ORV";

} // namespace

StartupState::StartupState(const QString &dataFolder, QWidget *parent)
    : m_dataFolder(dataFolder), m_parent(parent), m_clock([] { return QDateTime::currentDateTime(); })
{
}

StartupState::~StartupState() = default;

QString StartupState::defaultDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString StartupState::rescueFolder() const
{
    return QDir(m_dataFolder).filePath(QLatin1String(RescueFolderName));
}

QString StartupState::stateFilePath(Module module) const
{
    return QDir(m_dataFolder)
        .filePath(module == Module::Designer ? QStringLiteral("project") : QStringLiteral("scenario"));
}

QString StartupState::markerSuffix(Module module)
{
    return module == Module::Designer ? QStringLiteral("dev") : QStringLiteral("sce");
}

QString StartupState::rescuePrefix(Module module)
{
    return module == Module::Designer ? QStringLiteral("sd") : QStringLiteral("orv");
}

std::unique_ptr<QFile> StartupState::startupMarkerFile(const QString &suffix) const
{
    return std::make_unique<QFile>(QDir(m_dataFolder).filePath(QLatin1String(MarkerPrefix) + suffix));
}

bool StartupState::hasMarker(Module module) const
{
    return startupMarkerFile(markerSuffix(module))->exists();
}

bool StartupState::writeMarker(Module module)
{
    const auto marker = startupMarkerFile(markerSuffix(module));
    // A data folder that cannot be made shows as the marker's own failure to open.
    QDir().mkpath(m_dataFolder);
    if (!marker->open(QIODevice::WriteOnly)) {
        const QString reason = marker->errorString();
        qCWarning(lcManagerWindow).noquote() << "Cannot write start-up marker" << marker->fileName() << ":" << reason;
        showFailure(QStringLiteral("Startup Marker Not Written"),
                    QStringLiteral("The file %1 could not be written: %2")
                        .arg(QDir::toNativeSeparators(marker->fileName()), reason));
        return false;
    }
    marker->close();
    return true;
}

bool StartupState::removeMarker(Module module)
{
    const auto marker = startupMarkerFile(markerSuffix(module));
    if (!marker->exists() || marker->remove())
        return true;
    const QString reason = marker->errorString();
    qCWarning(lcManagerWindow).noquote() << "Cannot remove start-up marker" << marker->fileName() << ":" << reason;
    showFailure(QStringLiteral("Startup Marker Not Removed"),
                QStringLiteral("The file %1 could not be removed: %2")
                    .arg(QDir::toNativeSeparators(marker->fileName()), reason));
    return false;
}

bool StartupState::offerReset(Module module)
{
    const QString app = QCoreApplication::applicationName();
    const QString scenario = QLatin1String(ScenarioName);
    const bool designer = module == Module::Designer;
    const QString title = designer ? QStringLiteral("%1 Startup Problem").arg(app)
                                   : QStringLiteral("%1 Startup Problem").arg(scenario);
    const QString text =
        designer ? QStringLiteral("It seems that %1 couldn't complete startup the last time. To solve this problem, it "
                                  "may be necessary to reset the application state. In this case, a rescue point is "
                                  "created which can help in restoring your work later.")
                       .arg(app)
                 : QStringLiteral("It seems that %1 couldn't complete startup the last time. To solve this problem, it "
                                  "may be necessary to reset its state. In this case, a rescue point is created which "
                                  "can help in restoring your work later.")
                       .arg(scenario);
    const QString resetText = designer ? QStringLiteral("Reset Application State")
                                       : QStringLiteral("Reset %1 State").arg(scenario);
    if (!PxaGui::Prompter::instance().confirm(m_parent, QMessageBox::Critical, title, text, resetText))
        return false;
    return resetState(module);
}

bool StartupState::resetState(Module module)
{
    if (moveToRescue(stateFilePath(module), rescuePrefix(module)).isNull())
        return false;
    QSettings settings;
    if (module == Module::Scenario)
        settings.beginGroup(QStringLiteral("system"));
    settings.remove(QStringLiteral("projectFnam"));
    settings.remove(QStringLiteral("isProjectDirty"));
    if (module == Module::Scenario)
        settings.endGroup();
    settings.sync();
    return true;
}

QString StartupState::moveToRescue(const QString &path, const QString &prefix)
{
    const QFileInfo source(path);
    if (!source.exists() && !source.isSymLink())
        return QLatin1String("");

    const QString folder = rescueFolder();
    if (!QDir().mkpath(folder)) {
        qCCritical(lcManagerWindow).noquote() << "Failed to create AppData sub dir" << folder;
        showFailure(QStringLiteral("Rescue Point Not Created"),
                    QStringLiteral("The folder %1 could not be created. The file %2 was left in place.")
                        .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(path)));
        return QString();
    }

    // A rescue point is never replaced: a name that is taken (two resets within
    // one second, or an entry in the way) gets the next free counter.
    const QString base = prefix + QLatin1Char('-') + m_clock().toString(QLatin1String(RescueTimeFormat));
    const QDir rescue(folder);
    QString target = rescue.filePath(base);
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = rescue.filePath(base + QLatin1Char('-') + QString::number(n));

    // Commits that a write-ahead log beside the state still holds belong in
    // the rescue point; a log left behind would be replayed into the fresh
    // state. One that cannot be folded into the file moves with it.
    const QString log = path + QStringLiteral("-wal");
    if (!Pxl::foldWriteAheadLog(path) && !QFile::rename(log, target + QStringLiteral("-wal")))
        qCWarning(lcManagerWindow).noquote() << "Cannot move" << log << "beside" << target;

    qCDebug(lcManagerWindow).noquote() << "Moving" << source.fileName() << "to" << target;
    QFile file(path);
    if (!file.rename(target)) {
        const QString reason = file.errorString();
        qCWarning(lcManagerWindow).noquote() << "Cannot move" << path << "to" << target << ":" << reason;
        showFailure(QStringLiteral("Rescue Point Not Created"),
                    QStringLiteral("The file %1 could not be moved to %2: %3\nThe file was left in place.")
                        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(target), reason));
        return QString();
    }
    return target;
}

QStringList StartupState::rescuePoints(Module module) const
{
    return rescuePointsWithPrefix(rescuePrefix(module));
}

QStringList StartupState::rescuePoints() const
{
    return rescuePointsWithPrefix(rescuePrefix(Module::Designer))
           + rescuePointsWithPrefix(rescuePrefix(Module::Scenario));
}

QStringList StartupState::rescuePointsWithPrefix(const QString &prefix) const
{
    // Names sort by their time; a name with a counter right after its first one.
    QStringList out;
    const QFileInfoList entries =
        QDir(rescueFolder()).entryInfoList({prefix + QStringLiteral("-*")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries)
        out.append(entry.absoluteFilePath());
    return out;
}

bool StartupState::isReadable(Module module, int check)
{
    if (module == Module::Designer)
        return check == 0;
    return Pxl::ScenarioDbManager::isUsableState(check);
}

namespace {

// The state file and those a database connection makes beside it.
QStringList stateFileSet(const QString &path)
{
    return {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
}

QStringList existingStateFiles(const QString &path)
{
    QStringList existing;
    for (const QString &file : stateFileSet(path)) {
        if (QFileInfo::exists(file))
            existing.append(file);
    }
    return existing;
}

} // namespace

StartupState::OpenResult StartupState::openState(Module module, const Opener &open, const Releaser &release)
{
    if (hasMarker(module))
        offerReset(module);
    writeMarker(module);

    // A state of an earlier run is one with content; an empty or missing file
    // holds nothing that a rescue point could keep.
    const QString path = stateFilePath(module);
    // A link is an entry of its own, even one that leads nowhere: it is moved
    // aside as the state it stands for.
    const QFileInfo stateInfo(path);
    const bool hadState = stateInfo.isSymLink() || stateInfo.size() > 0;
    QStringList existing = existingStateFiles(path);

    const int check = open();
    if (isReadable(module, check))
        return OpenResult::Opened;

    const bool designer = module == Module::Designer;
    if (designer)
        qCDebug(lcManagerWindow).noquote() << "Project DB couldn't be read...";
    else
        qCDebug(lcManagerWindow).noquote() << "Scenario DB couldn't be read: fileState" << check;
    if (release)
        release();

    // Nothing was there: a new state could not be made, which a reset cannot mend.
    if (!hadState)
        return failFreshState(module, existing);

    const QString app = QCoreApplication::applicationName();
    const QString scenario = QLatin1String(ScenarioName);
    const QString title = designer ? QStringLiteral("%1 Application State Unreadable").arg(app)
                                   : QStringLiteral("%1 State Unreadable").arg(scenario);
    // A state that its opener judged to be of a newer version is one; any
    // other that SQLite finds damaged is told as damaged.
    const bool newerVersion =
        designer ? check == Pxl::DbManager::NewerVersion : check == int(Pxl::FileState::TooNew);
    const QString damage = newerVersion ? QString() : Pxl::databaseDamage(path);
    if (!damage.isEmpty())
        PxaGui::Prompter::critical(
            m_parent, title,
            (designer ? QStringLiteral("The current application state (%1) is damaged: %2. It is now reset. A rescue "
                                       "point is created that holds the damaged file.")
                      : QStringLiteral("The current state of %3 in %1 is damaged: %2. It is now reset. A rescue point "
                                       "is created that holds the damaged file."))
                .arg(QDir::toNativeSeparators(path), damage, scenario));
    else if (designer)
        PxaGui::Prompter::critical(
            m_parent, title,
            QStringLiteral("The current application state cannot be read by this version. It is now reset. A rescue "
                           "point is created that may allow restoring the old state with the proper application "
                           "version."));
    else
        PxaGui::Prompter::critical(
            m_parent, title,
            QStringLiteral("The current state of %1 cannot be read by this version. It is now reset. A rescue point "
                           "is created that may allow restoring the old state with the proper application version.")
                .arg(scenario));

    // Opening the same file again could replace a state of a newer version that
    // this program cannot read; when it could not be moved aside, leave it alone.
    if (!resetState(module))
        return OpenResult::Unavailable;
    existing = existingStateFiles(path);
    const int freshCheck = open();
    if (isReadable(module, freshCheck))
        return OpenResult::OpenedAfterReset;
    qCWarning(lcManagerWindow).noquote() << "Fresh state unusable:" << path << "check" << freshCheck;
    if (release)
        release();
    return failFreshState(module, existing);
}

StartupState::OpenResult StartupState::failFreshState(Module module, const QStringList &existing)
{
    // Not even a fresh state works (a full disk, a data folder that cannot be
    // written, a broken database driver): what the attempt made goes, no
    // rescue point keeps it, and the module stays closed while the rest of the
    // program runs.
    const QString path = stateFilePath(module);
    const QString problem = Pxa::folderWriteProblem(path);
    for (const QString &file : stateFileSet(path)) {
        if (!existing.contains(file) && QFileInfo::exists(file) && !QFile::remove(file))
            qCWarning(lcManagerWindow).noquote() << "Cannot remove the unusable new state" << file;
    }
    qCWarning(lcManagerWindow).noquote() << "No new state could be made:" << path << ":" << problem;
    const QString name = module == Module::Designer
        ? QStringLiteral("%1 Designer").arg(QCoreApplication::applicationName())
        : QString(QLatin1String(ScenarioName));
    const QString folder = QDir::toNativeSeparators(m_dataFolder);
    const QString cause = problem.isEmpty()
        ? QStringLiteral("A new state of %1 could not be made in %2.").arg(name, folder)
        : QStringLiteral("A new state of %1 could not be made in %2: %3.").arg(name, folder, problem);
    PxaGui::Prompter::critical(m_parent, QStringLiteral("%1 Not Available").arg(name),
                               QStringLiteral("%1 %2 is not available until the program is started again; the rest "
                                              "of the program works as usual.")
                                   .arg(cause, name));
    return OpenResult::Unavailable;
}

void StartupState::showFailure(const QString &title, const QString &text) const
{
    PxaGui::Prompter::critical(m_parent, title, text);
}
