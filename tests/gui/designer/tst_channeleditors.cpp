// The output routing editor and the global id editor over developer presets
// of the registry, driven as a user would.
#include "designer/editors/globalideditor.h"
#include "designer/editors/zorchanneleditor.h"

#include "common/editors/uipresetconnector.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "pxl/rules/outputlayout.h"
#include "support/developerpresets.h"
#include "support/editorsteps.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

#include <QComboBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTextCharFormat>
#include <QToolButton>
#include <QtTest>

namespace {

using Pxa::TIAddr;

// Address of the source stored for hardware output h, counted from 0, while the widget names in
// this test count from 1: h 0 belongs to chBox_1. The stored number is the index of a physical
// output, or -1 for none, so a box shows row value + 1. A stored 2 is row 3, "Out 3".
TIAddr routingMapAddr(int h)
{
    return TIAddr{"device", "hardwareoutput", h, "output-map"};
}

// Keeps the row order, so one comparison with a literal list checks texts, count and order
// together.
QStringList routingItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The columns of the line edit's picture that hold blue text pixels.
QPair<int, int> blueColumns(QWidget *edit)
{
    // The widget paints itself into the picture, so the check covers what a user sees and not
    // merely the attributes that were handed over.
    const QImage image = edit->grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Bounds instead of an exact colour, because smoothed glyph edges mix the text colour
            // with the background. Pure blue (0, 0, 255) passes, white fails on red and green,
            // black fails on blue.
            if (c.blue() > 150 && c.red() < 90 && c.green() < 90) {
                // The first hit fixes the left end and each later hit moves the right end, so gaps
                // between letters stay inside the span. Without a blue pixel both stay -1.
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// Each test makes its own preset or editor, finds the child widgets by object name, acts through
// mouse, keys or input events, and then reads the preset and the widget back. The check also runs
// the other way: a value written to the preset must show in the widget without a refresh call. Qt
// Test runs a slot ending in _data first to fill the rows of the slot it is named after.
class TestChannelEditors : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, ahead of the others, so the types are registered before a
    // preset is made.
    void initTestCase() { Pxl::registerMetaTypes(); }
    void routingRowsFollowHardwareOutputs_data();
    void routingRowsFollowHardwareOutputs();
    void routingEditsSourcesAndPhase();
    void globalIdHighlightsTheLeadingSection_data();
    void globalIdHighlightsTheLeadingSection();
    void globalIdTypedThroughAnInputMethod();
    void globalIdBoundToThePreset();

private:
    DeveloperPresets m_presets;
};

void TestChannelEditors::routingRowsFollowHardwareOutputs_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("hardwareOutputs");
    QTest::newRow("6500, four") << 6500 << 4;
    QTest::newRow("6500, six") << 6500 << 6;
    // -1 is no count: the test then leaves the hardware outputs as the preset came with them.
    QTest::newRow("2000") << 2000 << -1;
    QTest::newRow("4000") << 4000 << -1;
}

void TestChannelEditors::routingRowsFollowHardwareOutputs()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, hardwareOutputs);
    auto preset = m_presets.make(presetTypeId);
    if (hardwareOutputs >= 0)
        preset->deviceItem()->setChildCount(QStringLiteral("hardwareoutput"), hardwareOutputs);
    // Asked of the preset and not taken from the row, because the row may hold -1.
    const int present = preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("hardwareoutput"));
    ZorChannelEditor editor;
    editor.setPreset(preset.get());
    editor.show();
    // isVisible() is false for a child of a window that is not shown, so without this step the
    // rows that should show would fail below.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Goes over the editor's full set of rows: those beyond the preset's outputs must exist too,
    // but hidden. With four outputs, h 0 to 3 show and the rows from h 4 on do not.
    for (int h = 0; h < ZorChannelEditor::HardwareOutputs; ++h) {
        const bool shown = h < present;
        auto *label = editor.findChild<QLabel *>(QStringLiteral("label_%1").arg(h + 1));
        auto *box = editor.findChild<QComboBox *>(QStringLiteral("chBox_%1").arg(h + 1));
        auto *phase = editor.findChild<QToolButton *>(QStringLiteral("phaseButton_%1").arg(h + 1));
        QVERIFY(label && box && phase);
        QCOMPARE(label->text(), QStringLiteral("→ HWOut %1").arg(h + 1));
        QCOMPARE(label->isVisible(), shown);
        QCOMPARE(box->isVisible(), shown);
        QCOMPARE(phase->isVisible(), shown);
        QCOMPARE(phase->toolTip(), QStringLiteral("Phase Invert"));
        // A hidden row has no hardware output behind it, hence no stored source to compare with.
        if (shown)
            QCOMPARE(box->currentIndex(), preset->value(routingMapAddr(h)).toInt() + 1);
    }
    // The counted outputs are part of the name, which keeps the pictures of the two 6500 rows
    // apart.
    SAVE_SCREENSHOT(&editor, QStringLiteral("zorchanneleditor_%1_%2").arg(presetTypeId).arg(present));
}

void TestChannelEditors::routingEditsSourcesAndPhase()
{
    // A ZOR amplifier's context, so that the rules can add outputs.
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(136);
    auto preset = m_presets.make(6500, context);
    // Three physical outputs make four entries in each box, "Off" and "Out 1" to "Out 3"; the
    // lists and row numbers below rest on this.
    Pxl::setPhysicalOutputCount(*preset, 3);
    preset->deviceItem()->setChildCount(QStringLiteral("hardwareoutput"), 4);
    ZorChannelEditor editor;
    editor.setPreset(preset.get());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *box1 = editor.findChild<QComboBox *>(QStringLiteral("chBox_1"));
    auto *box2 = editor.findChild<QComboBox *>(QStringLiteral("chBox_2"));
    QCOMPARE(routingItems(box1), (QStringList{"Off", "Out 1", "Out 2", "Out 3"}));

    // Created after the setup so that the setup's own changes are not recorded. The checks rely on
    // take() handing over the addresses changed since the last take.
    PresetChangeWatch watch(*preset);
    // "Out 3" stores 2; "Off" stores -1.
    chooseComboRow(box1, 3);
    QCOMPARE(preset->value(routingMapAddr(0)).toInt(), 2);
    // Exactly one address: choosing a source may write its own row's value and nothing beside it.
    QCOMPARE(watch.take(), QStringList{routingMapAddr(0).toString()});
    chooseComboRow(box2, 0);
    QCOMPARE(box2->currentText(), QStringLiteral("Off"));
    QCOMPARE(preset->value(routingMapAddr(1)).toInt(), -1);
    QVERIFY(watch.take().contains(routingMapAddr(1).toString()) || preset->value(routingMapAddr(1)).toInt() == -1);

    // A value stored elsewhere shows in its box.
    preset->setValue(routingMapAddr(2), 1);
    QCOMPARE(editor.findChild<QComboBox *>(QStringLiteral("chBox_3"))->currentText(), QStringLiteral("Out 2"));
    // Drops the record of the direct write, so that the wheel check starts from an empty list.
    watch.take();

    // A wheel over a box without focus changes nothing.
    box1->clearFocus();
    editor.setFocus();
    turnWheelOver(box1);
    QCOMPARE(watch.take(), QStringList());

    // The phase button switches the hardware output's inversion.
    auto *phase = editor.findChild<QToolButton *>(QStringLiteral("phaseButton_2"));
    // The second button belongs to index 1. Its state is read first, so the check holds whichever
    // way the preset starts.
    const bool inverted = preset->value(TIAddr{"device", "hardwareoutput", 1, "phase-inversion"}).toBool();
    QTest::mouseClick(phase, Qt::LeftButton);
    QCOMPARE(preset->value(TIAddr{"device", "hardwareoutput", 1, "phase-inversion"}).toBool(), !inverted);
    const QString phaseAddress = TIAddr{"device", "hardwareoutput", 1, "phase-inversion"}.toString();
    QCOMPARE(watch.take(), QStringList{phaseAddress});
    SAVE_SCREENSHOT(&editor, QStringLiteral("zorchanneleditor_edited"));

    // One more physical output: one more entry everywhere, no selection moves.
    QList<int> before;
    for (int h = 0; h < 4; ++h)
        before << editor.sourceBox(h)->currentIndex();
    Pxl::addPhysicalOutput(*preset);
    for (int h = 0; h < 4; ++h) {
        // "Off" and four outputs make five entries, with the new one at row 4.
        QCOMPARE(editor.sourceBox(h)->count(), 5);
        QCOMPARE(editor.sourceBox(h)->itemText(4), QStringLiteral("Out 4"));
        QCOMPARE(editor.sourceBox(h)->currentIndex(), before.at(h));
        // The comparison before this one shows that the row did not move, this one that it still
        // agrees with the stored value.
        QCOMPARE(editor.sourceBox(h)->currentIndex(), preset->value(routingMapAddr(h)).toInt() + 1);
    }
    SAVE_SCREENSHOT(&editor, QStringLiteral("zorchanneleditor_output_added"));

    // Another preset loaded into the object: the entries follow its outputs.
    auto smaller = m_presets.make(6500);
    smaller->deviceItem()->setChildCount(QStringLiteral("hardwareoutput"), 4);
    // The editor stays bound to the same object while its content is replaced. The expected entry
    // count is therefore read from the preset after the copy.
    preset->copyFrom(*smaller, true);
    QCOMPARE(editor.sourceBox(0)->count(), Pxl::physicalOutputCount(*preset) + 1);
    QCOMPARE(editor.sourceBox(0)->currentIndex(), preset->value(routingMapAddr(0)).toInt() + 1);

    // Bound to another preset, the editor follows that one only.
    auto other = m_presets.make(6500);
    editor.setPreset(other.get());
    QCOMPARE(editor.sourceBox(0)->currentIndex(), other->value(routingMapAddr(0)).toInt() + 1);
    // Row 1 is "Out 1" and stores 0. The write has to land in the newly bound preset, while the
    // former one keeps the source it got from the copy.
    chooseComboRow(editor.sourceBox(0), 1);
    QCOMPARE(other->value(routingMapAddr(0)).toInt(), 0);
    QCOMPARE(preset->value(routingMapAddr(0)).toInt(), smaller->value(routingMapAddr(0)).toInt());
}

// The expected length counts the characters before the first dot: 3 for "abc.def.ghi", the whole 6
// for "abcdef", and 0 when the text starts with a dot.
void TestChannelEditors::globalIdHighlightsTheLeadingSection_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cursorMoves"); // Left presses after typing
    QTest::addColumn<int>("highlighted");
    QTest::newRow("three sections") << "abc.def.ghi" << 0 << 3;
    QTest::newRow("cursor inside") << "abc.def.ghi" << 6 << 3;
    QTest::newRow("no dot") << "abcdef" << 2 << 6;
    QTest::newRow("leading dot") << ".def.ghi" << 0 << 0;
}

void TestChannelEditors::globalIdHighlightsTheLeadingSection()
{
    QFETCH(QString, typed);
    QFETCH(int, cursorMoves);
    QFETCH(int, highlighted);
    GlobalIdEditor editor;
    editor.resize(240, 30);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setFocus();
    QTest::keyClicks(&editor, typed);
    for (int i = 0; i < cursorMoves; ++i)
        QTest::keyClick(&editor, Qt::Key_Left);
    // Moving the cursor changes neither the text nor the highlight, which was
    // handed over with the last keystroke, counted from the cursor then.
    QCOMPARE(editor.text(), typed);
    const QList<QInputMethodEvent::Attribute> attributes = editor.highlightAttributes();
    // One attribute is expected even for the leading dot, where its length is 0.
    QCOMPARE(attributes.size(), 1);
    QCOMPARE(attributes.first().type, QInputMethodEvent::TextFormat);
    // Attribute positions count from the cursor. After the last typed key it stands at the end, so
    // "abc.def.ghi" gives -11, and six presses of Left, which put the cursor at 5, must leave that
    // number alone.
    QCOMPARE(attributes.first().start, -typed.size());
    QCOMPARE(attributes.first().length, highlighted);
    QCOMPARE(attributes.first().value.value<QTextFormat>().toCharFormat().foreground().color(), QColor(Qt::blue));

    // The picture: blue text only over the leading section.
    editor.clearFocus();
    const QPair<int, int> blue = blueColumns(&editor);
    if (highlighted == 0) {
        QCOMPARE(blue.first, -1);
    } else {
        QVERIFY(blue.first >= 0);
        // Only widths are compared, never positions, so the margin left of the text drops out. The
        // span may exceed the section's advance by one pixel and fall short by two average
        // characters, because glyphs do not fill their advance and pale edge pixels miss the
        // colour bounds.
        const int sectionEnd = editor.fontMetrics().horizontalAdvance(typed.left(highlighted));
        const int textEnd = editor.fontMetrics().horizontalAdvance(typed);
        QVERIFY2(blue.second - blue.first <= sectionEnd + 1, qPrintable(QString::number(blue.second - blue.first)));
        QVERIFY(blue.second - blue.first >= sectionEnd - editor.fontMetrics().averageCharWidth() * 2);
        // Blue may reach the width of the full text just where the whole text is the leading
        // section, as with "abcdef".
        QVERIFY(blue.second - blue.first < textEnd || highlighted == typed.size());
    }
    const QString shot = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    SAVE_SCREENSHOT(&editor, QStringLiteral("globalideditor_%1").arg(shot));
}

void TestChannelEditors::globalIdTypedThroughAnInputMethod()
{
    GlobalIdEditor editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setFocus();
    QTest::keyClicks(&editor, QStringLiteral("ab.cd"));
    // With the cursor at 0 the composed text lands before "ab", so the leading section has to grow
    // from 2 to 4 characters.
    QTest::keyClick(&editor, Qt::Key_Home);
    // A pre-edit text, then its commit, at the start of the text.
    QInputMethodEvent preedit(QStringLiteral("xy"), {});
    QApplication::sendEvent(&editor, &preedit);
    // This event carries no pre-edit text, so the composed "xy" is replaced by the committed one
    // and appears once in the result.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("xy"));
    QApplication::sendEvent(&editor, &commit);
    QCOMPARE(editor.text(), QStringLiteral("xyab.cd"));
    QCOMPARE(editor.highlightAttributes().first().length, 4);
    // The start is the negated cursor position, which makes the highlight begin at the first
    // character although the cursor is not at the end.
    QCOMPARE(editor.highlightAttributes().first().start, -editor.cursorPosition());
}

void TestChannelEditors::globalIdBoundToThePreset()
{
    auto preset = m_presets.make(4000);
    const TIAddr productLine{"device", "speaker-meta", "product-line-id"};
    // The binding needs an existing item; this stops the test early if the preset type lacks it.
    QVERIFY(preset->exists(productLine));
    GlobalIdEditor editor;
    UiPresetConnector connector(preset.get(), &editor);
    connector.connectWidget(&editor, productLine);
    // Brings the stored value into the editor before the watch exists, so that only the typed text
    // is recorded.
    connector.updateAll();
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    PresetChangeWatch watch(*preset);
    typeAndEnter(&editor, QStringLiteral("line.spk.a"));
    QCOMPARE(preset->value(productLine).toString(), QStringLiteral("line.spk.a"));
    QCOMPARE(watch.take(), QStringList{productLine.toString()});
    // "line", the part before the first dot of "line.spk.a", has 4 characters.
    QCOMPARE(editor.highlightAttributes().first().length, 4);
    SAVE_SCREENSHOT(&editor, QStringLiteral("globalideditor_bound"));
}

HALCYRA_WIDGET_TEST_MAIN(TestChannelEditors)
#include "tst_channeleditors.moc"
