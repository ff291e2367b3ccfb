/*
 * Checks the helper functions that read, write, compare, repair and round the items of a preset
 * tree. A test builds a schema on its stack and then a DPreset that takes the address of its
 * description, so the schema is declared first and outlives the preset. The test then reaches
 * items by address or through their parent, calls a helper, and compares stored values, child
 * counts and emitted valueChanged signals. Where a helper is expected to throw, treeError runs the
 * call and yields the text of the error for comparison. Limits and defaults come from the schema,
 * so the expected numbers hold just for that schema.
 */
#include <QStringList>
#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/preset/dpreset.h"
#include "support/presetfixture.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "support/testmain.h"
#include "support/treetesthelpers.h"

using namespace Pxa;

namespace {

// The test schema plus FIR blocks under outputs and a 12th EQ type that the
// helpers do not know.
struct Schema
{
    PresetDescription d;
    Schema()
    {
        // The base schema has to come first, because the calls below connect to tags it defines,
        // such as output, input, active and eqtype.
        buildPresetSchema(d);
        d.addItemDescription("FIR", "crossover-fir", QMetaType::Void);
        d.addItemDescription("Taps", "taps", QMetaType::Int);
        d.addItemDescription("Bypass", "bypass", QMetaType::Void);
        // The two numbers are the least and greatest count of children. 0 and 4 let an output go
        // without FIR blocks, while 1 and 1 below give a block exactly one taps and one active
        // child.
        d.connectChild("output", "crossover-fir", 0, 4);
        d.connectChild("crossover-fir", "taps", 1, 1);
        d.connectChild("crossover-fir", "active", 1, 1);
        // This kind has a minimum of 1 and no active child, so a count of zero can be neither
        // stored nor expressed by switching the last child off. activeChildCounts() relies on
        // that.
        d.connectChild("input", "bypass", 1, 3);
        TreeItemDescription *type = d.itemDescription("eqtype");
        // Appending keeps the indices 0 to 10 as they are and gives the new type index 11, which
        // the schema then accepts as a value although the EQ helpers throw on it.
        type->setValueList(type->valueList() + QStringList{"Notch"});
    }
};

} // namespace

class TestTreeUtils : public QObject
{
    Q_OBJECT
private slots:
    void eqBands();
    void eqTypeOutOfRange();
    void relevance_data();
    void relevance();
    void subtrees();
    void differences();
    void groupMaxima();
    void activeChildCounts();
    void repair();
    void collectAndCopy();
    void quantise();
};

void TestTreeUtils::eqBands()
{
    Schema s;
    DPreset preset(&s.d);
    TreeItem *output = preset.item(A("/device/output[0]"));
    output->setChildCount("eq", 2);
    EqBand band;
    // These numbers lie off the grid on purpose of the checks below: 1234.3 is read back as
    // 1234.5, 0.707 as 0.71 and -4.44 as -4.4.
    band.frequency = 1234.3;
    band.eqType = 6;
    band.quality = 0.707;
    band.gain = -4.44;
    band.active = false;
    QSignalSpy values(&preset, &DPreset::valueChanged);
    QStringList order;
    // Keeping just the last tag leaves the sequence of written parameters, independent of the
    // band's path.
    connect(&preset, &DPreset::valueChanged, this, [&](const TIAddr &a) { order << a.lastTag(); });
    writeEqToItem(band, output->child("eq", 1));
    // Comparing the whole list fixes the order, type first and active last, and also that one
    // write of a band signals each of its five parameters once.
    QCOMPARE(order, (QStringList{"eqtype", "frequency", "gain", "quality", "active"}));

    const EqBand back = readEqBand(output->child("eq", 1));
    QCOMPARE(back.eqType, 6);
    QCOMPARE(back.frequency, 1234.5); // half-hertz resolution
    QCOMPARE(back.quality, 0.71);
    QCOMPARE(back.gain, -4.4);
    QCOMPARE(back.active, false);
    const QList<EqBand> bands = readEqBands(output);
    QCOMPARE(bands.size(), 2);
    // Band 0 has not been written yet, so it shows the schema's defaults, type 4 at 1000.0.
    QCOMPARE(bands.at(0).eqType, 4);
    QCOMPARE(bands.at(0).frequency, 1000.0);
    QVERIFY(readEqBands(preset.item(A("/device/input[0]"))).isEmpty());

    QVERIFY(!eqBandsEqual(output->child("eq", 0), output->child("eq", 1)));
    // The values in back are already rounded, so storing them in band 0 makes both bands agree in
    // all five parameters, including the active flag that is off.
    writeEqToItem(back, output->child("eq", 0));
    QVERIFY(eqBandsEqual(output->child("eq", 0), output->child("eq", 1)));
    // Equal within the binary resolution.
    output->child("eq", 0)->child("gain")->setValue(-4.41);
    QVERIFY(eqBandsEqual(output->child("eq", 0), output->child("eq", 1)));

    // An empty list counts as all inactive, so a caller needs no special case for an output
    // without bands.
    QVERIFY(allInactive({}));
    QVERIFY(allInactive(output->children("eq")));
    output->child("eq", 0)->setChildValue("active", true);
    QVERIFY(!allInactive(output->children("eq")));
    QVERIFY(allInactive({output->child("eq", 1)}));
}

void TestTreeUtils::eqTypeOutOfRange()
{
    Schema s;
    DPreset preset(&s.d);
    TreeItem *output = preset.item(A("/device/output[0]"));
    output->setChildCount("eq", 1);
    TreeItem *band = output->child("eq");
    // The write succeeds because the extended value list covers 11. The error therefore comes from
    // the helpers and not from the tree.
    QVERIFY(band->child("eqtype")->setValue(11));
    const QString error = "Illegal value 11 on item of tag eqtype";
    QCOMPARE(treeError([&] { eqTypeOf(band); }), error);
    QCOMPARE(treeError([&] { readEqBand(band); }), error);
    QCOMPARE(treeError([&] { readEqBands(output); }), error);
    // The relevance of gain and quality depends on the band's type, so an unknown type raises the
    // error. Frequency is answered without it, as the check after these two shows.
    QCOMPARE(treeError([&] { isEqParameterRelevant(band->child("gain")); }), error);
    QCOMPARE(treeError([&] { isEqParameterRelevant(band->child("quality")); }), error);
    QVERIFY(isEqParameterRelevant(band->child("frequency")));
    // An output has no eqtype child of its own, so here it is the child lookup that fails, before
    // there is any type to judge.
    QCOMPARE(treeError([&] { eqTypeOf(output); }),
             QString("ChildNotFoundError: OUTPUT has not enough children named eqtype"));
}

void TestTreeUtils::relevance_data()
{
    // Gain matters to types 4 to 8, the bell and the shelves. Quality matters to the bell and to
    // the types named 12, which gives 1, 3, 4, 6, 8 and 10.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("quality");
    QTest::addColumn<bool>("gain");
    QTest::newRow("low pass 6") << 0 << false << false;
    QTest::newRow("low pass 12") << 1 << true << false;
    QTest::newRow("high pass 6") << 2 << false << false;
    QTest::newRow("high pass 12") << 3 << true << false;
    QTest::newRow("bell") << 4 << true << true;
    QTest::newRow("low shelf 6") << 5 << false << true;
    QTest::newRow("low shelf 12") << 6 << true << true;
    QTest::newRow("high shelf 6") << 7 << false << true;
    QTest::newRow("high shelf 12") << 8 << true << true;
    QTest::newRow("allpass 6") << 9 << false << false;
    QTest::newRow("allpass 12") << 10 << true << false;
}

void TestTreeUtils::relevance()
{
    QFETCH(int, type);
    QFETCH(bool, quality);
    QFETCH(bool, gain);
    Schema s;
    DPreset preset(&s.d);
    TreeItem *output = preset.item(A("/device/output[0]"));
    output->setChildCount("eq", 1);
    TreeItem *band = output->child("eq");
    band->child("eqtype")->setValue(type);
    QCOMPARE(isEqParameterRelevant(band->child("quality")), quality);
    QCOMPARE(isEqParameterRelevant(band->child("gain")), gain);
    QVERIFY(isEqParameterRelevant(band->child("frequency")));
    // A gain outside an EQ band is always relevant.
    QVERIFY(isEqParameterRelevant(output->child("gain")));
}

void TestTreeUtils::subtrees()
{
    Schema s;
    DPreset a(&s.d);
    DPreset b(&s.d);
    QVERIFY(subtreesEqual(a.root(), b.root()));
    // Two different outputs compare equal, so the position of the compared items themselves does
    // not count, just their content.
    QVERIFY(subtreesEqual(a.item(A("/device/output[0]")), b.item(A("/device/output[3]"))));
    a.setChildCount(A("/device/output[1]"), "eq", 2);
    b.setChildCount(A("/device/output[1]"), "eq", 1);
    // Two bands against one: a different number of children is enough, even though the extra band
    // holds nothing but defaults.
    QVERIFY(!subtreesEqual(a.item(A("/device/output[1]")), b.item(A("/device/output[1]"))));
    QVERIFY(!subtreesEqual(a.root(), b.root()));
    b.setChildCount(A("/device/output[1]"), "eq", 2);
    QVERIFY(subtreesEqual(a.root(), b.root()));
    a.setValue(A("/device/output[1]/eq[1]/quality"), 2.5);
    QVERIFY(!subtreesEqual(a.root(), b.root()));
    // 2.501 falls on the same step as 2.5 once quantised, so the trees count as equal again while
    // the stored doubles differ.
    b.setValue(A("/device/output[1]/eq[1]/quality"), 2.501);
    QVERIFY(subtreesEqual(a.root(), b.root()));
    a.setValue(A("/device/name"), QString("A"));
    QVERIFY(!subtreesEqual(a.deviceItem(), b.deviceItem()));
    // Delivers deferred deletions that are still pending while both presets exist, since the test
    // body does not return to the event loop before they are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The differences name each changed leaf with both values, and the nodes only
// one tree holds; a change below the binary form's resolution is none.
void TestTreeUtils::differences()
{
    Schema s;
    DPreset before(&s.d);
    DPreset after(&s.d);
    QCOMPARE(subtreeDifferences(before.root(), after.root()), QStringList());
    before.setChildCount(A("/device/output[1]"), "eq", 3);
    after.setChildCount(A("/device/output[1]"), "eq", 2);
    after.setChildCount(A("/device/output[0]"), "eq", 2);
    before.setValue(A("/device/output[1]/eq[1]/quality"), 1.0);
    after.setValue(A("/device/output[1]/eq[1]/quality"), 2.5);
    after.setValue(A("/device/output[1]/eq[0]/quality"),
                   before.value(A("/device/output[1]/eq[0]/quality")).toDouble() + 0.001);
    after.setValue(A("/device/name"), QString("B"));
    const QStringList lines = subtreeDifferences(before.root(), after.root());
    // The lines follow the order of the tree, not that of the edits: the name was changed last and
    // comes first. An added or removed band gets a single line without its parameters. The old
    // name is empty, which leaves nothing between the colon and the arrow, and the 0.001 added to
    // a quality above gives no line.
    QCOMPARE(lines, (QStringList{QStringLiteral("/device[0]/name[0]:  -> B"),
                                 QStringLiteral("/device[0]/output[0]/eq[0]: added"),
                                 QStringLiteral("/device[0]/output[0]/eq[1]: added"),
                                 QStringLiteral("/device[0]/output[1]/eq[1]/quality[0]: 1 -> 2.5"),
                                 QStringLiteral("/device[0]/output[1]/eq[2]: removed")}));
    QCOMPARE(subtreeDifferences(after.root(), after.root()), QStringList());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTreeUtils::groupMaxima()
{
    Schema s;
    DPreset preset(&s.d);
    const int taps[3][2] = {{100, 1}, {300, 1}, {200, 1}};
    QList<TreeItem *> outputs;
    for (int i = 0; i < 3; ++i) {
        TreeItem *output = preset.item(TIAddr{"device", "output", i});
        output->setChildCount("crossover-fir", 2);
        output->child("crossover-fir", 0)->setChildValue("taps", taps[i][0]);
        // An inactive block does not count.
        output->child("crossover-fir", 1)->setChildValue("taps", 1000);
        output->child("crossover-fir", 1)->setChildValue("active", false);
        outputs << output;
    }
    QCOMPARE(activeFirTaps(outputs[1]), 300);
    QCOMPARE(activeFirTaps(preset.item(A("/device/output[3]"))), 0);
    // The groups hold indices into outputs. The larger of 100 and 300 plus the lone 200 makes 500;
    // with three groups of one the sum is 600.
    QCOMPARE(sumOfGroupMaxima(outputs, {{0, 1}, {2}}, activeFirTaps), 500);
    QCOMPARE(sumOfGroupMaxima(outputs, {{0}, {1}, {2}}, activeFirTaps), 600);
    QCOMPARE(sumOfGroupMaxima(outputs, {}, activeFirTaps), 0);
    // An empty group adds 0, so the result is the 100 of output 0.
    QCOMPARE(sumOfGroupMaxima(outputs, {{}, {0}}, activeFirTaps), 100);
    // A group's maximum starts at 0, so a measure that is negative for all members gives 0 and not
    // -5.
    QCOMPARE(sumOfGroupMaxima(outputs, {{0, 1, 2}}, [](const TreeItem *) { return -5; }), 0);
}

void TestTreeUtils::activeChildCounts()
{
    Schema s;
    DPreset preset(&s.d);
    TreeItem *output = preset.item(A("/device/output[0]"));
    // crossover-fir: 0..4 with an "active" flag.
    setActiveChildCount(output, "crossover-fir", 3);
    QCOMPARE(output->childCount("crossover-fir"), 3);
    for (const TreeItem *fir : output->children("crossover-fir"))
        QCOMPARE(fir->childValue("active"), QVariant(true));

    // bypass: 1..3 without an "active" flag.
    TreeItem *input = preset.item(A("/device/input[0]"));
    // With a minimum of 1 and no flag to switch off, a request for zero is refused, and the
    // existing child stays as it was.
    QCOMPARE(treeError([&] { setActiveChildCount(input, "bypass", 0); }),
             QString("Size 0 forbidden input > bypass, allowed range is 1..3"));
    QCOMPARE(input->childCount("bypass"), 1);
    // A kind the schema does not know passes for a range of 0..0: asking for none is accepted,
    // asking for one throws.
    setActiveChildCount(input, "bogus", 0);
    QCOMPARE(treeError([&] { setActiveChildCount(input, "bogus", 1); }),
             QString("Size 1 forbidden input > bogus, allowed range is 0..0"));

    // A kind with a minimum of 1 and an "active" flag keeps one child, switched off.
    PresetDescription d2;
    buildPresetSchema(d2);
    d2.addItemDescription("Channel", "channel", QMetaType::Void);
    d2.connectChild("device", "channel", 1, 4);
    d2.connectChild("channel", "active", 1, 1);
    DPreset other(&d2);
    TreeItem *device = other.deviceItem();
    setActiveChildCount(device, "channel", 3);
    QCOMPARE(device->childCount("channel"), 3);
    setActiveChildCount(device, "channel", 0);
    QCOMPARE(device->childCount("channel"), 1);
    QCOMPARE(device->child("channel")->childValue("active"), QVariant(false));
    // The flag stretches the lower bound alone. Five lies above the maximum of 4 and is refused
    // like any other illegal size.
    QCOMPARE(treeError([&] { setActiveChildCount(device, "channel", 5); }),
             QString("Size 5 forbidden device > channel, allowed range is 1..4"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTreeUtils::repair()
{
    Schema s;
    DPreset preset(&s.d);
    TreeItem *gain = preset.item(A("/device/output[2]/gain"));
    TreeItem *name = preset.item(A("/device/name"));
    gain->setValue(55.0);
    name->setValue(QString(30, QLatin1Char('x')));
    // The spy is created after the two invalid writes, so it counts what the repair changes and
    // nothing else.
    QSignalSpy values(&preset, &DPreset::valueChanged);
    // Discards what is logged during the repair. The former handler is put back before the checks,
    // so later messages reach the test log again.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    repairInvalidValues(preset.root());
    qInstallMessageHandler(previous);
    QCOMPARE(gain->value(), QVariant(20.0));
    // Too long texts are not cut by normalising: stored unchanged, no report.
    QCOMPARE(name->value().toString().size(), 30);
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.first().first().value<TIAddr>(), A("/device/output[2]/gain"));
}

void TestTreeUtils::collectAndCopy()
{
    Schema s;
    DPreset preset(&s.d);
    preset.setChildCount(A("/device/output[1]"), "eq", 2);
    const QList<TreeItem *> frequencies = collectItems(preset.root(), [](const TreeItem *n) {
        return n->xmlTag() == "frequency";
    });
    QCOMPARE(frequencies.size(), 2);
    QCOMPARE(TIAddr::fromTreeItem(frequencies[0]), A("/device/output[1]/eq[0]/frequency"));
    QCOMPARE(TIAddr::fromTreeItem(frequencies[1]), A("/device/output[1]/eq[1]/frequency"));
    // The order is depth first with the start item in front: device, its name, its input, then the
    // gain inside that input before the next child of the device.
    const QList<TreeItem *> all = collectItems(preset.deviceItem(), [](const TreeItem *) { return true; });
    QCOMPARE(all.first(), preset.deviceItem());
    QCOMPARE(all.at(1)->xmlTag(), QString("name"));
    QCOMPARE(all.at(2)->xmlTag(), QString("input"));
    QCOMPARE(all.at(3)->xmlTag(), QString("gain"));

    preset.setValue(A("/device/output[1]/eq[0]/frequency"), 50.0);
    // The source comes first and the target second, so the 50.0 of band 0 replaces the value in
    // band 1.
    copyChildValue(preset.item(A("/device/output[1]/eq[0]")), preset.item(A("/device/output[1]/eq[1]")), "frequency");
    QCOMPARE(preset.value(A("/device/output[1]/eq[1]/frequency")), QVariant(50.0));
    // output[1] has two bands to copy from, but output[2] has none, so the lookup in the target
    // throws and no child is created for it.
    QCOMPARE(treeError([&] {
                 copyChildValue(preset.item(A("/device/output[1]")), preset.item(A("/device/output[2]")), "eq");
             }),
             QString("ChildNotFoundError: OUTPUT has not enough children named eq"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTreeUtils::quantise()
{
    Schema s;
    // 1000.3 is 0.2 away from 1000.5 and 0.3 from 1000.0, so it goes up to the nearer half.
    QCOMPARE(quantize(1000.3, s.d.itemDescription("frequency")), 1000.5);
    QCOMPARE(quantize(-3.04, s.d.itemDescription("gain")), -3.0);
    QCOMPARE(quantize(0.7071, s.d.itemDescription("quality")), 0.71);
    // A flag is rounded like a number: 0.2 becomes 0, although a plain conversion to bool would
    // make it true.
    QCOMPARE(quantize(0.2, s.d.itemDescription("active")), 0.0);
}

HALCYRA_TEST_MAIN(TestTreeUtils)
#include "tst_treeutils.moc"
