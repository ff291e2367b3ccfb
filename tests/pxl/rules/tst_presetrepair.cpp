/*
 * Runs repairPresetErrors on presets broken on purpose and checks the returned records, the logged
 * warnings and the resulting tree. A row of repair_data gives the preset, the raw writes that
 * break it and hand-written error records; the records are not taken from the preset's own checks.
 * repair() builds the preset, applies the writes and repairs twice with the same records. The
 * remaining tests cover an empty record list, the lookup of an integer with a fallback, and the
 * cause that a finding is reported under.
 */
#include <QStringList>
#include <QtTest>

#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/itemgroup.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/rules/presetrepair.h"
#include "support/developerpresets.h"
#include "support/presetinspection.h"
#include "support/testmain.h"

using Errors = QList<Pxa::PresetError>;
// QTest columns and QFETCH pass values through the metatype system, so the list type has to be
// declared. The macro specializes a template and must stay at global scope.
Q_DECLARE_METATYPE(Errors)

namespace {

// An index left out means the first child: "/device/output[1]/impedance" shows up in the warnings
// as "/device[0]/output[1]/impedance[0]".
Pxa::TIAddr at(const char *text)
{
    return Pxa::TIAddr::fromString(QString::fromLatin1(text));
}

// These two addresses lie under "context" and not under "device". A record lists them next to the
// preset item that disagrees with them.
const Pxa::TIAddr characteristic = Pxa::TIAddr{"context", "amplifier-characteristic"};
const Pxa::TIAddr availableInputs = Pxa::TIAddr{"context", "available-inputs"};

// Only whether lockPatterns() throws matters here. Turning the exception into a bool lets repair()
// stop a row with a clear message instead of an unexpected exception.
bool lockPatternsReadable()
{
    try {
        Pxl::lockPatterns();
        return true;
    } catch (const Pxa::Exception &) {
        return false;
    }
}

// Item writes that break the preset (no rule runs), by address text.
using Writes = QVariantMap;
// Expected values after the repair by address text; an invalid value: the
// item must not exist.
using Checks = QVariantMap;

} // namespace

// The repair of a developer preset from its error records: per code a broken
// preset that the repair mends, with the warnings it logs, and a second repair
// of the same records that leaves the tree as the first one left it.
class TestPresetRepair : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void repair_data();
    void repair();
    void emptyListChangesNothing();
    void intValueAtOr();
    void causes_data();
    void causes();

private:
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestPresetRepair::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

// The records passed in ("errors"), those reported as handled ("treated") and those reported by
// the second run ("treatedAgain") are separate columns because they can differ. An untreated
// record is missing from the second list, and a mended one may or may not come back in the third.
void TestPresetRepair::repair_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("hardwareId"); // -1: no amplifier
    QTest::addColumn<int>("variant");
    QTest::addColumn<QVariant>("inputs"); // invalid: those of the amplifier
    QTest::addColumn<int>("outputs");     // 0: as the default preset has them
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<Errors>("errors");
    // An empty list here has a second effect: repair() then requires the whole tree to be
    // unchanged, even if the row has no checks.
    QTest::addColumn<Errors>("treated");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<Checks>("checks");
    // A record can be returned again although the tree no longer changes. An impedance already
    // lowered to 655 is still reported, while one raised to the amplifier's minimum of 2.0 is not.
    QTest::addColumn<Errors>("treatedAgain");
    QTest::addColumn<QStringList>("warningsAgain");
    // What the row builds on, checked before the repair: "" nothing, "layout"
    // a preset with physical outputs, "locks" lock patterns that parse.
    QTest::addColumn<QString>("needs");

    // An invalid variant differs from an empty list: it leaves the context's inputs alone, while
    // an empty list states that no input is available.
    const QVariant none;

    // Code 0: a value that its item refuses goes to the nearest bound.
    {
        // 700 exceeds the maximum of 655 and is lowered to it. The second run finds 655 in range,
        // warns about that and still returns the record.
        const Errors errors{Pxa::PresetError(0, {at("/device/output[1]/impedance")})};
        QTest::newRow("0: impedance above the maximum")
            << 6500 << 136 << 0 << none << 2 << Writes{{"/device/output[1]/impedance", 700.0}} << errors << errors
            << QStringList{"Value \"/device[0]/output[1]/impedance[0]\" to high: 700 , max = 655 . Repairing."}
            << Checks{{"/device/output[1]/impedance", 655.0}} << errors
            << QStringList{"Despite error report, \"/device[0]/output[1]/impedance[0]\" = 655 is in proper range"}
            << QString();
    }
    {
        // The lower bound works the same way: -3 becomes -1, which is itself an accepted value.
        const Errors errors{Pxa::PresetError(0, {at("/device/hardwareoutput[0]/output-map")})};
        QTest::newRow("0: output map below the minimum")
            << 6500 << 136 << 0 << none << 0 << Writes{{"/device/hardwareoutput[0]/output-map", -3}} << errors
            << errors
            << QStringList{"Value \"/device[0]/hardwareoutput[0]/output-map[0]\" to low: -3 , min = -1 . Repairing."}
            << Checks{{"/device/hardwareoutput[0]/output-map", -1}} << errors
            << QStringList{"Despite error report, \"/device[0]/hardwareoutput[0]/output-map[0]\" = -1 is in "
                           "proper range"}
            << QString();
    }
    {
        // The bound of an integer item is an integer too, so 70000 ends at 65534.
        const Errors errors{Pxa::PresetError(0, {at("/device/output[0]/delay")})};
        QTest::newRow("0: integer delay above the maximum, 2000")
            << 2000 << 134 << 0 << none << 0 << Writes{{"/device/output[0]/delay", 70000}} << errors << errors
            << QStringList{"Value \"/device[0]/output[0]/delay[0]\" to high: 70000 , max = 65534 . Repairing."}
            << Checks{{"/device/output[0]/delay", 65534}} << errors
            << QStringList{"Despite error report, \"/device[0]/output[0]/delay[0]\" = 65534 is in proper range"}
            << QString();
    }

    // Code 1: a broken rule.
    {
        // The record names the delay first, yet the crossover type decides: it goes from 3 to 0.
        // The delay of 100 must not be moved on to the FIR delays, which is why both are checked
        // to be 0.
        const Errors errors{Pxa::PresetError(1, {at("/device/output[0]/delay"), at("/device/xover-type")})};
        QTest::newRow("1: crossover type listed with others: only the type is reset")
            << 6500 << 136 << 0 << none << 0
            << Writes{{"/device/xover-type", 3}, {"/device/output[0]/delay", 100}} << errors << errors
            << QStringList() << Checks{{"/device/xover-type", 0}, {"/device/output[0]/pre-fir-delay", 0},
                                      {"/device/output[0]/post-fir-delay", 0}}
            << errors << QStringList() << QString();
    }
    {
        // This record serves both rows below; only the state of the crossover FIR decides where
        // the delay goes. The delay replaces the old values and is not added to them: with 30 on
        // each side and a delay of 100, the result is 100 before the FIR and 0 after it.
        const Errors errors{Pxa::PresetError(1, {at("/device/output[1]/delay")})};
        QTest::newRow("1: delay with the crossover FIR active goes before the FIR")
            << 6500 << 136 << 0 << none << 2
            << Writes{{"/device/output[1]/crossover-fir/active", true},
                      {"/device/output[1]/delay", 100},
                      {"/device/output[1]/pre-fir-delay", 30},
                      {"/device/output[1]/post-fir-delay", 30}}
            << errors << errors << QStringList()
            << Checks{{"/device/output[1]/pre-fir-delay", 100}, {"/device/output[1]/post-fir-delay", 0}}
            << errors << QStringList() << QString();
        // The mirror case: the same 100 now ends up after the FIR, and the 30 before it is cleared
        // to 0.
        QTest::newRow("1: delay with the crossover FIR inactive goes after the FIR")
            << 6401 << 64 << 0 << none << 0
            << Writes{{"/device/output[1]/crossover-fir/active", false},
                      {"/device/output[1]/delay", 100},
                      {"/device/output[1]/pre-fir-delay", 30},
                      {"/device/output[1]/post-fir-delay", 30}}
            << errors << errors << QStringList()
            << Checks{{"/device/output[1]/pre-fir-delay", 0}, {"/device/output[1]/post-fir-delay", 100}}
            << errors << QStringList() << QString();
    }
    {
        // 1.5 is raised to the amplifier's minimum of 2.0. Unlike the code 0 rows, the second run
        // does not return the record, because the impedance now meets the limit and only a warning
        // is left.
        const Errors errors{Pxa::PresetError(1, {characteristic, at("/device/output[1]/impedance")})};
        QTest::newRow("1: impedance below the amplifier's minimum")
            << 6500 << 136 << 0 << none << 2 << Writes{{"/device/output[1]/impedance", 1.5}} << errors << errors
            << QStringList() << Checks{{"/device/output[1]/impedance", 2.0}} << Errors()
            << QStringList{"Got an error report about \"/device[0]/output[1]/impedance[0]\" , but it seems to be "
                           "fine: 2 > 2"}
            << QString();
    }
    {
        // The amplifier checks name the output and its item.
        const Errors errors{Pxa::PresetError(1, {at("/device/output[0]"), at("/device/output[0]/maxw")})};
        // The limit depends on the impedance, so the row sets it to 6.0 and expects maxw to drop
        // from 5000 to 327. The "output count" row below expects 490 from the same amplifier for
        // an output whose impedance it does not write. The impedance itself must stay as it is.
        QTest::newRow("1: maxw at the output's impedance")
            << 6500 << 136 << 0 << none << 2
            << Writes{{"/device/output[0]/impedance", 6.0}, {"/device/output[0]/maxw", 5000.0}} << errors << errors
            << QStringList() << Checks{{"/device/output[0]/maxw", 327.0}, {"/device/output[0]/impedance", 6.0}}
            << errors << QStringList() << QString();
    }
    {
        // The gain comes from the amplifier in the context and not from the item's own range: 0.0
        // is replaced by 26.0 for variant 1 of this amplifier.
        const Errors errors{Pxa::PresetError(1, {characteristic, at("/device/output[2]/extgain")})};
        QTest::newRow("1: extgain of a bridged amplifier")
            << 6500 << 145 << 1 << none << 3 << Writes{{"/device/output[2]/extgain", 0.0}} << errors << errors
            << QStringList() << Checks{{"/device/output[2]/extgain", 26.0}} << errors << QStringList() << QString();
    }
    {
        // Only the last of the four outputs is broken. Its maxv of 3.0 has to fall to 0.59, the
        // limit of that one channel.
        const Errors errors{Pxa::PresetError(1, {at("/device/output[3]"), at("/device/output[3]/maxv")})};
        QTest::newRow("1: maxv of the amplifier's low-level channel")
            << 6500 << 155 << 0 << none << 4 << Writes{{"/device/output[3]/maxv", 3.0}} << errors << errors
            << QStringList() << Checks{{"/device/output[3]/maxv", 0.59}} << errors << QStringList() << QString();
    }
    {
        // The record names hardwareoutput[1], but the wrong map of 3 was written to
        // hardwareoutput[0]. The checks therefore show that one such record brings the hardware
        // outputs as a group in line with the routing: map 0 on the first, inverted phase on the
        // second, map 2 on the fourth, and no fifth.
        const Errors errors{Pxa::PresetError(1, {at("/device/hardwareoutput[1]")})};
        QTest::newRow("1: hardware output against the amplifier's routing")
            << 6500 << 136 << 1 << none << 0 << Writes{{"/device/hardwareoutput[0]/output-map", 3}} << errors
            << errors << QStringList()
            << Checks{{"/device/hardwareoutput[0]/output-map", 0},
                      {"/device/hardwareoutput[1]/phase-inversion", true},
                      {"/device/hardwareoutput[3]/output-map", 2},
                      {"/device/hardwareoutput[4]", QVariant()}}
            << errors << QStringList() << QString();
    }
    {
        // Type 0 is not among 3, 4 and 5, so the input gets 3, the first in the list. On the
        // second run 3 is available, so the record is taken for a false positive and not returned.
        const Errors errors{Pxa::PresetError(1, {availableInputs, at("/device/input[0]/inputtype")})};
        QTest::newRow("1: input type not available")
            << 6500 << 136 << 0 << QVariant::fromValue(QList<int>{3, 4, 5}) << 0
            << Writes{{"/device/input[0]/inputtype", 0}} << errors << errors << QStringList()
            << Checks{{"/device/input[0]/inputtype", 3}} << Errors()
            << QStringList{"Seemingly false positive for \"/device[0]/input[0]/inputtype[0]\" : 3"} << QString();
        // With an empty list there is nothing to choose from. The input keeps its type 0, the
        // record is not returned, and the second run logs the same warning because nothing has
        // changed.
        QTest::newRow("1: no input available: inputs stay")
            << 6500 << 136 << 0 << QVariant::fromValue(QList<int>()) << 0
            << Writes{{"/device/input[0]/inputtype", 0}} << errors << Errors()
            << QStringList{"No available inputs for \"/device[0]/input[0]/inputtype[0]\" : 0 ; not repaired"}
            << Checks{{"/device/input[0]/inputtype", 0}} << Errors()
            << QStringList{"No available inputs for \"/device[0]/input[0]/inputtype[0]\" : 0 ; not repaired"}
            << QString();
    }
    {
        // A lock is mended by switching its flag off; the record's other address, the gain, is not
        // checked. The lock patterns have to parse for this, hence the "locks" precondition.
        const Errors errors{Pxa::PresetError(1, {at("/device/output[0]/gain"), at("/device/delay-locked")})};
        QTest::newRow("1: lock flag released")
            << 6500 << 136 << 0 << none << 0 << Writes{{"/device/delay-locked", true}} << errors << errors
            << QStringList() << Checks{{"/device/delay-locked", false}} << errors << QStringList()
            << QStringLiteral("locks");
    }
    {
        // The same gain without a lock flag beside it matches no repair. The record is dropped
        // without a warning, and the empty treated list makes repair() compare the whole tree.
        const Errors errors{Pxa::PresetError(1, {at("/device/output[0]/gain")})};
        QTest::newRow("1: no rule for the item")
            << 6500 << 136 << 0 << none << 0 << Writes() << errors << Errors() << QStringList() << Checks()
            << Errors() << QStringList() << QStringLiteral("locks");
    }
    {
        // With a hardware id of -1 the context has no amplifier to supply a limit, so the
        // impedance of 1.0 stays and both runs log the same warning.
        const Errors errors{Pxa::PresetError(1, {characteristic, at("/device/output[0]/impedance")})};
        QTest::newRow("1: amplifier item without an amplifier")
            << 6500 << -1 << 0 << none << 0 << Writes{{"/device/output[0]/impedance", 1.0}} << errors << Errors()
            << QStringList{"Cannot repair \"/device[0]/output[0]/impedance[0]\" : no amplifier characteristic in "
                           "the preset context"}
            << Checks{{"/device/output[0]/impedance", 1.0}} << Errors()
            << QStringList{"Cannot repair \"/device[0]/output[0]/impedance[0]\" : no amplifier characteristic in "
                           "the preset context"}
            << QString();
    }

    // Code 2: a structure that does not fit the amplifier.
    {
        // No writes are needed: the record alone makes the repair lay out the hardware outputs.
        // For this amplifier and variant 0 each checked output maps to its own index, 1 to 1 and 3
        // to 3.
        const Errors errors{Pxa::PresetError(2, {characteristic, at("/device/hardwareoutput")})};
        QTest::newRow("2: hardware outputs after the amplifier's routing")
            << 6500 << 136 << 0 << none << 0 << Writes() << errors << errors << QStringList()
            << Checks{{"/device/hardwareoutput[1]/output-map", 1}, {"/device/hardwareoutput[3]/output-map", 3}}
            << errors << QStringList() << QString();
    }
    {
        // The amplifier checks name the hardware outputs alone.
        const Errors errors{Pxa::PresetError(2, {at("/device/hardwareoutput")})};
        // This amplifier gives four hardware outputs, so index 3 exists and index 4 must not. The
        // fourth has map -1, the lowest value the item accepts.
        QTest::newRow("2: hardware outputs up to the amplifier's limit")
            << 6500 << 154 << 0 << none << 0 << Writes() << errors << errors << QStringList()
            << Checks{{"/device/hardwareoutput[3]/output-map", -1}, {"/device/hardwareoutput[4]", QVariant()}}
            << errors << QStringList() << QString();
    }
    {
        // The preset starts with two outputs and has to end with four: index 3 exists and index 4
        // does not. The outputs are also fitted to the amplifier: the added output[3] gets extgain
        // 26.0, and maxw on the existing output[1] falls from 5000 to 490.
        const Errors errors{Pxa::PresetError(2, {at("/device/output[0]")})};
        QTest::newRow("2: output count after the amplifier")
            << 6500 << 136 << 0 << none << 2 << Writes{{"/device/output[1]/maxw", 5000.0}} << errors << errors
            << QStringList()
            << Checks{{"/device/output[3]/extgain", 26.0}, {"/device/output[1]/maxw", 490.0},
                      {"/device/output[4]", QVariant()}}
            << errors << QStringList() << QStringLiteral("layout");
    }
    {
        // An amplifier that belongs to another preset type cannot serve as a model for the
        // structure, so the preset is left alone and the warning names the device.
        const Errors errors{Pxa::PresetError(2, {at("/device")})};
        QTest::newRow("2: amplifier of another preset type")
            << 6500 << 176 << 0 << none << 0 << Writes() << errors << Errors()
            << QStringList{"Cannot repair \"/device[0]\" : the amplifier belongs to another preset type"}
            << Checks() << Errors()
            << QStringList{"Cannot repair \"/device[0]\" : the amplifier belongs to another preset type"} << QString();
    }
    {
        // The record names only the characteristic and no preset item, so the warning speaks of
        // the structure and carries no address.
        const Errors errors{Pxa::PresetError(2, {characteristic})};
        QTest::newRow("2: no amplifier")
            << 6500 << -1 << 0 << none << 0 << Writes() << errors << Errors()
            << QStringList{"Cannot repair the structure: no amplifier characteristic in the preset context"}
            << Checks() << Errors()
            << QStringList{"Cannot repair the structure: no amplifier characteristic in the preset context"}
            << QString();
    }

    // Code 3 is never treated.
    {
        // Not even a warning is logged, so the record simply does not appear in the result.
        const Errors errors{Pxa::PresetError(3, {at("/device/output[0]/crossover-fir/target-delay")})};
        QTest::newRow("3: recommended range") << 6500 << 136 << 0 << none << 0 << Writes() << errors << Errors()
                                              << QStringList() << Checks() << Errors() << QStringList() << QString();
    }

    // Code 4: a missing reference.
    {
        // Measurement 7 is not in the context, so the id goes to 0. The second run finds the id at
        // 0 already, yet it logs the same warning and returns the record again.
        const Errors errors{Pxa::PresetError(4, {at("/device/output[1]/measurement-id")})};
        QTest::newRow("4: measurement that does not exist")
            << 6500 << 136 << 0 << none << 2 << Writes{{"/device/output[1]/measurement-id", 7}} << errors << errors
            << QStringList{"Preset pointed to non-existing measurement. Setting to Flat."}
            << Checks{{"/device/output[1]/measurement-id", 0}} << errors
            << QStringList{"Preset pointed to non-existing measurement. Setting to Flat."} << QString();
    }
    {
        // Code 4 does not always lead to a repair: a map entry that points to no output keeps its
        // value 3, without a warning.
        const Errors errors{Pxa::PresetError(4, {at("/device/output-map[1]")})};
        QTest::newRow("4: output map names no output") << 2000 << 134 << 0 << none << 0
                                                       << Writes{{"/device/output-map[1]", 3}} << errors << Errors()
                                                       << QStringList() << Checks{{"/device/output-map[1]", 3}}
                                                       << Errors() << QStringList() << QString();
    }

    // Several records: each treated in order, the result in input order.
    {
        // The code 3 record comes first and is left out of the result. The other two are handled
        // independently of it and of each other, and are returned in the order in which they were
        // passed in.
        const Errors errors{Pxa::PresetError(3, {at("/device/output[0]/crossover-fir/target-delay")}),
                            Pxa::PresetError(4, {at("/device/output[0]/measurement-id")}),
                            Pxa::PresetError(0, {at("/device/output[1]/impedance")})};
        QTest::newRow("records of several codes")
            << 6500 << 136 << 0 << none << 2
            << Writes{{"/device/output[0]/measurement-id", 2}, {"/device/output[1]/impedance", 700.0}} << errors
            << Errors{errors.at(1), errors.at(2)}
            << QStringList{"Preset pointed to non-existing measurement. Setting to Flat.",
                           "Value \"/device[0]/output[1]/impedance[0]\" to high: 700 , max = 655 . Repairing."}
            << Checks{{"/device/output[0]/measurement-id", 0}, {"/device/output[1]/impedance", 655.0}}
            << Errors{errors.at(1), errors.at(2)}
            << QStringList{"Preset pointed to non-existing measurement. Setting to Flat.",
                           "Despite error report, \"/device[0]/output[1]/impedance[0]\" = 655 is in proper range"}
            << QString();
    }
}

// The steps depend on one another: the context is filled before the preset is made, outputs are
// added before the writes address them, and the broken tree is cloned before the first repair.
void TestPresetRepair::repair()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, hardwareId);
    QFETCH(int, variant);
    QFETCH(QVariant, inputs);
    QFETCH(int, outputs);
    QFETCH(Writes, writes);
    QFETCH(Errors, errors);
    QFETCH(Errors, treated);
    QFETCH(QStringList, warnings);
    QFETCH(Checks, checks);
    QFETCH(Errors, treatedAgain);
    QFETCH(QStringList, warningsAgain);
    QFETCH(QString, needs);

    auto context = QSharedPointer<TestPresetContext>::create();
    if (hardwareId >= 0)
        context->setCharacteristic(hardwareId, variant);
    // An empty list is still a valid variant, so the row without available inputs passes this test
    // and does set an empty list.
    if (inputs.isValid())
        context->setAvailableInputs(inputs.value<QList<int>>());
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, context);
    // Writes such as the one to "/device/output[1]/impedance" need the output to exist, because
    // the loop below dereferences the item it looks up.
    if (outputs > 0)
        preset->setChildCount(Pxa::TIAddr{"device"}, QStringLiteral("output"), outputs);
    // Values are set on the tree item directly and not through DPreset::setValue, which is what
    // lets a broken value stay. The map is walked in the order of its address texts, not in the
    // order in which the row lists them.
    for (auto it = writes.cbegin(); it != writes.cend(); ++it)
        preset->item(Pxa::TIAddr::fromString(it.key()))->setValue(it.value());
    // A precondition that does not hold fails the row here with its own message, so it cannot be
    // mistaken for a wrong repair.
    if (needs == QLatin1String("layout"))
        QVERIFY2(Pxl::physicalOutputCount(*preset) > 0, "the preset has no physical output");
    if (needs == QLatin1String("locks"))
        QVERIFY2(lockPatternsReadable(), "the lock patterns do not parse");
    std::unique_ptr<Pxa::DPreset> broken(preset->clone());

    // Expected warnings must be registered before the call that logs them. QTest fails the row if
    // one does not arrive, and the texts must match to the character, including the spaces that
    // debug streaming puts before commas.
    for (const QString &warning : qAsConst(warnings))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    const Errors result = Pxl::repairPresetErrors(*preset, errors);
    // The texts are compared first because they are readable in a failure message; the comparison
    // of the records themselves follows.
    COMPARE_TEXTS(errorTexts(result), errorTexts(treated));
    QCOMPARE(result, treated);
    // A repair that reports nothing must not have touched anything, including items that the row
    // does not list in its checks.
    if (treated.isEmpty())
        QVERIFY(Pxa::subtreesEqual(broken->root(), preset->root()));
    for (auto it = checks.cbegin(); it != checks.cend(); ++it) {
        // findItem is used because a check may expect the item to be absent, and the null result
        // is the evidence for that.
        const Pxa::TreeItem *item = preset->findItem(Pxa::TIAddr::fromString(it.key()));
        if (!it.value().isValid()) {
            QVERIFY2(!item, qPrintable(it.key()));
            continue;
        }
        QVERIFY2(item, qPrintable(it.key()));
        QVERIFY2(item->valueEquals(it.value()),
                 qPrintable(it.key() + QLatin1String(" = ") + item->value().toString()));
    }

    // The same records once more: the tree stays as the first repair left it.
    std::unique_ptr<Pxa::DPreset> repaired(preset->clone());
    // Each registered message covers one occurrence, so the second run needs its own list even
    // where the texts are the same.
    for (const QString &warning : qAsConst(warningsAgain))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    const Errors again = Pxl::repairPresetErrors(*preset, errors);
    COMPARE_TEXTS(errorTexts(again), errorTexts(treatedAgain));
    QVERIFY(Pxa::subtreesEqual(repaired->root(), preset->root()));
}

void TestPresetRepair::emptyListChangesNothing()
{
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setCharacteristic(136);
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500, context);
    // 700 is above the maximum of 655, as in the first code 0 row. It has to survive, which shows
    // that the repair acts on the records it is given and does not search the tree for errors.
    preset->item(Pxl::outputAddr(0).child(QStringLiteral("impedance")))->setValue(700.0);
    std::unique_ptr<Pxa::DPreset> before(preset->clone());
    QVERIFY(Pxl::repairPresetErrors(*preset, {}).isEmpty());
    QVERIFY(Pxa::subtreesEqual(before->root(), preset->root()));
}

void TestPresetRepair::intValueAtOr()
{
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(6500);
    preset->item(at("/device/output[0]/measurement-id"))->setValue(12);
    // The stored 12 differs from the fallback, so a lookup that returned the fallback would be
    // noticed. The two lines below cover an output index that is not there and an unknown item
    // name, with different fallbacks to show that the argument is passed through.
    QCOMPARE(Pxl::intValueAtOr(*preset, at("/device/output[0]/measurement-id"), -1), 12);
    QCOMPARE(Pxl::intValueAtOr(*preset, at("/device/output[5]/measurement-id"), -1), -1);
    QCOMPARE(Pxl::intValueAtOr(*preset, at("/device/no-such-item"), 7), 7);
}

// What the user is told about a repaired finding: the amplifier checks'
// findings (reported as broken rules that name the amplifier, an output's
// amplifier item or a hardware output) are amplifier mismatches, not rules of
// an older format.
void TestPresetRepair::causes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("cause");

    // Causes are kept as int, so the enum needs no metatype of its own to be a column.
    const auto cause = [](Pxl::RepairCause c) { return int(c); };
    QTest::newRow("refused value") << int(Pxa::PresetError::RefusedValue)
                                   << QStringList{QStringLiteral("/device[0]/output[0]/delay[0]")}
                                   << cause(Pxl::RepairCause::OutOfRange);
    // A value outside the recommended range shares its cause with a refused one, although the
    // repair leaves code 3 records alone.
    QTest::newRow("outside recommended") << int(Pxa::PresetError::OutsideRecommended)
                                         << QStringList{QStringLiteral("/device[0]/input[0]/gain[0]")}
                                         << cause(Pxl::RepairCause::OutOfRange);
    QTest::newRow("structure") << int(Pxa::PresetError::AmplifierMismatch)
                               << QStringList{QStringLiteral("/device[0]/output[1]")}
                               << cause(Pxl::RepairCause::AmplifierMismatch);
    // From here on several rows share the kind RuleBroken, so only the addresses can decide the
    // cause. Here the amplifier characteristic is among them.
    QTest::newRow("amplifier characteristic")
        << int(Pxa::PresetError::RuleBroken)
        << QStringList{characteristic.toString(), QStringLiteral("/device[0]/output[1]/extgain[0]")}
        << cause(Pxl::RepairCause::AmplifierMismatch);
    // The characteristic is not named this time; an output together with its extgain is enough for
    // an amplifier mismatch.
    QTest::newRow("output gain") << int(Pxa::PresetError::RuleBroken)
                                 << QStringList{QStringLiteral("/device[0]/output[1]"),
                                                QStringLiteral("/device[0]/output[1]/extgain[0]")}
                                 << cause(Pxl::RepairCause::AmplifierMismatch);
    QTest::newRow("hardware output") << int(Pxa::PresetError::RuleBroken)
                                     << QStringList{QStringLiteral("/device[0]/hardwareoutput[2]")}
                                     << cause(Pxl::RepairCause::AmplifierMismatch);
    // The counterpart to the rows above: a broken rule whose address has nothing to do with the
    // amplifier counts as a format rule.
    QTest::newRow("crossover lock") << int(Pxa::PresetError::RuleBroken)
                                    << QStringList{QStringLiteral("/device[0]/output[0]/xover-lock[0]")}
                                    << cause(Pxl::RepairCause::FormatRule);
    QTest::newRow("missing measurement") << int(Pxa::PresetError::MissingReference)
                                         << QStringList{QStringLiteral("/device[0]/output[0]/measurement-id[0]")}
                                         << cause(Pxl::RepairCause::MissingReference);
}

void TestPresetRepair::causes()
{
    QFETCH(int, kind);
    QFETCH(QStringList, addresses);
    QFETCH(int, cause);
    // The finding is built by hand from its kind and addresses, so no preset or context is
    // involved in choosing the cause.
    Pxa::ItemGroup finding;
    finding.kind = kind;
    for (const QString &address : addresses)
        finding.addresses.append(Pxa::TIAddr::fromString(address));
    QCOMPARE(int(Pxl::repairCause(finding)), cause);
}

HALCYRA_TEST_MAIN(TestPresetRepair)
#include "tst_presetrepair.moc"
