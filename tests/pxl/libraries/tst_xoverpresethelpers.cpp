/*
 * Checks three free helpers: one turns rows of parsed presets into a crossover preset list, one
 * renders references to uninstalled inputs as HTML, and one chooses a frequency grid for a sample
 * rate. The list tests feed a small in-memory row source whose presets come from a registry built
 * once, before the first test. The other two helpers are driven by tables, each row of a _data
 * function being one run of the test with the same name.
 */
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "pxa/presetlist/presetlisterrors.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxl/curves/curvefunctions.h"
#include "pxl/dspresources/presetlistrows.h"
#include "pxl/upload/xoverpresethelpers.h"
#include "pxl/registry/dcruniversal.h"
#include "support/testmain.h"
#include "support/xoverpresetfixture.h"

using namespace Pxl;

using InputRefs = QVector<QPair<QString, int>>;

namespace {

// Rows of parsed presets, null where a row's preset did not parse.
class HelperPresetRows : public PresetListRows
{
public:
    // Owns the presets. The position in this vector is the row number that the resulting list
    // stores as location.
    std::vector<std::unique_ptr<Pxa::DPreset>> presets;

    int rowCount(const QModelIndex & = QModelIndex()) const override { return int(presets.size()); }
    Pxa::DPreset *presetAt(int row) override
    {
        // A row out of range throws instead of giving null, because null already stands for a
        // preset that did not parse.
        if (row < 0 || size_t(row) >= presets.size())
            throw std::out_of_range("row");
        return presets[size_t(row)].get();
    }
};

} // namespace

class TestXoverPresetHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void listTakesCrossoverPresetsOnlyWithTheirRows();
    void duplicatePresetInListPassesItsError();
    void uninstalledInputReportNamesEveryReference_data();
    void uninstalledInputReportNamesEveryReference();
    void nyquistGridFollowsTheSampleRate_data();
    void nyquistGridFollowsTheSampleRate();

private:
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestXoverPresetHelpers::initTestCase()
{
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestXoverPresetHelpers::listTakesCrossoverPresetsOnlyWithTheirRows()
{
    HelperPresetRows rows;
    rows.presets.push_back(crossoverPreset(*m_registry, "m.L", "S", "P1"));
    // A readable preset of another type: it must be skipped with a warning, not end the
    // conversion.
    rows.presets.emplace_back(m_registry->createPreset(2000));
    rows.presets.push_back(nullptr);
    rows.presets.push_back(crossoverPreset(*m_registry, "m.L", "S", "P2"));

    // Expected messages must be announced before the call that logs them; the test fails if one of
    // them never arrives.
    QTest::ignoreMessage(QtWarningMsg, "In DDD: Ignoring preset of type PTI2000 @ 1");
    QTest::ignoreMessage(QtWarningMsg, "In DDD: Ignoring unreadable preset @ 2");
    const Pxa::XoverPresetInfoList list = xoverPresetInfoListFromModel(rows);

    QCOMPARE(list.presetCount(), 2);
    const auto first = list.findInfo({"P1", "S", "m.L"});
    const auto second = list.findInfo({"P2", "S", "m.L"});
    QCOMPARE(first.locationTag(), int(Pxa::XoverPresetInfoList::DatabaseRow));
    QCOMPARE(std::get<1>(first.location), 0);
    // Skipped rows still count: P2 is the second entry of the list but keeps row 3.
    QCOMPARE(std::get<1>(second.location), 3);

    HelperPresetRows empty;
    QCOMPARE(xoverPresetInfoListFromModel(empty).presetCount(), 0);
}

void TestXoverPresetHelpers::duplicatePresetInListPassesItsError()
{
    HelperPresetRows rows;
    rows.presets.push_back(crossoverPreset(*m_registry, "m.L", "S", "P1"));
    // Same product line, speaker and preset id as row 0, so both rows have one key.
    rows.presets.push_back(crossoverPreset(*m_registry, "m.L", "S", "P1"));
    QVERIFY_EXCEPTION_THROWN(xoverPresetInfoListFromModel(rows), Pxa::DuplicateInfoException);
}

void TestXoverPresetHelpers::uninstalledInputReportNamesEveryReference_data()
{
    QTest::addColumn<InputRefs>("references");
    QTest::addColumn<QString>("html");
    QTest::newRow("none") << InputRefs{} << "<ul></ul>";
    QTest::newRow("two") << InputRefs{{"Main", 7}, {"Side", 12}}
                         << "<ul><li>In preset \"Main\": Reference to uninstalled input \"AES 1\"</li>"
                            "<li>In preset \"Side\": Reference to uninstalled input \"Dante 3\"</li></ul>";
    // An id without a known input keeps its entry and gets an empty name.
    QTest::newRow("unknown id") << InputRefs{{"X", 99}}
                                << "<ul><li>In preset \"X\": Reference to uninstalled input \"\"</li></ul>";
    QTest::newRow("name is text, not markup")
        << InputRefs{{"<b>A&B</b>", 3}}
        << "<ul><li>In preset \"&lt;b&gt;A&amp;B&lt;/b&gt;\": Reference to uninstalled input \"Analog 1\"</li></ul>";
}

void TestXoverPresetHelpers::uninstalledInputReportNamesEveryReference()
{
    QFETCH(InputRefs, references);
    QFETCH(QString, html);
    QCOMPARE(uninstalledInputReport(references), html);
}

void TestXoverPresetHelpers::nyquistGridFollowsTheSampleRate_data()
{
    QTest::addColumn<double>("sampleRate");
    QTest::addColumn<uint>("points");
    // Point counts are a power of two plus one: 8193 is 8192 + 1. The steps include their upper
    // limit, so 48000 still gets 8193 and 48001 already 16385.
    QTest::newRow("44.1k") << 44100.0 << 8193u;
    QTest::newRow("48k") << 48000.0 << 8193u;
    QTest::newRow("48k+1") << 48001.0 << 16385u;
    QTest::newRow("96k") << 96000.0 << 16385u;
    QTest::newRow("192k") << 192000.0 << 32769u;
}

void TestXoverPresetHelpers::nyquistGridFollowsTheSampleRate()
{
    QFETCH(double, sampleRate);
    QFETCH(uint, points);
    // At 48000 Hz the grid has 8193 points, so index 8192 must read 24000 Hz to within 0.000048
    // Hz.
    const Pxa::FrequencyGrid grid = nyquistFrequencyGrid(sampleRate);
    QCOMPARE(grid.pointCount, points);
    QCOMPARE(grid.sampleRate, sampleRate);
    QCOMPARE(grid.delayMs, 0.0);
    // The last point lies at the Nyquist frequency, the first at 0 Hz.
    QVERIFY(std::abs(grid.frequencyAt(points - 1) - sampleRate / 2.0) < 1e-9 * sampleRate);
    QCOMPARE(grid.frequencyAt(0), 0.0);
}

HALCYRA_TEST_MAIN(TestXoverPresetHelpers)
#include "tst_xoverpresethelpers.moc"
