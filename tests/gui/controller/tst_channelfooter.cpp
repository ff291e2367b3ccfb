/*
 * Drives a ChannelFooterWidget through its setters and checks what it shows and asks for. Each
 * case builds its own footer, so the application-wide style set up at the start is the one thing
 * the cases share. State goes in as a channel address, texts, warning flags, or a monitoring
 * packet paired with a level and a mute flag. Results are read back from child widgets found by
 * object name, from the isUrgent property, and from signals caught by spies. Cases that check
 * visibility while the footer is on screen, or click in it, first show it and wait until the
 * window is exposed.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include "common/indicators/ledindicator.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "controller/footer/channelfooterwidget.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/inputtype.h"
#include "support/monitoringpayload.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using TarnixCon::ChannelFooterWidget;


namespace {

using Pxa::Aes2;
using Pxa::Analog2;
using Pxa::AnalogSum;
using Pxa::Off;

// Index 2 rather than 0, so that a footer reading the first channel's data by mistake gives a
// different result.
const Pxa::TIAddr channel2{"device", "input", 2};

// Looks a child up by type and object name. qFatal ends the whole run when there is none, so
// callers may use the result without a null check; renaming an object in the widget therefore
// stops the program at the first lookup instead of failing one case.
template<typename T>
T *footerChild(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("missing child %s", name);
    return c;
}

QString signalText(ChannelFooterWidget &footer)
{
    return footerChild<QLabel>(&footer, "signalLabel")->text();
}

QColor lamp(ChannelFooterWidget &footer)
{
    return footerChild<LedIndicator>(&footer, "signalLamp")->color();
}

} // namespace

// Qt Test runs initTestCase() first and then the other private slots in order of declaration;
// signalState_data() is not a case but supplies the rows for signalState().
class TestChannelFooter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalState_data();
    void signalState();
    void selectInputAsksForInputOnAnyClick();
    void missingSpeakerPresetWinsOverInputSelection();
    void detailedFooterOffersInputAndSpeakerPreset();
    void outputButtonsAskForOutputSettings();
    void outputButtonsStandAtTheGivenPositions();
};

void TestChannelFooter::initTestCase()
{
    // The style comes before any footer exists, because the cases measure widths, heights and
    // fonts that depend on it.
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
}

// The two bit columns hold one bit per physical input, counted from zero: 0x1 is analog 1, 0x2 is
// analog 2, and 0x20 is bit 5. The footer has to pick out the bits that belong to the channel's
// input type and ignore the rest. Levels are shown with one decimal and padded on the left to the
// width of a two-digit value, so -3.14 becomes " -3.1 dB" with a leading space.
void TestChannelFooter::signalState_data()
{
    QTest::addColumn<bool>("status");
    QTest::addColumn<int>("inputType");
    QTest::addColumn<quint32>("signalBits");
    QTest::addColumn<quint32>("limitBits");
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lampColour");

    // Sum of analog 1 and 2: analog 1 at the limit outweighs analog 2's signal.
    QTest::newRow("sum, one at the limit") << true << int(AnalogSum) << 0x2u << 0x1u << -3.14 << false
                                           << QStringLiteral(" -3.1 dB") << QStringLiteral("limit");
    // No limit bit is set, so the lamp takes the low colour; -48.06 rounds to -48.1.
    QTest::newRow("sum, both with signal") << true << int(AnalogSum) << 0x3u << 0x0u << -48.06 << false
                                           << QStringLiteral("-48.1 dB") << QStringLiteral("low");
    QTest::newRow("sum, one silent") << true << int(AnalogSum) << 0x2u << 0x0u << -20.0 << false
                                     << QStringLiteral("-20.0 dB") << QStringLiteral("low");
    // Both masks have just bit 0 set, which is analog 1, while the channel listens to analog 2.
    // Neither signal nor limit applies to it, and the level of -3.0 must not appear.
    QTest::newRow("silent") << true << int(Analog2) << 0x1u << 0x1u << -3.0 << false << QStringLiteral("No sound")
                            << QStringLiteral("background");
    // AES 2 is physical input 5.
    QTest::newRow("AES input") << true << int(Aes2) << 0x20u << 0x0u << -9.96 << false
                               << QStringLiteral("-10.0 dB") << QStringLiteral("low");
    // Without a valid input status the bits say nothing, so the footer shows a question mark
    // instead of claiming silence.
    QTest::newRow("no input status") << false << int(AnalogSum) << 0u << 0u << -3.0 << false
                                     << QStringLiteral("?") << QStringLiteral("background");
    // All twelve input bits are set, yet a channel whose type is off takes none of them, so its
    // state is unknown and not a level.
    QTest::newRow("input off") << true << int(Off) << 0xFFFu << 0u << -3.0 << false << QStringLiteral("?")
                               << QStringLiteral("background");
    // Mute outranks everything else: both inputs carry signal and stand at the limit, but neither
    // the level nor the limit colour shows.
    QTest::newRow("muted") << true << int(AnalogSum) << 0x3u << 0x3u << -3.0 << true << QStringLiteral("Muted")
                           << QStringLiteral("background");
}

void TestChannelFooter::signalState()
{
    QFETCH(bool, status);
    QFETCH(int, inputType);
    QFETCH(quint32, signalBits);
    QFETCH(quint32, limitBits);
    QFETCH(double, level);
    QFETCH(bool, muted);
    QFETCH(QString, text);
    QFETCH(QString, lampColour);

    ChannelFooterWidget footer;
    footer.setChannel(channel2, false);
    // Before any packet arrives the text has a capital S; the "silent" row expects "No sound"
    // after one. QCOMPARE is case-sensitive, so the two spellings have to stay apart.
    QCOMPARE(signalText(footer), QStringLiteral("No Sound"));
    MonitoringPayload p;
    // Twelve equal inputs in every row: the expected number follows the level passed to
    // updateSignal(), not these values.
    p.inputs = QVector<float>(12, 0.2f);
    p.inputStatus = status;
    p.signalBits = signalBits;
    p.limitBits = limitBits;
    // Only channel 2's type counts.
    p.channelInputTypes[0] = quint8(Aes2);
    p.channelInputTypes[2] = quint8(inputType);
    footer.updateSignal(Pxa::MonitoringData(p.bytes()), level, muted);

    QCOMPARE(signalText(footer), text);
    const GlobalStyleParams *s = GlobalStyleParams::instance();
    const QHash<QString, QColor> colours{{QStringLiteral("limit"), s->meterLevelLimit()},
                                         {QStringLiteral("low"), s->meterLevelLow()},
                                         {QStringLiteral("background"), s->meterBackground()}};
    // A colour name missing from the table would give an invalid QColor here, so a new row needs
    // one of the three names above.
    QCOMPARE(lamp(footer), colours.value(lampColour));
    QVERIFY(!footerChild<LedIndicator>(&footer, "signalLamp")->isAnimating());
    // The label holds the longest level text.
    QVERIFY(footerChild<QLabel>(&footer, "signalLabel")->width()
            >= footerChild<QLabel>(&footer, "signalLabel")->fontMetrics().horizontalAdvance(text));
    // One row is enough for the picture; the footer is shown for that row alone, as the checks
    // above don't need a visible window.
    if (QByteArray(QTest::currentDataTag()) == "sum, both with signal") {
        footer.resize(300, footer.sizeHint().height());
        footer.show();
        SAVE_SCREENSHOT(&footer, QStringLiteral("channelfooter_signal"));
    }
}

// Follows the footer into the "select input" state and back. While the flag is set, the normal
// input widgets give way to a prompt and a click on the bare footer asks for the input settings;
// once it is cleared, the same click must do nothing.
void TestChannelFooter::selectInputAsksForInputOnAnyClick()
{
    ChannelFooterWidget footer;
    footer.setChannel(channel2, true);
    footer.setInputText(QStringLiteral("Analog 1"));
    footer.setSpeakerPresetName(QStringLiteral("Line 12 (Flown)"));
    footer.resize(800, 30);
    footer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    footer.setOutputLabels({QStringLiteral("OUT 1")});
    // Positions are passed as global x coordinates, so the local 740 is mapped first and stays
    // right wherever the window lands on the screen.
    footer.placeOutputButtons({footer.mapToGlobal(QPoint(740, 0)).x()});
    QVERIFY(footerChild<QPushButton>(&footer, "inputButton")->isVisible());
    QCOMPARE(footer.property("isUrgent").toBool(), false);

    footer.setSelectInput(true);
    QCOMPARE(footerChild<QLabel>(&footer, "inLabel")->text(), QStringLiteral("SELECT INPUT"));
    QVERIFY(!footerChild<QPushButton>(&footer, "inputButton")->isVisible());
    QVERIFY(!footerChild<QLabel>(&footer, "signalLabel")->isVisible());
    QVERIFY(!footerChild<LedIndicator>(&footer, "signalLamp")->isVisible());
    QCOMPARE(footer.property("isUrgent").toBool(), true);
    // The longer text gets its room.
    auto *inLabel = footerChild<QLabel>(&footer, "inLabel");
    // The layout may hand out the new width only when events are processed, hence the polling
    // check instead of a plain one.
    QTRY_VERIFY(inLabel->width() >= inLabel->fontMetrics().horizontalAdvance(inLabel->text()));
    SAVE_SCREENSHOT(&footer, QStringLiteral("channelfooter_selectinput"));

    QSignalSpy input(&footer, &ChannelFooterWidget::inputSettingsRequested);
    QSignalSpy speaker(&footer, &ChannelFooterWidget::changeSpeakerPresetRequested);
    QTest::mouseClick(&footer, Qt::LeftButton, {}, QPoint(200, 10));
    QCOMPARE(input.count(), 1);
    QCOMPARE(speaker.count(), 0);

    footer.setSelectInput(false);
    QCOMPARE(footerChild<QLabel>(&footer, "inLabel")->text(), QStringLiteral("IN"));
    QVERIFY(footerChild<QLabel>(&footer, "signalLabel")->isVisible());
    QVERIFY(footerChild<QPushButton>(&footer, "inputButton")->isVisible());
    QCOMPARE(footer.property("isUrgent").toBool(), false);
    // A plain footer asks for nothing.
    QTest::mouseClick(&footer, Qt::LeftButton, {}, QPoint(200, 10));
    QCOMPARE(input.count(), 1);
}

// Sets both warnings at once. The click must then lead to the speaker preset alone, and clearing
// one warning must leave the footer urgent as long as the other stands.
void TestChannelFooter::missingSpeakerPresetWinsOverInputSelection()
{
    ChannelFooterWidget footer;
    footer.setChannel(channel2, false);
    footer.resize(300, 30);
    footer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    footer.setSelectInput(true);
    footer.setSpeakerPresetMissing(true);
    QCOMPARE(footer.property("isUrgent").toBool(), true);

    QSignalSpy input(&footer, &ChannelFooterWidget::inputSettingsRequested);
    QSignalSpy speaker(&footer, &ChannelFooterWidget::changeSpeakerPresetRequested);
    QTest::mouseClick(&footer, Qt::LeftButton, {}, QPoint(150, 10));
    QCOMPARE(input.count(), 0);
    QCOMPARE(speaker.count(), 1);
    // First emission, first argument: the signal names the channel the footer was given.
    QCOMPARE(speaker.at(0).at(0).value<Pxa::TIAddr>(), channel2);

    // With only the speaker preset missing the signal stays hidden too.
    footer.setSelectInput(false);
    QVERIFY(!footerChild<QLabel>(&footer, "signalLabel")->isVisible());
    QCOMPARE(footer.property("isUrgent").toBool(), true);
    footer.setSpeakerPresetMissing(false);
    QVERIFY(footerChild<QLabel>(&footer, "signalLabel")->isVisible());
    QCOMPARE(footer.property("isUrgent").toBool(), false);
}

void TestChannelFooter::detailedFooterOffersInputAndSpeakerPreset()
{
    ChannelFooterWidget footer;
    footer.setChannel(channel2, false);
    // isHidden() and not isVisible(): the footer has not been shown yet, so no child would be
    // visible anyway and the check would prove nothing.
    QVERIFY(footerChild<QPushButton>(&footer, "inputButton")->isHidden());
    QVERIFY(footerChild<QPushButton>(&footer, "speakerPresetButton")->isHidden());
    QVERIFY(footerChild<QLabel>(&footer, "speakerPresetLabel")->isHidden());

    footer.setChannel(channel2, true);
    footer.setInputText(QStringLiteral("AES 1/2"));
    footer.setSpeakerPresetName(QStringLiteral("Line 12 (Flown)"));
    footer.setOutputLabels({QStringLiteral("OUT 1")});
    footer.resize(800, 30);
    footer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    footer.placeOutputButtons({footer.mapToGlobal(QPoint(700, 0)).x()});
    auto *inputButton = footerChild<QPushButton>(&footer, "inputButton");
    auto *speakerButton = footerChild<QPushButton>(&footer, "speakerPresetButton");
    QVERIFY(inputButton->isVisible());
    QVERIFY(speakerButton->isVisible());
    QCOMPARE(footerChild<QLabel>(&footer, "speakerPresetLabel")->text(), QStringLiteral("Speaker preset"));
    QCOMPARE(speakerButton->text(), QStringLiteral("Line 12 (Flown)"));
    SAVE_SCREENSHOT(&footer, QStringLiteral("channelfooter_detailed"));

    footer.setSpeakerPresetMissing(true);
    QCOMPARE(speakerButton->text(), QStringLiteral("MISSING"));
    SAVE_SCREENSHOT(&footer, QStringLiteral("channelfooter_missingpreset"));
    footer.setSpeakerPresetMissing(false);
    // The preset name was not set again, so the footer has to keep it while "MISSING" covers it.
    QCOMPARE(speakerButton->text(), QStringLiteral("Line 12 (Flown)"));

    QSignalSpy input(&footer, &ChannelFooterWidget::inputSettingsRequested);
    QSignalSpy speaker(&footer, &ChannelFooterWidget::changeSpeakerPresetRequested);
    QTest::mouseClick(inputButton, Qt::LeftButton);
    QCOMPARE(input.count(), 1);
    QTest::mouseClick(speakerButton, Qt::LeftButton);
    QCOMPARE(speaker.count(), 1);
    QCOMPARE(speaker.at(0).at(0).value<Pxa::TIAddr>(), channel2);
}

// Replacing the labels must replace the buttons too: the old ones have to be deleted, not just
// hidden, and a new one has to be connected to the output signal.
void TestChannelFooter::outputButtonsAskForOutputSettings()
{
    ChannelFooterWidget footer;
    footer.setChannel(channel2, false);
    footer.resize(300, 30);
    footer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    footer.setOutputLabels({QStringLiteral("OUT 1"), QStringLiteral("OFF")});
    QCOMPARE(footer.outputButtons().size(), 2);
    // QPointer turns null when the button is destroyed, which makes the deletion below observable
    // without touching freed memory.
    QPointer<QPushButton> old = footer.outputButtons().at(0);
    QCOMPARE(old->text(), QStringLiteral("OUT 1"));
    QCOMPARE(old->property("alignCentre").toBool(), true);
    QCOMPARE(old->property("ver4_style").toString(), QStringLiteral("text"));
    // A child added to a window already on screen stays hidden until it is shown explicitly, so
    // this covers labels that arrive late.
    QVERIFY(old->isVisible());

    footer.setOutputLabels({QStringLiteral("OUT 3")});
    // Polled, so that a deletion deferred to the event loop passes as well.
    QTRY_VERIFY(old.isNull());
    QCOMPARE(footer.findChildren<QPushButton *>(QStringLiteral("outputButton")).size(), 1);
    QSignalSpy output(&footer, &ChannelFooterWidget::outputSettingsRequested);
    QSignalSpy input(&footer, &ChannelFooterWidget::inputSettingsRequested);
    QTest::mouseClick(footer.outputButtons().at(0), Qt::LeftButton);
    QCOMPARE(output.count(), 1);
    QCOMPARE(input.count(), 0);
}

// Output buttons stand at the x positions handed in, and the speaker preset button and its label
// line up leftwards from the first of them.
void TestChannelFooter::outputButtonsStandAtTheGivenPositions()
{
    ChannelFooterWidget footer;
    footer.setChannel(channel2, true);
    footer.resize(900, 30);
    footer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&footer));
    auto *speakerButton = footerChild<QPushButton>(&footer, "speakerPresetButton");
    auto *speakerLabel = footerChild<QLabel>(&footer, "speakerPresetLabel");
    const QRect before = speakerButton->geometry();

    // Without output buttons nothing moves.
    footer.placeOutputButtons({footer.mapToGlobal(QPoint(600, 0)).x()});
    QCOMPARE(speakerButton->geometry(), before);

    footer.setOutputLabels({QStringLiteral("OUT 1"), QStringLiteral("OUT 2")});
    const QList<int> xs{footer.mapToGlobal(QPoint(760, 0)).x(), footer.mapToGlobal(QPoint(820, 0)).x()};
    footer.placeOutputButtons(xs);
    const int w = PxaGui::px(41);
    QCOMPARE(footer.outputButtons().at(0)->geometry(), QRect(760, -1, w, footer.height()));
    QCOMPARE(footer.outputButtons().at(1)->geometry(), QRect(820, -1, w, footer.height()));
    // The preset button is 48 average characters wide and ends where the first output button
    // starts. With a character width of 6, c is 288 and the button starts at 760 - 288 = 472; a
    // label 80 wide and a scaled gap of 2 then put the label at 472 - 80 - 2 = 390.
    const int c = 48 * footer.fontMetrics().averageCharWidth();
    QCOMPARE(speakerButton->geometry(), QRect(760 - c, -1, c, footer.height()));
    const int labelWidth = speakerLabel->sizeHint().width();
    QCOMPARE(speakerLabel->geometry(), QRect(760 - c - labelWidth - PxaGui::px(2), -1, labelWidth, footer.height()));
}

// The Q_OBJECT class is declared in a source file, so its moc output has to be included below,
// after the class.
HALCYRA_WIDGET_TEST_MAIN(TestChannelFooter)
#include "tst_channelfooter.moc"
