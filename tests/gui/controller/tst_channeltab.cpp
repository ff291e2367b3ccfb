/*
 * Runs the page of one logical channel against a demo amplifier and checks that edits travel both
 * ways. TabRig puts a known preset on the amplifier, connects the rig and creates tabs in a
 * window; the cases then type, click and press keys in the tab's child widgets. An edit is
 * compared at once in the application's live preset and later, by polling, in the amplifier's own
 * preset. In the other direction, values are changed on the device or monitoring packets are fed
 * in, and the widgets are read. The registry and the application style are set up once and shared,
 * while each case that needs a tab builds its own rig.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

#include "common/editors/colourbutton.h"
#include "common/editors/delay192editor.h"
#include "common/inputs/fancyslider.h"
#include "common/inputs/lineedit.h"
#include "common/meters/levelmeter.h"
#include "common/plots/scalelevelmeter.h"
#include "common/style/applicationstyle.h"
#include "controller/actions/actionmanager.h"
#include "controller/channeltab/gainsliderconversions.h"
#include "controller/channeltab/tablogicalchannel.h"
#include "controller/cusconn/pccusconconnector.h"
#include "controller/eq/amp2eqtablemodel.h"
#include "controller/eq/pceqgui.h"
#include "controller/footer/channelfooterwidget.h"
#include "controller/meters/logicalchanneloutputmeterwidget.h"
#include "controller/outputgrid/outputmetergridwidget.h"
#include "cusconrig.h"
#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/xmlpreset/inputtype.h"
#include "pxl/core/metatypes.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "support/amp2rigs.h"
#include "support/monitoringpayload.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace ChannelTabTest {

using namespace TarnixCon;
using Pxa::TIAddr;

namespace {

const TIAddr input0{"device", "input", 0};
const QString eqTag = QStringLiteral("eq");

TIAddr at(const char *tag)
{
    return input0.child(QString::fromLatin1(tag));
}

// n counts from zero while the menu texts count from one, so band(1, ...) is what the user sees as
// "EQ 2".
TIAddr band(int n, const char *tag)
{
    return input0.child(eqTag, n).child(QString::fromLatin1(tag));
}

TIAddr outputMute(int output)
{
    return Pxl::outputAddr(output).child(QStringLiteral("mute"));
}

Pxa::EqBand eqBand(double frequency, int type, double quality, double gain, bool active)
{
    Pxa::EqBand b;
    b.frequency = frequency;
    b.eqType = type;
    b.quality = quality;
    b.gain = gain;
    b.active = active;
    return b;
}

// A custom controller with a three-band EQ on channel 1.
QSharedPointer<Pxa::CusConDefinition> toneDefinition(quint32 uid)
{
    auto desk = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Tone"), QColor(Qt::magenta));
    Pxa::CusConCtlDefinition tone;
    tone.name = "Tone";
    tone.type = Pxa::EqParametric;
    // The control is tied to the amplifier's unique id and to channel 1, so the uid has to be that
    // of the rig's device for its bands to turn up in the tab.
    tone.connections = {{uid, input0}};
    tone.defaultValueEq = Pxa::CusConEqValue({eqBand(1500.0, Pxa::Bell, 2.0, 6.0, true),
                                              eqBand(300.0, Pxa::LowShelf12, 0.7, -4.0, false),
                                              eqBand(8000.0, Pxa::HighShelf12, 0.7, -3.0, true)});
    desk->addControl(tone);
    return desk;
}

// Channel 1 "Main" on outputs 1 and 2 (ways 0 and 1), analog 1, with three
// own bands: the first two on, the third off; channel 2 "Sub" on output 3.
void mainAndSub(Pxa::DPreset &p)
{
    p.setValue(at("name"), QStringLiteral("Main"));
    p.setValue(at("inputtype"), int(Pxa::Analog1));
    p.setValue(Pxa::inputAddress(1).child("name"), QStringLiteral("Sub"));
    // One entry per output. The fourth output gets 255 and so belongs to neither of the two
    // channels.
    const QList<int> refs{0, 0, 1, 255};
    const QList<int> ways{0, 1, 0, 0};
    for (int o = 0; o < 4; ++o) {
        p.setValue(Pxl::outputAddr(o).child("input-ref"), refs.at(o));
        p.setValue(Pxl::outputAddr(o).child("speaker-component-channel-id"), ways.at(o));
        p.setValue(outputMute(o), false);
    }
    // The band count is set before the bands are filled. Values differ per band so that a mix-up
    // shows: gains are -2, -4 and -6 dB, qualities 0.7, 1.7 and 2.7.
    p.setChildCount(input0, eqTag, 3);
    const QList<double> frequencies{100.0, 1000.0, 5000.0};
    const QList<int> types{int(Pxa::LowShelf12), int(Pxa::HighPass12), int(Pxa::Bell)};
    for (int b = 0; b < 3; ++b) {
        p.setValue(band(b, "eqtype"), types.at(b));
        p.setValue(band(b, "frequency"), frequencies.at(b));
        p.setValue(band(b, "gain"), -2.0 * (b + 1));
        p.setValue(band(b, "quality"), 0.7 + b);
        p.setValue(band(b, "active"), b < 2);
    }
}

// What a controller window holds for its tabs, over a demo amplifier
// found by a device manager.
struct TabRig
{
    explicit TabRig(Pxl::DCRUniversal *registry) : cus(registry), registry(registry) {}

    // Returns false when the rig can't be built, and connector and actions are then still null, so
    // callers must check the result before asking for a tab. With a controller, three more EQ
    // bands are laid over channel 1.
    bool build(bool withController = false)
    {
        cus.amp()->setLivePreset(*shapedAmp2Preset(*registry, mainAndSub));
        // The definition needs the device's unique id, which is why it is made here and not passed
        // in. Without a controller it is null, and empty values go with it.
        const QSharedPointer<Pxa::CusConDefinition> definition =
            withController ? toneDefinition(cus.device->uniqueId()) : nullptr;
        if (!cus.build(definition, definition ? definition->defaultValues() : Pxa::CusConValues()))
            return false;
        // An action has to be checkable before the tabs' boxes can switch it on and off.
        showPhase.setCheckable(true);
        window.resize(1100, 640);
        // These take the watcher, the live preset and the sync from the rig, so they come after
        // its build() has succeeded.
        connector = new PcCusConConnector(cus.watcher.get(), cus.live(), &window);
        actions = new ActionManager(cus.sync, registry, nullptr, nullptr, &window);
        return true;
    }

    // Call it before the window is shown: children made by then appear with the window, later ones
    // stay hidden. The window has no layout, so the tab is sized by hand, and a second tab lies on
    // top of the first.
    TabLogicalChannel *tab(const TIAddr &channel = input0)
    {
        auto *tab = new TabLogicalChannel(cus.live(), cus.sync, cus.watcher.get(), connector, registry, &showPhase,
                                          actions, channel, &window);
        tab->resize(window.size());
        return tab;
    }

    // Reads the amplifier's own preset, not the application's live one. An edit gets here with a
    // delay, so poll for it first.
    QVariant onDevice(const TIAddr &address) const { return cus.amp()->livePreset()->value(address); }

    CusConRig cus;
    Pxl::DCRUniversal *registry;
    QWidget window;
    QAction showPhase{QStringLiteral("Show Phase")};
    PcCusConConnector *connector = nullptr;
    ActionManager *actions = nullptr;
};

// Returns null after a warning that names the child, unlike a plain findChild() that fails
// silently.
template <typename T>
T *child(QWidget *tab, const char *name)
{
    T *w = tab->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning() << "no child" << name;
    return w;
}

// Works as a user would: select everything, overwrite it, then press Return to commit. The line
// edit and the numeric boxes both go through here.
void typeInto(QWidget *widget, const QString &text)
{
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(widget, text);
    QTest::keyClick(widget, Qt::Key_Return);
}

// Looking for QAbstractButton lets push buttons and check boxes share this helper. The click lands
// in the middle of the widget.
void clickButton(QWidget *tab, const char *name)
{
    QTest::mouseClick(child<QAbstractButton>(tab, name), Qt::LeftButton);
}

// The view shows the bands as columns although eqModel() counts them as rows, so the band number
// goes into the column here. visualRect() is in viewport coordinates, which is why the event is
// sent to the viewport and not to the view. The menu is looked up after the event returns, so it
// must not block; the result is null if none was opened.
QMenu *openEqContextMenu(TabLogicalChannel *tab, int bandColumn)
{
    auto *view = child<QTableView>(tab, "eqTableView");
    const QPoint pos = view->visualRect(view->model()->index(0, bandColumn)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
    return tab->findChild<QMenu *>(QStringLiteral("eqContextMenu"));
}

// Compares the full text and returns null when no entry has it, so callers verify the result
// before using it.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

double levelOf(LogicalChannelOutputMeterWidget *meter)
{
    return meter->findChild<LevelMeter *>(QStringLiteral("levelMeter"))->currentLevel();
}

} // namespace

// The page of one logical channel on a demo amplifier.
class TestChannelTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inputTexts_data();
    void inputTexts();
    void gainSliderConversions_data();
    void gainSliderConversions();
    void editsReachTheDevice();
    void eqButtonsReachTheDevice();
    void eqRoomAndControllerBands();
    void deviceChangesReachTheTab();
    void copyAndPasteKeysFollowTheActions();
    void showPhaseIsSharedByTheTabs();
    void monitoringMovesTheMeters();

private:
    // Loaded once in initTestCase() and lent to the rigs as a plain pointer; it outlives them
    // because they are local to the cases.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestChannelTab::initTestCase()
{
    Pxl::registerMetaTypes();
    // Typed numbers such as "-6.5" need a decimal point, so the locale is fixed before any widget
    // is made and the host's settings don't matter.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// The letter gives the kind of input (A, D or N) and the arrows give the inputs it can fall back
// to. A flag counts only for a kind that can use it: analog ignores both, AES ignores toAes, and a
// network input with both flags names AES first and then analog.
void TestChannelTab::inputTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("toAnalog");
    QTest::addColumn<bool>("toAes");
    QTest::addColumn<QString>("text");

    QTest::newRow("analog 1") << 3 << true << true << "A1";
    QTest::newRow("analog 3+4") << 22 << true << false << "A3+4";
    QTest::newRow("AES 2") << 8 << false << true << "D2";
    QTest::newRow("AES 1+2 to analog") << 9 << true << false << "D1+2 (→ A1+2)";
    QTest::newRow("AES 4 to analog") << 24 << true << true << "D4 (→ A4)";
    QTest::newRow("network 3") << 12 << false << false << "N3";
    QTest::newRow("network 2 to AES") << 11 << false << true << "N2 (→ D2)";
    QTest::newRow("network 4 to analog") << 13 << true << false << "N4 (→ A4)";
    QTest::newRow("network 1+2, both") << 14 << true << true << "N1+2 (→ D1+2 → A1+2)";
    QTest::newRow("network 3+4, both") << 15 << true << true << "N3+4 (→ D3+4 → A3+4)";
    // With no input chosen the text is a prompt, whatever the two flags say.
    QTest::newRow("off") << 16 << true << true << "Select Input";
    // Types without a text of their own appear as two hex digits, so 18 becomes 0x12.
    QTest::newRow("user sum") << 2 << false << false << "? (0x02)";
    QTest::newRow("analog DRC") << 6 << false << false << "? (0x06)";
    QTest::newRow("user 4") << 18 << false << false << "? (0x12)";
}

void TestChannelTab::inputTexts()
{
    QFETCH(int, type);
    QFETCH(bool, toAnalog);
    QFETCH(bool, toAes);
    QFETCH(QString, text);
    QCOMPARE(TabLogicalChannel::inputText(type, toAnalog, toAes), text);
}

// The slider counts tenths of a dB, and further digits are cut off toward zero: -12.36 gives -123
// and not -124, and 0.07 gives 0. Values such as 2.3 and -4.1 have no exact binary form but must
// still land on their own tenth.
void TestChannelTab::gainSliderConversions_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<int>("slider");

    QTest::newRow("-12.34 dB") << -12.34 << -123;
    QTest::newRow("-12.36 dB") << -12.36 << -123;
    QTest::newRow("2.3 dB") << 2.3 << 23;
    QTest::newRow("-4.1 dB") << -4.1 << -41;
    QTest::newRow("0.07 dB") << 0.07 << 0;
    QTest::newRow("-80 dB") << -80.0 << -800;
    QTest::newRow("20 dB") << 20.0 << 200;
}

void TestChannelTab::gainSliderConversions()
{
    QFETCH(double, gain);
    QFETCH(int, slider);
    QCOMPARE(gainToSliderValue(gain), slider);
    QCOMPARE(sliderValueToGain(-125), -12.5);
}

// Makes one edit after another through the widgets and checks the live preset after each, then
// checks that the amplifier ends up with the same values.
void TestChannelTab::editsReachTheDevice()
{
    // Stands in for the dialogs: it supplies the colour answer below and records what was asked,
    // so the case never waits for a user.
    RecordingPrompterGuard prompter;
    TabRig rig(m_registry.get());
    QVERIFY(rig.build());
    TabLogicalChannel *tab = rig.tab();
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    Pxa::DPreset *live = rig.cus.live();

    // What the tab shows of the channel.
    QCOMPARE(child<QLineEdit>(tab, "nameEdit")->text(), QStringLiteral("Main"));
    QCOMPARE(tab->eqModel()->ownRowCount(), 3);
    QCOMPARE(child<ChannelFooterWidget>(tab, "chanFooter")->isDetailed(), true);
    // One meter for each output the channel feeds, which the preset sets to outputs 1 and 2.
    QCOMPARE(child<OutputMeterGridWidget>(tab, "outMeterGrid")->meters().size(), 2);
    SAVE_SCREENSHOT(&rig.window, QStringLiteral("channeltab"));

    typeInto(child<QWidget>(tab, "nameEdit"), QStringLiteral("Left Top"));
    QCOMPARE(live->value(at("name")).toString(), QStringLiteral("Left Top"));

    prompter->colourAnswer = QColor(10, 200, 30);
    QTest::mouseClick(child<ColourButton>(tab, "colourButton")->button(), Qt::LeftButton);
    QCOMPARE(prompter->colourDialogs, QStringList{QStringLiteral("Pick Channel Color...")});
    QCOMPARE(live->value(at("colour")).value<QColor>(), QColor(10, 200, 30));

    // Gain: the box, then the fader in tenths of a dB.
    auto *slider = child<PxaGui::FancySlider>(tab, "gainSlider");
    typeInto(child<QDoubleSpinBox>(tab, "gainBox"), QStringLiteral("-6.5"));
    QCOMPARE(live->value(at("gain")).toDouble(), -6.5);
    QCOMPARE(slider->value(), -65);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Down);
    QTest::keyClick(slider, Qt::Key_Down);
    // Each key press moves the fader one step of 0.1 dB, so -65 goes to -67 and the gain to -6.7;
    // the box has to follow.
    QCOMPARE(live->value(at("gain")).toDouble(), -6.7);
    QCOMPARE(child<QDoubleSpinBox>(tab, "gainBox")->value(), -6.7);

    // Mute silences the outputs the channel feeds, not those of others.
    clickButton(tab, "muteButton");
    QCOMPARE(live->value(outputMute(0)).toBool(), true);
    QCOMPARE(live->value(outputMute(1)).toBool(), true);
    QCOMPARE(live->value(outputMute(2)).toBool(), false);
    QVERIFY(child<QPushButton>(tab, "muteButton")->isChecked());

    // Delay: the check box switches the delay on (its bypass off).
    auto *delayBox = child<QCheckBox>(tab, "delayCheckBox");
    auto *delayEditor = child<PxaGui::Delay192Editor>(tab, "delayEditor");
    QCOMPARE(live->value(at("bypass-delay")).toBool(), !delayBox->isChecked());
    // The preset leaves the bypass at its default, so the check is for a flip and not for a fixed
    // value.
    const bool bypassBefore = live->value(at("bypass-delay")).toBool();
    clickButton(tab, "delayCheckBox");
    QCOMPARE(live->value(at("bypass-delay")).toBool(), !bypassBefore);
    QCOMPARE(delayEditor->property("isBypass").toBool(), !delayBox->isChecked());
    // The unit comes first, because the number typed next is read in it. The stored delay has 192
    // steps per millisecond, so 2 ms become 2 * 192 = 384.
    delayEditor->unitSelector()->setCurrentIndex(0); // milliseconds
    typeInto(delayEditor->valueBox(), QStringLiteral("2"));
    QCOMPARE(live->value(at("delay192")).toUInt(), 384u);

    clickButton(tab, "phaseInvertButton2");
    QCOMPARE(live->value(at("phase-inversion")).toBool(), true);
    clickButton(tab, "bypassEqButton");
    QCOMPARE(live->value(at("bypass-eq")).toBool(), true);
    QCOMPARE(child<QTableView>(tab, "eqTableView")->property("isBypass").toBool(), true);
    // Bypassed bands stay readable but are drawn at 60 % opacity.
    QCOMPARE(tab->eqModel()->index(0, 3).data(Qt::ForegroundRole).value<QColor>().alphaF(), 0.6);

    // The device runs all of it.
    QTRY_COMPARE(rig.onDevice(at("bypass-eq")).toBool(), true);
    QCOMPARE(rig.onDevice(at("name")).toString(), QStringLiteral("Left Top"));
    QCOMPARE(rig.onDevice(at("colour")).value<QColor>(), QColor(10, 200, 30));
    QCOMPARE(rig.onDevice(at("gain")).toDouble(), -6.7);
    QCOMPARE(rig.onDevice(outputMute(0)).toBool(), true);
    QCOMPARE(rig.onDevice(outputMute(1)).toBool(), true);
    QCOMPARE(rig.onDevice(at("bypass-delay")).toBool(), !bypassBefore);
    QCOMPARE(rig.onDevice(at("delay192")).toUInt(), 384u);
    QCOMPARE(rig.onDevice(at("phase-inversion")).toBool(), true);
    // None of these edits may have raised a message box.
    QCOMPARE(prompter->boxes.size(), 0);
}

// Toggles, flattens, adds and removes bands in one sequence. Each step builds on the state left by
// the one before, so the order matters.
void TestChannelTab::eqButtonsReachTheDevice()
{
    TabRig rig(m_registry.get());
    QVERIFY(rig.build());
    TabLogicalChannel *tab = rig.tab();
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    Pxa::DPreset *live = rig.cus.live();

    // Toggle: each band switches on its own.
    clickButton(tab, "toggleEqButton");
    // The preset starts with on, on, off, so the toggle gives off, off, on. A button that set all
    // bands alike would fail here.
    QCOMPARE(live->value(band(0, "active")).toBool(), false);
    QCOMPARE(live->value(band(1, "active")).toBool(), false);
    QCOMPARE(live->value(band(2, "active")).toBool(), true);

    // Flatten: 0 dB bells; frequency, quality and on/off stay.
    clickButton(tab, "flattenEqButton");
    for (int b = 0; b < 3; ++b) {
        QCOMPARE(live->value(band(b, "gain")).toDouble(), 0.0);
        QCOMPARE(live->value(band(b, "eqtype")).toInt(), int(Pxa::Bell));
    }
    QCOMPARE(live->value(band(1, "frequency")).toDouble(), 1000.0);
    QCOMPARE(live->value(band(2, "quality")).toDouble(), 2.7);
    QCOMPARE(live->value(band(2, "active")).toBool(), true);

    // Add with the button, remove the second band from the context menu.
    clickButton(tab, "addEqButton");
    // Both the preset and the table's model have to grow: three own bands plus the new one.
    QCOMPARE(live->childCount(input0, eqTag), 4);
    QCOMPARE(tab->eqModel()->rowCount(), 4);

    QMenu *menu = openEqContextMenu(tab, 1);
    QVERIFY(menu);
    QVERIFY(menu->actions().contains(tab->addEqAction()));
    QAction *remove = entry(menu, QStringLiteral("Remove EQ 2"));
    QVERIFY(remove && remove->isEnabled());
    // trigger() runs the entry without a click, which leaves the menu open, so it is closed by
    // hand.
    remove->trigger();
    menu->close();
    QCOMPARE(live->childCount(input0, eqTag), 3);
    // The third band, at 5000 Hz, has moved up into the removed one's place.
    QCOMPARE(live->value(band(1, "frequency")).toDouble(), 5000.0);

    // Index 1 held 1000 Hz until the removal, so reaching 5000 shows that the device has taken it,
    // and the remaining values can be compared directly.
    QTRY_COMPARE(rig.onDevice(band(1, "frequency")).toDouble(), 5000.0);
    QCOMPARE(rig.cus.amp()->livePreset()->childCount(input0, eqTag), 3);
    QCOMPARE(rig.onDevice(band(0, "gain")).toDouble(), 0.0);
    QCOMPARE(rig.onDevice(band(0, "active")).toBool(), false);
    QCOMPARE(rig.onDevice(band(1, "eqtype")).toInt(), int(Pxa::Bell));
}

// Bands from a custom controller are listed after the channel's own. They can't be removed in the
// tab, but they do use up its room.
void TestChannelTab::eqRoomAndControllerBands()
{
    TabRig rig(m_registry.get());
    QVERIFY(rig.build(true));
    TabLogicalChannel *tab = rig.tab();
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    auto *add = child<QPushButton>(tab, "addEqButton");

    // Three own and three controller bands.
    QCOMPARE(tab->eqModel()->rowCount(), 6);
    QMenu *menu = openEqContextMenu(tab, 4);
    QVERIFY(menu);
    // Column 4 is the second controller band, after three own ones. Its entry is present but
    // disabled.
    QAction *remove = entry(menu, QStringLiteral("Remove EQ 5"));
    QVERIFY(remove);
    QVERIFY(!remove->isEnabled());
    menu->close();

    // Own and controller bands fill the channel's room: adding stops.
    rig.cus.live()->setChildCount(input0, eqTag, 21);
    QVERIFY(!add->isEnabled());
    QVERIFY(!tab->addEqAction()->isEnabled());
    // Triggering a disabled action does nothing, so the count has to stay at 21.
    tab->addEqAction()->trigger();
    QCOMPARE(rig.cus.live()->childCount(input0, eqTag), 21);
    rig.cus.live()->setChildCount(input0, eqTag, 20);
    QVERIFY(add->isEnabled());
    tab->addEqAction()->trigger();
    QCOMPARE(rig.cus.live()->childCount(input0, eqTag), 21);
}

// The opposite direction: values change on the amplifier and the tab has to show them without any
// input from the user.
void TestChannelTab::deviceChangesReachTheTab()
{
    TabRig rig(m_registry.get());
    QVERIFY(rig.build());
    TabLogicalChannel *tab = rig.tab();
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    auto *footer = child<ChannelFooterWidget>(tab, "chanFooter");

    // The checks that follow don't poll, so they rely on changeOnDevice() returning only after the
    // change has reached the tab.
    QVERIFY(rig.cus.changeOnDevice(
        [](Pxa::DPreset &p) {
            p.setValue(at("gain"), -3.3);
            p.setValue(at("name"), QStringLiteral("Fill"));
            p.setValue(at("inputtype"), int(Pxa::AesSum));
            // With this switch on, the AES sum is shown with its analog fallback, "D1+2 (→ A1+2)".
            p.setValue(Pxa::TIAddr{"device", "fallback-to-analog"}, true);
            // Both outputs of the channel are muted, since the mute button is down only while all
            // of them are.
            p.setValue(outputMute(0), true);
            p.setValue(outputMute(1), true);
        },
        outputMute(1)));
    QCOMPARE(child<QDoubleSpinBox>(tab, "gainBox")->value(), -3.3);
    QCOMPARE(child<PxaGui::FancySlider>(tab, "gainSlider")->value(), -33);
    QCOMPARE(child<QLineEdit>(tab, "nameEdit")->text(), QStringLiteral("Fill"));
    QVERIFY(child<QPushButton>(tab, "muteButton")->isChecked());
    QCOMPARE(child<QPushButton>(footer, "inputButton")->text(), QStringLiteral("D1+2 (→ A1+2)"));
    QVERIFY(!footer->needsInputSelection());

    // One output unmuted on the device: the button lets go.
    QVERIFY(rig.cus.changeOnDevice(outputMute(0), false));
    QVERIFY(!child<QPushButton>(tab, "muteButton")->isChecked());
    // Switching the input off is what makes the footer ask for one; the AES sum above did not.
    QVERIFY(rig.cus.changeOnDevice(at("inputtype"), int(Pxa::Off)));
    QVERIFY(footer->needsInputSelection());
}

// The key shortcuts have to obey the enabled state of the copy and paste actions, and the copy
// button and the settings menu have to be backed by those same actions.
void TestChannelTab::copyAndPasteKeysFollowTheActions()
{
    TabRig rig(m_registry.get());
    QVERIFY(rig.build());
    TabLogicalChannel *tab = rig.tab();
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // The clipboard belongs to the whole desktop, so leftovers from elsewhere could enable pasting
    // at the start.
    QApplication::clipboard()->clear();
    QAction *copy = rig.actions->copyAction(input0);
    QAction *paste = rig.actions->pasteAction(input0);
    QSignalSpy copies(copy, &QAction::triggered);
    QSignalSpy pastes(paste, &QAction::triggered);
    // The keys go to an ordinary child that has the focus, not to the tab itself, as they would in
    // use.
    auto *focus = child<QPushButton>(tab, "muteButton");
    focus->setFocus();

    // Nothing copied: the paste key does nothing.
    QTRY_VERIFY(!paste->isEnabled());
    QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pastes.count(), 0);

    // A disabled copy action is not triggered by its key either.
    copy->setEnabled(false);
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies.count(), 0);
    QVERIFY(tab->toast()->isHidden());
    copy->setEnabled(true);

    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies.count(), 1);
    QVERIFY(tab->toast()->isVisible());
    QCOMPARE(tab->toast()->text(), QStringLiteral("Settings have been copied to your clipboard"));
    QCOMPARE(tab->toastAnimation()->duration(), 5000);
    // The animated value is still 1.0 at 70 % of the time, which is 3500 ms, and falls to 0.0 over
    // the remaining 1500 ms. keyValueAt() finds exact key frames only, so one has to be set at
    // 0.7.
    QCOMPARE(tab->toastAnimation()->keyValueAt(0.7).toDouble(), 1.0);
    QCOMPARE(tab->toastAnimation()->keyValueAt(1.0).toDouble(), 0.0);
    // QRect::right() is the last pixel inside, so one is added to get the edge. The message must
    // end exactly where the settings button begins, with the button's position mapped into the
    // tab's coordinates.
    QCOMPARE(tab->toast()->geometry().right() + 1, child<QWidget>(tab, "settingsButton")->mapTo(tab, QPoint(0, 0)).x());
    QTRY_VERIFY(paste->isEnabled());
    SAVE_SCREENSHOT(&rig.window, QStringLiteral("channeltab_copied"));

    // The copy button and the menu carry the same actions.
    QCOMPARE(child<QPushButton>(tab, "copyButton")->toolTip(), copy->text());
    QVERIFY(child<QPushButton>(tab, "settingsButton")->menu()->actions().contains(paste));
}

// The tabs' check boxes are views of one action. A click in one tab has to reach the action and
// the other tab, and a change of the action has to reach both.
void TestChannelTab::showPhaseIsSharedByTheTabs()
{
    TabRig rig(m_registry.get());
    QVERIFY(rig.build());
    TabLogicalChannel *first = rig.tab(input0);
    TabLogicalChannel *second = rig.tab(Pxa::inputAddress(1));
    // Both tabs fill the window and the later one lies on top, so it is hidden to leave the first
    // one in view.
    second->hide();
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));

    auto *firstBox = child<QCheckBox>(first, "showPhaseBox");
    auto *secondBox = child<QCheckBox>(second, "showPhaseBox");
    QVERIFY(!firstBox->isChecked());
    // A check box reacts only on its indicator and text. The middle of a wide one can miss both,
    // so the click goes near the left edge.
    QTest::mouseClick(firstBox, Qt::LeftButton, {}, QPoint(6, firstBox->height() / 2));
    QVERIFY(rig.showPhase.isChecked());
    QVERIFY(secondBox->isChecked());
    rig.showPhase.setChecked(false);
    QVERIFY(!firstBox->isChecked());
    QVERIFY(!secondBox->isChecked());
}

// Feeds two packets. The first has too few inputs and may move just the output meters; the second
// is complete and has to move the input meter and the footer as well.
void TestChannelTab::monitoringMovesTheMeters()
{
    TabRig rig(m_registry.get());
    QVERIFY(rig.build());
    TabLogicalChannel *tab = rig.tab();
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    auto *inputMeter = child<ScaleLevelMeter>(tab, "inputMeter");
    const QVector<OutputMeterGridWidget::MeterSlot> meters =
        child<OutputMeterGridWidget>(tab, "outMeterGrid")->meters();
    QCOMPARE(meters.size(), 2);
    // The resting values are read before any packet, as a baseline for what must and must not
    // move.
    const double restingInput = inputMeter->currentLevel();
    const double restingOutput = levelOf(meters.at(0).meter);

    auto *signalLabel = child<QLabel>(tab, "signalLabel");
    const QString quietText = signalLabel->text();
    MonitoringPayload payload;
    // The channel owns the first two outputs, so its meters have to show 0.5 above 0.1. The 0.9
    // belongs to output 3, on the other channel.
    payload.outputs = {0.5f, 0.1f, 0.9f, 0.0f};
    payload.inputStatus = true;
    // Bit 0 is analog 1, the input this channel takes.
    payload.signalBits = 1u;
    payload.channelInputTypes[0] = quint8(Pxa::Analog1);

    // Not the twelve inputs of the amplifier: the input meter rests, the
    // footer keeps its signal state; the output meters move.
    payload.inputs = QVector<float>(4, 0.5f);
    tab->updateMonitoring(Pxa::MonitoringData(payload.bytes()), -12.0);
    QCOMPARE(inputMeter->currentLevel(), restingInput);
    QCOMPARE(signalLabel->text(), quietText);
    QVERIFY(levelOf(meters.at(0).meter) > restingOutput);
    QVERIFY(levelOf(meters.at(0).meter) > levelOf(meters.at(1).meter));

    // The channel's own sum of the inputs its type takes: analog 1 only.
    payload.inputs = QVector<float>(12, 0.0f);
    payload.inputs[0] = 0.25f;
    // An input the channel doesn't take, and louder on purpose: if it were counted, the level
    // would come out too high.
    payload.inputs[4] = 0.5f;
    tab->updateMonitoring(Pxa::MonitoringData(payload.bytes()), -12.0);
    // 20 * log10(0.25) is about -12.04 dB, compared in hundredths as -1204. The -12.0 passed along
    // with the packet would give -1200, so the meter has to work from the inputs themselves.
    QCOMPARE(qRound(inputMeter->currentLevel() * 100), qRound(20.0 * std::log10(0.25) * 100));
    QVERIFY(signalLabel->text() != quietText);
}

} // namespace ChannelTabTest

using ChannelTabTest::TestChannelTab;

// As the Q_OBJECT class lives in this source file, its moc output is included after it.
HALCYRA_WIDGET_TEST_MAIN(TestChannelTab)
#include "tst_channeltab.moc"
