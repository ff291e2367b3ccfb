/*
 * Calls two rule functions directly: rebuildInputsFromOutputTypes, which makes the inputs of a
 * preset match the input types of its outputs, and inputTypeErrors, which reports types that do
 * not fit. Each test builds its preset with make, which writes the types straight into the items
 * and puts a new context into m_context. Available inputs therefore have to be set after make.
 * Expected errors are written in a short text form that records turns into PresetError objects,
 * and describe turns both sides into text for the comparison.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/inputtyperules.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

// The inputs of a developer preset follow the input types of its outputs, and
// input-type states that do not fit together are reported.
class TestInputTypeRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rebuildInputs_data();
    void rebuildInputs();
    void inputTypeWrittenToAnInputLeavesTheInputs();
    void refusedTypeLeavesThePresetAsItWas();
    void errors_data();
    void errors();
    void noInputRecordsAfterRebuild();

private:
    std::unique_ptr<Pxa::DPreset> make(int presetTypeId, const QVector<int> &inputs, const QVector<int> &outputs);

    std::unique_ptr<DeveloperPresets> m_presets;
    // Context of the preset that make built last; each call replaces it, so a test changes it only
    // after its call.
    QSharedPointer<TestPresetContext> m_context;
};

namespace {

const QString tagInputType = QStringLiteral("inputtype");

Pxa::TIAddr typeAddr(const char *tag, int index)
{
    return Pxa::TIAddr{"device", tag, index, "inputtype"};
}

// Reads the type of each item with this tag: for "input" the pattern is
// /device/input[*]/inputtype. The length of the result thus shows the number of inputs as well.
QVector<int> typesOf(const Pxa::DPreset &preset, const char *tag)
{
    return Pxl::intValuesAt(preset, Pxa::parseAddressPatterns(QStringLiteral("/device/%1[*]/inputtype").arg(tag)));
}

// "input[2]" is one record on device/input[2]/inputtype, "available output[1]" the
// record on context/available-inputs and device/output[1]/inputtype.
QList<Pxa::PresetError> records(const QStringList &texts)
{
    QList<Pxa::PresetError> result;
    for (const QString &text : texts) {
        QList<Pxa::TIAddr> addresses;
        // The parts of one text, split at spaces, become the addresses of one record: "available
        // output[1]" gives a single record with two addresses.
        for (QString part : text.split(QLatin1Char(' '))) {
            if (part == QLatin1String("available")) {
                addresses << Pxa::TIAddr{"context", "available-inputs"};
                // This word stands for a fixed address and has no index to parse.
                continue;
            }
            // For "input[2]" the bracket is at 5: left gives "input", mid from 6 gives "2]", and
            // chopping one character leaves "2".
            const int open = part.indexOf(QLatin1Char('['));
            addresses << Pxa::TIAddr{"device", part.left(open), part.mid(open + 1).chopped(1).toInt(), "inputtype"};
        }
        result << Pxa::PresetError(Pxa::PresetError::RuleBroken, addresses);
    }
    return result;
}

// One line per error with its code and addresses. The lines are compared as a list, so the order
// of errors and of the addresses within one counts.
QStringList describe(const QList<Pxa::PresetError> &errors)
{
    QStringList lines;
    for (const Pxa::PresetError &error : errors) {
        QStringList addresses;
        for (const Pxa::TIAddr &address : error.addresses)
            addresses << address.toString();
        lines << QStringLiteral("%1: %2").arg(error.code).arg(addresses.join(QLatin1Char(' ')));
    }
    return lines;
}

} // namespace

void TestInputTypeRules::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

// A default preset with the given input types of its inputs and outputs (the
// counts follow the lists; an empty list keeps the default), written directly.
std::unique_ptr<Pxa::DPreset> TestInputTypeRules::make(int presetTypeId, const QVector<int> &inputs,
                                                       const QVector<int> &outputs)
{
    m_context = QSharedPointer<TestPresetContext>::create();
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, m_context);
    const Pxa::TIAddr device{"device"};
    // The number of items has to be right before the loops below write to them by index.
    if (!outputs.isEmpty())
        preset->setChildCount(device, QStringLiteral("output"), outputs.size());
    if (!inputs.isEmpty())
        preset->setChildCount(device, QStringLiteral("input"), inputs.size());
    // Writing to the items keeps the rules out, so types that do not fit together stay as given.
    for (int i = 0; i < outputs.size(); ++i)
        preset->item(typeAddr("output", i))->setBinaryValue(outputs[i]);
    for (int j = 0; j < inputs.size(); ++j)
        preset->item(typeAddr("input", j))->setBinaryValue(inputs[j]);
    return preset;
}

// In each row the given output is about to take the given type. The expected inputs are the
// distinct types of the outputs after that change, in ascending order.
void TestInputTypeRules::rebuildInputs_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QVector<int>>("inputs");
    QTest::addColumn<QVector<int>>("outputs");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<int>>("expected");

    // The outputs become 0, 1, 1, which needs two inputs, 0 and 1.
    QTest::newRow("second of two outputs of type 0 moves to 1")
        << 6500 << QVector<int>{0} << QVector<int>{0, 0, 1} << 1 << 1 << QVector<int>{0, 1};
    // Output 0 gets the type it already has, so the outputs stay 3, 0, 3, 7. The repeated 3 counts
    // once, and the old input of type 5 is dropped.
    QTest::newRow("three distinct types of four outputs")
        << 6500 << QVector<int>{5} << QVector<int>{3, 0, 3, 7} << 0 << 3 << QVector<int>{0, 3, 7};
    // The preset still holds 0 for output 1 during the call; using that value would give a single
    // input 0.
    QTest::newRow("the new type counts, not the stored one")
        << 6500 << QVector<int>{0} << QVector<int>{0, 0} << 1 << 5 << QVector<int>{0, 5};
    // With output 1 changed from 5 to 0, only type 0 is left, and four inputs shrink to one.
    QTest::newRow("a type that no output keeps goes")
        << 6500 << QVector<int>{0, 5, 9, 11} << QVector<int>{0, 5} << 1 << 0 << QVector<int>{0};
    // Type 16 is Off. It counts as a type like the others, so the preset keeps one input instead
    // of none.
    QTest::newRow("all outputs off leave one input Off")
        << 6401 << QVector<int>{0, 16} << QVector<int>{16, 16, 0, 16, 16, 16} << 2 << 16 << QVector<int>{16};
    // Output 4 goes from 9 to 22, but type 9 stays because output 1 still has it.
    QTest::newRow("inputs in ascending order")
        << 6401 << QVector<int>{0} << QVector<int>{25, 9, 16, 0, 9, 3} << 4 << 22
        << QVector<int>{0, 3, 9, 16, 22, 25};
}

void TestInputTypeRules::rebuildInputs()
{
    QFETCH(int, presetTypeId);
    QFETCH(QVector<int>, inputs);
    QFETCH(QVector<int>, outputs);
    QFETCH(int, output);
    QFETCH(int, type);
    QFETCH(QVector<int>, expected);

    std::unique_ptr<Pxa::DPreset> preset = make(presetTypeId, inputs, outputs);
    Pxl::rebuildInputsFromOutputTypes(*preset, typeAddr("output", output), type);

    QCOMPARE(typesOf(*preset, "input"), expected);
    // The matrix has one input per device input, so it has to be resized together with them; types
    // without a matrix skip this.
    if (preset->description()->hasRoutingMatrix())
        QCOMPARE(preset->routingMatrix()->inputCount(), expected.size());
    // The output's own type is stored by the caller.
    QCOMPARE(typesOf(*preset, "output"), outputs);
}

// The inputs 3, 0 do not fit the outputs 0, 7 on purpose: a rebuild would give 0, 7, so it would
// be noticed if an address of an input started one.
void TestInputTypeRules::inputTypeWrittenToAnInputLeavesTheInputs()
{
    std::unique_ptr<Pxa::DPreset> preset = make(6500, {3, 0}, {0, 7});
    std::unique_ptr<Pxa::DPreset> before(preset->clone());
    Pxl::rebuildInputsFromOutputTypes(*preset, typeAddr("input", 1), 9);
    QVERIFY(Pxa::subtreesEqual(before->deviceItem(), preset->deviceItem()));
}

// A refused type must not leave a half-finished rebuild behind. With outputs 0 to 5 and one input,
// a rebuild would need six inputs, so a partial change would show in the comparison.
void TestInputTypeRules::refusedTypeLeavesThePresetAsItWas()
{
    std::unique_ptr<Pxa::DPreset> preset = make(6401, {0}, {0, 1, 2, 3, 4, 5});
    // The clone keeps the state before the call; the comparison afterwards covers the whole device
    // subtree.
    std::unique_ptr<Pxa::DPreset> before(preset->clone());
    QTest::ignoreMessage(QtWarningMsg, "Input type 26 refused for \"/device[0]/output[1]/inputtype[0]\"");
    QVERIFY_EXCEPTION_THROWN(Pxl::rebuildInputsFromOutputTypes(*preset, typeAddr("output", 1), 26),
                             Pxa::IllegalItemData);
    QVERIFY(Pxa::subtreesEqual(before->deviceItem(), preset->deviceItem()));
}

// Errors come in a fixed order: outputs whose type is not available, then repeated inputs, then
// input types no output uses, then output types without an input. The last two give one error per
// type, by ascending type.
void TestInputTypeRules::errors_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QVector<int>>("inputs");
    QTest::addColumn<QVector<int>>("outputs");
    QTest::addColumn<QVariant>("available"); // invalid: the context holds none
    QTest::addColumn<QStringList>("expected");

    // For the rows about inputs: it covers all their output types, so availability adds no error
    // there.
    const QVariant all = QVariant::fromValue(QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16});
    // Type 7 is available but not used, which is no error.
    QTest::newRow("inputs follow the outputs") << 6500 << QVector<int>{0, 3} << QVector<int>{3, 0, 3}
                                               << QVariant::fromValue(QList<int>{0, 3, 7}) << QStringList();
    QTest::newRow("6401 default") << 6401 << QVector<int>() << QVector<int>() << QVariant::fromValue(QList<int>{0})
                                  << QStringList();
    // With nothing available every output is reported, one record for each.
    QTest::newRow("empty list of available inputs")
        << 6500 << QVector<int>{0, 3} << QVector<int>{3, 0} << QVariant::fromValue(QList<int>())
        << QStringList{"available output[0]", "available output[1]"};
    // A context without a list gives the same errors as an empty list.
    QTest::newRow("no available inputs in the context")
        << 6500 << QVector<int>{0, 3} << QVector<int>{3, 0} << QVariant()
        << QStringList{"available output[0]", "available output[1]"};
    QTest::newRow("one output type not available")
        << 6500 << QVector<int>{0, 3} << QVector<int>{0, 3, 0} << QVariant::fromValue(QList<int>{0, 7})
        << QStringList{"available output[1]"};
    // The first input of type 3 is the valid one; each further input of that type is reported.
    QTest::newRow("two inputs of one type") << 6500 << QVector<int>{3, 0, 3, 3} << QVector<int>{0, 3} << all
                                            << QStringList{"input[2]", "input[3]"};
    // Input 2 repeats type 5 and is reported for that first. Type 5 has no output either, which is
    // reported once, on its first input.
    QTest::newRow("input type of no output") << 6500 << QVector<int>{0, 5, 5} << QVector<int>{0, 0} << all
                                             << QStringList{"input[2]", "input[1]"};
    // Outputs 1 and 2 both lack an input of type 7; the single record names the first of them.
    QTest::newRow("output type without input") << 6500 << QVector<int>{0} << QVector<int>{0, 7, 7} << all
                                               << QStringList{"output[1]"};
    // Sorted by type, not by index: unused 4 is input 2 and unused 9 is input 0, then missing 7 is
    // output 2 and missing 8 is output 1.
    QTest::newRow("one record per type in ascending type order")
        << 6500 << QVector<int>{9, 0, 4} << QVector<int>{0, 8, 7, 8} << all
        << QStringList{"input[2]", "input[0]", "output[2]", "output[1]"};
    // Type 0 is not available, which hits outputs 0 and 2. Input 1 repeats type 1, type 1 has no
    // output, and type 6 has no input.
    QTest::newRow("every kind in order")
        << 6500 << QVector<int>{1, 1, 0} << QVector<int>{0, 6, 0} << QVariant::fromValue(QList<int>{1, 6})
        << QStringList{"available output[0]", "available output[2]", "input[1]", "input[0]", "output[1]"};
    QTest::newRow("4000 has no input types") << 4000 << QVector<int>() << QVector<int>() << QVariant() << QStringList();
}

void TestInputTypeRules::errors()
{
    QFETCH(int, presetTypeId);
    QFETCH(QVector<int>, inputs);
    QFETCH(QVector<int>, outputs);
    QFETCH(QVariant, available);
    QFETCH(QStringList, expected);

    std::unique_ptr<Pxa::DPreset> preset = make(presetTypeId, inputs, outputs);
    // An invalid variant skips the call, so the context is left without a list.
    if (available.isValid())
        m_context->setAvailableInputs(available.value<QList<int>>());
    QCOMPARE(describe(Pxl::inputTypeErrors(*preset)), describe(records(expected)));
}

// Ties the two functions together: what the rebuild produces has to pass the error check.
void TestInputTypeRules::noInputRecordsAfterRebuild()
{
    std::unique_ptr<Pxa::DPreset> preset = make(6500, {4, 4, 0}, {0, 2, 9, 2});
    m_context->setAvailableInputs({0, 2, 4, 9});
    // Before the rebuild type 4 is repeated and unused, and types 2 and 9 have no input. All
    // output types are available, so the errors concern the inputs only.
    QVERIFY(!Pxl::inputTypeErrors(*preset).isEmpty());
    // Output 3 already has type 2, so the stored output types match the rebuilt inputs without a
    // further write.
    Pxl::rebuildInputsFromOutputTypes(*preset, typeAddr("output", 3), 2);
    QCOMPARE(describe(Pxl::inputTypeErrors(*preset)), QStringList());
}

HALCYRA_TEST_MAIN(TestInputTypeRules)
#include "tst_inputtyperules.moc"
