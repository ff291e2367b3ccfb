/*
 * Takes an export from button click to file in four steps: a save dialog picks the path, the
 * preset manager stores the working preset, a separate copy is made, and the FIR curves of the
 * mapped outputs are awaited before the exporter writes. The steps are chained through callbacks,
 * with the copy, the file name and the flag carried in lambda captures rather than members. Once a
 * file name is chosen, success and the handled failures both end in exportFinished; a cancelled
 * dialog emits nothing.
 */
#include "designer/mv7/exportmv7groupbox.h"

#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "designer/mv7/mv7channeleditor.h"
#include "pxa/preset/dpreset.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/designer/presetmanager.h"

#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

ExportMv7GroupBox::ExportMv7GroupBox(PresetManager *presetManager, QWidget *parent)
    : QGroupBox(tr("MV7"), parent)
    , m_presetManager(presetManager)
    , m_channelEditor(new Mv7ChannelEditor(presetManager->workingPreset(), this))
{
    setObjectName(QStringLiteral("ExportMv7GroupBox"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_channelEditor);
    auto *exportButton = new QPushButton(tr("Export MV7 FIR"), this);
    exportButton->setObjectName(QStringLiteral("exportMv7FirButton"));
    auto *plainButton = new QPushButton(tr("Export MV7 FIR (plain text)"), this);
    plainButton->setObjectName(QStringLiteral("exportMv7FirPlainButton"));
    layout->addWidget(exportButton);
    layout->addWidget(plainButton);
    connect(exportButton, &QPushButton::clicked, this, [this]() { exportFirXml(true); });
    connect(plainButton, &QPushButton::clicked, this, [this]() { exportFirXml(false); });
}

void ExportMv7GroupBox::exportFirXml(bool enciphered)
{
    const QString key = QStringLiteral("mv7XmlExportPath");
    const QString directory =
        QSettings().value(key, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toString();
    const QString fileName =
        PxaGui::getSaveFileNameWithSuffix(this, tr("Export mv7 XML..."), directory, tr("MV7 FIR XML (*.xml)"));
    if (fileName.isEmpty())
        return;
    // The whole file name is remembered, so the next dialog starts at the last chosen file. This
    // happens before the export runs, so the path is kept even if the export then fails.
    QSettings().setValue(key, fileName);
    m_presetManager->saveWorkingPresetThen(
        [this, fileName, enciphered]() {
            // Shared ownership is needed because the copy outlives this lambda: while curves are
            // pending, the connection made in exportWhenCurvesReady() holds it.
            std::shared_ptr<Pxa::DPreset> copy(m_presetManager->workingPresetCopy().release());
            if (!copy) {
                fail(fileName, tr("The working preset could not be copied."));
                return;
            }
            exportWhenCurvesReady(copy, fileName, enciphered);
        },
        [this, fileName]() { fail(fileName, tr("The working preset could not be stored.")); });
}

void ExportMv7GroupBox::exportWhenCurvesReady(const std::shared_ptr<Pxa::DPreset> &copy, const QString &fileName,
                                              bool enciphered)
{
    auto *simulation = qobject_cast<Pxl::SignalFlowSim *>(m_presetManager->signalFlow());
    if (!simulation) {
        fail(fileName, tr("The FIR curves of the preset are not available."));
        return;
    }
    // FIRs of mapped outputs that are still being designed are asked for; the
    // export runs once they are all complete.
    bool waiting = false;
    // A negative entry is a channel without an output and is skipped. A curve the simulation does
    // not have is not waited for either.
    for (int o : Pxl::Mv7FirXmlExporter::channelMapping(*copy)) {
        const Pxl::FullCurveId id(Pxl::FullCurveId::Fir, 1, o);
        if (o >= 0 && simulation->hasCurve(id) && !simulation->isComplete(id)) {
            simulation->requestRecompute(id);
            waiting = true;
        }
    }
    if (!waiting) {
        runExport(*copy, fileName, enciphered);
        return;
    }
    // The slot has to disconnect itself, but its handle exists only once connect() has returned,
    // so both share it through a pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(simulation, &Pxl::SignalFlowSim::resultCompleted, this,
                          [this, connection, copy, fileName, enciphered](const Pxl::FullCurveId &id) {
                              if (id.type() != Pxl::FullCurveId::Fir)
                                  return;
                              // Disconnecting first leaves one live connection per export. The new
                              // pass checks all mapped outputs again: with two FIRs pending, the
                              // first result leads to a second wait.
                              disconnect(*connection);
                              exportWhenCurvesReady(copy, fileName, enciphered);
                          });
}

void ExportMv7GroupBox::runExport(const Pxa::DPreset &copy, const QString &fileName, bool enciphered)
{
    // The only caller has just made this cast successfully, so the pointer is not null here.
    auto *simulation = qobject_cast<Pxl::SignalFlowSim *>(m_presetManager->signalFlow());
    try {
        m_exporter.exportFile(copy, fileName, *simulation, enciphered);
    } catch (const Pxa::Exception &e) {
        fail(fileName, e.message());
        return;
    } catch (const std::exception &e) {
        fail(fileName, QString::fromLocal8Bit(e.what()));
        return;
    }
    emit exportFinished(fileName, QString());
}

void ExportMv7GroupBox::fail(const QString &fileName, const QString &message)
{
    PxaGui::Prompter::critical(this, tr("MV7 Export"), message);
    emit exportFinished(fileName, message);
}
