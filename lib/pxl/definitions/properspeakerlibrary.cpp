/*
 * Fills the speaker library from two folders, the user's and the built-in one, by passing each
 * file to one loading routine. Precedence comes from order alone: user files are tried first, and
 * a later file whose id is already completely loaded is skipped. Configuration and measurement
 * errors are logged per file, so one bad definition does not stop the scan. The generic preset
 * library is the exception, accepted only from the built-in folder.
 */
#include "pxl/definitions/properspeakerlibrary.h"

#include <QFileInfo>

#include "pxa/core/exception.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/core/logcategories.h"
#include "pxl/definitions/definitionfoldererror.h"
#include "pxl/definitions/definitioninstall.h"

namespace Pxl {

const QString ProperSpeakerLibrary::FolderName = QStringLiteral("speaker_library");
const QString ProperSpeakerLibrary::DefaultBuiltInRoot = QStringLiteral(":/vendor");
const QString ProperSpeakerLibrary::GenericPresetLibId = QStringLiteral("generic.preset_lib");

namespace {

QFileInfoList properLibraryFilesOf(const QDir &folder)
{
    // Subfolders are not searched. The name order makes the outcome repeatable when two files in
    // one folder share an id: the first name is tried first.
    return folder.entryInfoList(QDir::Files, QDir::Name);
}

} // namespace

QStringList absoluteFilePaths(const QFileInfoList &files)
{
    QStringList paths;
    paths.reserve(files.size());
    for (const QFileInfo &file : files)
        paths << file.absoluteFilePath();
    return paths;
}

ProperSpeakerLibrary::ProperSpeakerLibrary(const QDir &baseFolder, const DCRUniversal *registry, QObject *parent,
                                           const QString &builtInRoot)
    : SpeakerLibrary(registry, parent), m_userFolder(baseFolder), m_builtInRoot(builtInRoot)
{
    // A failed cd() leaves the QDir at the base folder, so mkpath() still works relative to it.
    // The second cd() then enters the new folder.
    if (!m_userFolder.cd(FolderName)) {
        qCDebug(lcDefinitions).noquote() << "Creating speaker_lib dir...";
        if (!m_userFolder.mkpath(FolderName) || !m_userFolder.cd(FolderName)) {
            const QString message = QStringLiteral("Failed to create speaker_lib directory.");
            qCCritical(lcDefinitions).noquote() << message << baseFolder.absoluteFilePath(FolderName);
            throw DefinitionFolderError(message);
        }
    }
}

ProperSpeakerLibrary::~ProperSpeakerLibrary() = default;

std::optional<QDir> ProperSpeakerLibrary::builtInFolder() const
{
    QDir folder(m_builtInRoot);
    // The empty root is tested explicitly because a QDir made from an empty string refers to the
    // current directory, which exists.
    if (m_builtInRoot.isEmpty() || !folder.exists() || !folder.cd(FolderName))
        return std::nullopt;
    return folder;
}

bool ProperSpeakerLibrary::isBuiltIn(const QString &dsdId) const
{
    const std::optional<QDir> builtIn = builtInFolder();
    if (!builtIn || !entries().contains(dsdId))
        return false;
    const QString archive = archivePath(dsdId);
    // Canonical paths are compared so that symbolic links or different spellings of the same
    // folder still match.
    return !archive.isEmpty() && QFileInfo(archive).absoluteDir().canonicalPath() == builtIn->canonicalPath();
}

void ProperSpeakerLibrary::scan()
{
    clear();
    // This has to come before the listing, or the files it removes would still be in the list of
    // paths to load.
    removeStaleInstallFiles(m_userFolder);
    QStringList paths = absoluteFilePaths(properLibraryFilesOf(m_userFolder));
    if (const std::optional<QDir> builtIn = builtInFolder())
        paths << absoluteFilePaths(properLibraryFilesOf(*builtIn));
    for (const QString &path : paths)
        tryAdd(path);
}

void ProperSpeakerLibrary::tryAdd(const QString &path)
{
    qCDebug(lcDefinitions).noquote() << "Try parse" << path;
    try {
        const QString id = readDescription(path).requireString(QStringLiteral("dsd_id"));
        if (id != GenericPresetLibId) {
            // An entry that failed half way never hides a later file of its id.
            const auto earlier = entries().constFind(id);
            // Only a complete entry blocks the new file. If the user's file of an id failed half
            // way, the built-in file with that id still gets its turn.
            if (earlier != entries().constEnd() && earlier->info.complete) {
                qCDebug(lcDefinitions).noquote() << "Skipping duplicate DSD" << path << "(id=" << id << ")";
                return;
            }
            qCDebug(lcDefinitions).noquote() << "Adding DSD" << path << "...";
            loadDsd(path);
            return;
        }
        // The folder of the file decides, not the order of the scan, so this also holds when
        // tryAdd() is called directly with a path.
        const std::optional<QDir> builtIn = builtInFolder();
        if (builtIn && QFileInfo(path).absoluteDir().canonicalPath() == builtIn->canonicalPath()) {
            qCDebug(lcDefinitions).noquote() << "Adding Preset Lib" << path << "...";
            loadDsd(path);
        } else {
            qCWarning(lcDefinitions).noquote() << "Skipping user provided preset lib" << path;
        }
    } catch (const Pxa::ConfigurationError &e) {
        qCWarning(lcDefinitions).noquote() << "Error in" << path << ":" << e.message();
    } catch (const Pxa::SpkReadError &e) {
        qCWarning(lcDefinitions).noquote() << "Error reading measurement in" << path << ":" << e.what();
    }
}

} // namespace Pxl
