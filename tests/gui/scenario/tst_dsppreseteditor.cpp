/*
 * Checks the DSP preset editor, a tool box with a page per used channel, against the preset behind
 * it. Tests built on DspEditorRig first make sure that its preset exists and, apart from the
 * renumbering test, hand the amplifier to a new editor with setObject(). Values are then written
 * into the preset and read back from the widgets, or a button is clicked and the preset is read
 * back. Channel indices are zero-based in the addresses but counted from 1 in the shown texts, so
 * index 2 belongs to "Ch3" and "OUT 3".
 */
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QToolBox>
#include <QtTest>

#include <QDoubleSpinBox>

#include <cmath>

#include "common/editors/d192unitselectormodel.h"
#include "common/editors/delay192editor.h"
#include "common/editors/delayeditor.h"
#include "common/models/eqtablemodel.h"
#include "pxa/preset/dpreset.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/device/dspchannelremoval.h"
#include "scenario/device/dsppreseteditor.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"
#include "pxl/mapping/mappingrig.h"

namespace {

Pxa::TIAddr dspInput(int i)
{
    return Pxa::TIAddr{"device", "input", i};
}

Pxa::TIAddr dspOutput(int i)
{
    return Pxa::TIAddr{"device", "output", i};
}

// Keeps the order of the tool box, so comparing the list with an expected one also checks the
// order of the pages.
QStringList dspPageTitles(const DspPresetEditor &editor)
{
    QStringList titles;
    for (int i = 0; i < editor.toolBox()->count(); ++i)
        titles << editor.toolBox()->itemText(i);
    return titles;
}

// Looks a page up by the channel it stands for, not by its position, which shifts when channels
// gain or lose pages. Returns null for a channel without a page.
QWidget *dspPageOf(const DspPresetEditor &editor, const Pxa::TIAddr &channel)
{
    for (int i = 0; i < editor.toolBox()->count(); ++i)
        if (DspPresetEditor::channelOfPage(editor.toolBox()->widget(i)) == channel)
            return editor.toolBox()->widget(i);
    return nullptr;
}

// A scenario with one second-generation amplifier whose global preset routes
// input 1 to outputs 1 and 2 and input 3 to output 3; inputs 2 and 4 feed
// nothing. The outputs of a global preset have no "active" item.
class DspEditorRig
{
public:
    // A failing step returns early and leaves amp or its preset null. A constructor cannot end the
    // running test, so each test using the rig has to check preset() before it goes on.
    DspEditorRig()
    {
        if (!rig.open(rig.amp2Rows(4, QStringLiteral("Amp"), 0)))
            return;
        Pxl::DevicesModel *devices = rig.scenario->devicesModel();
        // The id 4 is the one passed to amp2Rows() above; the two have to stay equal for the
        // lookup to find the amplifier.
        amp = qobject_cast<Pxl::Amplifier2Object *>(devices->deviceObjectAt(devices->rowOfId(4)));
        if (!amp || !amp->activePreset())
            return;
        Pxa::DPreset *preset = amp->activePreset();
        Pxl::assignOutputsToInput(*preset, 0, {0, 1}, false);
        Pxl::assignOutputsToInput(*preset, 2, {2}, false);
        // The unused inputs are named as well, so a page that appears after a later routing has a
        // known title: input index 1 becomes "4: Ch2".
        for (int i = 0; i < 4; ++i)
            preset->setValue(dspInput(i).child(QStringLiteral("name")), QStringLiteral("Ch%1").arg(i + 1));
    }
    Pxa::DPreset *preset() const { return amp ? amp->activePreset() : nullptr; }

    MappingRig rig;
    Pxl::Amplifier2Object *amp = nullptr;
};

} // namespace

// No test relies on changes made by another: each builds its own editor or preset, so they can run
// singly and in any order.
class TestDspPresetEditor : public QObject
{
    Q_OBJECT

private slots:
    // Pages of the used inputs and the active outputs, titled by the outputs
    // an input feeds and its name; a rename retitles at once.
    void pagesOfAGlobalPreset()
    {
        DspEditorRig fixture;
        QVERIFY(fixture.preset());
        Pxa::DPreset *preset = fixture.preset();
        // The titles expected below hold outputs of no kind, which is right only as long as this
        // preset lacks the "active" item.
        QVERIFY(!preset->exists(dspOutput(0).child(QStringLiteral("active"))));

        DspPresetEditor editor;
        // The spy has to exist before setObject(), or the signal sent while the first pages are
        // built would go uncounted.
        QSignalSpy eqChanges(&editor, &DspPresetEditor::currentEqChanged);
        editor.setObject(fixture.amp);
        QCOMPARE(eqChanges.count(), 1);
        // Unused inputs and outputs without "active" get no page.
        QCOMPARE(dspPageTitles(editor), (QStringList{"1/2: Ch1", "3: Ch3"}));
        QCOMPARE(editor.currentChannelTitle(), QStringLiteral("1/2: Ch1"));
        QVERIFY(editor.currentEqModel());
        QVERIFY(!dspPageOf(editor, dspInput(1)));
        editor.resize(420, 720);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        SAVE_SCREENSHOT(&editor, QStringLiteral("dsppreseteditor-global"));

        // Setting the same preset again rebuilds nothing.
        QPointer<QToolBox> box = editor.toolBox();
        editor.setPreset(preset);
        // A rebuild replaces the whole QToolBox, so an unchanged pointer proves that none took
        // place.
        QCOMPARE(editor.toolBox(), box.data());

        preset->setValue(dspInput(2).child(QStringLiteral("name")), QStringLiteral("Front"));
        // The rename keeps the tool box and changes just the title of the page concerned.
        QCOMPARE(editor.toolBox(), box.data());
        QCOMPARE(dspPageTitles(editor).at(1), QStringLiteral("3: Front"));

        // A new routing shows at the next rebuild only.
        Pxl::assignOutputsToInput(*preset, 1, {3}, false);
        QCOMPARE(editor.toolBox()->count(), 2);
        // Sent by hand to cause the rebuild. Input index 1 now feeds output index 3, and its page
        // lands between the two others because pages follow the order of the inputs, not of the
        // outputs.
        emit preset->presetChanged();
        QCOMPARE(dspPageTitles(editor), (QStringList{"1/2: Ch1", "4: Ch2", "3: Front"}));
        // The QPointer turns null if the old box is deleted, so this holds even if the new box
        // were allocated at the same address. A raw pointer could compare equal then.
        QVERIFY(editor.toolBox() != box.data());
        // One signal from setObject() and one from the rebuild; neither the repeated setPreset()
        // nor the rename adds another.
        QCOMPARE(eqChanges.count(), 2);
        QCOMPARE(editor.toolBox()->currentIndex(), 0);
    }

    // The rows of an input page: the buttons of the mute row, one "OUT" row
    // per fed output with its own output number, and the mute marks.
    void rowsOfAnInputPage()
    {
        DspEditorRig fixture;
        QVERIFY(fixture.preset());
        Pxa::DPreset *preset = fixture.preset();
        DspPresetEditor editor;
        editor.setObject(fixture.amp);
        QWidget *page = dspPageOf(editor, dspInput(0));
        QVERIFY(page);
        QStringList outLabels;
        for (QLabel *label : page->findChildren<QLabel *>(QStringLiteral("outputRowLabel")))
            outLabels << label->text();
        // Input index 0 feeds output indices 0 and 1, and each label shows the output index plus
        // 1.
        QCOMPARE(outLabels, (QStringList{"OUT 1", "OUT 2"}));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("speakerPresetButton")));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("deleteChannelButton")));
        auto *inputMute = page->findChild<QPushButton *>(QStringLiteral("channelMute"));
        QVERIFY(inputMute);
        QVERIFY(inputMute->isCheckable());
        QVERIFY(!inputMute->property("extMute").toBool());

        // A solo elsewhere marks this input as silenced without changing its mute.
        const Pxa::TIAddr otherSolo = dspInput(2).child(QStringLiteral("solo"));
        // Presets without a "solo" item skip this part; the mute part below runs in either case.
        if (preset->exists(otherSolo)) {
            preset->setValue(otherSolo, true);
            QVERIFY(inputMute->property("extMute").toBool());
            QVERIFY(!inputMute->isChecked());
            // Cleared again so that the marks checked further down can come from the mute alone.
            preset->setValue(otherSolo, false);
            QVERIFY(!inputMute->property("extMute").toBool());
        }
        // An input mute marks the "OUT" rows of its outputs.
        preset->setValue(dspInput(0).child(QStringLiteral("mute")), true);
        QVERIFY(inputMute->isChecked());
        const QList<QPushButton *> outputMutes = page->findChildren<QPushButton *>(QStringLiteral("outputMute"));
        // Without this count the loop below would pass on an empty list.
        QCOMPARE(outputMutes.size(), 2);
        for (QPushButton *button : outputMutes)
            QVERIFY(button->property("extMute").toBool());
    }

    // "Bypass EQ" dims the EQ table while it is checked.
    void bypassDimsTheEq()
    {
        DspEditorRig fixture;
        QVERIFY(fixture.preset());
        Pxa::DPreset *preset = fixture.preset();
        const Pxa::TIAddr bypass = dspInput(0).child(QStringLiteral("bypass-eq"));
        if (!preset->exists(bypass))
            QSKIP("the global preset has no EQ bypass");
        // Set before the editor exists, so the test covers the state a page is built with as well
        // as the later change by a click.
        preset->setValue(bypass, true);
        DspPresetEditor editor;
        editor.setObject(fixture.amp);
        QWidget *page = dspPageOf(editor, dspInput(0));
        auto *button = page->findChild<QPushButton *>(QStringLiteral("bypassEq"));
        auto *table = page->findChild<QTableView *>(QStringLiteral("eqTable"));
        QVERIFY(button && table);
        QVERIFY(button->isChecked());
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(table->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.6);
        // The effect stays installed on the table with its opacity of 0.6. Dimming is switched
        // through its enabled state, which is why the check after the click looks at isEnabled()
        // and not at the opacity.
        QVERIFY(effect->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(preset->value(bypass).toBool(), false);
        QVERIFY(!effect->isEnabled());
    }

    // Deleting a channel asks first; "Delete" removes it and frees its
    // outputs, "Cancel" changes nothing.
    void deleteChannel_data()
    {
        // The button travels as an int, which needs no metatype registration, and is cast back to
        // a StandardButton in the test.
        QTest::addColumn<int>("answer");
        QTest::newRow("Delete") << int(QMessageBox::Ok);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    }
    void deleteChannel()
    {
        QFETCH(int, answer);
        DspEditorRig fixture;
        QVERIFY(fixture.preset());
        Pxa::DPreset *preset = fixture.preset();
        DspPresetEditor editor;
        editor.setObject(fixture.amp);
        // Two pages at this point, "1/2: Ch1" and "3: Ch3"; a confirmed deletion leaves one.
        const int pages = editor.toolBox()->count();
        QWidget *page = dspPageOf(editor, dspInput(0));
        auto *remove = page->findChild<QPushButton *>(QStringLiteral("deleteChannelButton"));
        QVERIFY(remove);
        const int inputs = Pxl::inputCount(*preset);

        RecordingPrompterGuard guard;
        // The answer must be set before the click, because the question is asked and its answer
        // acted on before mouseClick() returns. The checks below therefore need no waiting.
        guard->answer = QMessageBox::StandardButton(answer);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(guard->boxes.size(), 1);
        QCOMPARE(guard->boxes.first().title, QStringLiteral("Apply Changes?"));
        QCOMPARE(guard->boxes.first().shownText(), QStringLiteral("Delete Channel \"Ch1\"?"));
        QCOMPARE(guard->boxes.first().acceptText, QStringLiteral("Delete"));
        if (answer == QMessageBox::Ok) {
            QCOMPARE(Pxl::inputCount(*preset), inputs - 1);
            // An input-ref of 255 means that no input feeds the output, as for output index 3,
            // which the rig leaves unrouted.
            QCOMPARE(preset->value(dspOutput(0).child(QStringLiteral("input-ref"))).toInt(), 255);
            QCOMPARE(preset->value(dspOutput(1).child(QStringLiteral("input-ref"))).toInt(), 255);
            // The input that fed output 3 moved up by one and still feeds it.
            QCOMPARE(preset->value(dspOutput(2).child(QStringLiteral("input-ref"))).toInt(), 1);
            // Inputs close the gap: "Ch3" moves from index 2 to index 1, taking its name along.
            QCOMPARE(preset->value(dspInput(1).child(QStringLiteral("name"))).toString(), QStringLiteral("Ch3"));
            // The editor drops the page by itself here, without a presetChanged() sent by the
            // test.
            QCOMPARE(editor.toolBox()->count(), pages - 1);
            QVERIFY(!dspPageTitles(editor).contains(QStringLiteral("1/2: Ch1")));
        } else {
            QCOMPARE(Pxl::inputCount(*preset), inputs);
            QCOMPARE(preset->value(dspOutput(0).child(QStringLiteral("input-ref"))).toInt(), 0);
            QCOMPARE(editor.toolBox()->count(), pages);
        }
    }

    // Renumbering after a removal, on the preset alone.
    void channelRemoval_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<QVector<int>>("refs");
        // Each list holds the input-ref of outputs 0 to 3 after the removal, starting from {0, 0,
        // 2, 255}. References to the removed input become 255, higher ones drop by 1 and lower
        // ones stay. Removing input 0 thus turns 0, 0, 2 into 255, 255, 1.
        QTest::newRow("input feeding two outputs") << 0 << QVector<int>{255, 255, 1, 255};
        QTest::newRow("unused input before a used one") << 1 << QVector<int>{0, 0, 1, 255};
        QTest::newRow("input after every used one") << 3 << QVector<int>{0, 0, 2, 255};
    }
    void channelRemoval()
    {
        QFETCH(int, removed);
        QFETCH(QVector<int>, refs);
        DspEditorRig fixture;
        QVERIFY(fixture.preset());
        // The removal works on a copy owned by the test, so the amplifier's own preset keeps its
        // routing.
        std::unique_ptr<Pxa::DPreset> preset(fixture.preset()->clone());
        QVERIFY(removeDspChannel(*preset, dspInput(removed)));
        QVector<int> after;
        for (int o = 0; o < 4; ++o)
            after << preset->value(dspOutput(o).child(QStringLiteral("input-ref"))).toInt();
        QCOMPARE(after, refs);
        // The index lies far past the four inputs the rig names; the removal reports false for it.
        QVERIFY(!removeDspChannel(*preset, dspInput(9)));
    }

    // Without a preset the editor shows an empty tool box.
    void withoutPresetNothingIsShown()
    {
        DspPresetEditor editor;
        editor.setPreset(nullptr);
        // toolBox() is dereferenced here, so it has to return a box even when there is no preset.
        QCOMPARE(editor.toolBox()->count(), 0);
        QVERIFY(!editor.currentEqModel());
        QCOMPARE(editor.currentChannelTitle(), QString());
    }

    // The scenario's air temperature reaches every delay editor of every
    // page: distances are those sound travels in that air
    // (331.3 m/s · sqrt(1 + T / 273.15)).
    void temperatureReachesEveryDelayEditor()
    {
        DspEditorRig fixture;
        QVERIFY(fixture.preset());
        Pxl::Scenario *scenario = fixture.rig.scenario->scenario();
        QVERIFY(scenario);
        DspPresetEditor editor;
        editor.setContext(nullptr, nullptr, {}, scenario);
        editor.setObject(fixture.amp);
        // Searched in the whole editor and not in one page, so delay editors on pages that are not
        // open are covered too.
        const QList<DelayEditor *> delays = editor.findChildren<DelayEditor *>(QStringLiteral("channelDelay"));
        const QList<PxaGui::Delay192Editor *> delays192 =
            editor.findChildren<PxaGui::Delay192Editor *>(QStringLiteral("channelDelay192"));
        // Either kind of delay editor will do, but with neither the loops below would check
        // nothing.
        QVERIFY(!delays.isEmpty() || !delays192.isEmpty());
        // 4800 amounts to the 100 ms expected below, so 48 units make one millisecond.
        for (DelayEditor *delay : delays)
            delay->setValue(4800);
        const double cases[] = {0.0, 35.0, -10.0};
        for (double celsius : cases) {
            QVERIFY(scenario->setValue(QStringLiteral("temperature"), celsius));
            // For 0, 35 and -10 °C this gives about 331.3, 351.9 and 325.2 m/s. The editors
            // already exist when the temperature changes, so they have to follow it.
            const double c = 331.3 * std::sqrt(1.0 + celsius / 273.15);
            for (DelayEditor *delay : delays) {
                // 100 ms in metres, two decimals.
                auto *box = delay->findChild<QDoubleSpinBox *>(QStringLiteral("delayMBox"));
                QVERIFY(box);
                // At 0 °C the box should read 33.13 m. The tolerance of 0.02 m leaves room for its
                // rounding to two decimals.
                QVERIFY2(std::abs(box->value() - 0.1 * c) <= 0.02,
                         qPrintable(QStringLiteral("%1 m at %2 °C").arg(box->value()).arg(celsius)));
            }
            for (PxaGui::Delay192Editor *delay : delays192) {
                // Metres per millisecond of the same delay: the speed of sound.
                const double metres = delay->toShown(19200.0, PxaGui::D192UnitSelectorModel::M);
                const double ms = delay->toShown(19200.0, PxaGui::D192UnitSelectorModel::Ms);
                QVERIFY(ms > 0.0);
                // The quotient does not depend on the delay chosen, since 19200.0 enters both
                // values. The tight relative tolerance works because toShown() gives unrounded
                // numbers, unlike the spin box above.
                QVERIFY2(std::abs(1000.0 * metres / ms - c) <= 1e-9 * c,
                         qPrintable(QStringLiteral("%1 m/s at %2 °C").arg(1000.0 * metres / ms).arg(celsius)));
            }
        }
    }
};

// The moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestDspPresetEditor)
#include "tst_dsppreseteditor.moc"
