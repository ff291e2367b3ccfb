// The limiter page of one output over real developer presets, driven as a
// user would: which limiter groups show, with which titles, for each limiter
// type, with band or single limiters and on ZOR or other hardware; the power
// table's maximum power reaching the preset and all four thresholds; what a
// load writes back (nothing); outputs without impedance or gain; the group
// editors' own rules (custom check marks, look-ahead and attack).
#include "designer/editors/limitereditor.h"
#include "designer/editors/limiterthresholdcomponent.h"
#include "designer/editors/peaklimitereditor.h"
#include "designer/editors/rmslimitereditor.h"

#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/presetdescription.h"
#include "pxl/core/metatypes.h"
#include "support/developerpresets.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// Apart from the one that tests a lone group editor, the test slots work on a LimiterEditorRig.
// Values set before build() test what the page loads, values set after it test how the open page
// follows the preset.
class TestLimiterEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void groupsAndTitlesFollowLimiterType_data();
    void groupsAndTitlesFollowLimiterType();
    void impedanceChangeRewritesPowerAndReachesThresholds();
    void loadingWritesNothingBack_data();
    void loadingWritesNothingBack();
    void outputWithoutImpedanceOrGainShowsEmptyBoxes();
    void customGroupCheckMarkStoresActive();
    void lookaheadDisablesAttack();
    void warningAndBandFieldsFollowTheirItems();
    void groupEditorUnboundFromMissingLimiterWritesNothing();
    void withoutPowerTableGainIsEditableAndPowerStays();
};

namespace {

// The rig opens its page for output 0, so the addresses built from this one are those the page
// edits.
const Pxa::TIAddr limiterOutput0{"device", "output", 0};

// qFatal ends the whole program with the name of the missing widget, so callers use the result
// without a check.
template <typename T>
T *limiterChild(QWidget *parent, const char *name)
{
    auto *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// One letter for each group: H is hidden, E is shown with a check mark to enable it, D is shown
// without one. isHidden() asks about the group itself and does not depend on whether its parents
// are on screen.
QChar groupStateOf(QGroupBox *group)
{
    if (group->isHidden())
        return QLatin1Char('H');
    return group->isCheckable() ? QLatin1Char('E') : QLatin1Char('D');
}

// Home gives a known start at entry 0, then each Down moves one entry on. Each key press is a
// choice of its own: for index 2 the page passes through entries 0 and 1 first.
void chooseLimiterEntry(QComboBox *combo, int index)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// Selecting all makes the typed digits replace the old text, and Enter commits the value.
// QString::number() writes six significant digits at most, so values with more would be rounded.
void typeLimiterValue(QDoubleSpinBox *box, double value)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Enter);
}

// A developer preset of the type with the hardware in its context, and the
// limiter page of its first output, bound and shown.
struct LimiterEditorRig
{
    LimiterEditorRig(int presetType, int hardwareId, int outputs = 2)
        : context(QSharedPointer<TestPresetContext>::create()), hardware(hardwareId)
    {
        // The context must be complete before make() receives it, so that the preset is created
        // for this hardware. One number serves as amplifier characteristic and as device type.
        context->setCharacteristic(hardwareId);
        context->setDeviceTypeId(hardwareId);
        preset = presets.make(presetType, context);
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), outputs);
    }

    // Kept apart from the constructor, so that a test can change the preset between the two and
    // have the page load the result.
    void build()
    {
        editor = std::make_unique<LimiterEditor>(&hardware, preset.get(), 0);
        editor->bindLimiterAddresses();
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }

    // Peak first, then RMS, each with band 1 before band 2. The expected states and titles are
    // listed in this order.
    QList<LimiterGroupEditor *> groups() const
    {
        return {editor->peakEditor(0), editor->peakEditor(1), editor->rmsEditor(0), editor->rmsEditor(1)};
    }

    DeveloperPresets presets;
    QSharedPointer<TestPresetContext> context;
    Pxa::AmplifierCharacteristic hardware;
    std::unique_ptr<Pxa::DPreset> preset;
    // The page keeps plain pointers to the preset and the hardware. Members are destroyed in
    // reverse order, so as the last one declared it goes first.
    std::unique_ptr<LimiterEditor> editor;
};

} // namespace

void TestLimiterEditor::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestLimiterEditor::groupsAndTitlesFollowLimiterType_data()
{
    QTest::addColumn<int>("presetType");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<bool>("bands");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("states"); // peak LF, peak HF, RMS LF, RMS HF
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("zorWarning");

    const QStringList twoBand{"Peak (LF Limiter Band)", "Peak (HF Limiter Band)", "RMS (LF Limiter Band)",
                              "RMS (HF Limiter Band)"};
    const QStringList custom{"Peak (Band 1)", "Peak (Band 2)", "RMS (Band 1)", "RMS (Band 2)"};
    // "Simple" leaves the band-1 titles of the type before ("Custom").
    const QStringList simple{"Peak", "Peak (Band 2)", "RMS", "RMS (Band 2)"};
    // Preset type and hardware number. Only the first pair is of the ZOR family, which decides the
    // expected warning.
    for (const auto &device : {std::make_pair(6500, 136), std::make_pair(4000, 176)}) {
        const bool zor = device.second == 136;
        const QString name = QString::number(device.first) + QStringLiteral(" bands, ");
        // "DHDH" means that the first peak and the first RMS group show without check marks, and
        // both second bands are hidden.
        QTest::newRow(qPrintable(name + "Simple")) << device.first << device.second << true << 0 << "DHDH" << simple
                                                   << false;
        QTest::newRow(qPrintable(name + "2 Band")) << device.first << device.second << true << 1 << "DDDD" << twoBand
                                                   << false;
        // "Custom" is the one type that lets the user switch each group, so all four are
        // checkable. It is also the one that brings the warning on ZOR hardware.
        QTest::newRow(qPrintable(name + "Custom")) << device.first << device.second << true << 2 << "EEEE" << custom
                                                   << zor;
        // All groups are hidden, and their titles stay as "Custom" left them.
        QTest::newRow(qPrintable(name + "Off")) << device.first << device.second << true << 3 << "HHHH" << custom
                                                << false;
    }
    // No limiter type exists here, so the page does not pass through "Custom", and the hidden
    // second groups keep the HF titles they start with.
    QTest::newRow("2000 single limiters") << 2000 << 134 << false << 0 << "DHDH"
                                          << QStringList{"Peak", "Peak (HF Limiter Band)", "RMS",
                                                         "RMS (HF Limiter Band)"}
                                          << false;
}

void TestLimiterEditor::groupsAndTitlesFollowLimiterType()
{
    QFETCH(int, presetType);
    QFETCH(int, hardware);
    QFETCH(bool, bands);
    QFETCH(int, type);
    QFETCH(QString, states);
    QFETCH(QStringList, titles);
    QFETCH(bool, zorWarning);

    LimiterEditorRig rig(presetType, hardware);
    const Pxa::TIAddr typeAddress = limiterOutput0.child(QStringLiteral("limiter-type"));
    // Presets with single limiters have no limiter type: they work as "Simple".
    QCOMPARE(rig.preset->exists(typeAddress), bands);
    // From "Custom" on, so that the titles of the types before are set on the way.
    if (bands)
        rig.preset->setValue(typeAddress, 2);
    rig.build();
    // Checks the preset's description as well: band limiters are allowed exactly where a limiter
    // type exists.
    QCOMPARE(rig.preset->description()->isAddressAllowed(limiterOutput0.child(QStringLiteral("band-peaklimiter"))),
             bands);
    auto *selector = limiterChild<QComboBox>(rig.editor.get(), "limiterTypeSelector");
    QCOMPARE(selector->isEnabled(), bands);
    if (bands) {
        // Starting from "Custom", entry 0 goes straight to "Simple" and keeps the band-2 titles.
        // Entry 3 passes 0, 1 and 2, so "Custom" is again the last type to set titles before "Off"
        // hides the groups.
        chooseLimiterEntry(selector, type);
        QCOMPARE(rig.preset->value(typeAddress).toInt(), type);
    }

    QString seen;
    QStringList seenTitles;
    for (LimiterGroupEditor *group : rig.groups()) {
        seen.append(groupStateOf(group));
        seenTitles.append(group->title());
    }
    QCOMPARE(seen, states);
    QCOMPARE(seenTitles, titles);
    QCOMPARE(!limiterChild<QLabel>(rig.editor.get(), "zorCompatWarning")->isHidden(), zorWarning);
    // Without bands the first editor of each kind edits the output's single limiter, which has an
    // address of its own and not that of a band limiter.
    if (!bands) {
        QCOMPARE(rig.editor->peakEditor(0)->address(), limiterOutput0.child(QStringLiteral("peaklimiter")));
        QCOMPARE(rig.editor->rmsEditor(0)->address(), limiterOutput0.child(QStringLiteral("rmslimiter")));
    }
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("limitereditor_") + QString(QTest::currentDataTag()).replace(' ', '_'));
}

void TestLimiterEditor::impedanceChangeRewritesPowerAndReachesThresholds()
{
    // Hardware 136, channel 0: 725 W at 2.7 ohm, 490 W at 4 ohm, 245 W at 8 ohm.
    LimiterEditorRig rig(6500, 136);
    const Pxa::TIAddr maxw = limiterOutput0.child(QStringLiteral("maxw"));
    const Pxa::TIAddr impedance = limiterOutput0.child(QStringLiteral("impedance"));
    QVERIFY(rig.preset->exists(maxw));
    // Starts at 8 ohm, so that typing 4 below is a real change with another power in the table.
    rig.preset->setValue(impedance, 8.0, true);
    rig.build();
    auto *impedanceBox = limiterChild<QDoubleSpinBox>(rig.editor.get(), "speakerImpedanceDoubleSpinBox");
    auto *powerBox = limiterChild<QDoubleSpinBox>(rig.editor.get(), "maximumPowerDoubleSpinBox");
    // The power comes from the table of the amplifier, so the user can read it but not type it.
    QVERIFY(powerBox->isReadOnly());
    QCOMPARE(impedanceBox->minimum(), 2.0);

    // One entry sets off the chain: the impedance is stored, the table is asked for its power, 490
    // W at 4 ohm, and this is stored and shown.
    typeLimiterValue(impedanceBox, 4.0);
    QCOMPARE(rig.preset->value(impedance).toDouble(), 4.0);
    QCOMPARE(rig.preset->value(maxw).toDouble(), 490.0);
    QCOMPARE(powerBox->value(), 490.0);
    // Thresholds are shown in relation to the maximum power and the impedance, so all four groups
    // need both new values, whether they are visible or not.
    for (LimiterGroupEditor *group : rig.groups()) {
        QCOMPARE(group->thresholdBox()->maxPower(), 490.0);
        QCOMPARE(group->thresholdBox()->impedance(), 4.0);
    }
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("limitereditor_impedance_4_ohm"));
}

void TestLimiterEditor::loadingWritesNothingBack_data()
{
    QTest::addColumn<int>("presetType");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<int>("type");

    QTest::newRow("6500 on ZOR, Custom") << 6500 << 136 << 2;
    QTest::newRow("6500 on ZOR, Simple") << 6500 << 136 << 0;
    QTest::newRow("4000, 2 Band") << 4000 << 176 << 1;
    // -1 means that the preset has no limiter type, so none is set.
    QTest::newRow("2000, single limiters") << 2000 << 134 << -1;
}

void TestLimiterEditor::loadingWritesNothingBack()
{
    QFETCH(int, presetType);
    QFETCH(int, hardware);
    QFETCH(int, type);

    LimiterEditorRig rig(presetType, hardware);
    if (type >= 0)
        rig.preset->setValue(limiterOutput0.child(QStringLiteral("limiter-type")), type);
    // Starts after the test's own write and before the page exists, so it records whatever
    // building and loading would write.
    QSignalSpy changes(rig.preset.get(), &Pxa::DPreset::valueChanged);
    rig.build();
    // Loads and binds a second time, since filling boxes that already hold values must be as
    // silent as the first load.
    rig.editor->updateFromPreset();
    rig.editor->bindLimiterAddresses();
    QStringList written;
    // Collects the changed addresses and not just their number, so a failure names the values that
    // were written.
    for (const QList<QVariant> &change : qAsConst(changes))
        written.append(change.first().value<Pxa::TIAddr>().toString());
    QCOMPARE(written, QStringList());
}

void TestLimiterEditor::outputWithoutImpedanceOrGainShowsEmptyBoxes()
{
    // The virtual-matrix preset's outputs hold EQs only.
    LimiterEditorRig rig(6502, 176, 1);
    // Makes sure of the case under test: with these items present the boxes would have something
    // to show.
    QVERIFY(!rig.preset->exists(limiterOutput0.child(QStringLiteral("impedance"))));
    QVERIFY(!rig.preset->exists(limiterOutput0.child(QStringLiteral("extgain"))));
    rig.build();
    for (const char *name : {"speakerImpedanceDoubleSpinBox", "amplifierGainDoubleSpinBox",
                             "totalGainAnalogInDoubleSpinBox"}) {
        auto *box = limiterChild<QDoubleSpinBox>(rig.editor.get(), name);
        QVERIFY2(!box->isEnabled(), name);
        // trimmed() lets a box that holds only blanks count as empty.
        QVERIFY2(box->text().trimmed().isEmpty(), name);
    }
    // There is no limiter type to choose either, so the selector is disabled.
    QVERIFY(!limiterChild<QComboBox>(rig.editor.get(), "limiterTypeSelector")->isEnabled());
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("limitereditor_no_impedance"));
}

void TestLimiterEditor::customGroupCheckMarkStoresActive()
{
    LimiterEditorRig rig(6500, 136);
    rig.preset->setValue(limiterOutput0.child(QStringLiteral("limiter-type")), 2);
    rig.build();
    PeakLimiterEditor *peak = rig.editor->peakEditor(0);
    // Read from the editor after build(), because binding is what gives the editor its address.
    const Pxa::TIAddr active = peak->address().child(QStringLiteral("active"));
    // The limiter starts switched on, so the single space key below must switch it off.
    rig.preset->setValue(active, true);
    QVERIFY(peak->isCheckable());
    QVERIFY(peak->isChecked());

    // The check mark is toggled with the keyboard, as a user would.
    peak->setFocus();
    QTest::keyClick(peak, Qt::Key_Space);
    // The toggle runs through the preset: "active" becomes false, and the group then swaps its
    // fields for the "inactive" label.
    QCOMPARE(rig.preset->value(active).toBool(), false);
    QVERIFY(!limiterChild<QLabel>(peak, "inactiveLabel")->isHidden());
    QVERIFY(limiterChild<QWidget>(peak, "mainEditor")->isHidden());
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("limitereditor_custom_inactive"));

    // The page binds its editors again when it rebuilds its tabs: the group
    // box becomes checkable anew, which is no edit, and "inactive" stays.
    QSignalSpy changes(rig.preset.get(), &Pxa::DPreset::valueChanged);
    rig.editor->bindLimiterAddresses();
    // In Qt a group box that becomes checkable starts out checked. If that state were stored,
    // opening the page would switch an inactive limiter on.
    QCOMPARE(changes.size(), 0);
    QCOMPARE(rig.preset->value(active).toBool(), false);
    QVERIFY(peak->isCheckable());
    QVERIFY(!peak->isChecked());

    // "2 Band" switches every limiter on (a preset rule); the box is then fixed.
    chooseLimiterEntry(limiterChild<QComboBox>(rig.editor.get(), "limiterTypeSelector"), 1);
    // The limiter was off until here, so the true value comes from the change of type.
    QCOMPARE(rig.preset->value(active).toBool(), true);
    QVERIFY(!peak->isCheckable());
    QVERIFY(limiterChild<QLabel>(peak, "inactiveLabel")->isHidden());
}

void TestLimiterEditor::lookaheadDisablesAttack()
{
    LimiterEditorRig rig(4000, 176);
    rig.preset->setValue(limiterOutput0.child(QStringLiteral("limiter-type")), 1);
    rig.build();
    PeakLimiterEditor *peak = rig.editor->peakEditor(0);
    const Pxa::TIAddr lookahead = peak->address().child(QStringLiteral("lookahead"));
    QVERIFY(rig.preset->exists(lookahead));
    // Set while the page is open: the check box follows, and the click below then turns look-ahead
    // on.
    rig.preset->setValue(lookahead, false);
    auto *attack = limiterChild<QWidget>(peak, "attackBox");
    auto *box = limiterChild<QCheckBox>(peak, "lookaheadBox");
    QVERIFY(!box->isHidden());
    QVERIFY(attack->isEnabled());
    // Aimed at the indicator on the left, because a click in the empty part of the row does not
    // toggle a check box.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
    QCOMPARE(rig.preset->value(lookahead).toBool(), true);
    QVERIFY(!attack->isEnabled());
    QVERIFY(!limiterChild<QWidget>(peak, "attackLabel")->isEnabled());

    // On the ZOR family look-ahead, attack and release are not shown at all.
    LimiterEditorRig zor(6500, 136);
    zor.preset->setValue(limiterOutput0.child(QStringLiteral("limiter-type")), 1);
    zor.build();
    for (const char *name : {"lookaheadBox", "attackBox", "releaseBox", "lookaheadLabel"})
        QVERIFY2(limiterChild<QWidget>(zor.editor->peakEditor(0), name)->isHidden(), name);
}

void TestLimiterEditor::withoutPowerTableGainIsEditableAndPowerStays()
{
    // Set up before the page, so that a message box asked for at any point of the test is recorded
    // and can be checked at the end.
    RecordingPrompterGuard prompter;
    // Hardware 134 has DAC outputs but no power table.
    LimiterEditorRig rig(2000, 134);
    QVERIFY(rig.hardware.hasNoPowerMap());
    rig.build();
    auto *gain = limiterChild<QDoubleSpinBox>(rig.editor.get(), "amplifierGainDoubleSpinBox");
    // With no table to derive a gain from, the value is the user's to enter, and the box shows its
    // arrows.
    QVERIFY(!gain->isReadOnly());
    QCOMPARE(gain->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    const Pxa::TIAddr extgain = limiterOutput0.child(QStringLiteral("extgain"));
    // One more than the value shown, so the entry is a change whatever the preset starts with.
    const double target = gain->value() + 1.0;
    typeLimiterValue(gain, target);
    QCOMPARE(rig.preset->value(extgain).toDouble(), target);

    const Pxa::TIAddr maxw = limiterOutput0.child(QStringLiteral("maxw"));
    // The item may not exist in this preset. An empty QVariant then stands for "missing", so the
    // comparison below also notices if an edit creates it.
    const QVariant powerBefore = rig.preset->exists(maxw) ? rig.preset->value(maxw) : QVariant();
    auto *impedance = limiterChild<QDoubleSpinBox>(rig.editor.get(), "speakerImpedanceDoubleSpinBox");
    // On hardware with a table this edit would rewrite the maximum power; here there is nothing to
    // look up.
    typeLimiterValue(impedance, impedance->value() + 2.0);
    QCOMPARE(rig.preset->exists(maxw) ? rig.preset->value(maxw) : QVariant(), powerBefore);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("limitereditor_no_power_table"));
}

void TestLimiterEditor::warningAndBandFieldsFollowTheirItems()
{
    LimiterEditorRig rig(6500, 136);
    rig.preset->setValue(limiterOutput0.child(QStringLiteral("limiter-type")), 0);
    rig.build();
    auto *warning = limiterChild<QLabel>(rig.editor.get(), "controllerWarning");
    auto *controllable = limiterChild<QCheckBox>(rig.editor.get(), "userControllableBox");
    // Both marks start off. The warning is due only when the limiter is controllable while its
    // output is not: off and off hides it, limiter alone shows it, both on hides it again.
    rig.preset->setValue(limiterOutput0.child(QStringLiteral("is-special")), false);
    rig.preset->setValue(limiterOutput0.child(QStringLiteral("limiter-configurable")), false);
    QVERIFY(!controllable->isHidden());
    QVERIFY(warning->isHidden());
    // The user makes the limiter controllable: the output itself is not.
    QTest::mouseClick(controllable, Qt::LeftButton, Qt::NoModifier, QPoint(5, controllable->height() / 2));
    QCOMPARE(rig.preset->value(limiterOutput0.child(QStringLiteral("limiter-configurable"))).toBool(), true);
    QVERIFY(!warning->isHidden());
    // Changed in the preset and not on the page, so the warning has to follow the item itself.
    rig.preset->setValue(limiterOutput0.child(QStringLiteral("is-special")), true);
    QVERIFY(warning->isHidden());

    // "2 Band": the band filter fields show while the band filter is on.
    chooseLimiterEntry(limiterChild<QComboBox>(rig.editor.get(), "limiterTypeSelector"), 1);
    // The page offers this check box for "Simple" but not for "2 Band".
    QVERIFY(controllable->isHidden());
    RmsLimiterEditor *rms = rig.editor->rmsEditor(1);
    auto *frequency = limiterChild<QWidget>(rms, "eqFrequencyDoubleSpinBox");
    QVERIFY(!frequency->isHidden());
    // The band filter is an item inside the limiter with an "active" value of its own; the limiter
    // itself stays on.
    rig.preset->setValue(rms->address().child(QStringLiteral("eq")).child(QStringLiteral("active")), false);
    QVERIFY(frequency->isHidden());
    QVERIFY(limiterChild<QWidget>(rms, "eqFrequencyLabel")->isHidden());
    QVERIFY(limiterChild<QWidget>(rms, "eqQualityDoubleSpinBox")->isHidden());
    SAVE_SCREENSHOT(rig.editor.get(), QStringLiteral("limitereditor_band_filter_off"));
}

void TestLimiterEditor::groupEditorUnboundFromMissingLimiterWritesNothing()
{
    DeveloperPresets presets;
    std::unique_ptr<Pxa::DPreset> preset = presets.make(6500);
    preset->setValue(limiterOutput0.child(QStringLiteral("limiter-type")), 1);
    // A group editor without the page around it. It is declared after the preset and so is
    // destroyed before it.
    PeakLimiterEditor editor;
    editor.setPreset(preset.get());
    const Pxa::TIAddr limiter = limiterOutput0.child(QStringLiteral("band-peaklimiter"));
    editor.setAddress(limiter);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *watts = limiterChild<QDoubleSpinBox>(editor.thresholdBox(), "wattBox");
    const double shown = watts->value();
    // The power threshold is shown as it is stored, so the first binding did reach the limiter.
    QCOMPARE(shown, preset->value(limiter.child(QStringLiteral("powerthreshold"))).toDouble());

    // An output the preset does not have: the fields keep what they show and write nothing.
    editor.setAddress(Pxa::TIAddr{"device", "output", 9, "band-peaklimiter"});
    QVERIFY(!editor.connector());
    // Starts after the editor was unbound, so it catches only what typing would write.
    QSignalSpy changes(preset.get(), &Pxa::DPreset::valueChanged);
    QCOMPARE(watts->value(), shown);
    // The box itself stays editable. With no connector behind it, the typed value has no item to
    // go to, neither the new address nor the limiter bound before.
    typeLimiterValue(watts, shown + 10.0);
    QCOMPARE(changes.size(), 0);
    SAVE_SCREENSHOT(&editor, QStringLiteral("peaklimitereditor_unbound"));
}

HALCYRA_WIDGET_TEST_MAIN(TestLimiterEditor)
#include "tst_limitereditor.moc"
