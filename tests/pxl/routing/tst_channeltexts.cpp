/*
 * Checks the texts and decisions that routing derives from channels, speaker presets and
 * monitoring data, comparing results with fixed expectations. Table-driven tests get their rows
 * from the slot of the same name ending in `_data`, which QtTest runs first, and fetch each column
 * by its name. Tests that need a device tree create their own preset from one shared
 * `DeveloperPresets`, so values written in one test don't reach another. The level test instead
 * feeds hand-built monitoring bytes, because input types are looked up there per channel.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeitem.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/routing/presetaddr.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

using Pxa::TIAddr;
using Info = Pxa::XoverPresetInfoList::Info;

namespace {

// Monitoring data whose block 6 reports the input types of the first channels.
Pxa::MonitoringData monitoringWithInputTypes(const QVector<int> &types)
{
    Pxa::MonitoringData data;
    // Zero filling matters: a channel without an entry in `types` reads as type 0, not as absent.
    data.data = QByteArray(20, '\0');
    // Types start at byte 8, one byte per channel, so the 20 bytes hold at most 12 types. With {5,
    // 7}, byte 8 is 5 and byte 9 is 7.
    for (int i = 0; i < types.size(); ++i)
        data.data[8 + i] = char(types.at(i));
    // The pair covers the whole array and must be changed together with its size above.
    data.blocks.insert(6, qMakePair(0, 20));
    data.valid = true;
    return data;
}

} // namespace

// Texts of channels and speaker presets, the input selection hint and input levels.
class TestChannelTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void numbersText_data();
    void numbersText();
    void outputNumbersOfInputs();
    void inputCaption();

    void speakerPresetTexts();
    void speakerPresetHtmlEscapesNames();
    void frequencyText_data();
    void frequencyText();
    void nominalBandText();

    void inputNeedsSelection_data();
    void inputNeedsSelection();
    void physicalInputPositions_data();
    void physicalInputPositions();
    void sumOfLevelsDb_data();
    void sumOfLevelsDb();

    void presetAddrBank();

private:
    // Null until `initTestCase()` has run; tests dereference it without a check.
    std::unique_ptr<DeveloperPresets> m_presets;
};

// QtTest calls this slot once before the test functions, so the presets are built a single time
// for the whole run.
void TestChannelTexts::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestChannelTexts::numbersText_data()
{
    QTest::addColumn<QVector<int>>("outputs");
    QTest::addColumn<QString>("text");
    QTest::newRow("outputs 0 and 2") << QVector<int>{0, 2} << "1/3";
    QTest::newRow("no output") << QVector<int>{} << "";
    QTest::newRow("one output") << QVector<int>{3} << "4";
    // Outputs are counted from 0 but shown from 1, and their order is kept: 3, 0, 1 becomes 4/1/2,
    // not 1/2/4.
    QTest::newRow("as given") << QVector<int>{3, 0, 1} << "4/1/2";
}

void TestChannelTexts::numbersText()
{
    QFETCH(QVector<int>, outputs);
    QFETCH(QString, text);
    QCOMPARE(Pxl::numbersText(outputs), text);
}

void TestChannelTexts::outputNumbersOfInputs()
{
    const auto preset = Pxl::createDefaultAmp2GlobalPreset(m_presets->registry());
    // The index is the output, the value the input it refers to. Outputs 0 and 2 use input 2,
    // hence "1/3"; output 3 uses input 0, hence "4". 255 matches none of the four inputs, so
    // output 1 shows up nowhere.
    const QVector<int> refs{2, 255, 2, 0};
    for (int o = 0; o < refs.size(); ++o)
        preset->item(Pxl::outputAddr(o).child("input-ref"))->setValue(refs.at(o));
    QCOMPARE(Pxl::outputNumbersForInput(*preset, Pxa::inputAddress(2)), QStringLiteral("1/3"));
    QCOMPARE(Pxl::outputNumbersForInput(*preset, Pxa::inputAddress(1)), QString());
    // Inputs without outputs keep an empty entry, so the list index stays equal to the input
    // index.
    QCOMPARE(Pxl::outputNumbersPerInput(*preset), (QStringList{"4", "", "1/3", ""}));
}

void TestChannelTexts::inputCaption()
{
    const auto preset = Pxl::createDefaultAmp2GlobalPreset(m_presets->registry());
    // Only outputs 0 and 1 are set; the expected "1/2" also relies on the default preset not
    // pointing outputs 2 and 3 at input 1.
    preset->item(Pxl::outputAddr(0).child("input-ref"))->setValue(1);
    preset->item(Pxl::outputAddr(1).child("input-ref"))->setValue(1);
    preset->item(Pxa::inputAddress(1).child("name"))->setValue(QStringLiteral("Main"));
    QCOMPARE(Pxl::inputCaption(preset.get(), Pxa::inputAddress(1)), QStringLiteral("1/2: Main"));
    // Without a preset both parts are empty and just the separator remains.
    QCOMPARE(Pxl::inputCaption(nullptr, Pxa::inputAddress(1)), QStringLiteral(": "));

    // An input without a name item shows its outputs only.
    preset->deviceItem()->child("input", 1)->removeChildren(QStringLiteral("name"));
    QCOMPARE(Pxl::inputCaption(preset.get(), Pxa::inputAddress(1)), QStringLiteral("1/2: "));
}

void TestChannelTexts::speakerPresetTexts()
{
    Info info;
    info.productLineName = QStringLiteral("Arc Line");
    info.speakerComponentName = QStringLiteral("Arc 12");
    info.presetDisplayName = QStringLiteral("Near field");
    QCOMPARE(Pxl::nameWithParenthesisedDetail(info), QStringLiteral("Arc 12 (Near field)"));
    QCOMPARE(Pxl::xoverPresetInfoHtml(info), QStringLiteral("Arc Line<br/><b>Arc 12</b><br/><i>Near field</i>"));
}

void TestChannelTexts::speakerPresetHtmlEscapesNames()
{
    // Names come from presets and devices: markup in them is shown as text.
    Info info;
    info.productLineName = QStringLiteral("<b>&\"");
    info.speakerComponentName = QStringLiteral("a<i>b");
    info.presetDisplayName = QStringLiteral("x&y");
    // Only the names are escaped; the tags that the function adds itself must stay markup.
    QCOMPARE(Pxl::xoverPresetInfoHtml(info),
             QStringLiteral("&lt;b&gt;&amp;&quot;<br/><b>a&lt;i&gt;b</b><br/><i>x&amp;y</i>"));
}

void TestChannelTexts::frequencyText_data()
{
    QTest::addColumn<int>("hz");
    QTest::addColumn<QString>("text");
    QTest::newRow("999") << 999 << "999 Hz";
    // The unit changes at exactly 1000, and trailing zeros are dropped: "1 kHz", not "1.000 kHz".
    QTest::newRow("1000") << 1000 << "1 kHz";
    QTest::newRow("1500") << 1500 << "1.5 kHz";
    QTest::newRow("2000") << 2000 << "2 kHz";
    QTest::newRow("12500") << 12500 << "12.5 kHz";
    // No rounding to one decimal: all three digits after the point survive.
    QTest::newRow("12345") << 12345 << "12.345 kHz";
    QTest::newRow("20000") << 20000 << "20 kHz";
    QTest::newRow("20") << 20 << "20 Hz";
}

void TestChannelTexts::frequencyText()
{
    QFETCH(int, hz);
    QFETCH(QString, text);
    QCOMPARE(Pxl::frequencyText(hz), text);
}

void TestChannelTexts::nominalBandText()
{
    const auto preset = m_presets->make(4000);
    Pxa::TreeItem *meta = preset->item(TIAddr{"device", "speaker-meta"});
    // Child 0 is the lower limit and child 1 the upper; each is formatted with its own unit.
    meta->child("nominal-band", 0)->setValue(45);
    meta->child("nominal-band", 1)->setValue(18000);
    QCOMPARE(Pxl::nominalBandText(meta), QStringLiteral("45 Hz - 18 kHz"));
    QCOMPARE(Pxl::nominalBandText(nullptr), QStringLiteral("?"));
}

void TestChannelTexts::inputNeedsSelection_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("dante");
    QTest::addColumn<bool>("needed");
    // A Dante type is accepted only while Dante is offered, so the same type 14 gives both
    // answers.
    QTest::newRow("Dante sum, Dante offered") << 14 << true << false;
    QTest::newRow("Dante sum, no Dante") << 14 << false << true;
    QTest::newRow("Dante 1, Dante offered") << 10 << true << false;
    QTest::newRow("Dante 4, no Dante") << 13 << false << true;
    // Off asks for a selection whether or not Dante is offered.
    QTest::newRow("Off, Dante offered") << 16 << true << true;
    QTest::newRow("Off, no Dante") << 16 << false << true;
    QTest::newRow("Analog 1") << 3 << false << false;
    QTest::newRow("Analog 1, Dante offered") << 3 << true << false;
    QTest::newRow("Analog sum") << 5 << false << false;
    QTest::newRow("AES sum") << 9 << false << false;
    QTest::newRow("Analog 3") << 20 << false << false;
    QTest::newRow("AES sum 3/4") << 25 << false << false;
    QTest::newRow("User 1") << 0 << true << true;
    // Types 6, 19, 26 and -1 cover gaps and both ends of the known values; they need a selection
    // even with Dante offered.
    QTest::newRow("type 6") << 6 << true << true;
    QTest::newRow("type 19") << 19 << true << true;
    QTest::newRow("unknown type") << 26 << true << true;
    QTest::newRow("negative type") << -1 << true << true;
}

void TestChannelTexts::inputNeedsSelection()
{
    QFETCH(int, type);
    QFETCH(bool, dante);
    QFETCH(bool, needed);
    QCOMPARE(Pxl::inputNeedsSelection(type, dante), needed);
}

void TestChannelTexts::physicalInputPositions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<int>>("positions");
    // Positions index one row of 12 meters: analog 0 to 3, AES 4 to 7, Dante 8 to 11. A sum yields
    // two neighbours, a single input one.
    QTest::newRow("Analog sum 1/2") << 5 << QVector<int>{0, 1};
    QTest::newRow("Analog sum 3/4") << 22 << QVector<int>{2, 3};
    QTest::newRow("AES sum 1/2") << 9 << QVector<int>{4, 5};
    QTest::newRow("AES sum 3/4") << 25 << QVector<int>{6, 7};
    QTest::newRow("Dante sum 1/2") << 14 << QVector<int>{8, 9};
    QTest::newRow("Dante sum 3/4") << 15 << QVector<int>{10, 11};
    QTest::newRow("Analog 4") << 21 << QVector<int>{3};
    QTest::newRow("Dante 4") << 13 << QVector<int>{11};
    // Types without a physical input give an empty list, which the level test below expects to end
    // as silence.
    QTest::newRow("user sum") << 2 << QVector<int>{};
    QTest::newRow("Off") << 16 << QVector<int>{};
}

void TestChannelTexts::physicalInputPositions()
{
    QFETCH(int, type);
    QFETCH(QVector<int>, positions);
    QCOMPARE(Pxl::physicalInputPositions(type), positions);
}

void TestChannelTexts::sumOfLevelsDb_data()
{
    QTest::addColumn<QVector<int>>("reportedTypes");
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("db");

    // Minus infinity is the decibel value of a zero amplitude.
    const double silence = -std::numeric_limits<double>::infinity();
    // Levels 0.5 at every meter except 0.25 at AES 1 (position 4) and 0.1 at Dante 4 (position 11).
    QTest::newRow("analog sum of two halves") << QVector<int>{5} << 0 << 0.0;
    // Channel 0 reports a different type, so reading the wrong channel would give 0 dB instead of
    // about -12 dB.
    QTest::newRow("channel 1 reports AES 1") << QVector<int>{5, 7} << 1 << 20.0 * std::log10(0.25);
    // Amplitudes are added before the conversion: 0.25 + 0.5 = 0.75, about -2.5 dB.
    QTest::newRow("AES sum") << QVector<int>{9} << 0 << 20.0 * std::log10(0.75);
    QTest::newRow("Dante 4") << QVector<int>{13} << 0 << -20.0;
    QTest::newRow("Off") << QVector<int>{16} << 0 << silence;
    QTest::newRow("user type") << QVector<int>{0} << 0 << silence;
    QTest::newRow("channel not reported") << QVector<int>{} << 0 << silence;
}

void TestChannelTexts::sumOfLevelsDb()
{
    QFETCH(QVector<int>, reportedTypes);
    QFETCH(int, channel);
    QFETCH(double, db);

    QVector<float> levels(12, 0.5f);
    levels[4] = 0.25f;
    levels[11] = 0.1f;
    // An empty list stands for data without block 6. The helper would instead produce a block of
    // zeros, which reports type 0 and is already covered by the user type row.
    const Pxa::MonitoringData monitoring =
        reportedTypes.isEmpty() ? Pxa::MonitoringData() : monitoringWithInputTypes(reportedTypes);
    const double result = Pxl::sumOfLevelsDb(levels, monitoring, Pxa::inputAddress(channel));
    // Infinity needs its own branch, since infinity minus infinity is NaN and would fail the
    // tolerance check. The tolerance absorbs float rounding: 0.1f is slightly above 0.1.
    if (std::isinf(db))
        QCOMPARE(result, db);
    else
        QVERIFY2(std::abs(result - db) < 1e-6, qPrintable(QString::number(result)));
}

void TestChannelTexts::presetAddrBank()
{
    // Only the bank, the third byte, decides.
    QVERIFY(Pxl::isValidPresetAddr(Zor::PresetAddr{{255, 255, 15}}));
    // 15 is the last bank accepted, 16 the first refused; the zeros before it don't help.
    QVERIFY(!Pxl::isValidPresetAddr(Zor::PresetAddr{{0, 0, 16}}));
    QVERIFY(!Pxl::isValidPresetAddr(Zor::PresetAddr{{0, 0, 255}}));
}

// The class with `Q_OBJECT` is defined in a .cpp file, so the moc output must be included after
// it, or its meta-object code would be missing at link time.
HALCYRA_TEST_MAIN(TestChannelTexts)
#include "tst_channeltexts.moc"
