/*
 * Drives the crossover rules through writes to a preset. The first group of tests sets the
 * crossover type and checks how the outputs are reshaped and whether the preset then counts as
 * consistent with its type; the second changes single parameters and watches whether algorithm-id
 * falls back to 0. Writes through the preset start the rules, while writes to an item set up a
 * state without them, so the tests choose between the two on purpose. Where a test must prove that
 * nothing else moved, it compares snapshots taken before and after the write.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/rules/xoverrules.h"
#include "support/developerpresets.h"
#include "support/presetinspection.h"
#include "support/testmain.h"

using Pxa::TIAddr;

namespace {

TIAddr xoverRulesOut(int i)
{
    return TIAddr{"device", "output", i};
}

TIAddr fir(int i, const char *tag, int index = 0)
{
    return TIAddr{"device", "output", i, "crossover-fir", tag, index};
}

// A write to this address through DPreset::setValue is what makes the outputs adapt. The tests use
// the values 0 (off), 1 (FIR), 2 (FIR with compensation), 3 (IIR) and 4 (custom).
const TIAddr xoverType{"device", "xover-type"};

} // namespace

// How a new crossover type reshapes the outputs, when a preset is consistent with
// its crossover type, and when a computed FIR is marked out of date.
class TestXoverRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void firTypeWithCompensation_data();
    void firTypeWithCompensation();
    void firTypeWithoutCompensationFlipsOnlyEqualize_data();
    void firTypeWithoutCompensationFlipsOnlyEqualize();
    void iirTypeSwitchesFirsOffAndKeepsFilters_data();
    void iirTypeSwitchesFirsOffAndKeepsFilters();
    void customTypeChangesNothing_data();
    void customTypeChangesNothing();
    void offTypeSwitchesEverythingOff_data();
    void offTypeSwitchesEverythingOff();
    void unknownTypeLeavesPresetUnchanged();

    void algorithmIdReset_data();
    void algorithmIdReset();
    void overlapRatioResetsEveryComputedFir_data();
    void overlapRatioResetsEveryComputedFir();
    void invalidatesFir_data();
    void invalidatesFir();

private:
    // A default preset of the type with n outputs (6401 keeps its six), one
    // active filter per output where the schema has filters, automatic
    // pre-delay off, and distinct FIR targets per output.
    std::unique_ptr<Pxa::DPreset> makePreset(int presetTypeId, int outputs = 3);
    void addPresetTypes();

    std::unique_ptr<DeveloperPresets> m_presets;
    // Handed to each preset that makePreset builds, so the presets of this class share one
    // context. It has to be set up in initTestCase before the first preset is made.
    QSharedPointer<TestPresetContext> m_context;
};

void TestXoverRules::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
    m_context = QSharedPointer<TestPresetContext>::create();
    m_context->setMeasurementDelay(0, 1.0);
}

std::unique_ptr<Pxa::DPreset> TestXoverRules::makePreset(int presetTypeId, int outputs)
{
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, m_context);
    preset->setValue(TIAddr{"device", "auto-pre-delay"}, false);
    const int maxOutputs = preset->description()->maxChildCount("device", "output");
    // The count is raised where needed but not lowered, which is why type 6401 keeps its six
    // outputs. qMin keeps the request within the schema, so the real count is read again below.
    if (preset->childCount(TIAddr{"device"}, "output") < outputs)
        preset->setChildCount(TIAddr{"device"}, "output", qMin(outputs, maxOutputs));
    const int n = preset->childCount(TIAddr{"device"}, "output");
    for (int i = 0; i < n; ++i) {
        // Some preset types have no filters on their outputs. Asking the schema first avoids
        // creating children that it does not allow.
        if (preset->description()->maxChildCount("output", "filter") > 0) {
            preset->setChildCount(xoverRulesOut(i), "filter", 1);
            preset->setValue(TIAddr{xoverRulesOut(i), "filter", 0, "active"}, true);
        }
        // The targets differ from output to output, 90.0, 91.0, 92.0 and 5.0, 6.0, 7.0 for three
        // outputs. A rule that copies output 0 to the others thus leaves a visible trace.
        preset->setValue(fir(i, "target-spl"), 90.0 + i);
        preset->setValue(fir(i, "target-delay"), 5.0 + i);
    }
    return preset;
}

void TestXoverRules::addPresetTypes()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::newRow("6500") << 6500;
    QTest::newRow("6401") << 6401;
    QTest::newRow("4000") << 4000;
}

void TestXoverRules::firTypeWithCompensation_data()
{
    addPresetTypes();
}

void TestXoverRules::firTypeWithCompensation()
{
    QFETCH(int, presetTypeId);
    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    // The new preset must not fit its type yet; otherwise the check after the write would prove
    // nothing.
    QVERIFY(!Pxl::xoverTypeConsistent(*preset));

    QVERIFY(preset->setValue(xoverType, 2));

    const int n = preset->childCount(TIAddr{"device"}, "output");
    // With fewer outputs the loop could pass without showing that values are carried beyond output
    // 0.
    QVERIFY(n >= 3);
    for (int i = 0; i < n; ++i) {
        QCOMPARE(preset->value(fir(i, "active")).toBool(), true);
        QCOMPARE(preset->value(fir(i, "equalize-measurement")).toBool(), true);
        QCOMPARE(preset->value(fir(i, "ir-windowing")).toInt(), 1);
        // The targets of output 0 win: 91.0 and 92.0 become 90.0, and the delays 6.0 and 7.0
        // become 5.0. The delay and SPL locks checked below go on together with this, so they hold
        // from the start.
        QCOMPARE(preset->value(fir(i, "target-spl")).toDouble(), 90.0);
        QCOMPARE(preset->value(fir(i, "target-delay")).toDouble(), 5.0);
        for (int f = 0; f < preset->childCount(xoverRulesOut(i), "filter"); ++f)
            QCOMPARE(preset->value(TIAddr{xoverRulesOut(i), "filter", f, "active"}).toBool(), false);
        // This item is not part of each preset type, so it is looked up before it is read.
        const TIAddr iirs{xoverRulesOut(i), "iirs-configurable"};
        if (preset->exists(iirs))
            QCOMPARE(preset->value(iirs).toBool(), false);
    }
    QCOMPARE(preset->value(TIAddr{"device", "delay-locked"}).toBool(), true);
    QCOMPARE(preset->value(TIAddr{"device", "spl-locked"}).toBool(), true);
    QVERIFY(Pxl::xoverTypeConsistent(*preset));
    COMPARE_TEXTS(errorTextsAbout(preset->presetErrors(), {"xover-type"}), QStringList());
}

void TestXoverRules::firTypeWithoutCompensationFlipsOnlyEqualize_data()
{
    addPresetTypes();
}

void TestXoverRules::firTypeWithoutCompensationFlipsOnlyEqualize()
{
    QFETCH(int, presetTypeId);
    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    // Type 2 is set before the snapshot. FIRs, filters, targets and locks are then already in the
    // shape that type 1 wants as well, and the one difference left is equalize-measurement.
    preset->setValue(xoverType, 2);
    const auto before = presetSnapshot(*preset);

    QVERIFY(preset->setValue(xoverType, 1));

    QStringList expected{xoverType.toString()};
    const int n = preset->childCount(TIAddr{"device"}, "output");
    for (int i = 0; i < n; ++i) {
        expected.append(fir(i, "equalize-measurement").toString());
        QCOMPARE(preset->value(fir(i, "equalize-measurement")).toBool(), false);
    }
    // The addresses were collected output by output after xover-type; sorting puts them in the
    // order in which the differences are compared.
    expected.sort();
    COMPARE_TEXTS(snapshotDifferences(before, presetSnapshot(*preset)), expected);
    QVERIFY(Pxl::xoverTypeConsistent(*preset));
}

void TestXoverRules::iirTypeSwitchesFirsOffAndKeepsFilters_data()
{
    addPresetTypes();
}

void TestXoverRules::iirTypeSwitchesFirsOffAndKeepsFilters()
{
    QFETCH(int, presetTypeId);
    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    preset->setValue(xoverType, 2);
    const bool hasFilters = preset->childCount(xoverRulesOut(0), "filter") > 0;
    // Type 2 has just switched the filters off. One is switched on again so that the test can tell
    // "left alone" from "switched off" when type 3 arrives.
    if (hasFilters)
        preset->setValue(TIAddr{xoverRulesOut(0), "filter", 0, "active"}, true);
    const auto before = presetSnapshot(*preset);

    preset->setValue(xoverType, 3);

    const int n = preset->childCount(TIAddr{"device"}, "output");
    QStringList expected{xoverType.toString()};
    for (int i = 0; i < n; ++i) {
        expected.append(fir(i, "active").toString());
        QCOMPARE(preset->value(fir(i, "active")).toBool(), false);
    }
    // A crossover FIR switched off drops its pre-FIR delay, which is 0 here
    // already; the filters keep their state.
    const QStringList differences = snapshotDifferences(before, presetSnapshot(*preset));
    // The check runs in two halves instead of comparing lists: the expected addresses must be
    // among the differences, and further differences are accepted as long as none lies in a
    // filter.
    for (const QString &address : expected)
        QVERIFY2(differences.contains(address), qPrintable(address));
    for (const QString &address : differences)
        QVERIFY2(!address.contains("/filter["), qPrintable(address));
    if (hasFilters)
        QCOMPARE(preset->value(TIAddr{xoverRulesOut(0), "filter", 0, "active"}).toBool(), true);
    QVERIFY(Pxl::xoverTypeConsistent(*preset));
    COMPARE_TEXTS(errorTextsAbout(preset->presetErrors(), {"xover-type"}), QStringList());

    // Switching one FIR on by hand does not change the type back. The preset stays at type 3, no
    // longer fits it, and reports this as error 1 on the xover-type address.
    preset->setValue(fir(1, "active"), true);
    QVERIFY(!Pxl::xoverTypeConsistent(*preset));
    COMPARE_TEXTS(errorTextsAbout(preset->presetErrors(), {"xover-type"}), QStringList{"1 " + xoverType.toString()});
}

void TestXoverRules::customTypeChangesNothing_data()
{
    addPresetTypes();
}

void TestXoverRules::customTypeChangesNothing()
{
    QFETCH(int, presetTypeId);
    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    // A state that fits no other type: one FIR on, one filter on.
    preset->setValue(fir(1, "active"), true);
    const auto before = presetSnapshot(*preset);

    preset->setValue(xoverType, 4);

    // The type's own address is the sole difference. Type 4 accepts the outputs in whatever state
    // they are, which is why this mixed state still counts as consistent.
    COMPARE_TEXTS(snapshotDifferences(before, presetSnapshot(*preset)), QStringList{xoverType.toString()});
    QVERIFY(Pxl::xoverTypeConsistent(*preset));
}

void TestXoverRules::offTypeSwitchesEverythingOff_data()
{
    addPresetTypes();
}

void TestXoverRules::offTypeSwitchesEverythingOff()
{
    QFETCH(int, presetTypeId);
    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    // Type 4 leaves the outputs alone, so the FIR and the delay of 12 written next stay as they
    // are until type 0 is set.
    preset->setValue(xoverType, 4);
    preset->setValue(fir(0, "active"), true);
    preset->setValue(TIAddr{xoverRulesOut(0), "pre-fir-delay"}, 12);

    preset->setValue(xoverType, 0);

    const int n = preset->childCount(TIAddr{"device"}, "output");
    for (int i = 0; i < n; ++i) {
        QCOMPARE(preset->value(fir(i, "active")).toBool(), false);
        for (int f = 0; f < preset->childCount(xoverRulesOut(i), "filter"); ++f)
            QCOMPARE(preset->value(TIAddr{xoverRulesOut(i), "filter", f, "active"}).toBool(), false);
        const TIAddr iirs{xoverRulesOut(i), "iirs-configurable"};
        if (preset->exists(iirs))
            QCOMPARE(preset->value(iirs).toBool(), false);
    }
    // The crossover FIR of output 0 went off through the preset: its pre-FIR delay follows.
    QCOMPARE(preset->value(TIAddr{xoverRulesOut(0), "pre-fir-delay"}).toInt(), 0);
    QVERIFY(Pxl::xoverTypeConsistent(*preset));
}

void TestXoverRules::unknownTypeLeavesPresetUnchanged()
{
    std::unique_ptr<Pxa::DPreset> preset = makePreset(6500);
    auto *description = dynamic_cast<Pxl::DeveloperPresetDescription *>(preset->description());
    QVERIFY(description);
    const auto before = presetSnapshot(*preset);

    // Called directly, the rule reports an unknown type with a critical message and returns
    // without touching the preset. The message must appear, as QtTest fails the test if an
    // announced one is missing.
    QTest::ignoreMessage(QtCriticalMsg, "Unknown xoverType 7");
    description->adaptToXoverType(*preset, 7);
    COMPARE_TEXTS(snapshotDifferences(before, presetSnapshot(*preset)), QStringList());

    // Through the preset the value is refused before anything is adapted.
    QVERIFY_EXCEPTION_THROWN(preset->setValue(xoverType, 7), Pxa::IllegalItemData);
    COMPARE_TEXTS(snapshotDifferences(before, presetSnapshot(*preset)), QStringList());
}

void TestXoverRules::algorithmIdReset_data()
{
    // "before0" and "before1" are the algorithm ids of outputs 0 and 1 ahead of the write,
    // "after0" and "after1" those expected after it. An id of 0 marks a FIR that has to be
    // computed again.
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<bool>("firsOn");
    QTest::addColumn<int>("before0");
    QTest::addColumn<int>("before1");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("after0");
    QTest::addColumn<int>("after1");

    for (int pti : {6500, 6401, 4000}) {
        const QByteArray p = QByteArray::number(pti) + ": ";
        QTest::newRow(p + "taps change resets a computed FIR")
            << pti << false << 3 << 3 << "/device/output[0]/crossover-fir/taps" << QVariant(1024) << 0 << 3;
        QTest::newRow(p + "frequency change resets a computed FIR")
            << pti << false << 3 << 3 << "/device/output[1]/crossover-fir/frequency[1]" << QVariant(2000.0) << 3 << 0;
        // Writing the value that is already stored is no change, so the id 3 survives. The row
        // above for 1024 shows the other case.
        QTest::newRow(p + "unchanged taps keep it")
            << pti << false << 3 << 3 << "/device/output[0]/crossover-fir/taps" << QVariant(512) << 3 << 3;
        // Storing the id is itself a write below crossover-fir. It must not trigger the reset, or
        // a fresh result would be marked out of date at once.
        QTest::newRow(p + "writing algorithm-id keeps it")
            << pti << false << 0 << 3 << "/device/output[0]/crossover-fir/algorithm-id" << QVariant(3) << 3 << 3;
        // The id 254 is treated apart: a changed parameter resets a 3 but leaves 254. Switching
        // crossover-fir/active or choosing a FIR crossover type does reset it, as the rows below
        // show.
        QTest::newRow(p + "254 survives a parameter change")
            << pti << false << 254 << 254 << "/device/output[0]/crossover-fir/taps" << QVariant(1024) << 254 << 254;
        QTest::newRow(p + "254 reset by crossover-fir/active")
            << pti << false << 254 << 254 << "/device/output[0]/crossover-fir/active" << QVariant(true) << 0 << 254;
        QTest::newRow(p + "254 reset by a FIR crossover type")
            << pti << false << 254 << 254 << "/device/xover-type" << QVariant(1) << 0 << 0;
        // The FIRs are on beforehand, so no active flag changes here. The ids must still go to 0,
        // which means the reset cannot hang on that flag being flipped.
        QTest::newRow(p + "254 reset by a FIR crossover type, FIRs already on")
            << pti << true << 254 << 3 << "/device/xover-type" << QVariant(2) << 0 << 0;
        // Type 3 treats the two outputs differently: 254 is kept on output 0, while the computed 3
        // on output 1 falls to 0.
        QTest::newRow(p + "254 kept by crossover type IIR")
            << pti << false << 254 << 3 << "/device/xover-type" << QVariant(3) << 254 << 0;
        QTest::newRow(p + "pre-fir-delay invalidates its output")
            << pti << false << 3 << 3 << "/device/output[1]/pre-fir-delay" << QVariant(10) << 3 << 0;
        QTest::newRow(p + "extgain invalidates its output")
            << pti << false << 3 << 3 << "/device/output[0]/extgain" << QVariant(20.0) << 0 << 3;
        // This value belongs to the device and not to one output, so both ids are reset. The
        // output gain in the next row is the counterpart that resets none.
        QTest::newRow(p + "measurement-mic-distance resets all")
            << pti << false << 3 << 3 << "/device/measurement-mic-distance" << QVariant(7.0) << 0 << 0;
        QTest::newRow(p + "output gain does not")
            << pti << false << 3 << 3 << "/device/output[0]/gain" << QVariant(-3.0) << 3 << 3;
    }
}

void TestXoverRules::algorithmIdReset()
{
    QFETCH(int, presetTypeId);
    QFETCH(bool, firsOn);
    QFETCH(int, before0);
    QFETCH(int, before1);
    QFETCH(QString, address);
    QFETCH(QVariant, value);
    QFETCH(int, after0);
    QFETCH(int, after1);

    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId, 2);
    if (firsOn) {
        for (int i = 0; i < preset->childCount(TIAddr{"device"}, "output"); ++i)
            preset->item(fir(i, "active"))->setValue(true);
    }
    // The ids are written last and straight to the items. Had the FIRs been switched on through
    // the preset after this, that write would have reset the ids before the test began.
    preset->item(fir(0, "algorithm-id"))->setValue(before0);
    preset->item(fir(1, "algorithm-id"))->setValue(before1);

    preset->setValue(TIAddr::fromString(address), value);

    QCOMPARE(preset->value(fir(0, "algorithm-id")).toInt(), after0);
    QCOMPARE(preset->value(fir(1, "algorithm-id")).toInt(), after1);
}

void TestXoverRules::overlapRatioResetsEveryComputedFir_data()
{
    addPresetTypes();
}

void TestXoverRules::overlapRatioResetsEveryComputedFir()
{
    QFETCH(int, presetTypeId);
    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId, 3);
    preset->setChildCount(TIAddr{"device"}, "xover-lock", 1);
    // The lock joins outputs 0 and 1. Output 2 stays outside it, yet its id must fall from 3 to 0
    // as well, so the reset is not limited to the tied outputs. The 254 on output 1 is kept
    // although the lock names it.
    preset->item(TIAddr{"device", "xover-lock", 0, "output-map", 0})->setValue(0);
    preset->item(TIAddr{"device", "xover-lock", 0, "output-map", 1})->setValue(1);
    preset->item(fir(0, "algorithm-id"))->setValue(3);
    preset->item(fir(1, "algorithm-id"))->setValue(254);
    preset->item(fir(2, "algorithm-id"))->setValue(3);

    QVERIFY(preset->setValue(TIAddr{"device", "xover-lock", 0, "overlap-ratio"}, 0.75));

    QCOMPARE(preset->value(fir(0, "algorithm-id")).toInt(), 0);
    QCOMPARE(preset->value(fir(1, "algorithm-id")).toInt(), 254);
    QCOMPARE(preset->value(fir(2, "algorithm-id")).toInt(), 0);
}

void TestXoverRules::invalidatesFir_data()
{
    // The function gets nothing but an address, so it judges by the kind of item and knows neither
    // old nor new value. Comparing the values and sparing 254 has to happen elsewhere.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("invalidates");
    QTest::newRow("fir taps") << "/device/output[2]/crossover-fir/taps" << true;
    QTest::newRow("fir eq gain") << "/device/output[0]/crossover-fir/eq[3]/gain" << true;
    QTest::newRow("fir algorithm-id") << "/device/output[0]/crossover-fir/algorithm-id" << false;
    QTest::newRow("pre-fir-delay") << "/device/output[0]/pre-fir-delay" << true;
    QTest::newRow("post-fir-delay") << "/device/output[0]/post-fir-delay" << false;
    QTest::newRow("measurement-id") << "/device/output[0]/measurement-id" << true;
    QTest::newRow("extgain") << "/device/output[0]/extgain" << true;
    QTest::newRow("maxv") << "/device/output[0]/maxv" << true;
    // The same tag gives different answers by place: an eq gain inside crossover-fir counts, the
    // one directly under the output does not.
    QTest::newRow("output eq") << "/device/output[0]/eq[0]/gain" << false;
    // False, although a new crossover type does reset ids in algorithmIdReset. That reset comes
    // from adapting the outputs and not from this address test.
    QTest::newRow("xover-type") << "/device/xover-type" << false;
}

void TestXoverRules::invalidatesFir()
{
    QFETCH(QString, address);
    QFETCH(bool, invalidates);
    QCOMPARE(Pxl::invalidatesFir(TIAddr::fromString(address)), invalidates);
}

HALCYRA_TEST_MAIN(TestXoverRules)
#include "tst_xoverrules.moc"
