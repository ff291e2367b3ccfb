/*
 * Tests the functions that read, compare and copy parts of device presets, along with the device
 * type lookups. A test repository creates fresh presets, each test shapes them with child counts
 * and values, and address patterns then choose the items to work on. Signal spies count what the
 * destination reports. Copying comes in three strengths: values into items that already exist,
 * whole items that replace what the destination had, and children of one tag moved between
 * matching parents.
 */
#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/identity/devicedata.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/repo/presetfunctions.h"
#include "support/testmain.h"
#include "support/testrepository.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "support/treetesthelpers.h"

using namespace Pxa;

namespace {

// Builds one device entry with just the type and count filled in. The type is little-endian in
// bytes 0 and 1, so 300 is stored as 0x2C, 0x01; the count sits in byte 27.
DeviceData deviceData(quint16 type, quint8 ddeCount)
{
    QByteArray entry(DeviceData::EntrySize, '\0');
    entry[0] = char(type & 0xFF);
    entry[1] = char(type >> 8);
    entry[27] = char(ddeCount);
    DeviceData data;
    data.append(entry);
    return data;
}

} // namespace

class TestDeviceConfigRepo : public QObject
{
    Q_OBJECT
private slots:
    void ddeCount_data();
    void ddeCount();
    void deviceTypeHelpers();
    void createPreset();
    void findAndTrySet();
    void patternsReadAndWrite();
    void testValuesMatchingNeverCallsOnNoMatch();
    void presetsEqualAt_data();
    void presetsEqualAt();
    void sampleRateIndex();
    void copyValuesByPatterns();
    void copyValuesStopsAtMissingAddress();
    void copyItemsByPatterns();
    void copyWholeTreeByEmptyPattern();
    void copyChildItems();
    void copyChildrenByPatterns_data();
    void copyChildrenByPatterns();
    void removePresetItem();

private:
    // Qt Test runs the slots on one object, so this repository is shared by all of them. Presets
    // are created anew in each test to keep changes from leaking.
    TestRepository m_repo;
};

void TestDeviceConfigRepo::ddeCount_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("expected");
    // Up to type 255 the reported number is ignored: type 4 reports 9 and still counts 2.
    QTest::newRow("4") << 4 << 9 << 2;
    QTest::newRow("5") << 5 << 0 << 3;
    QTest::newRow("14") << 14 << 0 << 10;
    QTest::newRow("15") << 15 << 0 << 2;
    QTest::newRow("19") << 19 << 0 << 24;
    QTest::newRow("20") << 20 << 0 << 36;
    // A small type without a table entry falls back to 1, whatever it reports.
    QTest::newRow("6 not in table") << 6 << 7 << 1;
    QTest::newRow("255 not extended") << 255 << 7 << 1;
    // From 256 on there is no table, and the number reported by the device is used as it is.
    QTest::newRow("256 extended") << 256 << 3 << 3;
    QTest::newRow("300 extended") << 300 << 5 << 5;
}

void TestDeviceConfigRepo::ddeCount()
{
    QFETCH(int, type);
    QFETCH(int, reported);
    QFETCH(int, expected);
    QCOMPARE(m_repo.ddeCount(deviceData(quint16(type), quint8(reported))), expected);
}

void TestDeviceConfigRepo::deviceTypeHelpers()
{
    // 273 does not fit one byte, so this fails if the high byte of the type is lost.
    QCOMPARE(deviceTypeIdOf(deviceData(273, 0)), 273);
    QVERIFY(!isExtendedDeviceTypeId(255));
    QVERIFY(isExtendedDeviceTypeId(256));
    // The bound is exclusive: 21 itself does not count as above.
    QVERIFY(!deviceTypeIdAbove21(deviceData(21, 0)));
    QVERIFY(deviceTypeIdAbove21(deviceData(22, 0)));
}

void TestDeviceConfigRepo::createPreset()
{
    QObject parent;
    // The parent owns the preset and deletes it at the end of the test. The other tests pass no
    // parent and hold the preset in a unique_ptr instead.
    DPreset *preset = m_repo.createPreset(TestRepository::AmpPti, &parent);
    QCOMPARE(preset->parent(), &parent);
    QCOMPARE(preset->presetTypeId(), int(TestRepository::AmpPti));
    // The starting shape that later tests build on: one input, one output, and two eq items in the
    // output.
    QCOMPARE(preset->childCount(A("/device"), "input"), 1);
    QCOMPARE(preset->childCount(A("/device/output"), "eq"), 2);
    QCOMPARE(preset->value(A("/device/name")).toString(), QString("Preset"));
    QCOMPARE(preset->routingMatrix()->inputCount(), 1);
    QCOMPARE(preset->routingMatrix()->outputCount(), 1);
}

void TestDeviceConfigRepo::findAndTrySet()
{
    std::unique_ptr<DPreset> preset(m_repo.createPreset(TestRepository::AmpPti));
    QVERIFY(!findPresetItem(nullptr, A("/device/name")));
    QVERIFY(!findPresetItem(preset.get(), TIAddr())); // the root is not handed out
    QVERIFY(!findPresetItem(preset.get(), A("/device/input[1]")));
    QCOMPARE(findPresetItem(preset.get(), A("/device/name"))->xmlTag(), QString("name"));

    // Attached before the first write, so the counts below cover every attempt in this test.
    QSignalSpy changed(preset.get(), &DPreset::valueChanged);
    // A missing address is reported by false, with no exception and no signal. The result tells
    // whether the item exists, not whether its value changed.
    QVERIFY(!trySetValue(preset.get(), A("/device/input[1]/gain"), -3.0));
    QCOMPARE(changed.count(), 0);
    QVERIFY(trySetValue(preset.get(), A("/device/input/gain"), -3.0));
    QCOMPARE(changed.count(), 1);
    QVERIFY(trySetValue(preset.get(), A("/device/input/gain"), -3.0)); // unchanged still counts
    QCOMPARE(changed.count(), 1);
    QCOMPARE(preset->value(A("/device/input/gain")).toDouble(), -3.0);
    // Not adjusted: a value outside the item's range is refused.
    QVERIFY_EXCEPTION_THROWN(trySetValue(preset.get(), A("/device/input/gain"), 99.0), IllegalItemData);
}

void TestDeviceConfigRepo::patternsReadAndWrite()
{
    std::unique_ptr<DPreset> preset(m_repo.createPreset(TestRepository::AmpPti));
    // Three inputs beside one output show that the wildcard covers every input and nothing else:
    // the output's gain stays 0.
    preset->setChildCount(A("/device"), "input", 3);
    const TIBA gains = parseAddressPatterns("/device/input[*]/gain");
    setValueAtPatterns(preset.get(), gains, -6.0);
    QCOMPARE(valuesMatching(preset.get(), gains), (QVariantList{-6.0, -6.0, -6.0}));
    QCOMPARE(preset->value(A("/device/output/gain")).toDouble(), 0.0);

    preset->setValue(A("/device/input[1]/mute"), true, false);
    const TIBA mutes = parseAddressPatterns("/device/input[*]/mute");
    // Values come back in index order, which the early stop below relies on: false, then true, and
    // the third input is not visited.
    QCOMPARE(valuesMatching(preset.get(), mutes), (QVariantList{false, true, false}));
    int calls = 0;
    QVERIFY(testValuesMatching(preset.get(), mutes, [&](const QVariant &v) {
        ++calls;
        return v.toBool();
    }));
    QCOMPARE(calls, 2); // stops at the first hit

    const TIBA io = inputOutputPatterns();
    QCOMPARE(io.size(), 2);
    // A wildcard index is printed as -1, while a step written without an index is printed as [0].
    QCOMPARE(io.at(0).toString(), QString("/device[0]/input[-1]"));
    QCOMPARE(io.at(1).toString(), QString("/device[0]/output[-1]"));
    // Three inputs and one output make four items.
    QCOMPARE(preset->itemsMatching(io).size(), 4);
}

void TestDeviceConfigRepo::testValuesMatchingNeverCallsOnNoMatch()
{
    std::unique_ptr<DPreset> preset(m_repo.createPreset(TestRepository::AmpPti));
    bool called = false;
    // The inputs of a fresh preset have no eq, so the pattern matches nothing. The predicate would
    // accept anything, hence a false result has to come from the empty match.
    QVERIFY(!testValuesMatching(preset.get(), parseAddressPatterns("/device/input[*]/eq[*]/gain"),
                                [&](const QVariant &) {
                                    called = true;
                                    return true;
                                }));
    QVERIFY(!called);
}

void TestDeviceConfigRepo::presetsEqualAt_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("untouched") << "/device/input[*]" << "" << true;
    QTest::newRow("value inside") << "/device/input[*]" << "input gain" << false;
    // A difference outside the patterns does not count, so presets can be equal at one place and
    // differ elsewhere.
    QTest::newRow("value outside") << "/device/output[*]" << "input gain" << true;
    // One input against two is a difference even though the shared input is identical.
    QTest::newRow("count inside") << "/device/input[*]" << "input count" << false;
    // The whole subtree below a match is compared, which is how three eq items against two show up
    // in a pattern that names just the outputs.
    QTest::newRow("eq count inside") << "/device/output[*]" << "output eq count" << false;
}

void TestDeviceConfigRepo::presetsEqualAt()
{
    QFETCH(QString, patterns);
    QFETCH(QString, change);
    QFETCH(bool, equal);
    std::unique_ptr<DPreset> a(m_repo.createPreset(TestRepository::AmpPti));
    std::unique_ptr<DPreset> b(m_repo.createPreset(TestRepository::AmpPti));
    // Only the second preset is changed, so each row differs in at most one thing.
    if (change == "input gain")
        b->setValue(A("/device/input/gain"), -1.0, false);
    else if (change == "input count")
        b->setChildCount(A("/device"), "input", 2);
    else if (change == "output eq count")
        b->setChildCount(A("/device/output"), "eq", 3);
    // The Pxa:: is needed, as the slot of the same name would otherwise hide the free function.
    // The copy and remove tests below need it for the same reason.
    QCOMPARE(Pxa::presetsEqualAt(a.get(), b.get(), parseAddressPatterns(patterns)), equal);
}

void TestDeviceConfigRepo::sampleRateIndex()
{
    std::unique_ptr<DPreset> amp(m_repo.createPreset(TestRepository::AmpPti));
    // The fresh amplifier preset gives 1 and "96000" gives 2. A result of 0 comes from the tiny
    // preset as well as from null, so it cannot tell the two apart.
    QCOMPARE(presetSampleRateIndex(amp.get()), quint8(1));
    amp->setValue(A("/device/samplerate"), QStringLiteral("96000"), false);
    QCOMPARE(presetSampleRateIndex(amp.get()), quint8(2));
    std::unique_ptr<DPreset> tiny(m_repo.createPreset(TestRepository::TinyPti));
    QCOMPARE(presetSampleRateIndex(tiny.get()), quint8(0));
    QCOMPARE(presetSampleRateIndex(nullptr), quint8(0));
}

void TestDeviceConfigRepo::copyValuesByPatterns()
{
    std::unique_ptr<DPreset> source(m_repo.createPreset(TestRepository::AmpPti));
    std::unique_ptr<DPreset> destination(m_repo.createPreset(TestRepository::AmpPti));
    // Both presets need two outputs beforehand, because copying values creates no items in the
    // destination.
    source->setChildCount(A("/device"), "output", 2);
    destination->setChildCount(A("/device"), "output", 2);
    source->setValue(A("/device/output[0]/eq[1]/frequency"), 250.0, false);
    source->setValue(A("/device/output[1]/eq[0]/frequency"), 4000.0, false);
    // Set to prove that a value outside the pattern stays behind; the destination keeps 0.
    source->setValue(A("/device/output[1]/gain"), -12.0, false);
    Pxa::copyValuesByPatterns(source.get(), destination.get(), parseAddressPatterns("/device/output[*]/eq[*]/frequency"));
    QCOMPARE(destination->value(A("/device/output[0]/eq[1]/frequency")).toDouble(), 250.0);
    QCOMPARE(destination->value(A("/device/output[1]/eq[0]/frequency")).toDouble(), 4000.0);
    QCOMPARE(destination->value(A("/device/output[1]/gain")).toDouble(), 0.0);
}

void TestDeviceConfigRepo::copyValuesStopsAtMissingAddress()
{
    std::unique_ptr<DPreset> source(m_repo.createPreset(TestRepository::AmpPti));
    std::unique_ptr<DPreset> destination(m_repo.createPreset(TestRepository::AmpPti));
    // The destination keeps a single input, so the second address has nowhere to go.
    source->setChildCount(A("/device"), "input", 2);
    source->setValue(A("/device/input[0]/gain"), -3.0, false);
    source->setValue(A("/device/input[1]/gain"), -4.0, false);
    // Values are written one by one: input 0 is already set to -3 when input 1 throws. A caller
    // who needs all or nothing has to compare the counts first.
    QVERIFY_EXCEPTION_THROWN(Pxa::copyValuesByPatterns(source.get(), destination.get(),
                                                       parseAddressPatterns("/device/input[*]/gain")),
                             ChildNotFoundError);
    QCOMPARE(destination->value(A("/device/input[0]/gain")).toDouble(), -3.0); // not undone
}

void TestDeviceConfigRepo::copyItemsByPatterns()
{
    std::unique_ptr<DPreset> source(m_repo.createPreset(TestRepository::AmpPti));
    std::unique_ptr<DPreset> destination(m_repo.createPreset(TestRepository::AmpPti));
    source->setChildCount(A("/device/input"), "eq", 3);
    source->setValue(A("/device/input/eq[2]/gain"), 6.0, false);
    // More items than the source has, so that the copy must also remove some: five become three.
    destination->setChildCount(A("/device/input"), "eq", 5);
    // Created after the setup so that the child count changes above are not counted.
    QSignalSpy structure(destination.get(), &DPreset::structureChanged);
    Pxa::copyItemsByPatterns(source.get(), destination.get(), parseAddressPatterns("/device/input[*]/eq[*]"));
    QCOMPARE(destination->childCount(A("/device/input"), "eq"), 3);
    QCOMPARE(destination->value(A("/device/input/eq[2]/gain")).toDouble(), 6.0);
    // Replacing the five old items adds no signals of its own, so a listener learns of the change
    // from the additions.
    QCOMPARE(structure.count(), 3); // one addition per copied item
    QCOMPARE(structure.at(0).at(1).value<ChangeType>(), Add);
    // The items after "gain" and "mute" keep their place at the end of the input.
    const QList<TreeItem *> children = destination->item(A("/device/input"))->children();
    QCOMPARE(children.last()->xmlTag(), QString("eq"));
}

// The empty pattern names the root: the destination's root stays and everything
// below it is replaced by copies.
void TestDeviceConfigRepo::copyWholeTreeByEmptyPattern()
{
    std::unique_ptr<DPreset> source(m_repo.createPreset(TestRepository::AmpPti));
    std::unique_ptr<DPreset> destination(m_repo.createPreset(TestRepository::AmpPti));
    source->setChildCount(A("/device/input"), "eq", 3);
    source->setValue(A("/device/input/eq[2]/gain"), 6.0, false);
    destination->setChildCount(A("/device/input"), "eq", 5);
    TreeItem *const root = destination->root();
    QSignalSpy structure(destination.get(), &DPreset::structureChanged);
    // A list holding one empty address, which is not the same as an empty list of patterns.
    Pxa::copyItemsByPatterns(source.get(), destination.get(), TIBA{TIAddr()});
    // The same pointer must survive, so code holding the destination's root can go on using it.
    QCOMPARE(destination->root(), root);
    QVERIFY(subtreesEqual(destination->root(), source->root()));
    QCOMPARE(destination->childCount(A("/device/input"), "eq"), 3);
    QCOMPARE(destination->value(A("/device/input/eq[2]/gain")).toDouble(), 6.0);
    // Equal content but a different object: the source keeps its own items and the two presets
    // share none.
    QVERIFY(destination->deviceItem() != source->deviceItem());
    QCOMPARE(structure.count(), source->root()->children().size()); // one addition per copied child
}

void TestDeviceConfigRepo::copyChildItems()
{
    std::unique_ptr<DPreset> source(m_repo.createPreset(TestRepository::AmpPti));
    std::unique_ptr<DPreset> destination(m_repo.createPreset(TestRepository::AmpPti));
    source->setChildCount(A("/device"), "output", 2);
    source->setChildCount(A("/device/output[1]"), "eq", 4);
    source->setValue(A("/device/output[1]/eq[3]/quality"), 2.0, false);
    // Source and destination addresses are independent: the four eq items of output 1 land in
    // output 0, replacing its two. Other children of the output are not part of the copy.
    Pxa::copyChildItems(source.get(), A("/device/output[1]"), destination.get(), A("/device/output[0]"), "eq");
    QCOMPARE(destination->childCount(A("/device/output"), "eq"), 4);
    QCOMPARE(destination->value(A("/device/output/eq[3]/quality")).toDouble(), 2.0);
}

void TestDeviceConfigRepo::copyChildrenByPatterns_data()
{
    QTest::addColumn<int>("sourceOutputs");
    QTest::addColumn<int>("destinationOutputs");
    QTest::addColumn<int>("result");
    // The result compares how many parents matched: 0 for equal numbers, 1 when the source has
    // fewer, 2 when it has more.
    QTest::newRow("same") << 2 << 2 << 0;
    QTest::newRow("source fewer") << 2 << 3 << 1;
    QTest::newRow("source more") << 3 << 1 << 2;
}

void TestDeviceConfigRepo::copyChildrenByPatterns()
{
    QFETCH(int, sourceOutputs);
    QFETCH(int, destinationOutputs);
    QFETCH(int, result);
    std::unique_ptr<DPreset> source(m_repo.createPreset(TestRepository::AmpPti));
    std::unique_ptr<DPreset> destination(m_repo.createPreset(TestRepository::AmpPti));
    source->setChildCount(A("/device"), "output", sourceOutputs);
    destination->setChildCount(A("/device"), "output", destinationOutputs);
    for (int i = 0; i < sourceOutputs; ++i) {
        // Each output gets its own eq count and gain, 3 and -1 for the first, 4 and -2 for the
        // second, so a wrong pairing would show.
        source->setChildCount(A("/device/output").withLastIndex(i), "eq", 3 + i);
        source->setValue(A("/device/output").withLastIndex(i).child("eq", 0).child("gain"), -1.0 - i, false);
    }
    QCOMPARE(Pxa::copyChildrenByPatterns(source.get(), destination.get(), parseAddressPatterns("/device/output[*]"), "eq"),
             result);
    // Parents are paired by position up to the shorter side, and unequal numbers do not stop the
    // copy. With 2 against 3, outputs 0 and 1 are filled, while output 2 keeps its two eq items
    // and gain 0.
    const int pairs = qMin(sourceOutputs, destinationOutputs);
    for (int i = 0; i < destinationOutputs; ++i) {
        const TIAddr output = A("/device/output").withLastIndex(i);
        QCOMPARE(destination->childCount(output, "eq"), i < pairs ? 3 + i : 2);
        QCOMPARE(destination->value(output.child("eq", 0).child("gain")).toDouble(), i < pairs ? -1.0 - i : 0.0);
    }
}

void TestDeviceConfigRepo::removePresetItem()
{
    std::unique_ptr<DPreset> preset(m_repo.createPreset(TestRepository::AmpPti));
    // At least one input has to remain, so a second one is needed for the first removal to
    // succeed.
    preset->setChildCount(A("/device"), "input", 2);
    QSignalSpy structure(preset.get(), &DPreset::structureChanged);
    Pxa::removePresetItem(preset.get(), A("/device/input[0]"));
    QCOMPARE(preset->childCount(A("/device"), "input"), 1);
    QCOMPARE(structure.count(), 1);
    QCOMPARE(structure.at(0).at(1).value<ChangeType>(), Remove);
    try {
        // The remaining input has moved up to index 0. Removing it would leave zero, below the
        // allowed minimum of 1, so the address is found but the size is refused.
        Pxa::removePresetItem(preset.get(), A("/device/input[0]"));
        QFAIL("removing the last input must fail");
    } catch (const IllegalChildArraySizeError &e) {
        QCOMPARE(e.message(), QString("Size 0 forbidden device > input, allowed range is 1..4"));
    }
    // A missing item is reported as such even while the count is at its minimum, so the address is
    // checked ahead of the size.
    QVERIFY_EXCEPTION_THROWN(Pxa::removePresetItem(preset.get(), A("/device/input[3]")), ChildNotFoundError);
}

HALCYRA_TEST_MAIN(TestDeviceConfigRepo)
#include "tst_deviceconfigrepo.moc"
