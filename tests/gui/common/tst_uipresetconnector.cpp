/*
 * Checks that form widgets and items of a device preset stay in step, in both directions, through
 * one connector. Each test builds widgets on a bare form, ties them to item addresses, loads them
 * with updateAll() and then either plays user input and reads the preset, or sets the preset and
 * reads the widgets. Marks for refused, out-of-range or unsaved values are read back as dynamic
 * properties of the widget. Form, connector and preset are rebuilt for each run of a test, so no
 * value carries over, while the source of the presets is made once. Tests that send keys or clicks
 * show the form first, because input needs an active window.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest/QtTest>

#include <memory>

#include "common/editors/delayeditor.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/lineedit.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "support/developerpresets.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace UiPresetConnectorTest {

using Pxa::TIAddr;

namespace {

// Builds the address of one field of one output. The index counts from 0, and init() gives the
// device four outputs, so 0 to 3 are usable.
TIAddr output(int i, const char *tag)
{
    return TIAddr{"device", "output", i, tag};
}

// An unset property reads as an invalid QVariant and so as false, which means a widget that was
// never marked counts as not violated.
bool violated(const QWidget *w)
{
    return w->property("isRangeViolated").toBool();
}

// Tells whether the widget holds an edit that has not been submitted. Like violated(), it gives
// false while the property has not been set.
bool dirty(const QWidget *w)
{
    return w->property("dirty").toBool();
}

// Replaces the text of a focused box as a user does: select all, type, Enter.
// Clicks a check box on its indicator.
void clickCheckBox(QCheckBox *box)
{
    // A form row can stretch the check box well beyond its text, and a click in the empty part
    // does not toggle it. Six pixels from the left edge at half height lands on the indicator in a
    // left-to-right layout.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// Return ends the edit, which matters because add() turns keyboard tracking off: valueChanged then
// comes once with the whole number. With tracking on, typing -6.5 would also report -6 on the way.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TestUiPresetConnector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editReachesThePresetAndOtherWidgetsFollow();
    void presetChangeReachesTheWidgets();
    void refusedValueIsMarkedAndThePresetKeepsItsValue_data();
    void refusedValueIsMarkedAndThePresetKeepsItsValue();
    void valueOutsideTheRecommendedRangeIsAcceptedAndMarked();
    void updateAllLoadsWithoutWriting();
    void comboBoxWithDataWritesItsItemData();
    void deferredWidgetsWriteOnSubmit();
    void convertersAndClamping();
    void stateFunctionsHideAndDisable();
    void stateFunctionFollowsItsItemAndParentsOnly();
    void groupBoxStateFollowsThePreset();
    void plainTextIsCutToTheItemsLength();
    void lineEditWritesWhenFinishedAndEscapeRestores();
    void ownEditorsBindLikeQtEditors();

private:
    // Makes a widget owned by the form and gives it a labelled row. It is not bound to anything
    // yet; the test does that through m_connector. The cast gives null for anything but a spin
    // box, so other widgets keep their defaults.
    template <typename W> W *add(const QString &label)
    {
        auto *w = new W(m_form.get());
        // Forms write a typed number when it is complete, not at every key.
        if (auto *box = qobject_cast<QAbstractSpinBox *>(w))
            box->setKeyboardTracking(false);
        m_layout->addRow(label, w);
        return w;
    }
    void showForm();

    std::unique_ptr<DeveloperPresets> m_presets;
    // Declared before m_form, so that on destruction the form with its widgets goes first and the
    // preset they are bound to goes last. cleanup() keeps the same order by hand.
    std::unique_ptr<Pxa::DPreset> m_preset;
    std::unique_ptr<QWidget> m_form;
    QFormLayout *m_layout = nullptr;
    UiPresetConnector *m_connector = nullptr;
};

// Runs once, ahead of the first init(). The meta types are registered before any preset is made or
// any value travels in a QVariant.
void TestUiPresetConnector::initTestCase()
{
    Pxl::registerMetaTypes();
    m_presets = std::make_unique<DeveloperPresets>();
}

// Runs before each test and again for each data row. If no preset could be made, the QVERIFY fails
// and Qt Test leaves out the test function itself, so the tests can use m_preset without checking
// it.
void TestUiPresetConnector::init()
{
    m_preset = m_presets->make(6500);
    QVERIFY(m_preset);
    m_preset->setChildCount(TIAddr{"device"}, QStringLiteral("output"), 4);
    m_form = std::make_unique<QWidget>();
    m_layout = new QFormLayout(m_form.get());
    m_connector = new UiPresetConnector(m_preset.get(), m_form.get());
}

// The form has to go before the preset, since its widgets are bound to it. m_layout belongs to the
// form and points to nothing valid until the next init().
void TestUiPresetConnector::cleanup()
{
    m_form.reset();
    m_preset.reset();
}

// Key events reach a widget only with focus in an active window, so this waits for activation
// instead of assuming it. Call it after the rows are added, because the height is taken from the
// layout's size hint.
void TestUiPresetConnector::showForm()
{
    m_form->resize(360, m_form->sizeHint().height());
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

// Nothing is typed into the second box, so its -6.5 can only have come by way of the preset.
// connectRange() is needed for the typing as well: a plain QDoubleSpinBox starts at 0 and would
// not take the minus sign.
void TestUiPresetConnector::editReachesThePresetAndOtherWidgetsFollow()
{
    auto *typed = add<QDoubleSpinBox>(QStringLiteral("Gain"));
    auto *follower = add<QDoubleSpinBox>(QStringLiteral("Gain again"));
    auto *mute = add<QCheckBox>(QStringLiteral("Mute"));
    for (QDoubleSpinBox *box : {typed, follower}) {
        m_connector->connectWidget(box, output(0, "gain"));
        m_connector->connectRange(box);
    }
    m_connector->connectWidget(mute, output(1, "mute"));
    m_connector->updateAll();
    showForm();

    typeInto(typed, QStringLiteral("-6.5"));
    QCOMPARE(m_preset->value(output(0, "gain")).toDouble(), -6.5);
    QCOMPARE(follower->value(), -6.5);
    QCOMPARE(typed->text(), QStringLiteral("-6.50"));

    clickCheckBox(mute);
    QCOMPARE(m_preset->value(output(1, "mute")).toBool(), true);
    // The neighbouring output must be untouched, which shows that the index in the address is
    // respected.
    QCOMPARE(m_preset->value(output(0, "mute")).toBool(), false);
}

// The opposite direction, without any user input, so the form need not be shown.
void TestUiPresetConnector::presetChangeReachesTheWidgets()
{
    auto *gain = add<QDoubleSpinBox>(QStringLiteral("Gain"));
    auto *mute = add<QCheckBox>(QStringLiteral("Mute"));
    auto *name = add<QLineEdit>(QStringLiteral("Name"));
    m_connector->connectWidget(gain, output(2, "gain"));
    m_connector->connectRange(gain);
    m_connector->connectWidget(mute, output(2, "mute"));
    m_connector->connectWidget(name, TIAddr{"device", "name"});
    m_connector->updateAll();
    // A new QDoubleSpinBox spans 0 to 99.99, so -80 and 20 must come from the item.
    QCOMPARE(gain->minimum(), -80.0);
    QCOMPARE(gain->maximum(), 20.0);

    // The spy starts after updateAll(), so it counts only what follows. Three calls of setValue()
    // should give three signals; a widget that answered its own update with a write could push the
    // count higher.
    QSignalSpy changes(m_preset.get(), &Pxa::DPreset::valueChanged);
    QVERIFY(m_preset->setValue(output(2, "gain"), -12.0));
    QVERIFY(m_preset->setValue(output(2, "mute"), true));
    QVERIFY(m_preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Delay Tower")));
    QCOMPARE(gain->value(), -12.0);
    QVERIFY(mute->isChecked());
    QCOMPARE(name->text(), QStringLiteral("Delay Tower"));
    // Filling the widgets wrote nothing back.
    QCOMPARE(changes.size(), 3);
}

void TestUiPresetConnector::refusedValueIsMarkedAndThePresetKeepsItsValue_data()
{
    QTest::addColumn<bool>("byRule");

    // The item's description refuses a delay beyond its maximum of 65534 samples.
    QTest::newRow("item description") << false;
    // The sample-rate rule refuses a rate at which the post-FIR delay no longer fits.
    QTest::newRow("rule") << true;
}

// Runs the same course for two kinds of refusal: the edit is made, the preset keeps its value, the
// widget is marked, and a later good edit clears the mark. Only the widget and the way of editing
// differ between the rows.
void TestUiPresetConnector::refusedValueIsMarkedAndThePresetKeepsItsValue()
{
    QFETCH(bool, byRule);

    QWidget *field = nullptr;
    TIAddr address;
    QVariant before;
    if (byRule) {
        // Must be in place before the rate is changed, since it is this delay that makes 96 kHz
        // unacceptable.
        QVERIFY(m_preset->setValue(output(0, "post-fir-delay"), 40000));
        auto *rate = add<QComboBox>(QStringLiteral("Sample rate"));
        rate->addItem(QStringLiteral("48 kHz"), 48000);
        rate->addItem(QStringLiteral("96 kHz"), 96000);
        UiPresetConnector::setUseData(rate);
        address = TIAddr{"device", "samplerate"};
        m_connector->connectWidget(rate, address);
        field = rate;
    } else {
        auto *delay = add<QSpinBox>(QStringLiteral("Pre-FIR delay"));
        // Deliberately wider than the item allows, and connectRange() is not called. Otherwise the
        // box itself would stop 70000 and the preset would never get to refuse it.
        delay->setRange(0, 100000);
        address = output(0, "pre-fir-delay");
        m_connector->connectWidget(delay, address);
        field = delay;
    }
    m_connector->updateAll();
    showForm();
    before = m_preset->value(address);
    if (byRule)
        QCOMPARE(before.toInt(), 48000);
    QVERIFY(!violated(field));

    // Has to be announced before the edit that causes the warning. Qt Test also fails the test if
    // the message never comes, so this checks that the refusal is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Value for /device.* refused: ")));
    if (byRule) {
        // The combo box starts on 48 kHz, its first entry, so one Down selects 96 kHz.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Down);
    } else {
        typeInto(static_cast<QSpinBox *>(field), QStringLiteral("70000"));
    }
    QCOMPARE(m_preset->value(address), before);
    QVERIFY(violated(field));
    SAVE_SCREENSHOT(m_form.get(), byRule ? QStringLiteral("presetconnector-refused-by-rule")
                                         : QStringLiteral("presetconnector-refused-by-item"));

    // An accepted value takes the mark away.
    if (byRule) {
        // With the delay gone, 96 kHz is acceptable. Down alone would do nothing if the box still
        // stood on its last entry, so Up comes first; the pair ends on 96 kHz from either entry.
        QVERIFY(m_preset->setValue(output(0, "post-fir-delay"), 0));
        QTest::keyClick(field, Qt::Key_Up);
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(m_preset->value(address).toInt(), 96000);
    } else {
        typeInto(static_cast<QSpinBox *>(field), QStringLiteral("480"));
        QCOMPARE(m_preset->value(address).toInt(), 480);
    }
    QVERIFY(!violated(field));
}

// Separates the hard limit from the recommended one. The item takes up to 65534, but with a
// post-FIR delay of 60000 only 65534 - 60000 = 5534 is recommended. 6000 lies between the two, so
// it is stored and marked.
void TestUiPresetConnector::valueOutsideTheRecommendedRangeIsAcceptedAndMarked()
{
    QVERIFY(m_preset->setValue(output(0, "post-fir-delay"), 60000));
    auto *pre = add<QSpinBox>(QStringLiteral("Pre-FIR delay"));
    m_connector->connectWidget(pre, output(0, "pre-fir-delay"));
    m_connector->connectRange(pre);
    m_connector->updateAll();
    showForm();
    QCOMPARE(pre->maximum(), 65534);
    QVERIFY(!violated(pre));

    // The recommended maximum is what the post-FIR delay leaves: 5534.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Delay sum not applied")));
    typeInto(pre, QStringLiteral("6000"));
    QCOMPARE(m_preset->value(output(0, "pre-fir-delay")).toInt(), 6000);
    QVERIFY(violated(pre));
    SAVE_SCREENSHOT(m_form.get(), QStringLiteral("presetconnector-outside-recommended"));

    // The box is not touched here. The mark must go because another item changed and left room for
    // the 6000 samples again.
    QVERIFY(m_preset->setValue(output(0, "post-fir-delay"), 0));
    QVERIFY(!violated(pre));
}

// Loading must not count as editing. The preset starts with a pre-FIR delay of 5600, which is 66
// over the recommended 5534, so the mark has to appear from the load alone while the spy sees no
// write.
void TestUiPresetConnector::updateAllLoadsWithoutWriting()
{
    QVERIFY(m_preset->setValue(output(0, "post-fir-delay"), 60000));
    QVERIFY(m_preset->setValue(output(0, "pre-fir-delay"), 5600));
    QVERIFY(m_preset->setValue(output(1, "gain"), -3.0));
    auto *pre = add<QSpinBox>(QStringLiteral("Pre-FIR delay"));
    auto *gain = add<QDoubleSpinBox>(QStringLiteral("Gain"));
    auto *held = add<QDoubleSpinBox>(QStringLiteral("Held gain"));
    UiPresetConnector::setWidgetAddress(pre, output(0, "pre-fir-delay"));
    m_connector->connectWidget(pre, output(0, "pre-fir-delay"));
    m_connector->connectRange(pre);
    m_connector->connectWidget(gain, output(1, "gain"));
    m_connector->connectRange(gain);
    m_connector->connectDeferredWidget(held, output(1, "gain"));
    m_connector->connectRange(held);
    // Leaves an unsaved edit for updateAll() to discard: the box must return to the preset's -3.0
    // and lose its dirty mark. The range is connected first, as a default box would turn -5.0 into
    // 0.
    held->setValue(-5.0);
    QVERIFY(dirty(held));

    QSignalSpy changes(m_preset.get(), &Pxa::DPreset::valueChanged);
    m_connector->updateAll();
    QCOMPARE(changes.size(), 0);
    QCOMPARE(pre->value(), 5600);
    QCOMPARE(gain->value(), -3.0);
    QCOMPARE(held->value(), -3.0);
    QVERIFY(violated(pre));
    QVERIFY(!violated(gain));
    QVERIFY(!dirty(held));
}

// With setUseData() the number attached to an entry is exchanged with the preset, not its position
// or text. The preset's 48000 therefore selects index 1, and one step down writes 96000.
void TestUiPresetConnector::comboBoxWithDataWritesItsItemData()
{
    auto *rate = add<QComboBox>(QStringLiteral("Sample rate"));
    rate->addItem(QStringLiteral("44.1 kHz"), 44100);
    rate->addItem(QStringLiteral("48 kHz"), 48000);
    rate->addItem(QStringLiteral("96 kHz"), 96000);
    UiPresetConnector::setUseData(rate);
    m_connector->connectWidget(rate, TIAddr{"device", "samplerate"});
    m_connector->updateAll();
    showForm();
    QCOMPARE(rate->currentIndex(), 1);

    rate->setFocus();
    QTest::keyClick(rate, Qt::Key_Down);
    QCOMPARE(m_preset->value(TIAddr{"device", "samplerate"}).toInt(), 96000);

    // No entry carries 88200, so the box must show no selection instead of staying on 96 kHz,
    // which would no longer be true.
    QVERIFY(m_preset->setValue(TIAddr{"device", "samplerate"}, 88200));
    QCOMPARE(rate->currentIndex(), -1);
}

// A deferred widget keeps its edit to itself and is marked dirty. Return in the spin box only
// finishes the typing; the preset still reads 0.0 and false until submitDeferred() writes both and
// clears the marks.
void TestUiPresetConnector::deferredWidgetsWriteOnSubmit()
{
    auto *gain = add<QDoubleSpinBox>(QStringLiteral("Gain"));
    auto *mute = add<QCheckBox>(QStringLiteral("Mute"));
    m_connector->connectDeferredWidget(gain, output(3, "gain"));
    m_connector->connectRange(gain);
    m_connector->connectDeferredWidget(mute, output(3, "mute"));
    m_connector->updateAll();
    showForm();
    QSignalSpy submitted(m_connector, &UiPresetConnector::submittedChangesToPreset);

    typeInto(gain, QStringLiteral("-9"));
    clickCheckBox(mute);
    QCOMPARE(m_preset->value(output(3, "gain")).toDouble(), 0.0);
    QCOMPARE(m_preset->value(output(3, "mute")).toBool(), false);
    QVERIFY(dirty(gain));
    QVERIFY(dirty(mute));
    SAVE_SCREENSHOT(m_form.get(), QStringLiteral("presetconnector-deferred-dirty"));

    m_connector->submitDeferred();
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(m_preset->value(output(3, "gain")).toDouble(), -9.0);
    QCOMPARE(m_preset->value(output(3, "mute")).toBool(), true);
    QVERIFY(!dirty(gain));
    QVERIFY(!dirty(mute));

    // Nothing is dirty now, yet the signal comes again. A receiver must not take it as proof that
    // a value changed.
    m_connector->submitDeferred();
    QCOMPARE(submitted.size(), 2);
}

void TestUiPresetConnector::convertersAndClamping()
{
    // The form shows an attenuation: the negated gain.
    auto *attenuation = add<QDoubleSpinBox>(QStringLiteral("Attenuation"));
    // Negation is its own inverse, so one function serves both directions.
    const auto negate = [](const QVariant &v) { return QVariant(-v.toDouble()); };
    m_connector->setConverters(attenuation, negate, negate);
    m_connector->connectWidget(attenuation, output(0, "gain"));
    m_connector->connectRange(attenuation);
    QVERIFY(m_preset->setValue(output(0, "gain"), -4.0));
    m_connector->updateAll();
    // The limits are converted too and change places: the item's -80 to 20 becomes -20 to 80.
    // Converting without swapping would leave a minimum of 80 above a maximum of -20.
    QCOMPARE(attenuation->minimum(), -20.0);
    QCOMPARE(attenuation->maximum(), 80.0);
    QCOMPARE(attenuation->value(), 4.0);
    showForm();

    typeInto(attenuation, QStringLiteral("12"));
    QCOMPARE(m_preset->value(output(0, "gain")).toDouble(), -12.0);

    // A conversion that overshoots the item's range is clamped into it.
    auto *scaled = add<QDoubleSpinBox>(QStringLiteral("Scaled"));
    scaled->setRange(-1000, 1000);
    // The first function leads from the widget to the preset, the second back. For 5.0 in the box
    // the first gives 50, which is beyond the item's maximum, so 20 is stored. widgetValue()
    // returns that converted and clamped 20, not the 5 on display. The box has a wide range of its
    // own so that it does not limit the value first.
    m_connector->setConverters(
        scaled, [](const QVariant &v) { return QVariant(v.toDouble() * 10); },
        [](const QVariant &v) { return QVariant(v.toDouble() / 10); });
    m_connector->connectWidget(scaled, output(1, "gain"));
    QCOMPARE(m_connector->widgetValue(scaled).toDouble(), 0.0);
    scaled->setValue(5.0);
    QCOMPARE(m_connector->widgetValue(scaled).toDouble(), 20.0);
    QCOMPARE(m_preset->value(output(1, "gain")).toDouble(), 20.0);
}

// The state of a widget may hang on an item other than the one it shows, and a label with no item
// of its own can have a state too. The form must be shown before the checks, since isVisible() is
// false inside a hidden parent.
void TestUiPresetConnector::stateFunctionsHideAndDisable()
{
    auto *gain = add<QDoubleSpinBox>(QStringLiteral("Gain"));
    auto *hint = add<QLabel>(QStringLiteral("Hint"));
    auto *untouched = add<QLabel>(QStringLiteral("Untouched"));
    hint->setText(QStringLiteral("Output 1 is muted"));
    untouched->setText(QStringLiteral("stays as it is"));
    const TIAddr mute0 = output(0, "mute");
    m_connector->connectWidgetWithState(gain, output(0, "gain"), [mute0](const UiPresetConnector::PresetProxy &p) {
        return p.value(mute0).toBool() ? UiPresetConnector::Disabled : UiPresetConnector::Enabled;
    });
    m_connector->setStateFunction(hint, [](const UiPresetConnector::PresetProxy &p) {
        return p.value(output(1, "mute")).toBool() ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
    });
    // Returning no flag means the connector leaves the widget alone. The read still ties the
    // function to the mute of output 1, so it is evaluated again at that change, and the label
    // disabled by hand must stay disabled and visible.
    m_connector->setStateFunction(untouched, [](const UiPresetConnector::PresetProxy &p) {
        p.value(output(1, "mute"));
        return UiPresetConnector::ElementState(0);
    });
    untouched->setEnabled(false);
    m_connector->updateAll();
    showForm();
    QVERIFY(gain->isEnabled());
    QVERIFY(!hint->isVisible());

    QVERIFY(m_preset->setValue(mute0, true));
    // Disabled greys the widget out but must not hide it, so both properties are checked.
    QVERIFY(!gain->isEnabled());
    QVERIFY(gain->isVisible());
    QVERIFY(m_preset->setValue(output(1, "mute"), true));
    QVERIFY(hint->isVisible());
    QVERIFY(untouched->isVisible());
    QVERIFY(!untouched->isEnabled());
    SAVE_SCREENSHOT(m_form.get(), QStringLiteral("presetconnector-states"));

    QVERIFY(m_preset->setValue(mute0, false));
    QVERIFY(gain->isEnabled());
}

// The connector learns what a function depends on from what it reads through the proxy. The
// counter shows which changes lead to another evaluation.
void TestUiPresetConnector::stateFunctionFollowsItsItemAndParentsOnly()
{
    auto *label = add<QLabel>(QStringLiteral("Output"));
    int calls = 0;
    m_connector->setStateFunction(label, [&calls](const UiPresetConnector::PresetProxy &p) {
        ++calls;
        p.value(TIAddr{"device", "output", 1});
        return UiPresetConnector::Enabled;
    });
    // Setting the function evaluates it at once, without updateAll(), so the count starts at 1.
    QCOMPARE(calls, 1);

    // The item read and the items above it re-evaluate; an item below or beside it does not.
    emit m_preset->valueChanged(TIAddr{"device", "output", 1});
    QCOMPARE(calls, 2);
    emit m_preset->valueChanged(TIAddr{"device"});
    QCOMPARE(calls, 3);
    // These change a field of output 1 and a field of output 0. Neither is the item read nor a
    // parent of it, so the count stays at 3.
    QVERIFY(m_preset->setValue(output(1, "gain"), -1.0));
    QVERIFY(m_preset->setValue(output(0, "gain"), -1.0));
    QCOMPARE(calls, 3);
}

void TestUiPresetConnector::groupBoxStateFollowsThePreset()
{
    // Built without add(), as a group box carries its own title and takes the whole row.
    auto *group = new QGroupBox(QStringLiteral("Muted output"), m_form.get());
    auto *inner = new QFormLayout(group);
    inner->addRow(QStringLiteral("Inside"), new QLabel(QStringLiteral("a control"), group));
    m_layout->addRow(group);
    const TIAddr mute = output(2, "mute");
    QVERIFY(m_preset->setValue(mute, true));
    m_connector->connectWidgetWithState(group, mute, [](const UiPresetConnector::PresetProxy &p) {
        return p.value(output(3, "mute")).toBool() ? UiPresetConnector::Disabled : UiPresetConnector::Enabled;
    });
    m_connector->updateAll();
    showForm();
    QVERIFY(group->isCheckable());
    QVERIFY(group->isChecked());

    // For a group box, Disabled takes the check box out of the title instead of greying out the
    // whole group. isEnabled() stays true, so the controls inside remain usable.
    QVERIFY(m_preset->setValue(output(3, "mute"), true));
    QVERIFY(!group->isCheckable());
    QVERIFY(group->isEnabled());
}

// Unlike the spin boxes, this editor writes while the user types; no Return is sent. The first
// text has 20 characters and is stored whole. Adding " Top" would make 24, but the text is cut to
// 22, so only the space and the T remain, in the editor as well as in the preset.
void TestUiPresetConnector::plainTextIsCutToTheItemsLength()
{
    auto *name = add<QPlainTextEdit>(QStringLiteral("Name"));
    m_connector->connectWidget(name, TIAddr{"device", "name"});
    m_connector->updateAll();
    showForm();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Main Hall Left Array"));
    QCOMPARE(m_preset->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Main Hall Left Array"));
    QTest::keyClicks(name, QStringLiteral(" Top"));
    QCOMPARE(name->toPlainText(), QStringLiteral("Main Hall Left Array T"));
    QCOMPARE(m_preset->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Main Hall Left Array T"));
}

// While typing goes on the preset keeps the old name; Return writes the new one. Escape goes back
// to the last written name, here "Sub Right", and not to the "Sub Left" that was loaded at the
// start.
void TestUiPresetConnector::lineEditWritesWhenFinishedAndEscapeRestores()
{
    auto *name = add<PxaGui::LineEdit>(QStringLiteral("Name"));
    m_connector->connectWidget(name, TIAddr{"device", "name"});
    QVERIFY(m_preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Sub Left")));
    m_connector->updateAll();
    showForm();
    QCOMPARE(name->text(), QStringLiteral("Sub Left"));

    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Sub Right"));
    QCOMPARE(m_preset->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Sub Left"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(m_preset->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Sub Right"));

    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Fill"));
    QTest::keyClick(name, Qt::Key_Escape);
    QCOMPARE(name->text(), QStringLiteral("Sub Right"));
    QCOMPARE(m_preset->value(TIAddr{"device", "name"}).toString(), QStringLiteral("Sub Right"));
}

void TestUiPresetConnector::ownEditorsBindLikeQtEditors()
{
    auto *delay = add<DelayEditor>(QStringLiteral("Pre-FIR Delay"));
    m_connector->connectWidget(delay, output(1, "pre-fir-delay"));
    m_connector->connectRange(delay);
    QVERIFY(m_preset->setValue(output(1, "pre-fir-delay"), 480));
    m_connector->updateAll();
    showForm();
    // The editor is a composite, so the test types into its inner spin box, found by object name.
    // Renaming that box makes this lookup return null.
    auto *samples = delay->findChild<QSpinBox *>(QStringLiteral("delaySamplesBox"));
    QCOMPARE(samples->maximum(), 65535);
    QCOMPARE(samples->value(), 480);

    typeInto(samples, QStringLiteral("960"));
    QCOMPARE(m_preset->value(output(1, "pre-fir-delay")).toInt(), 960);
    // The connector reads the editor as a whole, and its value is in samples, equal to what was
    // typed into the inner box. Setting the preset afterwards must travel the same way back, down
    // to that box.
    QCOMPARE(m_connector->widgetValue(delay).toDouble(), 960.0);
    QVERIFY(m_preset->setValue(output(1, "pre-fir-delay"), 96));
    QCOMPARE(samples->value(), 96);
    m_form->resize(520, m_form->height());
    SAVE_SCREENSHOT(m_form.get(), QStringLiteral("presetconnector-delay-editor"));
}

} // namespace UiPresetConnectorTest

using UiPresetConnectorTest::TestUiPresetConnector;

// The using-declaration above lets the macro take the plain class name. The moc file must be
// included here because the Q_OBJECT class is defined in a source file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestUiPresetConnector)
#include "tst_uipresetconnector.moc"
