// The crossover FIR editor of one output over real developer presets, driven
// as a user would: which controls show and take input for each crossover
// type, FIR mode, windowing and lock, how the mode is stored and read, the
// latency and SPL texts, the taps range per device, and both FIR imports
// (a text file through its dialog, an output of another preset of the
// project) end to end.
#include "designer/editors/crossoverfireditor.h"
#include "designer/editors/firchannelimportdialog.h"

#include "common/prompt/prompter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/designer/presetmanager.h"
#include "support/designerrig.h"
#include "support/developerpresets.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>

// Most tests build a FirEditorRig, set the crossover state in the preset, show the editor and then
// compare widgets with stored values. The imports open modal dialogs that block the click which
// opened them, so answerFirImportDialog() has to be called before that click. File choices and
// message boxes go through a recording prompter, which returns a prepared path and keeps what was
// asked. The channel tests use a DesignerRig, because they need a project with a preset list.
class TestCrossoverFirEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void visibilityFollowsTypeModeWindowingAndLocks_data();
    void visibilityFollowsTypeModeWindowingAndLocks();
    void modeIsReadAndWritten_data();
    void modeIsReadAndWritten();
    void latencyAndSplTexts_data();
    void latencyAndSplTexts();
    void tapsRangeFollowsCapacity_data();
    void tapsRangeFollowsCapacity();
    void typedValueIsStoredAndWheelOverUnfocusedBoxIsIgnored();
    void nominalLatencyShowsInBothBoxes();
    void fileImportWritesReversedTapsAndRemembersPath();
    void fileImportCancelledOrUnreadableChangesNothing();
    void channelImportCopiesTapsOfAnotherPreset();
    void channelDialogOkNeedsPresetAndChannel();
    void importIntoOutputWithoutFirSaysWhy();
};

namespace {

// Values used here: 0 off, 1 FIR without compensation, 2 FIR with compensation, 3 IIR, 4 custom.
// The editor is hidden for 0 and 3, and the mode selector shows for 4.
const Pxa::TIAddr firEditorXoverType{"device", "xover-type"};

// Tests extend this base with child(); the optional second argument picks the edge, as in
// child("frequency", 1) for the upper one.
Pxa::TIAddr firBase(int output)
{
    return Pxa::TIAddr{"device", "output", output, "crossover-fir"};
}

// A missing widget ends the program at once, so callers may use the result without checking it.
template <typename T>
T *firChild(QWidget *parent, const char *name)
{
    auto *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Asks isHidden(), which tells whether the widget itself was hidden, and not isVisible(), which
// also depends on its parents. A field inside a hidden editor can thus still read E. Hidden is
// tested first: a widget both hidden and disabled reads H.
QChar firStateOf(QWidget *w)
{
    if (w->isHidden())
        return QLatin1Char('H');
    return w->isEnabled() ? QLatin1Char('E') : QLatin1Char('D');
}

// Selects by keyboard, which has two effects to keep in mind. The rows on the way are chosen too:
// going to 2 passes through 0 and 1, and each may write to the preset. The Down key skips disabled
// rows, so the index equals the row only if no row up to it is disabled.
void chooseFirEditorEntry(QComboBox *combo, int index)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// A developer preset of the type with an amplifier in its context, and the
// editor of one of its outputs, shown.
struct FirEditorRig
{
    // A hardware id of 0 leaves the context without an amplifier. The context is filled before the
    // preset is made with it, and the outputs are counted out before the editor is built for one
    // of them. The editor gets no preset manager here.
    FirEditorRig(int presetType, int hardwareId, int outputs = 2, int output = 0)
        : context(QSharedPointer<TestPresetContext>::create())
    {
        if (hardwareId > 0) {
            context->setCharacteristic(hardwareId);
            context->setDeviceTypeId(hardwareId);
        }
        preset = presets.make(presetType, context);
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), outputs);
        editor = std::make_unique<CrossoverFirEditor>(&presets.registry(), nullptr, preset.get(), output);
    }

    // Shown first, then refreshed as the page does, so that the editor's own
    // rule may hide it.
    void show()
    {
        // The editor must already be on screen for the wait to succeed; refreshing first could
        // hide it, and show() would then undo that.
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        editor->refresh();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // editor goes before the preset it points to, and the registry's owner goes last.
    DeveloperPresets presets;
    QSharedPointer<TestPresetContext> context;
    std::unique_ptr<Pxa::DPreset> preset;
    std::unique_ptr<CrossoverFirEditor> editor;
};

// Reads the value back and aborts on a difference. Without this, a value refused or adjusted by
// the preset would let a test go on with a state its row does not describe.
void setFirPresetValue(Pxa::DPreset *preset, const Pxa::TIAddr &address, const QVariant &value)
{
    preset->setValue(address, value);
    if (preset->value(address) != value)
        qFatal("%s did not take the value", qPrintable(address.toString()));
}

// Presses OK (or Cancel) of the next modal dialog once it shows (it may come
// after an event-loop turn or a database write), after a screenshot of it;
// prepare runs first on the dialog. Gives up after about five seconds.
void answerFirImportDialog(QObject *context, const QString &shot, bool accept,
                     const std::function<void(QDialog *)> &prepare = {}, int triesLeft = 500)
{
    // Returns at once; the timer fires later, inside the event loop of the modal dialog. The
    // lambda therefore copies what it needs, and it is dropped if the context object dies first.
    QTimer::singleShot(10, context, [=]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // Each round waits 10 ms and starts the next with one try less, so 500 further tries
            // give about five seconds.
            if (triesLeft > 0)
                answerFirImportDialog(context, shot, accept, prepare, triesLeft - 1);
            else
                qWarning("no modal dialog showed");
            return;
        }
        // Comes before the look at the button, because the preparation may make the choice that
        // enables OK.
        if (prepare)
            prepare(dialog);
        SAVE_SCREENSHOT(dialog, shot);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *button = buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        // A click on a disabled button does nothing, and the modal dialog would then block the
        // test for good. Rejecting it lets the test go on and fail in its own checks.
        if (!button->isEnabled()) {
            qWarning("the button to press is disabled");
            dialog->reject();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

// Writes one tap per line, tap i being (i + 1) / 2048: the first is 1/2048 and the 1024th is 0.5.
// No two are equal, so a reversed or shifted import is noticed. The folder must outlive the path,
// since it removes its files when destroyed.
QString writeTapFile(const QTemporaryDir &folder, const QString &name, int taps)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        qFatal("cannot write %s", qPrintable(path));
    // Nine significant digits are enough to get the same float back from the text.
    for (int i = 0; i < taps; ++i)
        file.write(QByteArray::number(double(i + 1) / 2048.0, 'g', 9) + '\n');
    // The local QFile closes on return, so the lines are on disk before anyone reads the path.
    return path;
}

} // namespace

void TestCrossoverFirEditor::initTestCase()
{
    Pxl::registerMetaTypes();
    // The import tests read and write "firImportPath" through QSettings, so they need settings of
    // their own that start empty.
    useEmptyTestSettings(QStringLiteral("test_crossoverfireditor"));
}

// Each letter of "states" gives one widget: H hidden, D disabled, E enabled. The letters follow
// the order of the widget list in the test, so a widget added there needs a letter at the same
// place in each row.
void TestCrossoverFirEditor::visibilityFollowsTypeModeWindowingAndLocks_data()
{
    QTest::addColumn<int>("xoverType");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("windowing");
    QTest::addColumn<bool>("equalize");
    QTest::addColumn<QString>("lock"); // "side:flag" of lock 0 for output 0, or empty
    // editor, selector, target SPL, latency, window width, smoothing, low cut-off
    // check, low frequency, low characteristic, low order, high frequency, high
    // order, taps, optimizer
    QTest::addColumn<QString>("states");

    // The first letter is the editor itself. The nine E at the end belong to fields inside the
    // hidden editor that were not hidden themselves.
    QTest::newRow("Off hides the editor") << 0 << true << 1 << true << QString() << "HHHHHEEEEEEEEE";
    QTest::newRow("IIR hides the editor") << 3 << true << 1 << true << QString() << "HHHHHEEEEEEEEE";
    QTest::newRow("FIR without compensation") << 1 << true << 1 << true << QString() << "EHHHHEEEEEEEEE";
    // Without equalizing, the sixth letter, the smoothing width, turns to H as well.
    QTest::newRow("FIR with compensation, no smoothing") << 2 << true << 1 << false << QString()
                                                        << "EHHHHHEEEEEEEE";
    // With the FIR off the fields stay in place but go grey; the selector stays enabled, or the
    // FIR could not be switched on again. Taps and optimizer keep their E too.
    QTest::newRow("Custom, inactive") << 4 << false << 2 << true << QString() << "EEDDDDDDDDDDEE";
    // Windowing 1 is automatic and disables the window width, the fifth letter; 2 is manual and
    // enables it.
    QTest::newRow("Custom, automatic windowing") << 4 << true << 1 << true << QString() << "EEEEDEEEEEEEEE";
    QTest::newRow("Custom, manual windowing") << 4 << true << 2 << true << QString() << "EEEEEEEEEEEEEE";
    // As upper output, the edited one shares its lower edge with its neighbour. The lock therefore
    // disables the low order and also the low cut-off check, since removing that edge would break
    // the tie.
    QTest::newRow("upper output of an order lock") << 4 << true << 1 << true << "1:order-locked"
                                                   << "EEEEDEDEEDEEEE";
    QTest::newRow("upper output of a frequency lock") << 4 << true << 1 << true << "1:frequency-locked"
                                                      << "EEEEDEDDEEEEEE";
    // As lower output, it shares its upper edge, so the high order goes off and the low cut-off
    // fields stay free.
    QTest::newRow("lower output of an order lock") << 4 << true << 1 << true << "0:order-locked"
                                                   << "EEEEDEEEEEEDEE";
    QTest::newRow("lower output of a frequency lock") << 4 << true << 1 << true << "0:frequency-locked"
                                                      << "EEEEDEEEEEDEEE";
}

void TestCrossoverFirEditor::visibilityFollowsTypeModeWindowingAndLocks()
{
    QFETCH(int, xoverType);
    QFETCH(bool, active);
    QFETCH(int, windowing);
    QFETCH(bool, equalize);
    QFETCH(QString, lock);
    QFETCH(QString, states);

    // Three outputs with the middle one edited: output 1 has a neighbour on either side and can be
    // the upper output of (0, 1) or the lower output of (1, 2).
    FirEditorRig rig(6500, 136, 3, 1);
    Pxa::DPreset *preset = rig.preset.get();
    const Pxa::TIAddr base = firBase(1);
    rig.show();
    // The rules follow the preset's changes after the editor is built.
    setFirPresetValue(preset, firEditorXoverType, xoverType);
    setFirPresetValue(preset, base.child(QStringLiteral("active")), active);
    setFirPresetValue(preset, base.child(QStringLiteral("ir-windowing")), windowing);
    setFirPresetValue(preset, base.child(QStringLiteral("equalize-measurement")), equalize);
    if (!lock.isEmpty()) {
        // "1:order-locked" splits into side 1 and the flag's name.
        const int side = lock.section(QLatin1Char(':'), 0, 0).toInt();
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("xover-lock"), 1);
        const Pxa::TIAddr record{"device", "xover-lock", 0};
        setFirPresetValue(preset, record.child(QStringLiteral("output-map"), side), 1);
        // The neighbour takes the other place. Side 1 stores the pair (0, 1), side 0 the pair (1,
        // 2); output 1 is the edited one in both.
        setFirPresetValue(preset, record.child(QStringLiteral("output-map"), 1 - side), side == 1 ? 0 : 2);
        // The flag comes last, when the lock already names both outputs.
        setFirPresetValue(preset, record.child(lock.section(QLatin1Char(':'), 1)), true);
    }

    CrossoverFirEditor *e = rig.editor.get();
    // As the page does on a change of "active".
    e->updateModeSelector();
    // The order must equal the order of the letters in "states".
    const QList<QWidget *> widgets{e,
                                   firChild<QWidget>(e, "firStrategySelector"),
                                   firChild<QWidget>(e, "targetSPLBox"),
                                   firChild<QWidget>(e, "allowLatencyDoubleSpinBox"),
                                   firChild<QWidget>(e, "irWindowLeftParam"),
                                   firChild<QWidget>(e, "smoothingBandwidthBox"),
                                   firChild<QWidget>(e, "lowCutOffCheckBox"),
                                   firChild<QWidget>(e, "lowCutOffFrequencyDoubleSpinBox"),
                                   firChild<QWidget>(e, "lowCutOffCharacteristicComboBox"),
                                   firChild<QWidget>(e, "lowCutOffOrderComboBox"),
                                   firChild<QWidget>(e, "highCutOffFrequencyDoubleSpinBox"),
                                   firChild<QWidget>(e, "highCutOffOrderComboBox"),
                                   firChild<QWidget>(e, "tapsBox"),
                                   firChild<QWidget>(e, "useOptimizerCheckBox")};
    QString seen;
    for (QWidget *w : widgets)
        seen.append(firStateOf(w));
    QCOMPARE(seen, states);
    // Labels follow their fields.
    QCOMPARE(firStateOf(firChild<QWidget>(e, "irWinLeftWidthLabel")), states.at(4));
    QCOMPARE(firStateOf(firChild<QWidget>(e, "sourceCurveSmoothingBandwidthLabel")), states.at(5));
    // A hidden editor has nothing to picture.
    if (states.at(0) == QLatin1Char('E'))
        SAVE_SCREENSHOT(e, QStringLiteral("crossoverfir_") + QString(QTest::currentDataTag()).replace(' ', '_'));
}

// Modes are 0 Off, 1 Generated and 2 Imported. An inactive FIR reads Off whatever its id; an
// active one reads Imported for id 254 and Generated otherwise.
void TestCrossoverFirEditor::modeIsReadAndWritten_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("shownMode");
    QTest::addColumn<int>("chosenMode");
    QTest::addColumn<bool>("activeAfter");
    QTest::addColumn<int>("algorithmAfter");

    // The id is 254 here, yet the selector reads Off because activity is looked at first. Choosing
    // Generated then has to set both values: active and id 0.
    QTest::newRow("inactive reads Off; Generated") << false << 254 << 0 << 1 << true << 0;
    // The editor writes only "active"; the preset rules then reset the id of
    // a FIR whose activity changed.
    QTest::newRow("254 reads Imported; Off writes only active") << true << 254 << 2 << 0 << false << 0;
    QTest::newRow("254 reads Imported; Generated writes 0") << true << 254 << 2 << 1 << true << 0;
    // Id 3 stands for the ids that are neither 0 nor 254.
    QTest::newRow("other ids read Generated; Imported") << true << 3 << 1 << 2 << true << 254;
    QTest::newRow("0 reads Generated; Off") << true << 0 << 1 << 0 << false << 0;
}

void TestCrossoverFirEditor::modeIsReadAndWritten()
{
    QFETCH(bool, active);
    QFETCH(int, algorithm);
    QFETCH(int, shownMode);
    QFETCH(int, chosenMode);
    QFETCH(bool, activeAfter);
    QFETCH(int, algorithmAfter);

    FirEditorRig rig(6500, 136);
    Pxa::DPreset *preset = rig.preset.get();
    const Pxa::TIAddr base = firBase(0);
    setFirPresetValue(preset, firEditorXoverType, 4);
    // Set before the id, because a change of activity resets the id; the other way round, 254
    // could be lost before the editor is shown.
    setFirPresetValue(preset, base.child(QStringLiteral("active")), active);
    setFirPresetValue(preset, base.child(QStringLiteral("algorithm-id")), algorithm);
    const Pxa::TIAddr fir{"device", "output", 0, "fir"};
    // Two known taps, so that a mode change which clears the coefficients is noticed.
    setFirPresetValue(preset, fir, QVariant::fromValue(FloatVector{0.5f, 0.25f}));
    rig.show();

    auto *selector = firChild<QComboBox>(rig.editor.get(), "firStrategySelector");
    auto *stack = firChild<QStackedWidget>(rig.editor.get(), "optionsStack");
    QCOMPARE(selector->currentIndex(), shownMode);
    // The pages of the stack have the same order as the modes, so one index serves both.
    QCOMPARE(stack->currentIndex(), shownMode);

    // Starts after the setup, which makes the first recorded signal the first write caused by the
    // selector.
    QSignalSpy changes(preset, &Pxa::DPreset::valueChanged);
    chooseFirEditorEntry(selector, chosenMode);
    QCOMPARE(preset->value(base.child(QStringLiteral("active"))).toBool(), activeAfter);
    // Off is reached with the Home key alone, so no other mode is passed on the way and the first
    // change is the editor's own write.
    if (chosenMode == 0) {
        // Off writes "active" alone; the taps and the generated parameters stay.
        QCOMPARE(changes.first().first().value<Pxa::TIAddr>(), base.child(QStringLiteral("active")));
        QCOMPARE(Pxa::floatVectorOf(preset->value(fir)), (FloatVector{0.5f, 0.25f}));
    }
    QCOMPARE(preset->value(base.child(QStringLiteral("algorithm-id"))).toInt(), algorithmAfter);
    QCOMPARE(stack->currentIndex(), chosenMode);
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("crossoverfir_mode_") + QString(QTest::currentDataTag()).replace(' ', '_'));
}

// The rows cover three cases: a preset with a known system latency of 2.54 ms, one that names no
// figure, and one without an amplifier. The digital level is 0 dBu less the full scale, rounded to
// one decimal: 0 - 22.88 reads -22.9 dBFS. Without an amplifier there is no full scale, and the
// digital part is left out.
void TestCrossoverFirEditor::latencyAndSplTexts_data()
{
    QTest::addColumn<int>("presetType");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<QString>("latencyText");
    QTest::addColumn<QString>("latencyTip");
    QTest::addColumn<QString>("boxTip");
    QTest::addColumn<QString>("splTip");

    // Hardware 136 is not listed with its own full scale: 22.88 dBu.
    QTest::newRow("6500") << 6500 << 136 << "Target Latency (w/o 2.54 ms system)"
                          << "Target Latency (excluding 2.54 ms system latency from Analog In)"
                          << "+ 2.54 ms system latency" << "Target SPL @ 0 dBu analog in / -22.9 dBFS digital in";
    QTest::newRow("4000") << 4000 << 176 << "Target Latency" << "Target Latency (not including system latency)"
                          << "+ system latency" << "Target SPL @ 0 dBu analog in / -23.0 dBFS digital in";
    QTest::newRow("2000 without an amplifier") << 2000 << 0 << "Target Latency"
                                               << "Target Latency (not including system latency)"
                                               << "+ system latency" << "Target SPL @ 0 dBu analog in";
}

void TestCrossoverFirEditor::latencyAndSplTexts()
{
    QFETCH(int, presetType);
    QFETCH(int, hardware);
    QFETCH(QString, latencyText);
    QFETCH(QString, latencyTip);
    QFETCH(QString, boxTip);
    QFETCH(QString, splTip);

    FirEditorRig rig(presetType, hardware);
    // "Custom" with the FIR on shows every row.
    setFirPresetValue(rig.preset.get(), firEditorXoverType, 4);
    setFirPresetValue(rig.preset.get(), firBase(0).child(QStringLiteral("active")), true);
    rig.show();
    auto *label = firChild<QLabel>(rig.editor.get(), "allowLatencyLabel");
    QCOMPARE(label->text(), latencyText);
    QCOMPARE(label->toolTip(), latencyTip);
    QCOMPARE(firChild<QWidget>(rig.editor.get(), "allowLatencyDoubleSpinBox")->toolTip(), boxTip);
    QCOMPARE(firChild<QLabel>(rig.editor.get(), "targetSPLLabel")->toolTip(), splTip);
    // The texts alone would also match on a hidden row, so this makes sure that the label is
    // shown.
    QVERIFY(!label->isHidden());
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("crossoverfir_preset_") + QString(QTest::currentDataTag()).replace(' ', '_'));
}

// The maxima are whole multiples of the step of 128: 2048 is 16 steps, 5632 is 44 and 16384 is
// 128. Stepping up from the minimum of 128 therefore ends exactly on the maximum.
void TestCrossoverFirEditor::tapsRangeFollowsCapacity_data()
{
    QTest::addColumn<int>("presetType");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<quint64>("features");
    QTest::addColumn<int>("maximum");

    QTest::newRow("ZOR amplifier") << 6500 << 136 << quint64(0) << 2048;
    QTest::newRow("ZOR amplifier with long FIRs") << 6500 << 136 << quint64(0x100) << 5632;
    QTest::newRow("unlimited device") << 4000 << 176 << quint64(0) << 16384;
}

void TestCrossoverFirEditor::tapsRangeFollowsCapacity()
{
    QFETCH(int, presetType);
    QFETCH(int, hardware);
    QFETCH(quint64, features);
    QFETCH(int, maximum);

    FirEditorRig rig(presetType, hardware);
    // The features change after the editor was built; the refresh inside show() has to bring the
    // new capacity into the box.
    rig.context->setValue(QStringLiteral("required-hw-features"), features);
    rig.show();
    auto *taps = firChild<QSpinBox>(rig.editor.get(), "tapsBox");
    QCOMPARE(taps->minimum(), 128);
    QCOMPARE(taps->maximum(), maximum);
    QCOMPARE(taps->singleStep(), 128);
}

void TestCrossoverFirEditor::typedValueIsStoredAndWheelOverUnfocusedBoxIsIgnored()
{
    FirEditorRig rig(6500, 136);
    Pxa::DPreset *preset = rig.preset.get();
    const Pxa::TIAddr base = firBase(0);
    setFirPresetValue(preset, firEditorXoverType, 4);
    setFirPresetValue(preset, base.child(QStringLiteral("active")), true);
    rig.show();
    CrossoverFirEditor *e = rig.editor.get();

    auto *frequency = firChild<QDoubleSpinBox>(e, "highCutOffFrequencyDoubleSpinBox");
    frequency->setFocus();
    // The typed digits replace the selected text; without the selection they would be added to the
    // old number. Enter then completes the edit.
    frequency->selectAll();
    QTest::keyClicks(frequency, QStringLiteral("2500"));
    QTest::keyClick(frequency, Qt::Key_Enter);
    QCOMPARE(preset->value(base.child(QStringLiteral("frequency"), 1)).toDouble(), 2500.0);

    // Unchecking "Low Cut-Off" stores low-pass-only and disables the low cut-off fields.
    auto *lowCutOff = firChild<QCheckBox>(e, "lowCutOffCheckBox");
    // Makes sure that the click below unchecks the box and does not check it.
    QVERIFY(lowCutOff->isChecked());
    // Clicks near the left edge, on the check mark. A check box reacts on its mark and text only,
    // so the centre of a wide one could miss both.
    QTest::mouseClick(lowCutOff, Qt::LeftButton, Qt::NoModifier, QPoint(5, lowCutOff->height() / 2));
    // The stored flag is the reverse of the box: unchecked means low-pass-only is true.
    QCOMPARE(preset->value(base.child(QStringLiteral("low-pass-only"))).toBool(), true);
    QVERIFY(!firChild<QWidget>(e, "lowCutOffFrequencyDoubleSpinBox")->isEnabled());

    // The order box offers rows; choosing the fourth stores order 4.
    auto *order = firChild<QComboBox>(e, "highCutOffOrderComboBox");
    // Characteristic 2 leaves the orders free, so three presses of Down end on row 3. Under a
    // characteristic that disables rows, the same keys would skip some and store a higher order.
    setFirPresetValue(preset, base.child(QStringLiteral("characteristic"), 1), 2);
    chooseFirEditorEntry(order, 3);
    QCOMPARE(preset->value(base.child(QStringLiteral("order"), 1)).toInt(), 4);
    QCOMPARE(order->currentText(), QStringLiteral("24 dB/Oct"));

    // A wheel over an unfocused box changes nothing.
    auto *spl = firChild<QDoubleSpinBox>(e, "targetSPLBox");
    // Another box takes the focus, so the SPL box is without it when the wheel turns.
    frequency->setFocus();
    const double before = preset->value(base.child(QStringLiteral("target-spl"))).toDouble();
    const QPoint centre = spl->rect().center();
    // One notch upwards, 120 units. It is sent straight to the box, so the result does not depend
    // on where the mouse pointer is.
    QWheelEvent wheel(centre, spl->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(spl, &wheel);
    QCOMPARE(preset->value(base.child(QStringLiteral("target-spl"))).toDouble(), before);
    SAVE_SCREENSHOT(e, QStringLiteral("crossoverfir_edited"));
}

// The generated and the imported page each have a latency box, and both must show the same number
// whichever page is open. The second argument tells whether the number counts: (0, false) has to
// read "not computed" and not "0 smp".
void TestCrossoverFirEditor::nominalLatencyShowsInBothBoxes()
{
    FirEditorRig rig(6500, 136);
    rig.show();
    auto *generated = firChild<QSpinBox>(rig.editor.get(), "latencyBox");
    auto *imported = firChild<QSpinBox>(rig.editor.get(), "latencyBox2");
    QCOMPARE(generated->text(), QStringLiteral("not computed"));
    rig.editor->setNominalLatency(480, true);
    QCOMPARE(generated->text(), QStringLiteral("480 smp"));
    QCOMPARE(imported->text(), QStringLiteral("480 smp"));
    rig.editor->setNominalLatency(0, false);
    QCOMPARE(generated->text(), QStringLiteral("not computed"));
    QCOMPARE(imported->text(), QStringLiteral("not computed"));
}

void TestCrossoverFirEditor::fileImportWritesReversedTapsAndRemembersPath()
{
    RecordingPrompterGuard prompter;
    // Starts without a remembered path, so the path found at the end was stored by this import.
    QSettings().remove(QStringLiteral("firImportPath"));
    QTemporaryDir folder;
    const QString path = writeTapFile(folder, QStringLiteral("taps.txt"), 1024);
    // The prompter returns this path in place of a file dialog, so the only real dialog left is
    // the editor's own import dialog.
    prompter->fileAnswer = path;

    FirEditorRig rig(6500, 136);
    Pxa::DPreset *preset = rig.preset.get();
    setFirPresetValue(preset, firEditorXoverType, 4);
    // Activity first, then the id, since a change of activity resets the id.
    setFirPresetValue(preset, firBase(0).child(QStringLiteral("active")), true);
    setFirPresetValue(preset, firBase(0).child(QStringLiteral("algorithm-id")), 254);
    rig.show();

    // Arranged ahead of the click, which does not return until the import dialog is closed.
    answerFirImportDialog(this, QStringLiteral("crossoverfir_textimportdialog"), true);
    QTest::mouseClick(firChild<QPushButton>(rig.editor.get(), "importFileButton"), Qt::LeftButton);

    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.first().caption, QStringLiteral("Import FIR Coefficients..."));
    QCOMPARE(prompter->fileDialogs.first().filter, QStringLiteral("Text files (*.txt *.csv)"));
    // The taps are stored last line first: tap 0 is 1024/2048 = 0.5 from the end of the file, and
    // tap 1023 is 1/2048 from its first line.
    const FloatVector taps = Pxa::floatVectorOf(preset->value(Pxa::TIAddr{"device", "output", 0, "fir"}));
    QCOMPARE(taps.size(), 1024);
    for (int i = 0; i < 1024; ++i)
        QCOMPARE(taps.at(i), float(double(1024 - i) / 2048.0));
    QCOMPARE(QSettings().value(QStringLiteral("firImportPath")).toString(), path);
    QCOMPARE(firChild<QLabel>(rig.editor.get(), "importedInfoLabel")->text(),
             QStringLiteral("Using FIR with 1024 taps."));
    // A successful import asks and reports nothing; on failure the recorded boxes are printed.
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("crossoverfir_imported"));

    // The next file dialog opens at the imported file.
    prompter->fileAnswer.clear();
    QTest::mouseClick(firChild<QPushButton>(rig.editor.get(), "importFileButton"), Qt::LeftButton);
    QCOMPARE(prompter->fileDialogs.last().directory, path);
}

void TestCrossoverFirEditor::fileImportCancelledOrUnreadableChangesNothing()
{
    RecordingPrompterGuard prompter;
    QTemporaryDir folder;
    // Serves as a remembered path to compare with; no file is written there.
    const QString earlier = folder.filePath(QStringLiteral("earlier.txt"));
    QSettings().setValue(QStringLiteral("firImportPath"), earlier);
    FirEditorRig rig(6500, 136);
    Pxa::DPreset *preset = rig.preset.get();
    const Pxa::TIAddr fir{"device", "output", 0, "fir"};
    const QVariant firBefore = preset->value(fir);
    rig.show();
    auto *button = firChild<QPushButton>(rig.editor.get(), "importFileButton");
    // One spy covers the three attempts, so a write in any of them shows in the single count at
    // the end.
    QSignalSpy changes(preset, &Pxa::DPreset::valueChanged);

    // No file chosen.
    prompter->fileAnswer.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(prompter->fileDialogs.last().directory, earlier);

    // A file chosen, its dialog cancelled.
    prompter->fileAnswer = writeTapFile(folder, QStringLiteral("cancelled.txt"), 64);
    answerFirImportDialog(this, QStringLiteral("crossoverfir_textimport_cancelled"), false);
    QTest::mouseClick(button, Qt::LeftButton);

    // A file that cannot be read: the box names the file as plain text, then the dialog.
    prompter->fileAnswer = folder.filePath(QStringLiteral("<b>missing.txt"));
    // The prompter records the message box without showing it, so the next modal dialog to appear
    // is the import dialog.
    answerFirImportDialog(this, QStringLiteral("crossoverfir_textimport_unreadable"), false);
    // Announced before the click, because Qt Test fails the test if the expected warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Importing FIR failed: ")));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("FIR Import Error"));
    QCOMPARE(prompter->boxes.first().shownText(), QStringLiteral("The file <b>missing.txt could not be read."));

    QCOMPARE(changes.size(), 0);
    QCOMPARE(preset->value(fir), firBefore);
    // Neither a cancelled nor a failed import may replace the path remembered from before.
    QCOMPARE(QSettings().value(QStringLiteral("firImportPath")).toString(), earlier);
}

void TestCrossoverFirEditor::channelImportCopiesTapsOfAnotherPreset()
{
    DesignerRig rig;
    PresetManager *manager = rig.manager.get();
    manager->switchDeviceType(136);
    Pxa::DPreset *working = manager->workingPreset();
    working->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 2);
    Pxl::PresetListSqlModel *list = manager->presetList();

    // A second preset of the project whose output 1 holds 1024 imported taps.
    FloatVector taps;
    // A sine gives changing values of both signs, so a reversed or shifted copy would not compare
    // equal. Unlike the file import, this one has to keep the order.
    for (int i = 0; i < 1024; ++i)
        taps.append(float(std::sin(0.01 * i)));
    // A clone, so that the taps go into the source alone and the working preset starts without
    // them. The pointer owns the clone.
    std::unique_ptr<Pxa::DPreset> source(working->clone());
    const Pxa::TIAddr sourceBase = firBase(1);
    // A channel can be chosen in the dialog only if it holds an imported FIR: active, with id 254.
    // Activity is set first, as changing it resets the id.
    source->setValue(sourceBase.child(QStringLiteral("active")), true);
    source->setValue(sourceBase.child(QStringLiteral("algorithm-id")), 254);
    source->setValue(Pxa::TIAddr{"device", "output", 1, "fir"}, QVariant::fromValue(taps));
    list->appendEmptyRow();
    QVERIFY(list->addPreset(QStringLiteral("Source"), *source));
    // The preset was added in the last row, and a row above 0 means that it is not the only one in
    // the project.
    const int sourceRow = list->rowCount() - 1;
    QVERIFY(sourceRow >= 1);
    QVERIFY(list->presetAt(sourceRow));

    CrossoverFirEditor editor(rig.registry.get(), manager, working, 0);
    working->setValue(firBase(0).child(QStringLiteral("active")), true);
    working->setValue(firBase(0).child(QStringLiteral("algorithm-id")), 254);
    // The mode was stored after the editor was built, so it is refreshed before it is shown.
    editor.refresh();
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    // Both start with the value that fails the checks below, so a preparation that never ran
    // cannot pass as a success.
    bool okBeforeChannel = true;
    bool firstOutputSelectable = true;
    // Capturing these locals by reference works because the dialog runs inside the click further
    // down, while this function has not yet returned.
    answerFirImportDialog(this, QStringLiteral("crossoverfir_channelimportdialog"), true, [&](QDialog *dialog) {
        auto *presets = dialog->findChild<QListView *>(QStringLiteral("presetList"));
        auto *channels = dialog->findChild<QListView *>(QStringLiteral("channelList"));
        QPushButton *ok =
            dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        const QRect presetRect = presets->visualRect(presets->model()->index(sourceRow, 1));
        // Item rectangles are in coordinates of the viewport, and the viewport receives the mouse,
        // so the click goes there and not to the list itself.
        QTest::mouseClick(presets->viewport(), Qt::LeftButton, Qt::NoModifier, presetRect.center());
        // Read between the two clicks: a preset is chosen, a channel not yet.
        okBeforeChannel = ok->isEnabled();
        // Output 0 has no imported FIR and cannot be chosen; output 1 can.
        firstOutputSelectable = channels->model()->flags(channels->model()->index(0, 0)) & Qt::ItemIsEnabled;
        const QRect second = channels->visualRect(channels->model()->index(1, 0));
        QTest::mouseClick(channels->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    });
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Importing FIR from channel")));
    QTest::mouseClick(firChild<QPushButton>(&editor, "importChannelButton"), Qt::LeftButton);
    // Tries again while the event loop runs, because the taps may arrive after the click has
    // returned. The checks that follow depend on the copy being complete.
    QTRY_COMPARE(Pxa::floatVectorOf(working->value(Pxa::TIAddr{"device", "output", 0, "fir"})).size(), 1024);
    QVERIFY(!okBeforeChannel);
    QVERIFY(!firstOutputSelectable);
    QCOMPARE(Pxa::floatVectorOf(working->value(Pxa::TIAddr{"device", "output", 0, "fir"})), taps);
    QCOMPARE(firChild<QLabel>(&editor, "importedInfoLabel")->text(), QStringLiteral("Using FIR with 1024 taps."));
    // A wait cursor set during the import must be gone when it ends.
    QVERIFY(!QApplication::overrideCursor());
    SAVE_SCREENSHOT(&editor, QStringLiteral("crossoverfir_channel_imported"));
}

void TestCrossoverFirEditor::channelDialogOkNeedsPresetAndChannel()
{
    DesignerRig rig;
    Pxl::PresetListSqlModel *list = rig.manager->presetList();
    std::unique_ptr<Pxa::DPreset> source(rig.manager->workingPreset()->clone());
    // With a single output, choosing this preset has to give exactly one channel.
    source->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), 1);
    source->setValue(firBase(0).child(QStringLiteral("active")), true);
    source->setValue(firBase(0).child(QStringLiteral("algorithm-id")), 254);
    source->setValue(Pxa::TIAddr{"device", "output", 0, "fir"}, QVariant::fromValue(FloatVector{0.5f, 0.25f}));
    list->appendEmptyRow();
    QVERIFY(list->addPreset(QStringLiteral("Source"), *source));
    const int sourceRow = list->rowCount() - 1;
    QVERIFY(sourceRow >= 1);

    // Shown without its own event loop, unlike in the import test, so the state can be checked
    // after each click and no timer is needed.
    FirChannelImportDialog dialog(list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *presets = dialog.findChild<QListView *>(QStringLiteral("presetList"));
    auto *channels = dialog.findChild<QListView *>(QStringLiteral("channelList"));
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
    // Starting state: nothing chosen, so OK is off, the channel list is empty, and both the preset
    // and the address come back empty.
    QVERIFY(!ok->isEnabled());
    QCOMPARE(channels->model()->rowCount(), 0);
    QCOMPARE(dialog.selectedPreset(), nullptr);
    QVERIFY(dialog.selectedFirAddress().isEmpty());

    QTest::mouseClick(presets->viewport(), Qt::LeftButton, Qt::NoModifier,
                      presets->visualRect(presets->model()->index(sourceRow, 1)).center());
    QCOMPARE(channels->model()->rowCount(), 1);
    // A preset alone is not enough; OK waits for the channel.
    QVERIFY(!ok->isEnabled());
    QTest::mouseClick(channels->viewport(), Qt::LeftButton, Qt::NoModifier,
                      channels->visualRect(channels->model()->index(0, 0)).center());
    QVERIFY(ok->isEnabled());
    // The address names the taps of the chosen output, ready to be read from the chosen preset.
    QCOMPARE(dialog.selectedFirAddress(), (Pxa::TIAddr{"device", "output", 0, "fir"}));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("firchannelimportdialog_chosen"));

    // Another preset: its channel list starts without a selection, and OK goes off again.
    QTest::mouseClick(presets->viewport(), Qt::LeftButton, Qt::NoModifier,
                      presets->visualRect(presets->model()->index(0, 1)).center());
    // The former channel belonged to the other preset. If it stayed chosen, OK would offer an
    // output of a preset that is no longer selected.
    QVERIFY(!ok->isEnabled());
    QVERIFY(dialog.selectedFirAddress().isEmpty());
}

void TestCrossoverFirEditor::importIntoOutputWithoutFirSaysWhy()
{
    RecordingPrompterGuard prompter;
    QTemporaryDir folder;
    const QString earlier = folder.filePath(QStringLiteral("earlier.txt"));
    QSettings().setValue(QStringLiteral("firImportPath"), earlier);
    // A readable file, so the failure can come only from the preset and not from reading.
    prompter->fileAnswer = writeTapFile(folder, QStringLiteral("taps.txt"), 16);
    // The outputs of the virtual-matrix preset hold EQs only: the tree refuses the taps.
    FirEditorRig rig(6502, 0, 1);
    // The test depends on this preset type having no place for taps; if that changes, it stops
    // here and not at a puzzling later check.
    QVERIFY(!rig.preset->exists(Pxa::TIAddr{"device", "output", 0, "fir"}));
    rig.show();
    // The dialog is accepted, so the refusal comes afterwards, when the taps are to be stored.
    answerFirImportDialog(this, QStringLiteral("crossoverfir_textimport_refused"), true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^FIR Import Error refused: ")));
    QTest::mouseClick(firChild<QPushButton>(rig.editor.get(), "importFileButton"), Qt::LeftButton);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("FIR Import Error"));
    // The user gets one error box with a reason in it, not just a warning in the log.
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QVERIFY(!prompter->boxes.first().text.isEmpty());
    // The path is remembered after a successful import only, so the earlier one stays although the
    // file itself was readable.
    QCOMPARE(QSettings().value(QStringLiteral("firImportPath")).toString(), earlier);
    // The label reports what the preset holds, not the 16 taps that were read.
    QCOMPARE(firChild<QLabel>(rig.editor.get(), "importedInfoLabel")->text(), QStringLiteral("Using FIR with 0 taps."));
}

HALCYRA_WIDGET_TEST_MAIN(TestCrossoverFirEditor)
#include "tst_crossoverfireditor.moc"
