/*
 * Drives the channel strip of the controller against the live preset of an amplifier and checks
 * both directions. Key presses and clicks on the strip must change the live preset and then reach
 * the device, and values set in the preset must come back to fader, buttons, header and footer.
 * Most tests pair a DemoAmp2 with a StripView, while the last one sends real records to an
 * emulated device. The preset changes at once, so it is compared directly; the device follows
 * through the event loop and is waited for with the QTRY macros.
 */
#include <QAction>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

#include "common/meters/levelmeter.h"
#include "common/style/applicationstyle.h"
#include "common/inputs/fancyslider.h"
#include "controller/actions/actionmanager.h"
#include "controller/footer/channelfooterwidget.h"
#include "controller/meters/logicalchanneloutputmeterwidget.h"
#include "controller/outputgrid/outputmetergridwidget.h"
#include "controller/strip/logicalchannelcontrol.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/link/livecmd.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "support/amp2rigs.h"
#include "support/monitoringpayload.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using namespace TarnixCon;
using Pxa::TIAddr;

namespace {

// Channels count from 0 here and in stripOut, while the footer texts count outputs from 1: output
// index 2 is letter C and "OUT 3".
TIAddr stripIn(int n, const char *tag)
{
    return Pxa::inputAddress(n).child(QString::fromLatin1(tag));
}

TIAddr stripOut(int o, const char *tag)
{
    return Pxl::outputAddr(o).child(QString::fromLatin1(tag));
}

// The position in both lists is the output, so ways must be at least as long as refs. With {0, 0,
// 1, 2} and {0, 1, 0, 0}, outputs A and B both take channel 0, as ways 0 and 1. It also clears
// each output's mute, so a test that wants a muted output must set that afterwards.
void stripRoute(Pxa::DPreset &p, const QList<int> &refs, const QList<int> &ways)
{
    for (int o = 0; o < refs.size(); ++o) {
        p.setValue(stripOut(o, "input-ref"), refs.at(o));
        p.setValue(stripOut(o, "speaker-component-channel-id"), ways.at(o));
        p.setValue(stripOut(o, "mute"), false);
    }
}

// "Main" on outputs A and B, "Sub" on C, "Fill" on D; channel 4 feeds nothing.
Amp2PresetShaping stripMainSubFill()
{
    // Returns a function instead of changing a preset itself: the rig applies it to the preset it
    // is given, and a test can call it inside a shaping of its own and then override parts.
    return [](Pxa::DPreset &p) {
        const QStringList names{"Main", "Sub", "Fill", "Spare"};
        const QList<QColor> colours{QColor(255, 200, 0), QColor(0, 120, 215), QColor(180, 40, 40),
                                    QColor(90, 160, 90)};
        for (int n = 0; n < 4; ++n) {
            p.setValue(stripIn(n, "name"), names.at(n));
            p.setValue(stripIn(n, "colour"), colours.at(n));
        }
        stripRoute(p, {0, 0, 1, 2}, {0, 1, 0, 0});
    };
}

// A strip in a window of its own, as the dashboard shows it.
struct StripView
{
    // Has to be declared before the strip, because the strip's initializer already uses it as
    // parent. The window deletes the strip as its child, so the plain pointer below owns nothing.
    QWidget window;
    LogicalChannelControl *strip;

    // The rig's preset and manager are passed on as raw pointers, so the rig must outlive the
    // view. The tests ensure this by declaring the rig first.
    StripView(DemoAmp2 &rig, int channel, ActionManager *actions = nullptr)
        : strip(new LogicalChannelControl(rig.live.get(), rig.manager.get(), Pxa::inputAddress(channel), nullptr,
                                          actions, &window))
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(strip);
        window.resize(205, 551);
    }

    // Refreshed without speaker information and shown; whether the window came up.
    bool showWithoutSpeakers();

    // Searches the strip's children by object name and returns null if there is none, so the names
    // used here must match those set in the strip.
    template<typename T>
    T *find(const char *name) const
    {
        return strip->findChild<T *>(QLatin1String(name));
    }
    QPushButton *mute() const { return find<QPushButton>("muteButton"); }
    QLabel *letters() const { return find<QLabel>("letterLabel"); }
    QLabel *name() const { return find<QLabel>("nameLabel"); }
    QFrame *head() const { return find<QFrame>("headFrame"); }
    ChannelFooterWidget *footer() const { return find<ChannelFooterWidget>("chanFooter"); }
    OutputMeterGridWidget *grid() const { return find<OutputMeterGridWidget>("meterGrid"); }
    QStringList footerTexts() const
    {
        QStringList texts;
        for (const QPushButton *button : footer()->outputButtons())
            texts << button->text();
        return texts;
    }
};

// Answers each key with an empty record, so the strip can be refreshed without a list of speaker
// presets. The tests pass a temporary, which lives only until refresh() returns.
class NoSpeakers : public Pxa::XoverPresetInfoProvider
{
public:
    Pxa::XoverPresetInfoList::Info xoverPresetInfo(const Pxa::XoverPresetInfoList::Key &) const override
    {
        return Pxa::XoverPresetInfoList::Info();
    }
};

// Waits for the window to be exposed because focus, key presses and visibility are only meaningful
// on a window that is really on screen.
bool StripView::showWithoutSpeakers()
{
    strip->refresh(NoSpeakers());
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

// The strip of one logical channel over the live preset of a demo (and
// an emulated) second-generation amplifier.
class TestStrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headerShowsTheChannel_data();
    void headerShowsTheChannel();
    void gainFaderAndBoxWriteThePreset();
    void muteButtonMutesTheChannelsOutputs();
    void channelWithoutOutputsShowsMuted();
    void polarityReachesTheDevice();
    void reroutingRelabelsTheStrip();
    void monitoringMovesTheMeters();
    void doubleClickOnTheHeaderOpensTheTab();
    void headerOffersTheChannelActions();
    void editsReachAnEmulatedDevice();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestStrip::initTestCase()
{
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    // A clock that stands still keeps the meter readings independent of how long a test takes.
    LevelMeter::setClock([]() { return qint64(0); });
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Green counts with a weight of 0.6: 250 gives 150 and still white text, 252 gives 151.2 and
// black. The two rows thus enclose the limit from both sides.
void TestStrip::headerShowsTheChannel_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("textColour");

    QTest::newRow("brightness 150: white") << QColor(0, 250, 0) << QStringLiteral("#ffffff");
    QTest::newRow("brightness 151.2: black") << QColor(0, 252, 0) << QStringLiteral("#000000");
    QTest::newRow("dark blue: white") << QColor(0, 0, 255) << QStringLiteral("#ffffff");
}

void TestStrip::headerShowsTheChannel()
{
    QFETCH(QColor, colour);
    QFETCH(QString, textColour);

    DemoAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    StripView view(rig, 0);
    view.strip->refresh(NoSpeakers());
    QCOMPARE(view.letters()->text(), QStringLiteral("A/B"));
    QCOMPARE(view.name()->text(), QStringLiteral("Main"));

    // Changes of the device's preset reach the header.
    rig.live->setValue(stripIn(0, "colour"), colour);
    rig.live->setValue(stripIn(0, "name"), QStringLiteral("Stage left"));
    QCOMPARE(view.name()->text(), QStringLiteral("Stage left"));
    // The whole style sheet is compared, line breaks and tabs included, so a change of its layout
    // in the strip needs the same change here.
    QCOMPARE(view.head()->styleSheet(),
             QStringLiteral("\n\t\t\tbackground: %1;\n\t\t\tcolor: %2;\n\t").arg(colour.name(), textColour));

    // A name is the user's text: markup in it (typed, or read from a file)
    // is drawn as it stands, never as rich text nor as an image to load.
    for (const QString &typed : {QStringLiteral("<i>it</i><u>U</u>"), QStringLiteral("<img src=x>")}) {
        rig.live->setValue(stripIn(0, "name"), typed);
        QCOMPARE(view.name()->text(), typed);
        QCOMPARE(view.name()->textFormat(), Qt::PlainText);
    }
}

void TestStrip::gainFaderAndBoxWriteThePreset()
{
    DemoAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    StripView view(rig, 1);
    QVERIFY(view.showWithoutSpeakers());
    auto *slider = view.find<PxaGui::FancySlider>("gainSlider");
    auto *box = view.find<QDoubleSpinBox>("gainBox");
    QVERIFY(slider->isSumIndicatorVisible());
    // The fader works in whole tenths of a decibel, so -800 to 200 means -80 dB to +20 dB.
    QCOMPARE(slider->minimum(), -800);
    QCOMPARE(slider->maximum(), 200);

    // The device side: -12.34 dB shows as -123 tenths and -12.3 in the box.
    rig.live->setValue(stripIn(1, "gain"), -12.34);
    QCOMPARE(slider->value(), -123);
    QCOMPARE(box->text(), QStringLiteral("-12.3"));

    // Two steps down on the fader: -12.5 dB, in the preset and on the device.
    slider->setFocus();
    // The steps start from the rounded fader position and not from the stored gain: -123 goes to
    // -125, which is -12.5 dB, although the preset held -12.34.
    QTest::keyClick(slider, Qt::Key_Down);
    QTest::keyClick(slider, Qt::Key_Down);
    QCOMPARE(slider->value(), -125);
    QCOMPARE(rig.live->value(stripIn(1, "gain")).toDouble(), -12.5);
    QCOMPARE(box->value(), -12.5);
    // The rig's live preset is the controller's copy, this one is the device's own. It receives
    // the edit later, hence the wait.
    QTRY_COMPARE(rig.amp()->livePreset()->value(stripIn(1, "gain")).toDouble(), -12.5);

    // Typing into the box.
    box->setFocus();
    // Everything is selected so that the typed text replaces the old value, and Return then
    // commits it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("-3.5"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(rig.live->value(stripIn(1, "gain")).toDouble(), -3.5);
    QCOMPARE(slider->value(), -35);
    QTRY_COMPARE(rig.amp()->livePreset()->value(stripIn(1, "gain")).toDouble(), -3.5);
    SAVE_SCREENSHOT(&view.window, QStringLiteral("strip_gain"));
}

void TestStrip::muteButtonMutesTheChannelsOutputs()
{
    // Main on three outputs, two of them muted.
    DemoAmp2 rig(m_registry.get(), [](Pxa::DPreset &p) {
        // The order matters: stripRoute unmutes the four outputs, so the two mutes must be set
        // after it. Output index 1 stays audible, which is why the button starts unchecked.
        stripMainSubFill()(p);
        stripRoute(p, {0, 0, 0, 1}, {0, 1, 2, 0});
        p.setValue(stripOut(0, "mute"), true);
        p.setValue(stripOut(2, "mute"), true);
    });
    QVERIFY(rig.inStep());
    StripView view(rig, 0);
    QVERIFY(view.showWithoutSpeakers());
    QVERIFY(!view.mute()->isChecked());

    // With only some outputs muted, a click mutes the rest as well. Output index 3 belongs to
    // channel 1 and must stay as it is.
    QTest::mouseClick(view.mute(), Qt::LeftButton);
    for (int o = 0; o < 3; ++o)
        QVERIFY(rig.live->value(stripOut(o, "mute")).toBool());
    QVERIFY(!rig.live->value(stripOut(3, "mute")).toBool());
    QVERIFY(view.mute()->isChecked());
    QCOMPARE(view.mute()->property("extMute").toBool(), false);
    // Output index 1 is the one that was not muted before, so only its value shows that the click
    // has reached the device.
    QTRY_VERIFY(rig.amp()->livePreset()->value(stripOut(1, "mute")).toBool());

    // And back: every output of the channel sounds again.
    QTest::mouseClick(view.mute(), Qt::LeftButton);
    for (int o = 0; o < 3; ++o)
        QVERIFY(!rig.live->value(stripOut(o, "mute")).toBool());
    QVERIFY(!view.mute()->isChecked());

    // An output muted from elsewhere: the button follows once all are muted.
    rig.live->setValue(stripOut(0, "mute"), true);
    rig.live->setValue(stripOut(1, "mute"), true);
    QVERIFY(!view.mute()->isChecked());
    rig.live->setValue(stripOut(2, "mute"), true);
    QVERIFY(view.mute()->isChecked());
}

void TestStrip::channelWithoutOutputsShowsMuted()
{
    DemoAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    StripView view(rig, 3);
    QVERIFY(view.showWithoutSpeakers());
    QVERIFY(view.mute()->isChecked());

    // The spy is created after the strip has been refreshed and shown, so it counts only what the
    // click changes.
    QSignalSpy changes(rig.live.get(), &Pxa::DPreset::valueChanged);
    QTest::mouseClick(view.mute(), Qt::LeftButton);
    QCOMPARE(changes.count(), 0);
    // With no output to unmute, the click must leave the button checked.
    QVERIFY(view.mute()->isChecked());
}

void TestStrip::polarityReachesTheDevice()
{
    DemoAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    StripView view(rig, 2);
    QVERIFY(view.showWithoutSpeakers());
    auto *polarity = view.find<QPushButton>("phaseInvertButton");

    QTest::mouseClick(polarity, Qt::LeftButton);
    QCOMPARE(rig.live->value(stripIn(2, "phase-inversion")).toBool(), true);
    QTRY_COMPARE(rig.amp()->livePreset()->value(stripIn(2, "phase-inversion")).toBool(), true);
    // Setting the preset directly stands for a change from elsewhere, which the button has to
    // follow without being clicked.
    rig.live->setValue(stripIn(2, "phase-inversion"), false);
    QVERIFY(!polarity->isChecked());
}

void TestStrip::reroutingRelabelsTheStrip()
{
    DemoAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    StripView view(rig, 1);
    QVERIFY(view.showWithoutSpeakers());
    QCOMPARE(view.letters()->text(), QStringLiteral("C"));
    QCOMPARE(view.footerTexts(), QStringList{"OUT 3"});

    // Sub moves from output C to output D: meter and footer follow it.
    rig.live->setValue(stripOut(3, "input-ref"), 1);
    rig.live->setValue(stripOut(2, "input-ref"), 255);
    QCOMPARE(view.letters()->text(), QStringLiteral("D"));
    QCOMPARE(view.footerTexts(), QStringList{"OUT 4"});
    QCOMPARE(view.grid()->meters().at(0).meter->outputAddress(), Pxl::outputAddr(3));
}

void TestStrip::monitoringMovesTheMeters()
{
    DemoAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    StripView view(rig, 1);
    QVERIFY(view.showWithoutSpeakers());
    QCOMPARE(view.grid()->meters().size(), 1);

    MonitoringPayload monitoring;
    // Each output and limiter record has a value that tells it from its neighbours, so a meter
    // that reads the wrong record shows up: 10, 20, 30 and 40 for A to D.
    monitoring.inputs = QVector<float>(12, 0.1f);
    monitoring.outputs = {0.5f, 0.25f, 0.125f, 1.0f};
    monitoring.limiterArea = true;
    monitoring.limiters = {{1.0f, 1.0f, 10}, {1.0f, 1.0f, 20}, {0.5f, 1.0f, 30}, {1.0f, 1.0f, 40}};
    const Pxa::MonitoringData data(monitoring.bytes());
    // Stops here if the payload could not be parsed, as the meter checks would then fail for an
    // unrelated reason.
    QVERIFY(data.valid);
    view.strip->updateMonitoring(data, -20.0);

    // Sub feeds output C: its meter shows C's record.
    LogicalChannelOutputMeterWidget *meter = view.grid()->meters().at(0).meter;
    QCOMPARE(meter->findChild<LevelMeter *>(QStringLiteral("rmsMeter"))->currentLevel(), 30.0);
    // The factor 0.5 in C's record is 20 * log10(0.5) = -6.02 dB, or -602 after scaling and
    // rounding. The other records hold 1.0, which would give 0.
    QCOMPARE(qRound(meter->findChild<LevelMeter *>(QStringLiteral("gainReductionMeter"))->currentLevel() * 100), -602);

    // The channel's own mute shows in the footer.
    auto *signal = view.footer()->findChild<QLabel *>(QStringLiteral("signalLabel"));
    QVERIFY(signal->text() != QStringLiteral("Muted"));
    rig.live->setValue(stripIn(1, "mute"), true);
    // The same message is fed in again, so the new footer text can come only from the mute that
    // was just set.
    view.strip->updateMonitoring(data, -20.0);
    QCOMPARE(signal->text(), QStringLiteral("Muted"));
    SAVE_SCREENSHOT(&view.window, QStringLiteral("strip_monitoring"));
}

void TestStrip::doubleClickOnTheHeaderOpensTheTab()
{
    DemoAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    StripView view(rig, 2);
    QVERIFY(view.showWithoutSpeakers());
    QSignalSpy opened(view.strip, &LogicalChannelControl::openTabRequested);

    // The body is tried in two ways, with the event sent to the frame itself and with it sent to
    // the strip at the frame's position. Neither may open a tab, so the strip has to judge by
    // where the click lands.
    QTest::mouseDClick(view.find<QFrame>("bodyFrame"), Qt::LeftButton);
    QTest::mouseDClick(view.strip, Qt::LeftButton, {}, view.find<QFrame>("bodyFrame")->geometry().center());
    QCOMPARE(opened.count(), 0);
    QTest::mouseDClick(view.strip, Qt::LeftButton, {}, view.head()->geometry().center());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).value<TIAddr>(), Pxa::inputAddress(2));
}

void TestStrip::headerOffersTheChannelActions()
{
    DemoAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    QWidget window;
    // Declared after the window it is given and before the view that uses it, so that on leaving
    // the test each is destroyed before what it depends on.
    ActionManager actions(rig.manager.get(), m_registry.get(), nullptr, nullptr, &window);
    StripView view(rig, 1, &actions);
    QCOMPARE(view.head()->contextMenuPolicy(), Qt::ActionsContextMenu);
    // Qt builds the context menu from the widget's own actions under this policy. The lists are
    // compared by pointer, so the header must carry the manager's own actions in the same order,
    // not copies.
    QCOMPARE(view.head()->actions(), actions.menuActions(Pxa::inputAddress(1)));
}

void TestStrip::editsReachAnEmulatedDevice()
{
    EmulatedAmp2 rig(m_registry.get(), stripMainSubFill());
    QVERIFY(rig.inStep());
    // StripView takes a DemoAmp2, so the window and strip are put together by hand here. The rig
    // comes first and therefore outlives both.
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *strip = new LogicalChannelControl(rig.live.get(), rig.manager.get(), Pxa::inputAddress(0), nullptr,
                                            nullptr, &window);
    layout->addWidget(strip);
    strip->refresh(NoSpeakers());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *slider = strip->findChild<PxaGui::FancySlider *>(QStringLiteral("gainSlider"));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Up);
    // One key press is one tenth of a decibel, so the gain moves from 0 to 0.1.
    QCOMPARE(rig.live->value(stripIn(0, "gain")).toDouble(), 0.1);
    // Waits for a first payload because last() in the next check must not be called on an empty
    // list.
    QTRY_VERIFY(!rig.link.emulated->payloadsOfType(0x01, 16).isEmpty());
    QTRY_COMPARE(rig.link.emulated->payloadsOfType(0x01, 16).last(),
                 Pxa::liveValueRecord(stripIn(0, "gain"), *rig.live, false).bytes);

    QTest::mouseClick(strip->findChild<QPushButton *>(QStringLiteral("muteButton")), Qt::LeftButton);
    // Main feeds outputs A and B, so one click changes two mutes. The last record sent is expected
    // to be that of B, output index 1.
    QTRY_COMPARE(rig.link.emulated->payloadsOfType(0x01, 16).last(),
                 Pxa::liveValueRecord(stripOut(1, "mute"), *rig.live, false).bytes);

    QTRY_VERIFY(strip->findChild<QPushButton *>(QStringLiteral("muteButton"))->isChecked());

    // The device takes the mute of output B back: the strip follows.
    rig.link.emulated->sendNotification(0x01, Pxa::binaryValueRecord(stripOut(1, "mute"), 0, false).bytes);
    // After the notification only A is still muted, and one audible output is enough to release
    // the button.
    QTRY_VERIFY(!rig.live->value(stripOut(1, "mute")).toBool());
    QVERIFY(!strip->findChild<QPushButton *>(QStringLiteral("muteButton"))->isChecked());
}

// The moc output is included below for the Q_OBJECT class, which is declared in this source file.
HALCYRA_WIDGET_TEST_MAIN(TestStrip)
#include "tst_strip.moc"
