/*
 * Tests the preset list view's context menu and key handling, the list model that offers FIR
 * channels, and the dialog that picks presets out of another project file. The view tests feed the
 * widget a plain string list and record its signals, so a requested move or delete never alters
 * the rows. The FIR test edits the working preset of a rig and reads the model again after each
 * change. The import test builds one file per data row, hands its path to the dialog and checks
 * the resulting state number, text and widgets. Qt Test runs initTestCase() first, and each
 * _data() function supplies the rows for the test of the same name.
 */
#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringListModel>
#include <QtTest>

#include "designer/presetlist/presetfirchannelmodel.h"
#include "designer/presetlist/presetimportdialog.h"
#include "designer/presetlist/zorpresetlistview.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "support/designerrig.h"
#include "support/projectfiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxa::TIAddr;

namespace {

// Sets the device type of a fixture project file.
bool presetListSetType(const QString &path, int type)
{
    // Stays false when the database cannot be opened, so callers see one failure value for both a
    // failed open and a failed statement.
    bool ok = false;
    {
        // The inner block destroys the query and the database handle before removeDatabase() runs.
        // Qt requires this: removing a connection that is still referenced gives a warning and
        // leaves the remaining handles unusable. The connection has its own name, so the default
        // connection is left alone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("presetlisttype"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            // There is no WHERE clause, so every row of project_settings gets the type. The result
            // says that the statement ran, not that a row was changed.
            ok = query.exec(QStringLiteral("UPDATE project_settings SET device_type_id = %1").arg(type));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("presetlisttype"));
    return ok;
}

// A device type other than 141 whose preset type is (same) or is not that of 141.
int presetListOtherType(bool samePresetType)
{
    // Candidates are tried in this order and the first match wins. The comparison with 141 yields
    // true or false and is then matched against samePresetType, so one loop serves both questions.
    for (int type : {134, 135, 140, 142, 143, 144, 150, 154, 176, 64, 65, 2, 3}) {
        if (type == 141)
            continue;
        if ((Pxl::presetTypeIdForDeviceType(type) == Pxl::presetTypeIdForDeviceType(141)) == samePresetType)
            return type;
    }
    // No candidate fits; importStates() skips its data row on this negative value.
    return -1;
}

} // namespace

class TestPresetList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void contextMenuByRightClick();
    void keys();
    void firChannels();
    void importStates_data();
    void importStates();

private:
    // Shared by all rows of importStates(), which keeps them apart with one subfolder each. The
    // directory is removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestPresetList::initTestCase()
{
    // Done once before any other test, so that the types are registered by the time signals and
    // variants carry them. A failure in this function makes Qt Test skip the remaining tests.
    Pxl::registerMetaTypes();
    QVERIFY(m_dir.isValid());
}

void TestPresetList::contextMenuEntries_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");
    // The flags follow the menu order without the separator. With 3 presets, row 0 cannot go up,
    // row 2 cannot go down, and a list of one preset also refuses deletion.
    QTest::addColumn<QList<bool>>("enabled"); // up, down, delete
    QTest::newRow("only preset") << 1 << 0 << QList<bool>{false, false, false};
    QTest::newRow("first") << 3 << 0 << QList<bool>{false, true, true};
    QTest::newRow("middle") << 3 << 1 << QList<bool>{true, true, true};
    QTest::newRow("last") << 3 << 2 << QList<bool>{true, false, true};
}

void TestPresetList::contextMenuEntries()
{
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(QList<bool>, enabled);
    QStringList names;
    for (int i = 0; i < rows; ++i)
        names << QStringLiteral("Preset %1").arg(i);
    QStringListModel model(names);
    ZorPresetListView view;
    view.setModel(&model);
    // The menu has the view as parent but is owned here. Being declared after the view, it is
    // destroyed first and detaches itself, so the view does not delete it a second time.
    std::unique_ptr<QMenu> menu(view.createRowMenu(row, &view));
    QList<QAction *> actions;
    // Separators are dropped so that indexes 0, 1 and 2 mean up, down and delete. The separator's
    // own place, between down and delete, is checked on the unfiltered list.
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            actions << action;
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Move \"Preset %1\" up in list").arg(row));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Move \"Preset %1\" down in list").arg(row));
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Delete \"Preset %1\"").arg(row));
    QCOMPARE(menu->actions().at(2)->isSeparator(), true);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(actions.at(i)->isEnabled(), enabled.at(i));

    // The spies are attached before any action is triggered, as a spy records only what is emitted
    // after its construction.
    QSignalSpy swaps(&view, &ZorPresetListView::presetSwapRequested);
    QSignalSpy deletes(&view, &ZorPresetListView::deleteRequested);
    for (QAction *action : actions)
        if (action->isEnabled())
            action->trigger();
    // Expected swaps are pairs of source and target row, in trigger order. For row 1 of 3 they are
    // {1, 0} and then {1, 2}; for row 0 only {0, 1}.
    QList<QList<int>> expected;
    if (enabled.at(0))
        expected << QList<int>{row, row - 1};
    if (enabled.at(1))
        expected << QList<int>{row, row + 1};
    QCOMPARE(swaps.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE((QList<int>{swaps.at(i).at(0).toInt(), swaps.at(i).at(1).toInt()}), expected.at(i));
    QCOMPARE(deletes.size(), enabled.at(2) ? 1 : 0);
}

void TestPresetList::contextMenuByRightClick()
{
    QStringListModel model({"A", "B", "C"});
    ZorPresetListView view;
    view.setModel(&model);
    view.resize(200, 150);
    view.show();
    // The row geometry and the global position used below need a view that is laid out and on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(model.index(0, 0));
    QSignalSpy deletes(&view, &ZorPresetListView::deleteRequested);
    const QPoint second = view.visualRect(model.index(1, 0)).center();
    // A right-click does not select; the menu opened by the context event
    // offers the row under the pointer.
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, second);
    QCOMPARE(view.currentIndex().row(), 0);
    bool picked = false;
    // The timer is armed before the context event is sent, because the menu is expected to run its
    // own event loop inside that call. The callback then fires while the popup is open and can
    // operate it.
    QTimer::singleShot(50, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        SAVE_SCREENSHOT(menu, QStringLiteral("presetlistview-menu"));
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Delete \"B\"")) {
                picked = true;
                // Making the entry active first lets the Return key trigger it, as a user would
                // with the keyboard.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        // Without a matching entry the menu is closed, so that sendEvent() can return and the test
        // fails on picked instead of hanging.
        menu->close();
    });
    // The position is given both in viewport coordinates, which find the row, and in global ones,
    // which place a popup.
    QContextMenuEvent event(QContextMenuEvent::Mouse, second, view.viewport()->mapToGlobal(second));
    QApplication::sendEvent(view.viewport(), &event);
    QVERIFY(picked);
    QCOMPARE(deletes.size(), 1);
    QCOMPARE(deletes.at(0).at(0).toInt(), 1);
    // Deleting by menu concerns row 1 while the current row remains 0, so the request must carry
    // the clicked row and not the current one.
    QCOMPARE(view.currentIndex().row(), 0);
}

void TestPresetList::keys()
{
    QStringListModel model({"A", "B", "C"});
    ZorPresetListView view;
    view.setModel(&model);
    view.show();
    QSignalSpy swaps(&view, &ZorPresetListView::presetSwapRequested);
    QSignalSpy current(&view, &ZorPresetListView::sigCurrentChanged);
    view.setCurrentIndex(model.index(1, 0));
    // The spy is attached before the index is set, so the step to row 1 must be reported exactly
    // once.
    QCOMPARE(current.size(), 1);
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;

    QTest::keyClick(&view, Qt::Key_Down, both);
    QCOMPARE(view.currentIndex().row(), 1); // the press is swallowed: no navigation
    QCOMPARE(swaps.size(), 1);
    QCOMPARE(swaps.at(0).at(0).toInt(), 1);
    QCOMPARE(swaps.at(0).at(1).toInt(), 2);
    // Some platforms add the keypad modifier to arrow keys, so the shortcut has to match with it
    // present. The current row is still 1 here, which makes the target row 0.
    QTest::keyClick(&view, Qt::Key_Up, both | Qt::KeypadModifier);
    QCOMPARE(swaps.size(), 2);
    QCOMPARE(swaps.at(1).at(1).toInt(), 0);

    // Nothing to move on the last row, but the key is still taken.
    view.setCurrentIndex(model.index(2, 0));
    QTest::keyClick(&view, Qt::Key_Down, both);
    QCOMPARE(swaps.size(), 2);
    QCOMPARE(view.currentIndex().row(), 2);
    // Plain keys navigate as usual and move nothing.
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.currentIndex().row(), 1);
    // Control alone is not the shortcut; both Control and Shift are needed for a swap.
    QTest::keyClick(&view, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(swaps.size(), 2);
}

void TestPresetList::firChannels()
{
    DesignerRig rig;
    Pxa::DPreset *preset = rig.manager->workingPreset();
    PresetFirChannelModel model;
    // The tester checks the model's general consistency from here on, including across
    // setPreset(), and reports violations as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    // Without a preset there are no rows, so index(0, 0) is invalid and data() must cope with it.
    QVERIFY(!model.data(model.index(0, 0)).isValid());
    model.setPreset(preset);
    const int outputs = preset->childCount(TIAddr{"device"}, QStringLiteral("output"));
    QCOMPARE(model.rowCount(), outputs);
    // The steps below address outputs 0 and 1.
    QVERIFY(outputs >= 2);

    // Output 0: active, imported, 3 taps: selectable.
    preset->setValue(TIAddr{"device", "output", 0, "crossover-fir", "active"}, true);
    preset->item(TIAddr{"device", "output", 0, "crossover-fir", "algorithm-id"})->setValue(254);
    preset->item(TIAddr{"device", "output", 0, "fir"})->setValue(QVariant::fromValue(FloatVector{1, 2, 3}));
    // Output 1: active, taps but algorithm 0: listed, not selectable.
    preset->setValue(TIAddr{"device", "output", 1, "crossover-fir", "active"}, true);
    preset->item(TIAddr{"device", "output", 1, "fir"})->setValue(QVariant::fromValue(FloatVector{1}));

    // The first line of the text is the channel label, which depends on the preset, so it is taken
    // from the model itself. Only the second line, which describes the FIR, is compared with fixed
    // wording.
    const QString label0 = model.channelText(0).section('\n', 0, 0);
    QCOMPARE(model.channelText(0), label0 + QStringLiteral("\nImported (3 Taps)"));
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(model.channelText(1).section('\n', 1), QStringLiteral("FIR invalid (1 Taps)"));
    QCOMPARE(model.flags(model.index(1, 0)), Qt::NoItemFlags);
    QCOMPARE(model.data(model.index(0, 0)).toString(), model.channelText(0));
    QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());

    // Active with 0 taps: not selectable; inactive: "(No FIR)".
    preset->item(TIAddr{"device", "output", 0, "fir"})->setValue(QVariant::fromValue(FloatVector()));
    QCOMPARE(model.flags(model.index(0, 0)), Qt::NoItemFlags);
    preset->setValue(TIAddr{"device", "output", 1, "crossover-fir", "active"}, false);
    QCOMPARE(model.channelText(1).section('\n', 1), QStringLiteral("(No FIR)"));
}

void TestPresetList::importStates_data()
{
    QTest::addColumn<QString>("file"); // how the selected file is made
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    // True for the two rows in which the device types differ, where the text also shows the
    // current and the selected project type under headings.
    QTest::addColumn<bool>("headers");
    QTest::newRow("nothing") << "none" << 0 << "Please select a Designer Project File to the left." << false;
    QTest::newRow("folder") << "folder" << 0 << "Please select a Designer Project File to the left." << false;
    QTest::newRow("other extension") << "txt" << 0 << "Please select a Designer Project File to the left." << false;
    QTest::newRow("vanished file") << "vanished" << 1 << "I cannot open this file." << false;
    QTest::newRow("demo version") << "vm1" << 2 << "This file is not in a format that I can read." << false;
    QTest::newRow("not a database") << "garbage" << 2 << "This file is not in a format that I can read." << false;
    QTest::newRow("newer version") << "v9" << 2 << "This file is not in a format that I can read." << false;
    QTest::newRow("incompatible type")
        << "other-pti" << 3
        << "Presets cannot be imported from this project, as it belongs to an incompatible device type" << true;
    QTest::newRow("same preset type") << "same-pti" << 4 << "Selected presets will on import be converted." << true;
    QTest::newRow("same type") << "v8" << 5 << "The presets selected below will be imported:" << false;
}

void TestPresetList::importStates()
{
    QFETCH(QString, file);
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(bool, headers);

    // The row's tag names the folder, for example "other extension" becomes "other-extension".
    // Files of one row therefore never appear in the dialog of another.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir().mkpath(folder));
    QString path;
    if (file == QLatin1String("folder")) {
        // The directory carries the project extension, so it can only be turned down for being a
        // directory.
        path = folder + QStringLiteral("/sub.zorp");
        QVERIFY(QDir().mkpath(path));
    } else if (file == QLatin1String("txt")) {
        path = folder + QStringLiteral("/project.txt");
        // The content is a proper project, which leaves the extension as the sole reason for
        // refusal.
        QVERIFY(ProjectFiles::makeProjectFile(path, 8));
    } else if (file == QLatin1String("garbage")) {
        path = folder + QStringLiteral("/garbage.zorp");
        // The file object goes out of scope at the end of this branch, which flushes and closes it
        // before the dialog reads the path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a project at all") > 0);
    } else if (file == QLatin1String("vanished")) {
        // Only the path is set and nothing is created, so the dialog is given a file that does not
        // exist.
        path = folder + QStringLiteral("/gone.zorp");
    } else if (file == QLatin1String("vm1")) {
        path = folder + QStringLiteral("/demo.zorp");
        QVERIFY(ProjectFiles::makeProjectFile(path, -1));
    } else if (file != QLatin1String("none")) {
        path = folder + QStringLiteral("/project.zorp");
        // Rows "v8", "other-pti" and "same-pti" all start from version 8; the latter two then have
        // their device type rewritten.
        QVERIFY(ProjectFiles::makeProjectFile(path, file == QLatin1String("v9") ? 9 : 8));
        if (file == QLatin1String("other-pti") || file == QLatin1String("same-pti")) {
            const int type = presetListOtherType(file == QLatin1String("same-pti"));
            if (type < 0)
                QSKIP("no device type of that kind in the registry");
            QVERIFY(presetListSetType(path, type));
        }
    }

    DesignerRig rig;
    PresetImportDialog dialog(rig.registry.get(), 141, folder);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (!path.isEmpty())
        emit dialog.fileDialog()->currentChanged(path);
    QCOMPARE(dialog.state(), state);
    const QString info = dialog.infoLabel()->text();
    QVERIFY2(info.endsWith(QStringLiteral("<p>%1</p>").arg(text)), qPrintable(info));
    QCOMPARE(info.contains(QStringLiteral("<h3>Current Project Type</h3>")), headers);
    QCOMPARE(info.contains(QStringLiteral("<h3>Selected Project Type</h3>")), headers);
    // The thresholds differ on purpose: in state 3 the presets can be seen but not chosen, while
    // states 4 and 5 also allow importing.
    QCOMPARE(dialog.presetView()->isVisible(), state >= 3);
    QCOMPARE(dialog.presetView()->isEnabled(), state >= 4);
    QCOMPARE(dialog.isImportable(), state >= 4);

    auto *box = dialog.fileDialog()->findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QPushButton *import = box->button(QDialogButtonBox::Open);
    QVERIFY(import);
    QCOMPARE(import->text(), QStringLiteral("Import Presets"));
    // Polled rather than compared once, as the button may reach its final state only after further
    // events are processed.
    QTRY_COMPARE(import->isEnabled(), state >= 4);

    if (state >= 4) {
        // Every preset of the project is preselected.
        const int rows = dialog.sourceDatabase()->presetModel()->rowCount();
        QVERIFY(rows > 0);
        QCOMPARE(dialog.selectedPresetIds().size(), rows);
    } else {
        QVERIFY(dialog.selectedPresetIds().isEmpty());
    }
    SAVE_SCREENSHOT(&dialog, QStringLiteral("presetimport-state%1-%2")
                                 .arg(state)
                                 .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
}

// The test class is declared in a source file, so its generated moc code has to be included after
// it.
HALCYRA_WIDGET_TEST_MAIN(TestPresetList)
#include "tst_presetlist.moc"
