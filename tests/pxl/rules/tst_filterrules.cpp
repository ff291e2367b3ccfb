/*
 * Writes single values into default presets and checks which other values the rules change along
 * with them, and which errors presetErrors then reports. Writes through DPreset::setValue run the
 * rules, while writes through item() only put a state in place, so the tests use the second kind
 * to start from states the rules would not leave. Each test gets its preset from makePreset, which
 * needs the fixture and the shared context from initTestCase. The addresses come from three
 * helpers that build on output 0.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/rules/filterrules.h"
#include "support/developerpresets.h"
#include "support/presetinspection.h"
#include "support/testmain.h"

using Pxa::TIAddr;

namespace {

// Used as a prefix too: a TIAddr can be built from this address followed by further tags and
// indexes.
TIAddr filterRulesOut(int i)
{
    return TIAddr{"device", "output", i};
}

// Address of one value of filter f of output 0, such as filter(1, "order") for the order of the
// second filter.
TIAddr filter(int f, const char *tag)
{
    return TIAddr{"device", "output", 0, "filter", f, tag};
}

// Address of the order of edge k, 0 or 1, in the FIR crossover of output 0.
TIAddr firOrder(int k)
{
    return TIAddr{"device", "output", 0, "crossover-fir", "order", k};
}

} // namespace

// Orders that follow a characteristic, the order bounds of special filters and
// the configurability flags of outputs.
class TestFilterRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void crossoverEdgeOrderFollowsCharacteristic_data();
    void crossoverEdgeOrderFollowsCharacteristic();
    void filterOrderFollowsCharacteristic();
    void specialFilterOrderBounds_data();
    void specialFilterOrderBounds();
    void iirsConfigurableMarksEqsAndFilters();
    void flagErrors_data();
    void flagErrors();
    void outputNotSpecialClearsConfigurability();

private:
    std::unique_ptr<Pxa::DPreset> makePreset(int presetTypeId);

    std::unique_ptr<DeveloperPresets> m_presets;
    // Created once in initTestCase and handed to each preset that makePreset builds, so the tests
    // share it.
    QSharedPointer<TestPresetContext> m_context;
};

void TestFilterRules::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
    m_context = QSharedPointer<TestPresetContext>::create();
    m_context->setMeasurementDelay(0, 1.0);
}

// A default preset whose first output has two filters and two eqs where the
// schema has them, with automatic pre-delay off.
std::unique_ptr<Pxa::DPreset> TestFilterRules::makePreset(int presetTypeId)
{
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, m_context);
    preset->setValue(TIAddr{"device", "auto-pre-delay"}, false);
    preset->setChildCount(filterRulesOut(0), "filter", 2);
    preset->setChildCount(filterRulesOut(0), "eq", 2);
    return preset;
}

// The characteristic is an index: 0 Critical, 1 Bessel, 2 Butterworth, 3 Linkwitz-Riley. Only
// Bessel and Linkwitz-Riley change an order here: Bessel limits it to 10, Linkwitz-Riley raises an
// odd one to the next even number.
void TestFilterRules::crossoverEdgeOrderFollowsCharacteristic_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("characteristic");
    QTest::addColumn<int>("expectedOrder");

    // Three preset types run the same seven cases; the type id in front of the row name keeps the
    // 21 names distinct.
    for (int pti : {6500, 6401, 4000}) {
        const QByteArray p = QByteArray::number(pti) + ": ";
        QTest::newRow(p + "Bessel caps 12 at 10") << pti << 0 << 12 << 1 << 10;
        QTest::newRow(p + "Bessel keeps 10") << pti << 1 << 10 << 1 << 10;
        QTest::newRow(p + "Linkwitz-Riley makes 5 even") << pti << 1 << 5 << 3 << 6;
        QTest::newRow(p + "Linkwitz-Riley makes 15 even") << pti << 0 << 15 << 3 << 16;
        QTest::newRow(p + "Linkwitz-Riley keeps 4") << pti << 0 << 4 << 3 << 4;
        QTest::newRow(p + "Butterworth keeps 5") << pti << 0 << 5 << 2 << 5;
        QTest::newRow(p + "Critical keeps 12") << pti << 1 << 12 << 0 << 12;
    }
}

void TestFilterRules::crossoverEdgeOrderFollowsCharacteristic()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, edge);
    QFETCH(int, order);
    QFETCH(int, characteristic);
    QFETCH(int, expectedOrder);

    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    // Edges are 0 and 1, so this picks the one that is not under test.
    const int other = 1 - edge;
    preset->setValue(firOrder(edge), order);
    // 13 is both odd and above 10, so a rule applied to the wrong edge would show: Bessel would
    // make it 10, Linkwitz-Riley 14.
    preset->setValue(firOrder(other), 13);
    const TIAddr edgeCharacteristic{filterRulesOut(0), "crossover-fir", "characteristic", edge};
    // Start from a characteristic that differs from the one written.
    preset->item(edgeCharacteristic)->setValue(characteristic == 0 ? 2 : 0);

    // The starting characteristic went in through item() and left the orders alone; this write
    // through the preset is the one that must adapt the order.
    QVERIFY(preset->setValue(edgeCharacteristic, characteristic));

    QCOMPARE(preset->value(edgeCharacteristic).toInt(), characteristic);
    QCOMPARE(preset->value(firOrder(edge)).toInt(), expectedOrder);
    QCOMPARE(preset->value(firOrder(other)).toInt(), 13);
}

void TestFilterRules::filterOrderFollowsCharacteristic()
{
    // A special filter: the order that Linkwitz-Riley makes even also raises
    // the maximum order.
    std::unique_ptr<Pxa::DPreset> preset = makePreset(6500);
    // The filter has to be special before the orders are written, because the maximum order
    // follows the order only in a special filter.
    preset->setValue(filter(1, "is-special"), true);
    preset->setValue(filter(1, "max-order"), 4);
    // Butterworth accepts odd orders, so the 5 and the 7 written below stay as they are until the
    // characteristic changes.
    preset->setValue(filter(1, "characteristic"), 2);
    preset->setValue(filter(1, "order"), 5);
    // Order 5 does not fit under 4; the maximum goes to the next even number, 6.
    QCOMPARE(preset->value(filter(1, "max-order")).toInt(), 6);
    preset->setValue(filter(1, "max-order"), 6);
    preset->setValue(filter(1, "order"), 7);
    QCOMPARE(preset->value(filter(1, "max-order")).toInt(), 8);

    // Linkwitz-Riley turns order 7 into 8. The maximum is already 8 from the step before, so it
    // has room for the new order and stays.
    preset->setValue(filter(1, "characteristic"), 3);

    QCOMPARE(preset->value(filter(1, "order")).toInt(), 8);
    QCOMPARE(preset->value(filter(1, "max-order")).toInt(), 8);
    // The first filter still has its default order 2, so the rule reached only the filter that was
    // written.
    QCOMPARE(preset->value(filter(0, "order")).toInt(), 2);
}

// A row sets up filter 0 with order and special, then writes value to tag and states the order and
// maximum order that must result. For a special filter the two are coupled in both directions; for
// an ordinary one they are independent.
void TestFilterRules::specialFilterOrderBounds_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<bool>("special");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expectedOrder");
    QTest::addColumn<int>("expectedMaxOrder"); // -1: the schema has none
    QTest::addColumn<QStringList>("expectedErrors");

    const QString maxOrder = filter(0, "max-order").toString();
    // The maximum order moves in even steps: 5 is rounded up to 6, while the 6 of the next row
    // needs no rounding.
    QTest::newRow("6500 special: order 5 raises max-order 4 to 6")
        << 6500 << true << 2 << "order" << 5 << 5 << 6 << QStringList();
    QTest::newRow("6500 special: order 6 raises max-order 4 to 6")
        << 6500 << true << 2 << "order" << 6 << 6 << 6 << QStringList();
    // 3 rounds up to 4, which the maximum already is. The maximum is raised on demand and not
    // lowered to match a small order.
    QTest::newRow("6500 special: order 3 keeps max-order 4")
        << 6500 << true << 2 << "order" << 3 << 3 << 4 << QStringList();
    // The other direction: a maximum below the current order pulls the order down with it, here
    // from 3 to 2.
    QTest::newRow("6500 special: max-order 2 lowers order 3")
        << 6500 << true << 3 << "max-order" << 2 << 2 << 2 << QStringList();
    QTest::newRow("6500 special: max-order 8 keeps order 3")
        << 6500 << true << 3 << "max-order" << 8 << 3 << 8 << QStringList();
    // Without the mark an order of 5 may stand above a maximum of 4.
    QTest::newRow("6500 not special: order 5 only")
        << 6500 << false << 2 << "order" << 5 << 5 << 4 << QStringList();
    QTest::newRow("6500 not special: max-order 2 only")
        << 6500 << false << 3 << "max-order" << 2 << 3 << 2 << QStringList();
    // Setting the mark applies the bound to the order already stored: 7 rounds up to 8.
    QTest::newRow("6500 marking special raises max-order 4 to 8 for order 7")
        << 6500 << false << 7 << "is-special" << 1 << 7 << 8 << QStringList();
    // 11 would need a maximum of 12, which does not exist. The order is stored all the same, the
    // maximum stays 4, and the mismatch is reported as an error on max-order.
    QTest::newRow("6500 special: order 11 is beyond every max-order")
        << 6500 << true << 2 << "order" << 11 << 11 << 4 << QStringList{"1 " + maxOrder};
    // The setup itself raises the maximum to 8, because the mark is set on a filter of order 7.
    // Clearing the mark does not take that back.
    QTest::newRow("6500 unmarking keeps the orders")
        << 6500 << true << 7 << "is-special" << 0 << 7 << 8 << QStringList();
    // Filters of this preset type have no max-order item, so order 9 is taken with nothing to
    // adapt and no error.
    QTest::newRow("6401 special filter without max-order: order 9")
        << 6401 << true << 2 << "order" << 9 << 9 << -1 << QStringList();
}

void TestFilterRules::specialFilterOrderBounds()
{
    QFETCH(int, presetTypeId);
    QFETCH(bool, special);
    QFETCH(int, order);
    QFETCH(QString, tag);
    QFETCH(int, value);
    QFETCH(int, expectedOrder);
    QFETCH(int, expectedMaxOrder);
    QFETCH(QStringList, expectedErrors);

    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    // The order goes in before the mark, so for a special row it is the marking that fits the
    // maximum: order 7 gives 8, orders 2 and 3 leave the default 4.
    preset->setValue(filter(0, "order"), order);
    preset->setValue(filter(0, "is-special"), special);
    const bool hasMaxOrder = preset->exists(filter(0, "max-order"));
    QCOMPARE(hasMaxOrder, expectedMaxOrder >= 0);
    // Without the mark, the setup order, even 7, must not have moved the maximum from its default.
    if (hasMaxOrder && !special)
        QCOMPARE(preset->value(filter(0, "max-order")).toInt(), 4);

    const TIAddr written = TIAddr{filterRulesOut(0), "filter", 0, tag};
    // Has to be announced before the write that causes it; QtTest also fails the test if the
    // message does not come. The fixed 12 fits the one row that expects an error, order 11.
    if (expectedErrors.isEmpty() == false)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString("No maximum order 12 for \"%1\"").arg(filter(0, "max-order").toString())));
    // The value column holds integers for all rows, but the mark is a flag and is written as a
    // bool.
    if (tag == QLatin1String("is-special"))
        preset->setValue(written, value != 0);
    else
        preset->setValue(written, value);

    QCOMPARE(preset->value(filter(0, "order")).toInt(), expectedOrder);
    if (hasMaxOrder)
        QCOMPARE(preset->value(filter(0, "max-order")).toInt(), expectedMaxOrder);
    // The second filter keeps its default order whatever happens to the first.
    QCOMPARE(preset->value(filter(1, "order")).toInt(), 2);
    COMPARE_TEXTS(errorTextsAbout(preset->presetErrors(), {"max-order"}), expectedErrors);
}

void TestFilterRules::iirsConfigurableMarksEqsAndFilters()
{
    std::unique_ptr<Pxa::DPreset> preset = makePreset(6500);
    preset->setValue(TIAddr{filterRulesOut(0), "is-special"}, true);
    // Starts from false, with no eq or filter marked, so the marks found below can only come from
    // the write of true.
    preset->setValue(TIAddr{filterRulesOut(0), "iirs-configurable"}, false);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(preset->value(TIAddr{filterRulesOut(0), "eq", i, "is-special"}).toBool(), false);
        QCOMPARE(preset->value(filter(i, "is-special")).toBool(), false);
    }

    // One write on the output has to mark both filters and both eqs.
    preset->setValue(TIAddr{filterRulesOut(0), "iirs-configurable"}, true);

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(preset->value(TIAddr{filterRulesOut(0), "eq", i, "is-special"}).toBool(), true);
        QCOMPARE(preset->value(filter(i, "is-special")).toBool(), true);
    }
    COMPARE_TEXTS(errorTextsAbout(preset->presetErrors(), {"is-special", "iirs-configurable"}), QStringList());
}

// Two rules are checked: an output with configurable IIRs must itself be special, and then its eqs
// and filters must be special too. A breach of the first is reported on the output's is-special, a
// breach of the second on iirs-configurable.
void TestFilterRules::flagErrors_data()
{
    QTest::addColumn<bool>("outputSpecial");
    QTest::addColumn<bool>("iirsConfigurable");
    QTest::addColumn<QString>("unmarked"); // an eq or filter flag cleared by hand afterwards
    QTest::addColumn<QStringList>("expectedErrors");

    const QString special = TIAddr{filterRulesOut(0), "is-special"}.toString();
    const QString iirs = TIAddr{filterRulesOut(0), "iirs-configurable"}.toString();
    QTest::newRow("consistent") << true << true << QString() << QStringList();
    QTest::newRow("not configurable, nothing special") << false << false << QString() << QStringList();
    // The error names the flag of the output, not the eq whose mark is gone.
    QTest::newRow("an eq unmarked by hand")
        << true << true << "/device/output[0]/eq[1]/is-special" << QStringList{"1 " + iirs};
    QTest::newRow("a filter unmarked by hand")
        << true << true << "/device/output[0]/filter[0]/is-special" << QStringList{"1 " + iirs};
    QTest::newRow("configurable output not special") << false << true << QString() << QStringList{"1 " + special};
    // Both rules are broken at once, and each gives its own error.
    QTest::newRow("both") << false << true << "/device/output[0]/eq[0]/is-special"
                          << QStringList{"1 " + special, "1 " + iirs};
}

void TestFilterRules::flagErrors()
{
    QFETCH(bool, outputSpecial);
    QFETCH(bool, iirsConfigurable);
    QFETCH(QString, unmarked);
    QFETCH(QStringList, expectedErrors);

    std::unique_ptr<Pxa::DPreset> preset = makePreset(6500);
    // Direct writes: the state under test, not what the rules would make of it.
    preset->item(TIAddr{filterRulesOut(0), "is-special"})->setValue(outputSpecial);
    preset->item(TIAddr{filterRulesOut(0), "iirs-configurable"})->setValue(iirsConfigurable);
    // The marks of eqs and filters copy iirsConfigurable, so they agree with it until the next
    // step clears one of them.
    for (int i = 0; i < 2; ++i) {
        preset->item(TIAddr{filterRulesOut(0), "eq", i, "is-special"})->setValue(iirsConfigurable);
        preset->item(filter(i, "is-special"))->setValue(iirsConfigurable);
    }
    // An empty text means that no mark is cleared in this row.
    if (!unmarked.isEmpty())
        preset->item(TIAddr::fromString(unmarked))->setValue(false);

    COMPARE_TEXTS(errorTextsAbout(preset->presetErrors(), {"is-special", "iirs-configurable"}), expectedErrors);
}

// Taking the special mark from an output must also take away what depends on it: both
// configurability flags, and with them the marks on its eqs and filters.
void TestFilterRules::outputNotSpecialClearsConfigurability()
{
    std::unique_ptr<Pxa::DPreset> preset = makePreset(6500);
    // The output has to be special first, since configurability goes with that mark.
    preset->setValue(TIAddr{filterRulesOut(0), "is-special"}, true);
    preset->setValue(TIAddr{filterRulesOut(0), "limiter-configurable"}, true);
    // Written as false and then true, so the second write is a real change and marks the eqs and
    // filters.
    preset->setValue(TIAddr{filterRulesOut(0), "iirs-configurable"}, false);
    preset->setValue(TIAddr{filterRulesOut(0), "iirs-configurable"}, true);
    // Makes sure there is a mark to lose; otherwise the checks for false below would prove
    // nothing.
    QCOMPARE(preset->value(filter(1, "is-special")).toBool(), true);

    preset->setValue(TIAddr{filterRulesOut(0), "is-special"}, false);

    QCOMPARE(preset->value(TIAddr{filterRulesOut(0), "iirs-configurable"}).toBool(), false);
    QCOMPARE(preset->value(TIAddr{filterRulesOut(0), "limiter-configurable"}).toBool(), false);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(preset->value(TIAddr{filterRulesOut(0), "eq", i, "is-special"}).toBool(), false);
        QCOMPARE(preset->value(filter(i, "is-special")).toBool(), false);
    }
    // The result must also be consistent in the eyes of the error check, not just have the
    // expected values.
    COMPARE_TEXTS(errorTextsAbout(preset->presetErrors(), {"is-special", "iirs-configurable"}), QStringList());
}

HALCYRA_TEST_MAIN(TestFilterRules)
#include "tst_filterrules.moc"
