/*
 * Opens the speaker presets of a chosen file, or of the built-in library, in the preset browser.
 * For a file, browseSpeakerPresetsFromFile asks for the path, openPresetSource picks the reader by
 * the suffix, and openDddFile puts a device definition file through its checks first. A null
 * result means that the path was empty or that the user has already been told the reason, so
 * callers just stop. The last used paths are kept in QSettings.
 */
#include "manager/window/zormanagerwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "common/modules/abstractconwindowfactory.h"
#include "common/prompt/prompter.h"
#include "pxa/core/filenames.h"
#include "manager/window/windowlogcategories.h"
#include "pxa/presetlist/presetlisterrors.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/projectsettings.h"
#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/definitions/dsdddfacadedddfile.h"
#include "pxl/definitions/dsdddfacadedsdfile.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/scenario/scenarioconfiguration.h"

namespace {

// Lower case and without a dot, because it serves three uses: compared with the lowered path, put
// into the dialog's filter as "*.ddd", and shown in messages as "DDD".
const char *const presetBrowseDddSuffix = "ddd";
const char *const presetBrowseDsdSuffix = "hysd";
// Two paths are remembered: this one only after a file has opened, as the dialog's next start, the
// other by openDddFile before any check, so even for a refused file.
const char *const presetBrowsePathKey = "dddBrowseFnam";
const char *const presetBrowseDddPathKey = "dddUploadFnam";
// Only shown in the message about a newer file; the refusal itself rests on the file state.
// DddFileVersion in zormanagerwindow_menus.cpp holds the same number for the about text, so change
// both together.
constexpr int presetBrowseDddVersion = 8;
constexpr int presetBrowseNewerFileState = 5;
constexpr int presetBrowseNoModel = 0xFFFF;

} // namespace

// Returns the database, owned by the caller, only when every check has passed. The order of the
// checks decides which reason the user sees when a file fails several.
std::unique_ptr<Pxl::DbManager> ZorManagerWindow::openDddFile(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    QSettings().setValue(QLatin1String(presetBrowseDddPathKey), path);
    const QString kind = QString::fromLatin1(presetBrowseDddSuffix).toUpper();
    std::unique_ptr<Pxl::DbManager> database = Pxl::DbManager::openReadOnly(m_services.repository, path);
    // A missing database counts as 4, neither 0 nor the newer-file state 5. It therefore ends at
    // the general refusal below, and the code that reads the file's version has a database to ask.
    const int state = database ? database->fileState() : 4;
    // Its presets come from outside as a preset file does: one that its
    // description refuses, or that does not read at all, refuses the file
    // before anything of it is shown or sent.
    const QString refused = database ? database->firstRefusedPreset() : QString();
    // Without a description there is nothing to name, so such a file goes on to the state checks
    // below.
    if (state == Pxl::DbManager::InvalidPresets && !refused.isEmpty()) {
        refuseDddPresets(path, refused);
        return nullptr;
    }
    // Has to stand before the general state check, which would also catch 5 but names no versions.
    // A file of version 9 is reported here as 9 against the supported 8.
    if (state == presetBrowseNewerFileState) {
        // Rich text: the file's name is escaped.
        PxaGui::Prompter::instance().message(
            this, QMessageBox::Critical, tr("%1 Not Readable").arg(kind),
            tr("<p>The selected %6 cannot be read by this software version:</p><ul><li>%6 version of \"%1\": "
               "%2</li><li>%6 version supported by this software: %3</li></ul><p>Please update %4 %5 in order to "
               "be able to open the %6.</p>")
                .arg(QFileInfo(path).fileName().toHtmlEscaped(), QString::number(database->fileVersion()),
                     QString::number(presetBrowseDddVersion), QCoreApplication::organizationName().toHtmlEscaped(),
                     QCoreApplication::applicationName().toHtmlEscaped(), kind),
            QMessageBox::Ok, QMessageBox::Ok, Qt::RichText);
        return nullptr;
    }
    // Past this check the state is 0, which only an existing database can give, so the lines below
    // use the pointer without testing it.
    if (state != 0) {
        qCDebug(lcManagerWindow).noquote() << "Tried to open invalid DDD, fnam=" << path << ", fileState" << state;
        // The file and, for a path that names no readable file, the system's reason.
        const QString reason = Pxa::unreadableFileReason(path);
        PxaGui::Prompter::critical(this, tr("%1 Not Readable").arg(kind),
                                   tr("Sorry, but I cannot read the selected %1.").arg(kind) + QLatin1Char('\n')
                                       + tr("File: %1").arg(path)
                                       + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
        return nullptr;
    }
    if (!database->isSignatureValid()) {
        qCDebug(lcManagerWindow).noquote() << "Blocked upload: corrupt signature in" << path;
        PxaGui::Prompter::critical(this, tr("%1 Corrupt").arg(kind),
                                   tr("The signature of the %1 file could not be verified.").arg(kind));
        return nullptr;
    }
    const Pxl::ProjectSettings *settings = database->projectSettings();
    if (!settings || settings->modelId() == presetBrowseNoModel) {
        qCDebug(lcManagerWindow).noquote() << "Blocked upload: corrupt model id in" << path;
        PxaGui::Prompter::critical(this, tr("DDD Corrupt"), tr("The DDD file is not assigned to a valid model id."));
        return nullptr;
    }
    // Catches a refused preset in a file whose state is 0; a bad signature or model id has been
    // reported before it.
    if (!refused.isEmpty()) {
        refuseDddPresets(path, refused);
        return nullptr;
    }
    return database;
}

// Only logs and tells the user; openDddFile, which calls it from two places, returns null itself.
void ZorManagerWindow::refuseDddPresets(const QString &path, const QString &refused)
{
    qCWarning(lcManagerWindow).noquote() << "Refusing" << path << ":" << refused;
    const QString kind = QString::fromLatin1(presetBrowseDddSuffix).toUpper();
    PxaGui::Prompter::critical(this, tr("%1 Not Readable").arg(kind), Pxa::unreadablePresetFileText(path, refused));
}

QSharedPointer<Pxl::DsdDddFacade> ZorManagerWindow::openPresetSource(const QString &path)
{
    if (path.isEmpty())
        return {};
    QSharedPointer<Pxl::DsdDddFacade> source;
    try {
        // The path is lowered, so "X.DDD" matches too. Any other suffix is read as a speaker
        // definition.
        if (path.toLower().endsWith(QLatin1String(presetBrowseDddSuffix))) {
            std::unique_ptr<Pxl::DbManager> database = openDddFile(path);
            // openDddFile has told why it gives no database.
            if (!database)
                return {};
            // The facade takes over the database; the local pointer is empty afterwards.
            source = Pxl::makeDddFileFacade(std::move(database), m_scenarioConfiguration->speakerLibrary());
        } else {
            source = Pxl::makeDsdFileFacade(m_services.repository, path);
        }
    } catch (const Pxa::DuplicateInfoException &) {
        PxaGui::Prompter::critical(this, tr("Preset Library Invalid"),
                                   tr("The file %1 contains duplicate presets.").arg(path));
        return {};
    } catch (const std::exception &e) {
        // A file that cannot be read as a speaker definition has no presets
        // this version reads.
        qCDebug(lcManagerWindow).noquote() << "Reading presets of" << path << "failed:" << e.what();
    }
    // Reached with null both when a reader returned nothing and when the handler above only logged
    // its exception, so both cases get this message.
    if (!source) {
        PxaGui::Prompter::critical(this, tr("No Speaker Presets Found"),
                                   tr("The file %1 does not contain speaker presets that are readable by this "
                                      "application version.")
                                       .arg(path));
        return {};
    }
    return source;
}

void ZorManagerWindow::browseSpeakerPresetsFromFile()
{
    // The first time this is the desktop folder, later the full path of the last file that opened.
    const QString start =
        QSettings()
            .value(QLatin1String(presetBrowsePathKey), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
            .toString();
    const QString ddd = QString::fromLatin1(presetBrowseDddSuffix);
    const QString hysd = QString::fromLatin1(presetBrowseDsdSuffix);
    // All three values are filled in at once, %1 with "ddd" and %3 with "hysd", so the first
    // filter covers "*.ddd *.hysd".
    const QString path = PxaGui::Prompter::instance().openFileName(
        this, tr("Browse %1").arg(ddd.toUpper()), start,
        tr("All (*.%1 *.%3);;Device Definition Data (*.%1);;%2 (*.%3)")
            .arg(ddd, tr("Halcyra speaker definition"), hysd),
        nullptr);
    if (path.isEmpty())
        return;
    const QSharedPointer<Pxl::DsdDddFacade> source = openPresetSource(path);
    if (!source)
        return;
    if (m_windowFactory)
        m_windowFactory->createDddBrowser(source, this);
    // Not reached for a cancelled dialog or a refused file, so the next dialog still starts at the
    // last file that opened.
    QSettings().setValue(QLatin1String(presetBrowsePathKey), path);
}

// Skips the file checks, as no path is involved. Without a library or a window factory nothing
// happens and nothing is reported; createMenus passes the same null test on as installedPresets.
void ZorManagerWindow::browseSpeakerPresetsFromLocalLibrary()
{
    const QSharedPointer<Pxl::DsdDddFacadeBuiltInLib> library = m_scenarioConfiguration->builtInLibFacade();
    if (library && m_windowFactory)
        m_windowFactory->createDddBrowser(library, this);
}
