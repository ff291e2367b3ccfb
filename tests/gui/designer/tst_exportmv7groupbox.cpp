// The designer's MV7 panel driven as a user would: the channel boxes follow
// the preset's outputs and store the mapping, the two export buttons write
// the plain and the enciphered document once the working preset is stored,
// and a refused export or an unwritable file is shown in a message box and
// writes nothing.
#include "designer/mv7/exportmv7groupbox.h"
#include "designer/mv7/mv7channeleditor.h"

#include "pxa/crypto/crcblob.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "pxl/curves/signalflowsim.h"
#include "pxl/db/dbmanager.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A working project whose preset manager models its working preset with the
// signal-flow simulation; the project is switched to the MV7 device.
struct Mv7PanelRig
{
    // Builds the chain from the bottom up: the registry first, then the project database that uses
    // it, then the manager, which is given plain pointers to both.
    Mv7PanelRig()
    {
        registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        database = Pxl::DbManager::createWorkingProject(registry.get(), nullptr,
                                                        folder.filePath(QStringLiteral("work/project")));
        manager = std::make_unique<PresetManager>(
            registry.get(), database.get(), &vendors, 16, nullptr,
            [](Pxa::DPreset *preset, Pxl::MeasurementListModel *measurements, QObject *parent) -> Pxl::FirSource * {
                return new Pxl::SignalFlowSim(preset, measurements, parent);
            });
        // The device switch comes before the copy below, so the three-output MV7 preset is what
        // the working preset finally holds.
        manager->switchDeviceType(134);
        // The working preset becomes a default preset of the MV7 family with
        // three outputs.
        std::unique_ptr<Pxa::DPreset> mv7(registry->createPreset(2000));
        mv7->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 3);
        // Copies the contents into the manager's own working preset instead of replacing the
        // object, so the temporary preset can be destroyed when the constructor ends.
        manager->workingPreset()->copyFrom(*mv7, true);
    }

    Pxa::DPreset *preset() const { return manager->workingPreset(); }

    // The order of these members matters. They are destroyed from last to first, so the manager
    // goes before the database, registry and vendor names it was given pointers to, and the
    // temporary folder is removed only after the database in it is closed.
    QTemporaryDir folder;
    Pxl::VendorNameMap vendors{{1, QStringLiteral("Kelvorn")}};
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::DbManager> database;
    std::unique_ptr<PresetManager> manager;
};

// Returns the item texts in index order, so comparing the list checks the order as well as the
// wording. The order counts because the stored mapping is derived from the item index.
QStringList mv7Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

// Each test makes its own rig and panel and finds the panel's widgets by object name, so renaming
// a widget breaks the lookups here.
class TestExportMv7GroupBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void channelBoxesEditTheMapping();
    void exportsWriteTheDocument();
    void refusedExportsAreShown_data();
    void refusedExportsAreShown();
};

// A box index is the stored output plus one: -1 is "Default" at index 0, 0 is "Out 1" at index 1.
// Map entries count from 0 and box names from 1, so entry 1 belongs to ch2Box and entry 3 to
// ch4Box.
void TestExportMv7GroupBox::channelBoxesEditTheMapping()
{
    Mv7PanelRig rig;
    // The map has a fourth entry although the preset has only three outputs: the number of MV7
    // channels does not follow the number of outputs.
    QVERIFY(rig.preset()->exists(Pxa::TIAddr{"device", "output-map", 3}));
    ExportMv7GroupBox panel(rig.manager.get());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(panel.title(), QStringLiteral("MV7"));
    auto *editor = panel.findChild<Mv7ChannelEditor *>(QStringLiteral("Mv7ChannelEditor"));
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("mV7Channel3Label"))->text(), QStringLiteral("→ MV7 Channel 3"));

    const int outputs = rig.preset()->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
    // With the rig's three outputs this becomes "Default", "Out 1", "Out 2", "Out 3".
    QStringList expected{"Default"};
    for (int b = 1; b <= outputs; ++b)
        expected << QStringLiteral("Out %1").arg(b);
    auto *ch2 = panel.findChild<QComboBox *>(QStringLiteral("ch2Box"));
    QCOMPARE(mv7Items(ch2), expected);
    QCOMPARE(ch2->currentIndex(), rig.preset()->value(Pxa::TIAddr{"device", "output-map", 1}).toInt() + 1);
    SAVE_SCREENSHOT(&panel, QStringLiteral("mv7panel_default"));

    // Choosing "Out 1" stores 0; going back to "Default" stores -1.
    ch2->setFocus();
    // Home goes to the first item whatever was selected before, so the following Down lands on
    // index 1 in any case.
    QTest::keyClick(ch2, Qt::Key_Home);
    QTest::keyClick(ch2, Qt::Key_Down);
    QCOMPARE(ch2->currentText(), QStringLiteral("Out 1"));
    QCOMPARE(rig.preset()->value(Pxa::TIAddr{"device", "output-map", 1}).toInt(), 0);
    QTest::keyClick(ch2, Qt::Key_Up);
    QCOMPARE(rig.preset()->value(Pxa::TIAddr{"device", "output-map", 1}).toInt(), -1);

    // A value set elsewhere shows in the box.
    QVERIFY(rig.preset()->setValue(Pxa::TIAddr{"device", "output-map", 3}, 1));
    QTRY_COMPARE(panel.findChild<QComboBox *>(QStringLiteral("ch4Box"))->currentText(), QStringLiteral("Out 2"));

    // One output fewer: every box offers one item fewer.
    rig.preset()->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), outputs - 1);
    // The box had outputs + 1 items, 4 for three outputs. With two outputs left it has 3, which
    // equals the old output count. It is polled, as the boxes may be refilled later.
    QTRY_COMPARE(ch2->count(), outputs);
    SAVE_SCREENSHOT(&panel, QStringLiteral("mv7panel_output_removed"));
}

void TestExportMv7GroupBox::exportsWriteTheDocument()
{
    Mv7PanelRig rig;
    Pxa::DPreset *preset = rig.preset();
    // Channels 0 and 2 are mapped and channel 1 is left at its default, so the document must
    // contain the first two and omit the one between them.
    QVERIFY(preset->setValue(Pxa::TIAddr{"device", "output-map", 0}, 1));
    QVERIFY(preset->setValue(Pxa::TIAddr{"device", "output-map", 2}, 0));
    ExportMv7GroupBox panel(rig.manager.get());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Has to exist before the first click, because it supplies the file dialog's answer and
    // records the message boxes.
    RecordingPrompterGuard prompter;
    QSignalSpy finished(&panel, &ExportMv7GroupBox::exportFinished);

    QTemporaryDir out;
    prompter->fileAnswer = out.filePath(QStringLiteral("plain.xml"));
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("exportMv7FirPlainButton")), Qt::LeftButton);
    // The export may finish during the click or later. The count is tested first because wait()
    // only notices signals that arrive after it is called, and would run into its timeout if the
    // only one had already come.
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    // The second signal argument is the error text, which is empty after a successful export.
    QCOMPARE(finished.last().at(1).toString(), QString());
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.at(0).caption, QStringLiteral("Export mv7 XML..."));
    QCOMPARE(prompter->fileDialogs.at(0).filter, QStringLiteral("MV7 FIR XML (*.xml)"));
    // The chosen path is remembered in the application settings.
    QCOMPARE(QSettings().value(QStringLiteral("mv7XmlExportPath")).toString(), prompter->fileAnswer);
    QFile plain(prompter->fileAnswer);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    const QByteArray plainBytes = plain.readAll();
    QVERIFY(plainBytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mv7-firdata version=\"1.0\">\n"));
    QVERIFY(plainBytes.contains(" <channel-data number=\"0\">\n"));
    QVERIFY(plainBytes.contains(" <channel-data number=\"2\">\n"));
    QVERIFY(!plainBytes.contains("number=\"1\""));

    prompter->fileAnswer = out.filePath(QStringLiteral("mv7.xml"));
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("exportMv7FirButton")), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.last().at(1).toString(), QString());
    QFile enciphered(prompter->fileAnswer);
    QVERIFY(enciphered.open(QIODevice::ReadOnly));
    // Deciphering has to give the plain export byte for byte. Both buttons must therefore write
    // the same document for an unchanged preset, with nothing in it that varies from run to run.
    QCOMPARE(Pxa::decryptCrcBlob(enciphered.readAll(), Pxa::CryptoSettings::presetPassPhrase()), plainBytes);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));

    // Cancelling the file dialog ends the export quietly.
    prompter->fileAnswer.clear();
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("exportMv7FirButton")), Qt::LeftButton);
    // The third dialog shows that the click did start an export and that it ended at the cancelled
    // dialog.
    QCOMPARE(prompter->fileDialogs.size(), 3);
    // Gives a late finish signal time to arrive, so the unchanged count of 2 below means
    // something.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 2);
    SAVE_SCREENSHOT(&panel, QStringLiteral("mv7panel_exported"));
}

void TestExportMv7GroupBox::refusedExportsAreShown_data()
{
    // "fault" selects the setup in the test and "message" is a part of the text the user must see.
    // The messages count from 1: map entry 0 holding 3 is reported as channel 1 mapped to output
    // 4.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing output") << "output" << "MV7 channel 1 is mapped to output 4, which the preset does not have.";
    QTest::newRow("unwritable folder") << "folder" << "could not be opened for writing";
}

void TestExportMv7GroupBox::refusedExportsAreShown()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    Mv7PanelRig rig;
    Pxa::DPreset *preset = rig.preset();
    QTemporaryDir out;
    QString path = out.filePath(QStringLiteral("mv7.xml"));
    if (fault == "output") {
        // Only outputs 0 and 1 remain, so the stored 3 points past the end of the list.
        rig.preset()->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 2);
        QVERIFY(preset->setValue(Pxa::TIAddr{"device", "output-map", 0}, 3));
    } else {
        // The mapping is valid here, so the path is the only thing left that can fail. The folder
        // named below is not created, and the file in it cannot be opened for writing.
        QVERIFY(preset->setValue(Pxa::TIAddr{"device", "output-map", 0}, 0));
        path = out.filePath(QStringLiteral("no-such-folder/mv7.xml"));
    }
    ExportMv7GroupBox panel(rig.manager.get());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    RecordingPrompterGuard prompter;
    QSignalSpy finished(&panel, &ExportMv7GroupBox::exportFinished);
    prompter->fileAnswer = path;
    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("exportMv7FirButton")), Qt::LeftButton);
    // The finish signal is expected after a failure too, so code waiting for the end of an export
    // is not left hanging.
    QVERIFY(finished.count() == 1 || finished.wait(60000));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("MV7 Export"));
    QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Critical);
    QVERIFY2(prompter->boxes.at(0).text.contains(message), qPrintable(prompter->boxes.at(0).text));
    // The signal carries the same text as the message box, so a listener learns the reason without
    // reading the box.
    QCOMPARE(finished.last().at(1).toString(), prompter->boxes.at(0).text);
    QVERIFY(!QFile::exists(path));
    // Looks beyond the requested name, so a partly written file left in the folder under another
    // name would be noticed too.
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

HALCYRA_WIDGET_TEST_MAIN(TestExportMv7GroupBox)
#include "tst_exportmv7groupbox.moc"
