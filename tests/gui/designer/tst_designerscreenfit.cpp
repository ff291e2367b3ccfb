/*
 * Builds the designer's secondary windows and dialogs one at a time over a shown designer window
 * and checks that each fits the screen of its data row. The row's window name picks the branch
 * that constructs the widget; the common tail then shows it, waits until it is exposed, hands it
 * to ScreenFitRow for the check and closes it. A name that no branch knows leaves the pointer null
 * and fails the row. The preset import dialog gets a further check of its file list, which needs a
 * project file written beforehand.
 */
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <QWidget>
#include <QtTest/QtTest>

#include <memory>

#include "common/style/applicationstyle.h"
#include "designer/devtools/devtools.h"
#include "designer/editors/copyeqstosiblingsdialog.h"
#include "designer/editors/eqeditor.h"
#include "designer/editors/firchannelimportdialog.h"
#include "designer/flash/flashlogbox.h"
#include "designer/measurements/measurementcleanupdialog.h"
#include "designer/presetlist/presetimportdialog.h"
#include "designer/signalflow/signalflowwindow.h"
#include "designer/window/chosehwversiondialog.h"
#include "designer/window/zordeveloperwindow.h"
#include "pxa/link/slipdataexchanger.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/designerwindowrig.h"
#include "support/editorsteps.h"
#include "support/labelfit.h"
#include "support/recordingprompter.h"
#include "support/screenfitrow.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

// The designer's windows and dialogs, opened over the designer window with
// the style sheet it has, fit a laptop screen of 1366 x 768 at 125 % with their
// buttons on the screen (and a full HD screen at 100 %). The designer runs
// most of them modally; here each is shown as it is built there.
class TestDesignerScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void init() { useEmptyTestSettings(QStringLiteral("TestDesignerScreenFit")); }

    void dialogsFitTheScreen_data()
    {
        // These names are keys: dialogsFitTheScreen compares them literally, so a name changed
        // here has to change in its branch as well, or the row fails with that name as its
        // message.
        HalcyraTest::addWindowScreenRows({"signal flow", "hardware version", "flash log", "measurement clean-up",
                                          "preset import", "FIR channel import", "copy EQs", "device tools"});
    }

    void dialogsFitTheScreen()
    {
        QFETCH(QString, window);
        const HalcyraTest::ScreenFitRow row;
        RecordingPrompterGuard prompter;
        DesignerWindowRig rig;
        ZorDeveloperWindow *designer = rig.open();
        HalcyraTest::ScreenFitRow::show(designer, HalcyraTest::ProgramStyle::Own);
        // The "copy EQs" branch fills preset, and "device tools" uses found and serial. They stand
        // at function scope because the widgets get plain pointers to them and are shown after the
        // branch has ended.
        std::unique_ptr<Pxa::DPreset> preset;
        QStandardItemModel found(0, 3);
        Pxa::SlipDataExchanger serial;
        QWidget *shown = nullptr;
        if (window == "signal flow") {
            shown = designer->signalFlowWindow();
        } else if (window == "hardware version") {
            shown = new ChoseHwVersionDialog(designer);
        } else if (window == "flash log") {
            shown = new FlashLogBox(rig.manager.get(), 1, designer);
        } else if (window == "measurement clean-up") {
            shown = new MeasurementCleanUpDialog(rig.manager.get(), designer);
        } else if (window == "preset import") {
            // A project of about a hundred KiB beside the working folder.
            QFile project(rig.filePath(QStringLiteral("Stage Monitors 2026.zorp")));
            // The size 106 * 1024 is 108544 bytes; comparing the result of write with it catches a
            // short write as well as a failed one.
            QVERIFY(project.open(QIODevice::WriteOnly) && project.write(QByteArray(106 * 1024, '\0')) == 106 * 1024);
            // Closing flushes the buffered bytes, so the dialog finds the file at its full size.
            project.close();
            shown = new PresetImportDialog(rig.registry.get(), rig.manager->deviceTypeId(), rig.folder.path(), designer);
        } else if (window == "FIR channel import") {
            shown = new FirChannelImportDialog(rig.manager->presetList(), designer);
        } else if (window == "copy EQs") {
            preset.reset(rig.registry->createPreset(6500));
            // Eight inputs leave seven siblings, 1 to 7, beside input 0, whose address goes to the
            // dialog.
            setDeviceChildCount(*preset, QStringLiteral("input"), 8);
            shown = new CopyEqsToSiblingsDialog(preset.get(), Pxa::TIAddr{"device", "input", 0}, EqEditor::AllElements,
                                                QStringLiteral("EQ"), designer);
        } else if (window == "device tools") {
            // The manager's developer window, with the manager's style.
            auto *tools = new DevTools(&serial, &serial, rig.manager.get(), &found, designer);
            // With a parent alone the widget would be embedded in the designer; Qt::Window makes
            // it a top-level window that still belongs to the designer. Changing the flags hides a
            // widget, so this comes before show().
            tools->setWindowFlags(Qt::Window);
            tools->setStyleSheet(loadApplicationStyle(tools));
            shown = tools;
        }
        QVERIFY2(shown, qPrintable(window));
        // The signal flow window belongs to the designer, which keeps using it after a close; the
        // widgets built here have no further use and go when they are closed.
        if (shown != designer->signalFlowWindow())
            shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        if (window == "preset import") {
            // The files listed: the folder's places, the files' details, the
            // file types and the folder looked in show whole.
            auto *files = shown->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(files);
            // The rows may arrive after the window is exposed, so the count is polled for up to 20
            // seconds before anything is measured.
            QTRY_COMPARE_WITH_TIMEOUT(files->model()->rowCount(files->rootIndex()), 2, 20000);
            LabelFit::settle(shown);
            const QStringList cut = LabelFit::cutItems(shown) + LabelFit::cutControls(shown);
            VERIFY_NOTHING_CUT(cut);
        }
        // The name of the picture comes from the row: "FIR channel import" gives
        // "designer_fir_channel_import".
        row.verifyOnScreen(shown, QStringLiteral("designer_") + window.toLower().replace(QLatin1Char(' '), QLatin1Char('_')),
                           HalcyraTest::Texts::LabelsAndTableTitles);
        shown->close();
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it, or its meta object is missing at link time.
HALCYRA_WIDGET_TEST_MAIN(TestDesignerScreenFit)
#include "tst_designerscreenfit.moc"
