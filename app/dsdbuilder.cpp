/*
 * Builds a speaker definition archive from source folders named by environment variables, then
 * checks it by reading it back. generateDsd drives the run: buildDsdArchive empties and refills
 * the working folder and zips it, validateDsd loads the result into a library with nothing
 * installed, and the archive's file name shows the stage reached. Because the working folder is
 * deleted recursively, its path is checked before anything is touched. Failures in the build
 * travel as Pxa::Exception up to generateDsd, which turns them into an exit code; validateDsd does
 * its own conversion.
 */
#include "dsdbuilder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QTemporaryDir>
#include <QPair>
#include <QVector>

#include "logcategories.h"
#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxa/json/jsonpatharray.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/core/orv.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/definitions/ziparchive.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Ovu {

namespace {

// This name guards a recursive delete: buildDsdArchive wipes its working folder only when a parent
// component matches it exactly, so changing it changes which folders may be emptied.
const QString kForge = QStringLiteral("dsd_forge");

// All build steps fail through here, so generateDsd needs to catch just one exception type. Being
// noreturn, it can stand alone after a test, with no return behind it.
[[noreturn]] void builderFail(const QString &text)
{
    throw Pxa::Exception(text);
}

// The working folder as it will be: its parent made canonical (no symbolic
// link anywhere above it), its own name as given.
QString canonicalWorkingFolder(const QString &absolute)
{
    const QFileInfo info(absolute);
    const QString parent = info.dir().canonicalPath();
    // canonicalPath is empty when the parent does not exist, so the parent folder has to be there
    // before a build; it is not created.
    if (parent.isEmpty())
        builderFail(QStringLiteral("dir couldn't be created"));
    // Only the parent was resolved above, so a link in the last place would still be followed by
    // the later delete and copy. It is refused here instead.
    if (info.isSymLink())
        builderFail(QStringLiteral("working dir must not be a symbolic link"));
    return parent + QLatin1Char('/') + info.fileName();
}

// The folder is emptied and refilled, so it must lie strictly below a path
// component named exactly "dsd_forge".
void checkWorkingFolder(const QString &canonical)
{
    // Comparing whole components is stricter than searching the text: "/home/dsd_forge/abc" splits
    // into home, dsd_forge, abc and passes, while "/home/my_dsd_forge/abc" holds the word but no
    // component equal to it, and is refused.
    const QStringList parts = canonical.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.last() == kForge)
        builderFail(QStringLiteral("no subdirectory given inside \"%1\"").arg(kForge));
    // The last component is left out of the search because it is the folder to be emptied; the
    // match has to be one of its parents.
    if (!parts.mid(0, parts.size() - 1).contains(kForge))
        builderFail(QStringLiteral("working dir must always contain the string \"%1\"").arg(kForge));
}

// Pairs each file's path relative to the folder with its full content, as the archive writer takes
// them. Everything is held in memory at once. Only files are listed, so an empty subfolder leaves
// no entry.
QVector<QPair<QString, QByteArray>> folderEntries(const QString &folder)
{
    QVector<QPair<QString, QByteArray>> entries;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList names;
    while (it.hasNext())
        names.append(root.relativeFilePath(it.next()));
    // QDirIterator promises no order; sorting makes the order of the entries depend on the names
    // alone.
    names.sort();
    for (const QString &name : names) {
        QFile file(root.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            builderFail(QStringLiteral("Failed opening %1 for reading: %2").arg(file.fileName(), file.errorString()));
        entries.append({name, file.readAll()});
    }
    return entries;
}

} // namespace

// A variable that is set but empty passes the test, and QDir then stands for the current folder.
QDir directoryFromEnvironment(const char *variable)
{
    if (!qEnvironmentVariableIsSet(variable))
        builderFail(QStringLiteral("Please define %1 before running.").arg(QLatin1String(variable)));
    return QDir(qEnvironmentVariable(variable));
}

// Collects the spk_dir values in document order, duplicates included. A measurement without
// spk_dir is skipped, so an empty list is a normal result; buildDsdArchive then does not need
// BALLOONDIR at all.
QStringList balloonFolders(const QString &descriptionPath)
{
    QStringList folders;
    const Pxa::JsonPathObject document = Pxa::loadJsonFile(descriptionPath);
    for (const Pxa::JsonPathObject &m : document.requireArray(QStringLiteral("measurements")).requireObjects()) {
        if (m.contains(QStringLiteral("spk_dir")))
            folders.append(m.requireString(QStringLiteral("spk_dir")));
    }
    return folders;
}

// Copies depth first, subfolders before the files beside them, hidden ones included. Subfolders of
// the destination are created as needed, but the destination itself must exist if the source has
// files directly in it. The first failure throws and leaves what was already copied in place.
void copyDirectory(const QString &source, const QString &destination, bool overwrite)
{
    const QDir from(source);
    if (!from.exists())
        builderFail(QStringLiteral("Source %1 not found").arg(from.absolutePath()));
    const QDir to(destination);
    for (const QString &sub : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!to.mkpath(sub))
            builderFail(QStringLiteral("dir couldn't be created"));
        copyDirectory(from.filePath(sub), to.filePath(sub), overwrite);
    }
    for (const QString &name : from.entryList(QDir::Files | QDir::Hidden)) {
        const QString target = to.filePath(name);
        // QFile::copy refuses to replace an existing file, so overwriting needs this removal
        // first. Without overwrite, a name already taken ends the copy with an exception.
        if (overwrite && QFileInfo::exists(target))
            QFile::remove(target);
        if (!QFile::copy(from.filePath(name), target))
            builderFail(QStringLiteral("File %1 could not be copied").arg(name));
    }
}

void writeEncryptedDescription(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        builderFail(QStringLiteral("Failed opening %1 for reading: %2").arg(source, in.errorString()));
    // The source is read in full before the target is opened, since opening for writing truncates
    // the target. An unreadable source therefore leaves the target as it was.
    const QByteArray plain = in.readAll();
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        builderFail(QStringLiteral("Failed opening %1 for writing: %2").arg(target, out.errorString()));
    const QByteArray stored = Pxl::SpeakerLibrary::encipherDocument(plain);
    // write may only fill QFile's buffer, so a full disk can show up as late as the flush; both
    // results are needed to know that the data went out.
    if (out.write(stored) != stored.size() || !out.flush())
        builderFail(QStringLiteral("Failed writing %1: %2").arg(target, out.errorString()));
}

// Frees the target name first, because QFile::rename does not replace an existing file. With
// "abc.hysd" and "abc.hysd (old)" both present, the loop tries "abc.hysd (old 1)", then "(old 2)",
// and stops at the first free name.
void renameKeepingOld(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to)) {
        QString aside = to + QStringLiteral(" (old)");
        for (int n = 1; QFileInfo::exists(aside); ++n)
            aside = to + QStringLiteral(" (old %1)").arg(n);
        QFile::rename(to, aside);
    }
    QFile::rename(from, to);
}

void buildDsdArchive(const QString &workingFolder, const QString &target)
{
    const QString absolute = QDir(workingFolder).absolutePath();
    qCInfo(lcStartup).noquote() << "Building DSD from dir " << absolute << ", target is " << target << "...";
    // These two tests look only at the path as written. The canonical path is tested again below,
    // because links can lead elsewhere: if "/home/dsd_forge/link" points to "/home/data", then
    // "/home/dsd_forge/link/abc" passes here but becomes "/home/data/abc" and is refused.
    if (!absolute.contains(kForge))
        builderFail(QStringLiteral("working dir must always contain the string \"%1\"").arg(kForge));
    if (QDir(absolute).dirName() == kForge)
        builderFail(QStringLiteral("no subdirectory given inside \"%1\"").arg(kForge));
    const QString folder = canonicalWorkingFolder(absolute);
    checkWorkingFolder(folder);
    // The last component serves three purposes: it names the working folder, the description file
    // and the source folder. For ".../dsd_forge/abc" the sources are "abc.json" and "abc".
    const QString name = QDir(absolute).dirName();

    const QDir source = directoryFromEnvironment("SPEAKERLIBDIR");
    const QString description = source.filePath(name + QStringLiteral(".json"));
    qCInfo(lcStartup).noquote() << "Getting speaker_library from " << description;
    // The result is dropped; loading here makes a missing or malformed description stop the build
    // before the working folder is deleted.
    Pxa::loadJsonFile(description);

    QDir work(folder);
    if (work.exists() && !work.removeRecursively())
        builderFail(QStringLiteral("dir couldn't be created"));
    // mkdir creates one level only, which is enough because the parent was resolved above. It also
    // fails if something still occupies the name.
    if (!QDir(QFileInfo(folder).path()).mkdir(QFileInfo(folder).fileName()))
        builderFail(QStringLiteral("dir couldn't be created"));

    // The folder has just been created empty, so with overwrite off a clash can only come from the
    // sources themselves, such as a balloon folder bringing a file that is already there.
    copyDirectory(source.filePath(name), folder, false);
    const QStringList balloons = balloonFolders(description);
    if (!balloons.isEmpty()) {
        const QDir balloonRoot = directoryFromEnvironment("BALLOONDIR");
        for (const QString &balloon : balloons) {
            qCInfo(lcStartup).noquote() << "copy balloon:::  " << balloon;
            if (!QDir(folder).mkpath(balloon))
                builderFail(QStringLiteral("dir couldn't be created"));
            copyDirectory(balloonRoot.filePath(balloon), QDir(folder).filePath(balloon), false);
        }
    }
    // Written after the copies, so it replaces a file of the same name from the source folder, and
    // before folderEntries runs, so it gets into the archive.
    writeEncryptedDescription(description, QDir(folder).filePath(QStringLiteral("speaker_library")));

    QString error;
    if (!Pxl::writeZipArchive(target, folderEntries(folder), &error))
        builderFail(QStringLiteral("Failed compressing %1: %2").arg(folder, error));
    qCInfo(lcStartup).noquote() << "Build finished";
}

int validateDsd(const QString &archivePath, Pxl::DCRUniversal *registry, QString *reason)
{
    // Each failure path returns through this, so that the log and the caller's reason carry the
    // same text.
    const auto failed = [reason](const QString &text) {
        qCCritical(lcStartup).noquote() << text;
        if (reason)
            *reason = text;
        return 3;
    };
    qCInfo(lcStartup).noquote() << "Validating" << archivePath << "...";
    // Declared outside the try block so that the folder outlives the library model that works in
    // it.
    const QTemporaryDir data;
    if (!data.isValid())
        return failed(QStringLiteral("No temporary folder for the check: %1").arg(data.errorString()));
    try {
        // Nothing installed, no built-in definitions: the file alone decides.
        Pxl::SpeakerLibraryModel installed(QDir(data.path()), registry, nullptr,
                                           data.filePath(QStringLiteral("none")));
        QFuture<Pxl::SpeakerLibraryModel::VerifyResult> check = installed.verifyDsd(archivePath);
        // The check's measurement builds report as events of this thread.
        QFutureWatcher<Pxl::SpeakerLibraryModel::VerifyResult> watcher;
        QEventLoop loop;
        // Connected before setFuture, so that a check that ends quickly cannot finish unnoticed.
        // Blocking on the future instead would keep this thread from handling the events mentioned
        // above.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(check);
        if (!check.isFinished())
            loop.exec();
        // Tested before result() is called, which needs a stored result to return.
        if (check.isCanceled() || check.resultCount() == 0)
            return failed(QStringLiteral("Measurement unreadable: the check of %1 did not finish").arg(archivePath));
        const Pxl::SpeakerLibraryModel::VerifyResult result = check.result();
        // Any state but Okay is a failure. The check's own problem text is preferred; the name of
        // the state stands in when that text is empty.
        if (result.state != Pxl::Orv::Okay) {
            const QString state = QString::fromLatin1(
                QMetaEnum::fromType<Pxl::Orv::DsdFileState>().valueToKey(int(result.state)));
            return failed(result.problem.isEmpty() ? QStringLiteral("The definition is %1").arg(state)
                                                   : result.problem);
        }
        if (result.library && !result.library->entries().isEmpty())
            qCInfo(lcStartup).noquote() << result.library->entries().firstKey() << ": vid ="
                                        << result.library->entries().first().info.vendorId.toString();
    } catch (const Pxa::Exception &e) {
        return failed(e.message());
    } catch (const std::exception &e) {
        return failed(QString::fromUtf8(e.what()));
    }
    qCInfo(lcStartup).noquote() << "DSD Validation successful!";
    return 0;
}

// For a working folder ".../dsd_forge/abc" the archive goes from "abc.building" to
// "abc.validating" and ends as "abc.hysd" or "abc.broken". When the build throws, the function
// returns before any renaming, so earlier results keep their names.
int generateDsd(const QString &workingFolder, Pxl::DCRUniversal *registry, QString *reason)
{
    const QString name = QDir(workingFolder).dirName().trimmed();
    const QString building = name + QStringLiteral(".building");
    const QString validating = name + QStringLiteral(".validating");
    try {
        buildDsdArchive(workingFolder, building);
    } catch (const Pxa::Exception &e) {
        const QString text = QStringLiteral("Failed building DSD: ") + e.message();
        qCCritical(lcStartup).noquote() << text;
        if (reason)
            *reason = text;
        return 2;
    }
    renameKeepingOld(building, validating);
    const int result = validateDsd(validating, registry, reason);
    renameKeepingOld(validating, name + (result == 0 ? QStringLiteral(".hysd") : QStringLiteral(".broken")));
    return result;
}

} // namespace Ovu
