// The EQ editor and the copy of EQ elements to sibling channels over
// developer presets of the registry, driven as a user would: the add button,
// the Room EQ and Master EQ views of one list, the column proportions, and the
// copy dialog with its refused siblings.
#include "common/tables/windowstylesheets.h"
#include "designer/editors/copyeqstosiblingsdialog.h"
#include "designer/editors/eqeditor.h"
#include "designer/editors/siblinglistmodel.h"

#include "common/models/developereqtablemodel.h"
#include "common/models/zordeveloperfiltertablemodel.h"
#include "common/plots/curveplotcurve.h"
#include "common/plots/eqgui.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/metatypes.h"
#include "pxl/rules/outputlayout.h"
#include "support/developerpresets.h"
#include "support/editorsteps.h"
#include "support/pythonoracle.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

#include <QAbstractItemModelTester>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

using Pxa::TIAddr;

// Addresses the channel itself, with kind being "input" or "output"; the tests append child names
// such as "eq" to it.
TIAddr eqChannel(const char *kind, int index)
{
    return TIAddr{"device", kind, index};
}

// The "is-special" flags of a channel's "eq" elements (false where missing),
// in order; frequencies mark which element is which.
QList<QPair<double, bool>> eqElements(const Pxa::DPreset &preset, const TIAddr &channel)
{
    QList<QPair<double, bool>> elements;
    for (const Pxa::TreeItem *eq : preset.item(channel)->children(QStringLiteral("eq"))) {
        // Some preset families have no such child, so the pointer is tested before it is read.
        // Their elements then compare by frequency with a flag of false.
        const Pxa::TreeItem *special = eq->findChild(QStringLiteral("is-special"));
        elements << qMakePair(eq->childValue(QStringLiteral("frequency")).toDouble(),
                              special && special->value().toBool());
    }
    return elements;
}

// Gives a channel the elements (frequency, special flag) in order.
void setEqElements(Pxa::DPreset &preset, const TIAddr &channel, const QList<QPair<double, bool>> &elements)
{
    Pxa::TreeItem *item = preset.item(channel);
    // The count comes first so that an element exists at each index the loop touches. A flag given
    // for an element without the "is-special" child is dropped: {150, true} then reads back as
    // {150, false}.
    item->setChildCount(QStringLiteral("eq"), elements.size());
    for (int i = 0; i < elements.size(); ++i) {
        Pxa::TreeItem *eq = item->child(QStringLiteral("eq"), i);
        eq->setChildValue(QStringLiteral("frequency"), elements.at(i).first);
        if (eq->hasChild(QStringLiteral("is-special")))
            eq->setChildValue(QStringLiteral("is-special"), elements.at(i).second);
    }
}

// The limit comes from the item's own description, so it follows the preset type instead of being
// fixed in the tests.
int maxEqs(const Pxa::DPreset &preset, const TIAddr &channel)
{
    return preset.item(channel)->description()->childSpec(QStringLiteral("eq")).maxCount;
}

// The copy dialog the editor opened.
CopyEqsToSiblingsDialog *openedCopyDialog(EqEditor &editor)
{
    // The click returns while the dialog is still open, which lets a test go on to drive it. The
    // result is null when no dialog appeared or it was not exposed in time, so callers verify it
    // before use.
    QTest::mouseClick(editor.copyButton(), Qt::LeftButton);
    auto *dialog = editor.findChild<CopyEqsToSiblingsDialog *>(QStringLiteral("CopyEqsToSiblingsDialog"));
    if (dialog && !QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

QList<int> selectedSiblings(CopyEqsToSiblingsDialog *dialog)
{
    // Sibling indexes, not row numbers: the source channel has no row, so with output 1 as the
    // source, rows 0 and 1 stand for outputs 0 and 2. They are sorted because the selection model
    // promises no order.
    QList<int> indexes;
    auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
    for (const QModelIndex &row : list->selectionModel()->selectedRows())
        indexes << row.data(SiblingListModel::SiblingIndexRole).toInt();
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace

// The tests take their presets from m_presets, bring the channels to a known state and then act
// through the editor, the dialog or the sibling model. Results are read back from the preset
// itself, so a view that merely looks right does not pass.
class TestEqEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void outputEqEditorAddsElements_data();
    void outputEqEditorAddsElements();
    void roomAndMasterViewsSplitOneList();
    void columnsKeepTheirProportions();
    void filterTableFollowsTheChannelsSpecialFlag();
    void copiesRoomEqsKeepingMasterEqs();
    void copyOfAllEqsTakesTheTargetsFlag_data();
    void copyOfAllEqsTakesTheTargetsFlag();
    void fullSiblingsAreRefused();
    void refusedTargetStaysWhole();
    void targetFilledMeanwhileIsLeftOut();
    void siblingModelPassesTheModelTester();
    void presetBoolValueFallsBackToTheDefault();
    void elementsWithoutTheFlagCountAsMasterEqs();
    void narrowBellIsDrawnAtItsDepth_data();
    void narrowBellIsDrawnAtItsDepth();

private:
    DeveloperPresets m_presets;
};

void TestEqEditor::outputEqEditorAddsElements_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::newRow("6500") << 6500;
    QTest::newRow("2000") << 2000;
    QTest::newRow("4000") << 4000;
}

void TestEqEditor::outputEqEditorAddsElements()
{
    QFETCH(int, presetTypeId);
    auto preset = m_presets.make(presetTypeId);
    // The second output gives the copy button a target and is the channel the editor moves to
    // later.
    setDeviceChildCount(*preset, QStringLiteral("output"), 2);
    const TIAddr output = eqChannel("output", 0);
    preset->item(output)->setChildCount(QStringLiteral("eq"), 0);
    // The preset is asked whether it has this child, so the test needs no list of which types do.
    // Where it exists it is switched on, and a new element is then expected to start with
    // "is-special" set.
    const TIAddr iirs = output.child(QStringLiteral("iirs-configurable"));
    const bool hasIirs = preset->exists(iirs);
    if (hasIirs)
        preset->setValue(iirs, true);

    DeveloperEqTableModel model;
    EqEditor editor;
    editor.setUp(preset.get(), &model, QStringLiteral("EQ"), output, true);
    editor.setColumnProportions({0.09, 0.30, 0.22, 0.15, 0.15, 0.09});
    editor.resize(500, 400);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.addButton()->text(), QStringLiteral("Add EQ"));
    QCOMPARE(editor.copyButton()->text(), QStringLiteral("Copy EQ to..."));
    QVERIFY(editor.copyButton()->isEnabled());
    QVERIFY(editor.plot()->isVisibleTo(&editor));
    QCOMPARE(editor.plot()->model(), &model);

    // Created after the set-up, so that it records the changes of the click and not those of the
    // preparation.
    PresetChangeWatch watch(*preset);
    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(preset->childCount(output, QStringLiteral("eq")), 1);
    QVERIFY(preset->value(output.child(QStringLiteral("eq")).child(QStringLiteral("active"))).toBool());
    if (hasIirs)
        QVERIFY(preset->value(output.child(QStringLiteral("eq")).child(QStringLiteral("is-special"))).toBool());
    // Only the new element appeared.
    for (const QString &changed : watch.take())
        QVERIFY2(changed.startsWith(output.child(QStringLiteral("eq")).toString()), qPrintable(changed));
    settleForScreenshot(&editor);
    SAVE_SCREENSHOT(&editor, QStringLiteral("eqeditor_output_%1").arg(presetTypeId));

    // Moved to the second output, the editor edits that one's list.
    editor.setBaseAddress(eqChannel("output", 1));
    // The test never sets the list of output 1, so the model is compared with the preset and not
    // with a fixed number.
    QCOMPARE(model.rowCount(), preset->childCount(eqChannel("output", 1), QStringLiteral("eq")));
    QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    QCOMPARE(model.rowCount(), preset->childCount(eqChannel("output", 1), QStringLiteral("eq")));
    // The click added an element to output 1; output 0 must still have its single one.
    QCOMPARE(preset->childCount(output, QStringLiteral("eq")), 1);
    editor.setBaseAddress(output);
    QCOMPARE(model.rowCount(), 1);

    // At the maximum the add button is disabled.
    const int max = maxEqs(*preset, output);
    // Each click adds one row, which is what ends the loop.
    while (model.rowCount() < max)
        QTest::mouseClick(editor.addButton(), Qt::LeftButton);
    QCOMPARE(preset->childCount(output, QStringLiteral("eq")), max);
    QVERIFY(!editor.addButton()->isEnabled());

    // A single output: nothing to copy to.
    preset->item(output)->setChildCount(QStringLiteral("eq"), 0);
    // The list was emptied first because it stood at its maximum, where the add button would be
    // disabled for that reason and the check below could not hold.
    setDeviceChildCount(*preset, QStringLiteral("output"), 1);
    EqEditor single;
    DeveloperEqTableModel singleModel;
    single.setUp(preset.get(), &singleModel, QStringLiteral("EQ"), output, true);
    QVERIFY(!single.copyButton()->isEnabled());
    QVERIFY(single.addButton()->isEnabled());

    // Without copying the button is hidden.
    EqEditor noCopy;
    DeveloperEqTableModel noCopyModel;
    // The last argument turns copying off. The title passed here also forms the text of the add
    // button.
    noCopy.setUp(preset.get(), &noCopyModel, QStringLiteral("Target Response EQ"), output, false);
    // This editor is never shown, so isVisible() would be false in either case; isVisibleTo()
    // tells whether the button itself was hidden.
    QVERIFY(!noCopy.copyButton()->isVisibleTo(&noCopy));
    QCOMPARE(noCopy.addButton()->text(), QStringLiteral("Add Target Response EQ"));
}

void TestEqEditor::roomAndMasterViewsSplitOneList()
{
    auto preset = m_presets.make(6500);
    const TIAddr input = eqChannel("input", 0);
    // One element of each kind: row 0 of the whole list is the master element at 100 Hz, row 1 the
    // room element at 200 Hz.
    setEqElements(*preset, input, {{100, false}, {200, true}});
    DeveloperEqTableModel model;
    EqEditor master;
    EqEditor room;
    master.setUp(preset.get(), &model, QStringLiteral("Master EQ"), input, true);
    // Both editors share one model, and the filter belongs to the editor. With it set, the
    // editor's table and plot work on a filtered model, whose row numbers differ from those of the
    // shared one.
    master.setSpecialFilter(EqEditor::NonSpecialOnly);
    room.setUp(preset.get(), &model, QStringLiteral("Room EQ"), input, true);
    room.setSpecialFilter(EqEditor::SpecialOnly);
    master.show();
    room.show();
    QVERIFY(QTest::qWaitForWindowExposed(&room));
    QCOMPARE(master.table()->model()->rowCount(), 1);
    QCOMPARE(room.table()->model()->rowCount(), 1);
    QCOMPARE(room.plot()->model(), room.table()->model());
    // A band hovered in the room view is the model's row of that element.
    emit room.plot()->eqHovered(0);
    // Row 0 of the room view is the 200 Hz element, row 1 of the shared model, so the hovered row
    // has to be mapped before it is highlighted. The value -1 stands for no band and clears the
    // highlight.
    QCOMPARE(model.highlightedRow(), 1);
    emit room.plot()->eqHovered(-1);
    QCOMPARE(model.highlightedRow(), -1);

    PresetChangeWatch watch(*preset);
    QTest::mouseClick(room.addButton(), Qt::LeftButton);
    QCOMPARE(eqElements(*preset, input).size(), 3);
    // An added element goes to the end of the common list and takes the flag of the view it was
    // added from. Otherwise it would vanish from that view and turn up in the other.
    QVERIFY(eqElements(*preset, input).last().second);
    QCOMPARE(room.table()->model()->rowCount(), 2);
    QCOMPARE(master.table()->model()->rowCount(), 1);
    // Two elements were there before, so the new one has index 2, and changes are allowed under
    // that address alone.
    for (const QString &changed : watch.take())
        QVERIFY2(changed.startsWith(input.child(QStringLiteral("eq"), 2).toString()), qPrintable(changed));
    settleForScreenshot(&room);
    SAVE_SCREENSHOT(&room, QStringLiteral("eqeditor_room"));

    QTest::mouseClick(master.addButton(), Qt::LeftButton);
    QCOMPARE(eqElements(*preset, input).size(), 4);
    QVERIFY(!eqElements(*preset, input).last().second);
    QCOMPARE(master.table()->model()->rowCount(), 2);
    QCOMPARE(room.table()->model()->rowCount(), 2);
    settleForScreenshot(&master);
    SAVE_SCREENSHOT(&master, QStringLiteral("eqeditor_master"));

    // Back to the whole list.
    room.setSpecialFilter(EqEditor::AllElements);
    // Without a filter the table sits directly on the shared model again, so its rows need no
    // mapping.
    QCOMPARE(room.table()->model(), &model);
    QCOMPARE(room.table()->model()->rowCount(), 4);
}

void TestEqEditor::columnsKeepTheirProportions()
{
    auto preset = m_presets.make(6500);
    const TIAddr output = eqChannel("output", 0);
    preset->item(output)->setChildCount(QStringLiteral("eq"), 2);
    DeveloperEqTableModel model;
    EqEditor editor;
    editor.setUp(preset.get(), &model, QStringLiteral("EQ"), output, false);
    editor.setColumnProportions({0.08, 0.23, 0.23, 0.16, 0.11, 0.19});
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Resized so that the table's viewport is 800 pixels wide: every share
    // holds its header.
    QCOMPARE(editor.table()->styleSheet(), PxaGui::WindowStyleSheets::tableHover());
    // What the table needs around its viewport, and what the editor needs around the table. Adding
    // both to the wanted 800 gives the editor width at which the shares can be checked in whole
    // pixels.
    const int frame = editor.table()->width() - editor.table()->viewport()->width();
    const int outside = editor.width() - editor.table()->width();
    editor.resize(800 + frame + outside, 420);
    // The layout may pass the new size on only when events are processed, so the width is waited
    // for.
    QTRY_COMPARE(editor.table()->viewport()->width(), 800);
    // 800 times 0.23 is 184; the two columns below have 0.08 and 0.16 of 800, which is 64 and 128.
    QCOMPARE(editor.table()->columnWidth(1), 184);
    QCOMPARE(editor.table()->columnWidth(0), 64);
    QCOMPARE(editor.table()->columnWidth(3), 128);
    settleForScreenshot(&editor);
    SAVE_SCREENSHOT(&editor, QStringLiteral("eqeditor_columns_800"));
    // Half pixels round up: 0.044375 of 800 is 35.5.
    editor.setColumnProportions({0.044375, 0.23, 0.23, 0.16, 0.11, 0.19});
    // The new shares apply at once, without a resize.
    QCOMPARE(editor.table()->columnWidth(0), 36);

    // Narrow: a share too small for its header gets the header's width,
    // taken from the columns with room to spare.
    editor.resize(300 + frame + outside, 420);
    QTRY_COMPARE(editor.table()->viewport()->width(), 300);
    QHeaderView *header = editor.table()->horizontalHeader();
    // At 300 pixels a share of 0.11 is just 33 pixels, so narrow columns depend on the header's
    // minimum. A column with an empty title has no text to hold and is skipped.
    for (int column = 0; column < editor.columnProportions().size(); ++column) {
        const QString title = model.headerData(column, Qt::Horizontal).toString();
        if (!title.isEmpty())
            QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(title), qPrintable(title));
    }
}

void TestEqEditor::filterTableFollowsTheChannelsSpecialFlag()
{
    auto preset = m_presets.make(6500);
    const TIAddr output = eqChannel("output", 0);
    const TIAddr special = output.child(QStringLiteral("is-special"));
    QVERIFY(preset->exists(special));
    // Set before the editor is built, so that the test starts from the plain column layout
    // whatever the preset's own default is.
    preset->setValue(special, false);
    ZorDeveloperFilterTableModel model;
    EqEditor editor;
    editor.setUp(preset.get(), &model, QStringLiteral("IIR Filter"), output, false);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QVERIFY(!editor.plot()->isVisibleTo(&editor));
    // Column 5 is hidden while the channel's flag is off, and its share in the list below is 0.
    // The other shares add up to 1, so the table is still filled.
    QVERIFY(editor.table()->isColumnHidden(5));
    QCOMPARE(editor.columnProportions(), (QList<double>{0.08, 0.28, 0.24, 0.2, 0.12, 0, 0.08}));

    // Wide enough for every share to hold its header.
    editor.resize(1200, 420);
    preset->setValue(special, true);
    // Checked straight after the preset changed, with no event processing between: the editor has
    // to follow the flag from within the change itself.
    QVERIFY(!editor.table()->isColumnHidden(5));
    QCOMPARE(editor.columnProportions(), (QList<double>{0.08, 0.23, 0.23, 0.16, 0.11, 0.11, 0.08}));
    QTRY_VERIFY(editor.table()->viewport()->width() > 1100);
    // The expected width uses the same rounding as the editor. In a viewport of 1160 pixels, 0.23
    // gives 266.8, rounded to 267, and anything from 264 to 270 passes.
    const int width = editor.table()->viewport()->width();
    // Its share, less the pixels a header too wide for its own share takes.
    QVERIFY(std::abs(editor.table()->columnWidth(1) - int(std::floor(width * 0.23 + 0.5))) <= 3);
    settleForScreenshot(&editor);
    SAVE_SCREENSHOT(&editor, QStringLiteral("eqeditor_filters_special"));
}

void TestEqEditor::copiesRoomEqsKeepingMasterEqs()
{
    auto preset = m_presets.make(6500);
    setDeviceChildCount(*preset, QStringLiteral("input"), 2);
    const TIAddr input0 = eqChannel("input", 0);
    const TIAddr input1 = eqChannel("input", 1);
    QVERIFY(preset->exists(input1));
    setEqElements(*preset, input0, {{100, false}, {200, true}, {300, true}});
    // The room element stands first here, so the result shows both rules at once: 1000 has to go,
    // while 2000 and 3000 stay in their order and move up in front of the copied ones.
    setEqElements(*preset, input1, {{1000, true}, {2000, false}, {3000, false}});

    DeveloperEqTableModel model;
    EqEditor room;
    room.setUp(preset.get(), &model, QStringLiteral("Room EQ"), input0, true);
    room.setSpecialFilter(EqEditor::SpecialOnly);
    room.show();
    QVERIFY(QTest::qWaitForWindowExposed(&room));
    CopyEqsToSiblingsDialog *dialog = openedCopyDialog(room);
    QVERIFY(dialog);
    // The dialog builds its title and its warning from the title given to the editor, so "Room EQ"
    // appears in both.
    QCOMPARE(dialog->windowTitle(),
             QStringLiteral("Copy Room EQ from %1 to sibling channels").arg(Pxl::channelLabel(*preset, input0)));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("warningText"))->text(),
             QStringLiteral("All Room EQs in the selected channels will be overwritten. Please be careful!"));
    // A sibling that can receive the copy starts out selected. Pressing OK without touching the
    // list therefore copies to it.
    QVERIFY(selectedSiblings(dialog).contains(1));
    settleForScreenshot(dialog);
    SAVE_SCREENSHOT(dialog, QStringLiteral("copyeqs_room"));

    PresetChangeWatch watch(*preset);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    // Input 1 keeps its master EQs in place and gets input 0's room EQs after them.
    QCOMPARE(eqElements(*preset, input1),
             (QList<QPair<double, bool>>{{2000, false}, {3000, false}, {200, true}, {300, true}}));
    QCOMPARE(eqElements(*preset, input0), (QList<QPair<double, bool>>{{100, false}, {200, true}, {300, true}}));
    // The slash restricts the check to addresses below input 0: none of the source's own values
    // may be reported as changed.
    for (const QString &changed : watch.take())
        QVERIFY2(!changed.startsWith(input0.toString() + QLatin1Char('/')), qPrintable(changed));
    // The closed dialog goes away only once events are processed. It has to be gone before the
    // next one is opened, since openedCopyDialog searches by object name and could return the old
    // one.
    QTRY_VERIFY(!room.findChild<CopyEqsToSiblingsDialog *>());

    // Cancel copies nothing.
    dialog = openedCopyDialog(room);
    QVERIFY(dialog);
    QTest::mouseClick(
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel),
        Qt::LeftButton);
    // The earlier take() emptied the record, so anything found here would come from the second
    // dialog.
    QCOMPARE(watch.take(), QStringList());
}

void TestEqEditor::copyOfAllEqsTakesTheTargetsFlag_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::newRow("6500") << 6500;
    QTest::newRow("2000") << 2000;
    QTest::newRow("4000") << 4000;
}

void TestEqEditor::copyOfAllEqsTakesTheTargetsFlag()
{
    QFETCH(int, presetTypeId);
    auto preset = m_presets.make(presetTypeId);
    // The source is the middle one of three outputs, so row numbers and sibling indexes differ:
    // row 1 of the list is output 2.
    setDeviceChildCount(*preset, QStringLiteral("output"), 3);
    const TIAddr source = eqChannel("output", 1);
    const bool configurable = preset->exists(source.child(QStringLiteral("iirs-configurable")));
    if (configurable) {
        preset->setValue(source.child(QStringLiteral("iirs-configurable")), true);
        // The source and output 2 have the setting on and output 0 has it off. A copy that simply
        // carried the source's flags over would fail on output 0.
        preset->setValue(eqChannel("output", 0).child(QStringLiteral("iirs-configurable")), false);
        preset->setValue(eqChannel("output", 2).child(QStringLiteral("iirs-configurable")), true);
    }
    setEqElements(*preset, source, {{150, true}, {250, true}});
    // Three elements against the two of the source, so the target's list has to shrink and not
    // just be overwritten.
    setEqElements(*preset, eqChannel("output", 0), {{10000, false}, {11000, false}, {12000, false}});
    // Read back instead of repeating the literals, because in a family without "is-special" the
    // flags given above are not stored and read as false.
    const QList<QPair<double, bool>> copied = eqElements(*preset, source);

    DeveloperEqTableModel model;
    EqEditor editor;
    editor.setUp(preset.get(), &model, QStringLiteral("EQ"), source, true);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    CopyEqsToSiblingsDialog *dialog = openedCopyDialog(editor);
    QVERIFY(dialog);
    // The source is not its own sibling.
    QCOMPARE(dialog->siblingModel()->rowCount(), 2);
    QCOMPARE(selectedSiblings(dialog), (QList<int>{0, 2}));
    QCOMPARE(dialog->siblingModel()->index(0).data().toString(), Pxl::outputChannelLabel(*preset, 0));
    settleForScreenshot(dialog);
    SAVE_SCREENSHOT(dialog, QStringLiteral("copyeqs_outputs_%1").arg(presetTypeId));
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    // All elements replaced; where the outputs have the flag, each target's
    // own "iirs-configurable" decides "is-special".
    if (configurable) {
        // The frequencies come from the source, but output 0 has its setting off, so both elements
        // lose the flag.
        QCOMPARE(eqElements(*preset, eqChannel("output", 0)),
                 (QList<QPair<double, bool>>{{150, false}, {250, false}}));
        QCOMPARE(eqElements(*preset, eqChannel("output", 2)), (QList<QPair<double, bool>>{{150, true}, {250, true}}));
    } else {
        QCOMPARE(eqElements(*preset, eqChannel("output", 0)), copied);
        QCOMPARE(eqElements(*preset, eqChannel("output", 2)), copied);
    }
    QCOMPARE(eqElements(*preset, source), copied);
}

void TestEqEditor::fullSiblingsAreRefused()
{
    auto preset = m_presets.make(6500);
    setDeviceChildCount(*preset, QStringLiteral("input"), 2);
    const TIAddr input0 = eqChannel("input", 0);
    const TIAddr input1 = eqChannel("input", 1);
    const int max = maxEqs(*preset, input1);
    // Input 0 needs two elements below, which a smaller limit could not hold.
    QVERIFY(max >= 2);
    // Input 1's master EQs leave no room for the two room EQs of input 0.
    QList<QPair<double, bool>> full;
    for (int i = 0; i < max - 1; ++i)
        full << qMakePair(1000.0 + i, false);
    // This leaves a single free place. With a limit of 10, nine master elements stay and two room
    // elements would come in, which makes 11.
    setEqElements(*preset, input1, full);
    setEqElements(*preset, input0, {{200, true}, {300, true}});

    DeveloperEqTableModel model;
    EqEditor room;
    room.setUp(preset.get(), &model, QStringLiteral("Room EQ"), input0, true);
    room.setSpecialFilter(EqEditor::SpecialOnly);
    room.show();
    QVERIFY(QTest::qWaitForWindowExposed(&room));
    CopyEqsToSiblingsDialog *dialog = openedCopyDialog(room);
    QVERIFY(dialog);
    SiblingListModel *siblings = dialog->siblingModel();
    // The row is looked up by sibling index, so the test does not depend on how the list is
    // ordered; -1 means the channel is not listed at all. A refused channel must stay in the list,
    // disabled and with a reason.
    int row = -1;
    for (int r = 0; r < siblings->rowCount(); ++r) {
        if (siblings->index(r).data(SiblingListModel::SiblingIndexRole).toInt() == 1)
            row = r;
    }
    QVERIFY(row >= 0);
    const QModelIndex refused = siblings->index(row);
    QCOMPARE(refused.data(Qt::ToolTipRole).toString(), QStringLiteral("Channel doesn't have enough free EQs"));
    QVERIFY(!(siblings->flags(refused) & Qt::ItemIsEnabled));
    QVERIFY(!(siblings->flags(refused) & Qt::ItemIsSelectable));
    QVERIFY(!selectedSiblings(dialog).contains(1));
    // A click does not select it either.
    auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
    // Sent to the viewport, because that is the widget that receives a list view's mouse events
    // and the one whose coordinates visualRect() uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    QVERIFY(!selectedSiblings(dialog).contains(1));
    settleForScreenshot(dialog);
    SAVE_SCREENSHOT(dialog, QStringLiteral("copyeqs_refused"));

    // Master EQs (mode 2) still fit: the room EQs of input 1 are none.
    SiblingListModel master(preset.get(), input0, SiblingListModel::NonSpecialEqs);
    // Copying master EQs replaces those of the target and keeps its room EQs. Input 1 has no room
    // EQs and input 0 has no master EQs, so the result would be empty.
    QVERIFY(master.canReceive(input1));
    // All EQs (mode 0) always fit.
    SiblingListModel all(preset.get(), input0, SiblingListModel::AllEqs);
    // Nothing of the old list is kept in this mode, so only the two elements of input 0 count
    // against the limit.
    QVERIFY(all.canReceive(input1));
    QTest::mouseClick(
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
        Qt::LeftButton);
    // OK leaves a refused channel as it was, as it was never part of the selection.
    QCOMPARE(eqElements(*preset, input1), full);
}

void TestEqEditor::refusedTargetStaysWhole()
{
    auto preset = m_presets.make(6500);
    setDeviceChildCount(*preset, QStringLiteral("input"), 2);
    const TIAddr input0 = eqChannel("input", 0);
    const TIAddr input1 = eqChannel("input", 1);
    // Filled to the limit with master elements, which a room copy has to keep, so even one room
    // element is too many.
    const int max = maxEqs(*preset, input1);
    QList<QPair<double, bool>> full;
    for (int i = 0; i < max; ++i)
        full << qMakePair(1000.0 + i, false);
    setEqElements(*preset, input1, full);
    setEqElements(*preset, input0, {{200, true}});
    // Called without the list's check, the copy refuses the target before it
    // changes anything.
    QVERIFY_EXCEPTION_THROWN(
        CopyEqsToSiblingsDialog::copyToSibling(preset.get(), input0, input1, SiblingListModel::SpecialEqs),
        std::exception);
    // Compared as a whole list, so that elements removed or appended before the exception would
    // show.
    QCOMPARE(eqElements(*preset, input1), full);
}

void TestEqEditor::targetFilledMeanwhileIsLeftOut()
{
    auto preset = m_presets.make(6500);
    setDeviceChildCount(*preset, QStringLiteral("input"), 3);
    const TIAddr input0 = eqChannel("input", 0);
    const TIAddr input1 = eqChannel("input", 1);
    const TIAddr input2 = eqChannel("input", 2);
    // Input 1 is left as the preset makes it. The selection check below confirms that it has room
    // for these two elements at the start.
    setEqElements(*preset, input0, {{200, true}, {300, true}});
    setEqElements(*preset, input2, {{5000, false}});

    DeveloperEqTableModel model;
    EqEditor room;
    room.setUp(preset.get(), &model, QStringLiteral("Room EQ"), input0, true);
    room.setSpecialFilter(EqEditor::SpecialOnly);
    room.show();
    QVERIFY(QTest::qWaitForWindowExposed(&room));
    CopyEqsToSiblingsDialog *dialog = openedCopyDialog(room);
    QVERIFY(dialog);
    QCOMPARE(selectedSiblings(dialog), (QList<int>{1, 2}));

    // Input 1 fills up while the dialog is open: the list greys it at once
    // and leaves it out of the copy; input 2 is copied all the same.
    QList<QPair<double, bool>> full;
    for (int i = 0; i < maxEqs(*preset, input1); ++i)
        full << qMakePair(1000.0 + i, false);
    setEqElements(*preset, input1, full);
    // The selection is read right after the edit, with no event processing between, so the open
    // list has to drop the channel while the preset is changing.
    QCOMPARE(selectedSiblings(dialog), QList<int>{2});
    RecordingPrompterGuard prompter;
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QCOMPARE(eqElements(*preset, input1), full);
    QCOMPARE(eqElements(*preset, input2), (QList<QPair<double, bool>>{{5000, false}, {200, true}, {300, true}}));
    // An empty description means that no message box came up: input 1 is passed over silently and
    // does not end the copy to input 2.
    QCOMPARE(prompter->describeBoxes(), QString());
}

void TestEqEditor::siblingModelPassesTheModelTester()
{
    auto preset = m_presets.make(6500);
    setDeviceChildCount(*preset, QStringLiteral("output"), 4);
    for (int mode : {0, 1, 2}) {
        // The source is output 2, so the rows are outputs 0, 1 and 3. That makes three rows in
        // each mode, with sibling 3 in row 2.
        SiblingListModel model(preset.get(), eqChannel("output", 2), mode);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2).data(SiblingListModel::SiblingIndexRole).toInt(), 3);
        QVERIFY(!model.index(0).data(Qt::DecorationRole).isValid());
    }
}

void TestEqEditor::presetBoolValueFallsBackToTheDefault()
{
    auto preset = m_presets.make(6500);
    const TIAddr iirs = eqChannel("output", 0).child(QStringLiteral("iirs-configurable"));
    preset->setValue(iirs, false);
    // The default is true in all rows, so a stored false can be told from a fallback. The first
    // and last rows find a value and return false; an unresolved address, an empty one and a null
    // preset give the default.
    const struct
    {
        const Pxa::DPreset *preset;
        TIAddr address;
        bool defaultValue;
        bool expected;
    } cases[] = {
        {preset.get(), iirs, true, false},
        {preset.get(), eqChannel("output", 5).child(QStringLiteral("iirs-configurable")), true, true},
        {preset.get(), TIAddr(), true, true},
        {nullptr, iirs, true, true},
        {preset.get(), eqChannel("output", 0).child(QStringLiteral("phase-inversion")), true, false},
    };
    for (const auto &c : cases)
        QCOMPARE(presetBoolValue(c.preset, c.address, c.defaultValue), c.expected);
    // The opposite case: a stored true must win over a default of false.
    preset->setValue(iirs, true);
    QVERIFY(presetBoolValue(preset.get(), iirs, false));
}

void TestEqEditor::elementsWithoutTheFlagCountAsMasterEqs()
{
    // The EQ elements of this family carry no "is-special" child.
    auto preset = m_presets.make(2000);
    setDeviceChildCount(*preset, QStringLiteral("output"), 2);
    const TIAddr output = eqChannel("output", 0);
    preset->item(output)->setChildCount(QStringLiteral("eq"), 2);
    // Makes sure of the premise: if these elements had the flag, the counts below would prove
    // nothing.
    QVERIFY(!preset->item(output)->child(QStringLiteral("eq"))->hasChild(QStringLiteral("is-special")));

    DeveloperEqTableModel model;
    EqEditor master;
    EqEditor room;
    master.setUp(preset.get(), &model, QStringLiteral("Master EQ"), output, true);
    master.setSpecialFilter(EqEditor::NonSpecialOnly);
    room.setUp(preset.get(), &model, QStringLiteral("Room EQ"), output, true);
    room.setSpecialFilter(EqEditor::SpecialOnly);
    // A missing flag reads as not special, so both elements belong to the master view and none to
    // the room view.
    QCOMPARE(master.table()->model()->rowCount(), 2);
    QCOMPARE(room.table()->model()->rowCount(), 0);

    SiblingListModel roomCopy(preset.get(), output, SiblingListModel::SpecialEqs);
    SiblingListModel masterCopy(preset.get(), output, SiblingListModel::NonSpecialEqs);
    // The sibling model has to count by the same rule as the editor's filter, otherwise the dialog
    // would offer a copy of elements that the view does not show.
    QCOMPARE(roomCopy.elementsToCopy(), 0);
    QCOMPARE(masterCopy.elementsToCopy(), 2);
    QVERIFY(masterCopy.canReceive(eqChannel("output", 1)));
    // The copy also has to work on a target whose elements lack the flag, without trying to write
    // it.
    CopyEqsToSiblingsDialog::copyToSibling(preset.get(), output, eqChannel("output", 1),
                                           SiblingListModel::NonSpecialEqs);
    QCOMPARE(preset->childCount(eqChannel("output", 1), QStringLiteral("eq")), 2);
}

// The editor's own graph draws a narrow bell at its depth, as the designer's
// main plot does: a -12 dB bell at 1 kHz, far narrower than the spacing of
// the plot's frequencies, reaches the depth that SciPy finds on a dense grid
// over its band (the bell's gain).
void TestEqEditor::narrowBellIsDrawnAtItsDepth_data()
{
    // Taking the bandwidth as the centre frequency divided by Q, the bells at 1000 Hz are about
    // 3.3 Hz and 1 Hz wide.
    QTest::addColumn<double>("q");
    QTest::newRow("Q 300") << 300.0;
    QTest::newRow("Q 1000") << 1000.0;
}

void TestEqEditor::narrowBellIsDrawnAtItsDepth()
{
    QFETCH(double, q);
    auto preset = m_presets.make(6500);
    const TIAddr input = eqChannel("input", 0);
    // The band is the channel's only element, so the lowest point of the curve belongs to it.
    setEqElements(*preset, input, {{1000, false}});
    const TIAddr band = input.child(QStringLiteral("eq"), 0);
    const QList<QPair<QString, QVariant>> values{{QStringLiteral("eqtype"), 4},
                                                 {QStringLiteral("gain"), -12.0},
                                                 {QStringLiteral("quality"), q},
                                                 {QStringLiteral("active"), true}};
    for (const auto &value : values)
        preset->setValue(band.child(value.first), value.second);
    // Confirms that the preset took the quality unchanged. With a limited value, the editor and
    // the reference would be computing different bells.
    QCOMPARE(preset->value(band.child(QStringLiteral("quality"))).toDouble(), q);
    // The reference gets the preset's own sample rate, so that both sides calculate the same
    // digital filter.
    const double rate = preset->value(TIAddr{"device", "samplerate"}).toDouble();

    const HalcyraTest::PythonOracleOutput oracle = HalcyraTest::runPythonOracle(
        QStringLiteral(EQEDITOR_TEST_DIR "/bell_depth_reference.py"),
        QJsonDocument(QJsonArray{QJsonObject{{"f0", 1000.0}, {"gain", -12.0}, {"q", q}, {"fs", rate}}}));
    QVERIFY2(oracle.error.isEmpty(), qPrintable(oracle.error));
    // The script is given an array with one filter and answers with an array, whose first entry is
    // the depth of that filter in dB.
    const double depth = oracle.json.array().first().toDouble();

    DeveloperEqTableModel model;
    EqEditor editor;
    editor.setUp(preset.get(), &model, QStringLiteral("Master EQ"), input, true);
    editor.setSpecialFilter(EqEditor::NonSpecialOnly);
    editor.resize(500, 400);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const auto lowest = [](const QwtPlotCurve *curve) {
        // Starts at 0 dB, so an empty curve or one that never dips yields 0 and misses the
        // expected depth by far.
        double low = 0.0;
        for (size_t i = 0; i < curve->dataSize(); ++i)
            low = std::min(low, curve->sample(int(i)).y());
        return low;
    };
    // For a depth of -12 dB the drawn minimum has to lie between -12.05 and -11.95.
    QVERIFY2(std::abs(lowest(editor.plot()->mainCurve()) - depth) < 0.05,
             qPrintable(QStringLiteral("drawn %1 dB, SciPy %2 dB").arg(lowest(editor.plot()->mainCurve())).arg(depth)));
    settleForScreenshot(&editor);
    SAVE_SCREENSHOT(&editor, QStringLiteral("eqeditor_narrow_bell_q%1").arg(q));
}

HALCYRA_WIDGET_TEST_MAIN(TestEqEditor)
#include "tst_eqeditor.moc"
