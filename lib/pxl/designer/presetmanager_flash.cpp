// Flash images of the project and the external flashing of DSP modules.
#include "pxl/designer/presetmanager.h"

#include <QTemporaryDir>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "pxa/converter/presetimageexporter.h"
#include "pxa/core/savefiles.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/designer/flashlayout.h"

namespace {

// Builds one flash image from the project's stored presets with an external image tool, and can
// write that image to a device with an external flash tool. Both paths first save the working
// preset, because the image is read from the preset list and would otherwise miss unsaved edits.
// The image tool runs while the caller waits, and its outcome goes to callbacks. The flash tool
// runs in the background and reports through logOutputAvailable and flashProjectFinished, where -1
// means that the image could not be built or the tool not started.
QString presetFlashTr(const char *text)
{
    return QCoreApplication::translate("PresetManager", text);
}

} // namespace

// The lambdas capture by value because the save may wait for FIR computations and run them after
// this call has returned. Either callback may be empty.
void PresetManager::exportProjectToBinary(const QString &path, int hardwareVersion, const Action &onDone,
                                          const std::function<void(QString)> &onFailed)
{
    saveWorkingPresetThen(
        [this, path, hardwareVersion, onDone, onFailed] {
            const QString error = buildFlashImage(path, hardwareVersion);
            if (error.isEmpty()) {
                if (onDone)
                    onDone();
            } else if (onFailed) {
                onFailed(error);
            }
        },
        [onFailed] {
            if (onFailed)
                onFailed(presetFlashTr("The working preset could not be written to the project."));
        });
}

// Returns an empty string on success, else the translated reason. Blocks until the image tool ends
// or its time runs out. The preset images live in a temporary folder that goes when this returns,
// so the tool must have ended by then.
QString PresetManager::buildFlashImage(const QString &path, int hardwareVersion)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return presetFlashTr("No temporary folder could be made for the preset images.");

    // Every preset is written and every bound is checked before the tool runs.
    QList<Pxl::FlashPresetFile> files;
    Pxa::PresetImageExporter exporter(m_repository);
    for (int row = 0; row < m_presetList->rowCount(); ++row) {
        const Pxa::DPreset *preset = m_presetList->presetAt(row);
        // One unreadable preset stops the whole image; it is not skipped.
        if (!preset)
            return presetFlashTr("The preset \"%1\" cannot be read; no image was built.")
                .arg(m_presetList->presetName(row));
        // Named by row, such as "0.preset" and "1.preset", so preset names that repeat or hold
        // characters unfit for a file name do no harm.
        const QString file = folder.filePath(QString::number(row) + QStringLiteral(".preset"));
        // The exporter can fail by returning false or by throwing; both end as a returned message,
        // so a std::exception does not escape into the save's callback.
        try {
            if (!exporter.writeImageFile(*preset, file))
                return presetFlashTr("The image of preset \"%1\" could not be written.")
                    .arg(m_presetList->presetName(row));
        } catch (const std::exception &error) {
            return presetFlashTr("The preset \"%1\" could not be converted: %2")
                .arg(m_presetList->presetName(row), QString::fromUtf8(error.what()));
        }
        files.append({file, QFileInfo(file).size()});
    }

    const int type = deviceTypeId();
    if (type == 64)
        qCInfo(Pxl::lcDesigner).noquote() << "Assuming flash size" << 2 << "MBit for NORB1 device";
    const Pxl::FlashImagePlan plan = planFlashImage(type, hardwareVersion, m_flashSizeMbit, files, path);
    if (!plan.error.isEmpty()) {
        qCWarning(Pxl::lcDesigner).noquote() << "No flash image:" << plan.error;
        return plan.error;
    }

    QProcess tool;
    tool.setProgram(m_flashTools.imageTool);
    tool.setArguments(plan.arguments);
    tool.setWorkingDirectory(m_flashTools.loaderFolder);
    tool.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    qCInfo(Pxl::lcDesigner).noquote() << "Image tool arguments:" << plan.arguments.join(QLatin1Char(' '));
    tool.start(QIODevice::ReadOnly);
    const bool finished = tool.waitForFinished(m_imageToolTimeoutMs);
    // waitForFinished() is also false when the tool never started, so the state tells whether
    // there is still a process to kill. The second wait lets the killed process end before the
    // QProcess is destroyed.
    if (!finished && tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished(3000);
    }
    const QString errors = QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
    qCInfo(Pxl::lcDesigner).noquote() << "File export output:" << errors;
    // Tested before the timeout: a failed start also leaves finished false and would be reported
    // as a tool that was too slow.
    if (tool.error() == QProcess::FailedToStart)
        return presetFlashTr("The image tool %1 could not be started.").arg(m_flashTools.imageTool);
    if (!finished)
        return presetFlashTr("The image tool did not finish in time.");
    // The tool writes the image itself: where the image's folder cannot take
    // it (full, read-only, not writable), that is the reason to tell; what it
    // wrote of the image before it failed is no image and goes.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        const QString failure = Pxa::describeWriteFailure(
            presetFlashTr("The image tool failed with exit code %1: %2").arg(tool.exitCode()).arg(errors), path);
        QFile::remove(path);
        return failure;
    }
    return QString();
}

void PresetManager::flashProject(int hardwareVersion)
{
    // The image lies in the manager's own temporary folder, not in the one of buildFlashImage(),
    // because the flash tool still reads it after this call has returned.
    const QString imagePath = m_tempDir.filePath(QStringLiteral("project.flash"));
    exportProjectToBinary(
        imagePath, hardwareVersion, [this, imagePath] { runFlashTool(imagePath); },
        [this](const QString &reason) {
            emit logOutputAvailable(presetFlashTr("Generating binary failed. aborting") + QLatin1Char('\n') + reason
                                    + QLatin1Char('\n'));
            emit flashProjectFinished(-1);
        });
}

// Returns at once. The end is told by one flashProjectFinished, from the finished handler or, when
// the tool cannot start, from the error handler.
void PresetManager::runFlashTool(const QString &imagePath)
{
    const QStringList arguments{QStringLiteral("-p"), m_flashTools.programmer, QStringLiteral("-f"),
                                QStringLiteral("-w"), imagePath};
    auto *process = new QProcess(this);
    // A QPointer, so it turns null once deleteLater() has removed the process, and cancelFlash()
    // finds no dangling pointer.
    m_flashProcess = process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setReadChannel(QProcess::StandardOutput);
    process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process->setProgram(m_flashTools.flashTool);
    process->setArguments(arguments);
    // The start is told by the process itself: a loaded machine may take longer to start the tool
    // than any fixed wait, and a tool still starting is no failure.
    connect(process, &QProcess::started, this,
            [this] { emit logOutputAvailable(presetFlashTr("Starting to flash device...")); });
    connect(process, &QProcess::readyRead, this,
            [this, process] { emit logOutputAvailable(QString::fromLatin1(process->readAll())); });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process](int exitCode, QProcess::ExitStatus) {
                // Output not yet delivered by readyRead is passed on before the end is signalled,
                // so the log is complete by then.
                const QByteArray rest = process->readAll();
                if (!rest.isEmpty())
                    emit logOutputAvailable(QString::fromLatin1(rest));
                process->deleteLater();
                emit flashProjectFinished(exitCode);
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // After a failed start QProcess emits no finished signal, so the end is told here. Other
        // errors, such as a crash, are left to the finished handler; reporting them here too would
        // signal the end twice.
        if (error != QProcess::FailedToStart)
            return;
        process->disconnect(this);
        process->deleteLater();
        emit logOutputAvailable(presetFlashTr("Failed to start flashrom."));
        emit flashProjectFinished(-1);
    });
    qCInfo(Pxl::lcDesigner).noquote() << "Flash tool arguments:" << arguments.join(QLatin1Char(' '));
    // Started after the connections are made, since a failed start may be signalled from within
    // start() itself.
    process->start(QIODevice::ReadOnly);
}

// Does nothing when no flash tool runs. Otherwise the killed process still emits finished, so the
// end is reported through the handler in runFlashTool().
void PresetManager::cancelFlash()
{
    if (m_flashProcess && m_flashProcess->state() != QProcess::NotRunning)
        m_flashProcess->kill();
}
