/*
 * Checks the output-editing functions of Pxl, and a few input-source helpers, against small device
 * trees. A test gets a new preset from make(), shapes its outputs with setLayout() from a string
 * such as "VPPV", calls one edit or query, and reads the result back with layoutOf() and
 * markersOf(). The layout string shows which outputs are physical, while the markers show which
 * original output ended up where. Tests of refused edits clone the device tree first and compare
 * whole subtrees afterwards, so a partial change fails too. Most tests are table driven, with a
 * _data() function that supplies the rows for the test of the same name.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/rules/inputsources.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

using Pxa::TIAddr;

namespace {

TIAddr addr(const QString &text)
{
    return TIAddr::fromString(text);
}

// Sets the outputs directly on the tree: one output per letter, "V" virtual,
// "P" physical. Each output's measurement-id is set to its index, so that tests
// can follow outputs that move.
void setLayout(Pxa::DPreset &preset, const QString &layout)
{
    Pxa::TreeItem *device = preset.deviceItem();
    // The child count is set before the loop so that every index the loop asks for exists.
    device->setChildCount(QStringLiteral("output"), layout.size());
    for (int i = 0; i < layout.size(); ++i) {
        Pxa::TreeItem *output = device->child(QStringLiteral("output"), i);
        // The flag is looked up with a null check because outputs of preset type 4000 have none. A
        // 'V' in the layout is silently dropped for such a preset, so its rows must use 'P' only.
        if (Pxa::TreeItem *flag = output->findChild(QStringLiteral("virtual")))
            flag->setValue(layout.at(i) == QLatin1Char('V'));
        // Written for every output, flag or not, so that moves can also be followed on presets
        // without virtual outputs. It overwrites whatever measurement-id the preset came with.
        output->child(QStringLiteral("measurement-id"))->setValue(i);
    }
}

// Reads the layout through isPhysicalOutputAt() and not from the flag itself, so an output without
// a virtual flag shows up as 'P'.
QString layoutOf(const Pxa::DPreset &preset)
{
    QString layout;
    for (int i = 0; i < Pxl::outputCount(preset); ++i)
        layout += Pxl::isPhysicalOutputAt(preset, i) ? QLatin1Char('P') : QLatin1Char('V');
    return layout;
}

// The measurement-id markers of setLayout, in output order; -1 for an output
// added since.
QList<int> markersOf(const Pxa::DPreset &preset, const QSet<int> &added = {})
{
    QList<int> markers;
    // The positions in added refer to the current layout, not the original one. After a physical
    // output is added at index 3 of "VPPVV", passing {3} gives 0, 1, 2, -1, 3, 4.
    for (int i = 0; i < Pxl::outputCount(preset); ++i)
        markers << (added.contains(i) ? -1 : preset.value(Pxl::outputAddr(i).child("measurement-id")).toInt());
    return markers;
}

// Writes one input type per output from index 0 up. The outputs must already exist and carry an
// inputtype child, so this is called after setLayout() and not for presets such as 4000. Outputs
// beyond the end of the list keep their type.
void setOutputTypes(Pxa::DPreset &preset, const QList<int> &types)
{
    for (int i = 0; i < types.size(); ++i)
        preset.item(Pxl::outputAddr(i).child("inputtype"))->setValue(types.at(i));
}

QList<int> outputTypes(const Pxa::DPreset &preset)
{
    QList<int> types;
    for (int i = 0; i < Pxl::outputCount(preset); ++i)
        types << preset.value(Pxl::outputAddr(i).child("inputtype")).toInt();
    return types;
}

} // namespace

// Physical and virtual outputs: counts, labels and the edits that add, remove
// and convert outputs, on the registry's default developer presets.
class TestOutputLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void countsAndLabels_data();
    void countsAndLabels();
    void labelsOutsideTheOutputs();
    void inputLabels_data();
    void inputLabels();
    void isOutputOff_data();
    void isOutputOff();

    void inputTypeFamilies_data();
    void inputTypeFamilies();
    void inputTypesCompatible_data();
    void inputTypesCompatible();
    void unionOfGroups();
    void propertyAsBool_data();
    void propertyAsBool();

    void addOutputs_data();
    void addOutputs();
    void addBeyondMaximumIsRefused_data();
    void addBeyondMaximumIsRefused();
    void virtualOutputsNeedTheFlag();
    void removeOutputs_data();
    void removeOutputs();
    void removeBelowMinimumIsRefused();
    void removePhysicalWithoutPhysicalOutput();
    void setPhysicalOutputCount_data();
    void setPhysicalOutputCount();
    void setPhysicalOutputCountRefusals_data();
    void setPhysicalOutputCountRefusals();
    void resetOutputMap_data();
    void resetOutputMap();
    void reapplyPresetRulesFollowsAvailableInputs_data();
    void reapplyPresetRulesFollowsAvailableInputs();
    void reapplyPresetRulesWithoutAvailableInputs();

private:
    // The default list offers input types 0 to 5. Tests that depend on what the context offers
    // pass their own list, and an empty list stands for a context that offers nothing.
    std::unique_ptr<Pxa::DPreset> make(int presetTypeId, const QList<int> &availableInputs = {0, 1, 2, 3, 4, 5});

    // Shared by all tests and filled once in initTestCase(). Only the presets made from it are
    // changed, and each test makes its own.
    std::unique_ptr<DeveloperPresets> m_presets;
};

// Qt Test runs this slot before the first test function, so make() can use m_presets without a
// check.
void TestOutputLayout::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

std::unique_ptr<Pxa::DPreset> TestOutputLayout::make(int presetTypeId, const QList<int> &availableInputs)
{
    // Each preset gets its own context, so the available inputs chosen by one test cannot carry
    // over into another.
    auto context = QSharedPointer<TestPresetContext>::create();
    context->setAvailableInputs(availableInputs);
    return m_presets->make(presetTypeId, context);
}

// Virtual LF numbers grow outwards from the physical outputs: in "VVPPV" index 0 is LF 2 and index
// 1 is LF 1. Physical numbers count positions after the leading virtual outputs, so index 2 is Out
// 1. In "VPVP" the virtual output in the middle takes up a position as well, which makes index 3
// Out 3 although it is only the second physical output.
void TestOutputLayout::countsAndLabels_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("physical");
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("trailing");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("shortLabels");

    QTest::newRow("6500 physical only") << 6500 << "PPP" << 3 << 0 << 0
                                        << QStringList{"Out 1", "Out 2", "Out 3"} << QStringList{"1", "2", "3"};
    QTest::newRow("6500 below and above the speaker")
        << 6500 << "VVPPV" << 2 << 2 << 1
        << QStringList{"Virtual LF 2", "Virtual LF 1", "Out 1", "Out 2", "Virtual HF 1"}
        << QStringList{"Virt LF 2", "Virt LF 1", "1", "2", "Virt HF 1"};
    QTest::newRow("6500 two above") << 6500 << "PVV" << 1 << 0 << 2
                                    << QStringList{"Out 1", "Virtual HF 1", "Virtual HF 2"}
                                    << QStringList{"1", "Virt HF 1", "Virt HF 2"};
    // With no physical output to separate below from above, all outputs count as leading, so the
    // labels are LF and the trailing count is 0 and not 3.
    QTest::newRow("6500 all virtual") << 6500 << "VVV" << 0 << 3 << 0
                                      << QStringList{"Virtual LF 3", "Virtual LF 2", "Virtual LF 1"}
                                      << QStringList{"Virt LF 3", "Virt LF 2", "Virt LF 1"};
    // A virtual output counts as trailing once a physical output lies before it.
    QTest::newRow("6500 out of order") << 6500 << "VPVP" << 2 << 1 << 1
                                       << QStringList{"Virtual LF 1", "Out 1", "Virtual HF 0", "Out 3"}
                                       << QStringList{"Virt LF 1", "1", "Virt HF 0", "3"};
    QTest::newRow("6401 default") << 6401 << "PPPPPP" << 6 << 0 << 0
                                  << QStringList{"Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6"}
                                  << QStringList{"1", "2", "3", "4", "5", "6"};
    QTest::newRow("4000 without virtual flag") << 4000 << "PP" << 2 << 0 << 0 << QStringList{"Out 1", "Out 2"}
                                               << QStringList{"1", "2"};
}

void TestOutputLayout::countsAndLabels()
{
    // QFETCH needs the same name and exactly the same type as the column added in the _data()
    // function; a mismatch stops the test at run time, not at compile time.
    QFETCH(int, presetTypeId);
    QFETCH(QString, layout);
    QFETCH(int, physical);
    QFETCH(int, leading);
    QFETCH(int, trailing);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, shortLabels);

    auto preset = make(presetTypeId);
    setLayout(*preset, layout);

    // Confirms first that the layout really was set up as the row says. Without this, wrong counts
    // or labels below could come from the setup and not from the functions under test.
    QCOMPARE(layoutOf(*preset), layout);
    QCOMPARE(Pxl::physicalOutputCount(*preset), physical);
    QCOMPARE(Pxl::leadingVirtualOutputCount(*preset), leading);
    QCOMPARE(Pxl::trailingVirtualOutputCount(*preset), trailing);
    QStringList actual;
    QStringList actualShort;
    QStringList actualChannel;
    for (int i = 0; i < layout.size(); ++i) {
        actual << Pxl::outputChannelLabel(*preset, i);
        actualShort << Pxl::shortOutputChannelLabel(*preset, i);
        // The lookup by address must give the same text as the lookup by index, which is why both
        // are compared with the same labels.
        actualChannel << Pxl::channelLabel(*preset, Pxl::outputAddr(i));
    }
    QCOMPARE(actual, labels);
    QCOMPARE(actualShort, shortLabels);
    QCOMPARE(actualChannel, labels);
}

void TestOutputLayout::labelsOutsideTheOutputs()
{
    auto preset = make(6500);
    setLayout(*preset, QStringLiteral("PP"));
    QCOMPARE(Pxl::outputChannelLabel(*preset, 2), QString());
    QCOMPARE(Pxl::outputChannelLabel(*preset, -1), QString());
    QCOMPARE(Pxl::shortOutputChannelLabel(*preset, -1), QStringLiteral("-?-"));
    QCOMPARE(Pxl::shortOutputChannelLabel(*preset, 2), QStringLiteral("???"));
    QCOMPARE(Pxl::channelLabel(*preset, TIAddr()), QString());
}

void TestOutputLayout::inputLabels_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("inputType"); // -1: leave the default
    QTest::addColumn<QString>("label");

    QTest::newRow("6500 Dante 1+2") << 6500 << 14 << "Dante 1+2";
    QTest::newRow("6500 device setting 1") << 6500 << 0 << "Device Setting 1";
    QTest::newRow("6500 AES 3+4") << 6500 << 25 << "AES 3+4";
    QTest::newRow("6500 off") << 6500 << 16 << "Off";
    // Presets 4000 and 2000 have no inputtype child on their inputs, so these rows pass -1 to skip
    // the write and expect the plain numbered label: index 0 becomes "In 1".
    QTest::newRow("4000 without input type") << 4000 << -1 << "In 1";
    QTest::newRow("2000 without input type") << 2000 << -1 << "In 1";
}

void TestOutputLayout::inputLabels()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, inputType);
    QFETCH(QString, label);

    auto preset = make(presetTypeId);
    const TIAddr input = addr("/device/input[0]");
    if (inputType >= 0)
        preset->item(input.child("inputtype"))->setValue(inputType);
    QCOMPARE(Pxl::inputChannelLabel(*preset, 0), label);
    QCOMPARE(Pxl::channelLabel(*preset, input), label);
}

// An output counts as off only through its input type, here 16. An output without an input type
// can therefore not be off, which the 4000 row checks.
void TestOutputLayout::isOutputOff_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<int>("inputType");
    QTest::addColumn<bool>("off");

    QTest::newRow("6500 off") << 6500 << 16 << true;
    QTest::newRow("6500 analog 1") << 6500 << 3 << false;
    QTest::newRow("6401 off") << 6401 << 16 << true;
    QTest::newRow("4000 without input type") << 4000 << -1 << false;
}

void TestOutputLayout::isOutputOff()
{
    QFETCH(int, presetTypeId);
    QFETCH(int, inputType);
    QFETCH(bool, off);

    auto preset = make(presetTypeId);
    if (inputType >= 0)
        preset->item(addr("/device/output[0]/inputtype"))->setValue(inputType);
    QCOMPARE(Pxl::isOutputOff(*preset, 0), off);
}

// A family holds the type itself and, for some single types, the sum that contains it: 0 gives {0,
// 2} and 12 gives {12, 15}. It does not work the other way round, so sum 2 gives only {2}. The
// sources go down instead: sum 2 is made of 0 and 1, and a single type is its own source. Off has
// no sources but still belongs to its own family. The rows from 17 up expect a family of one.
void TestOutputLayout::inputTypeFamilies_data()
{
    QTest::addColumn<int>("inputType");
    QTest::addColumn<QSet<int>>("family");
    QTest::addColumn<QVector<int>>("sources");

    QTest::newRow("User1") << 0 << QSet<int>{0, 2} << QVector<int>{0};
    QTest::newRow("User2") << 1 << QSet<int>{1, 2} << QVector<int>{1};
    QTest::newRow("UserSum") << 2 << QSet<int>{2} << QVector<int>{0, 1};
    QTest::newRow("Analog2") << 4 << QSet<int>{4, 5} << QVector<int>{4};
    QTest::newRow("AnalogSum") << 5 << QSet<int>{5} << QVector<int>{3, 4};
    QTest::newRow("AnalogDrc") << 6 << QSet<int>{6} << QVector<int>{6};
    QTest::newRow("Aes1") << 7 << QSet<int>{7, 9} << QVector<int>{7};
    QTest::newRow("AesSum") << 9 << QSet<int>{9} << QVector<int>{7, 8};
    QTest::newRow("Ultimo2") << 11 << QSet<int>{11, 14} << QVector<int>{11};
    QTest::newRow("Ultimo3") << 12 << QSet<int>{12, 15} << QVector<int>{12};
    QTest::newRow("UltimoSum12") << 14 << QSet<int>{14} << QVector<int>{10, 11};
    QTest::newRow("UltimoSum34") << 15 << QSet<int>{15} << QVector<int>{12, 13};
    QTest::newRow("Off") << 16 << QSet<int>{16} << QVector<int>{};
    QTest::newRow("User3") << 17 << QSet<int>{17} << QVector<int>{17};
    QTest::newRow("UserSum34") << 19 << QSet<int>{19} << QVector<int>{17, 18};
    QTest::newRow("AnalogSum34") << 22 << QSet<int>{22} << QVector<int>{20, 21};
    QTest::newRow("AesSum34") << 25 << QSet<int>{25} << QVector<int>{23, 24};
}

void TestOutputLayout::inputTypeFamilies()
{
    QFETCH(int, inputType);
    QFETCH(QSet<int>, family);
    QFETCH(QVector<int>, sources);

    QCOMPARE(Pxl::userInputIdFamily(inputType), family);
    QCOMPARE(Pxl::inputSourcesOfInputType(inputType), sources);
    // The set variant must agree with the ordered list, so the expected set is built from the same
    // column and not listed a second time.
    QCOMPARE(Pxl::inputSourceSet(inputType), QSet<int>(sources.cbegin(), sources.cend()));
}

// The relation is directed: the type of b must lie in the family of a. With a of type 0 and b of
// type 2, family {0, 2} contains 2 and the pair is compatible; swapped, family {2} does not
// contain 0. Two existing items without input types are compatible, but a missing item never is,
// even on a preset that has no input types.
void TestOutputLayout::inputTypesCompatible_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("compatible");

    // Output types of the 6500 preset: 0 (User1), 2 (UserSum), 3 (Analog1).
    QTest::newRow("sum feeds its single type") << 6500 << "/device/output[0]" << "/device/output[1]" << true;
    QTest::newRow("single does not feed the sum") << 6500 << "/device/output[1]" << "/device/output[0]" << false;
    QTest::newRow("other family") << 6500 << "/device/output[0]" << "/device/output[2]" << false;
    QTest::newRow("same item") << 6500 << "/device/output[2]" << "/device/output[2]" << true;
    QTest::newRow("input and output") << 6500 << "/device/input[0]" << "/device/output[1]" << true;
    QTest::newRow("a missing") << 6500 << "/device/output[3]" << "/device/output[0]" << false;
    QTest::newRow("b missing") << 6500 << "/device/output[0]" << "/device/output[3]" << false;
    QTest::newRow("without input types") << 4000 << "/device/output[0]" << "/device/output[1]" << true;
    QTest::newRow("without input types, b missing") << 4000 << "/device/output[0]" << "/device/output[3]" << false;
}

void TestOutputLayout::inputTypesCompatible()
{
    QFETCH(int, presetTypeId);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, compatible);

    auto preset = make(presetTypeId);
    // Three outputs exactly, so that output[3] in the rows is an address with nothing behind it.
    setLayout(*preset, QStringLiteral("PPP"));
    if (presetTypeId == 6500) {
        setOutputTypes(*preset, {0, 2, 3});
        preset->item(addr("/device/input[0]/inputtype"))->setValue(0);
    }
    QCOMPARE(Pxl::inputTypesCompatible(*preset, addr(a), addr(b)), compatible);
}

void TestOutputLayout::unionOfGroups()
{
    QCOMPARE(Pxl::unionOfGroups({}), QSet<int>());
    // Covers an empty group and the value 1 occurring in two groups. The parentheses around the
    // expected set are needed because the preprocessor would otherwise split the macro argument at
    // the commas inside the braces.
    QCOMPARE(Pxl::unionOfGroups({{0, 1}, {}, {1, 5}, {7}}), (QSet<int>{0, 1, 5, 7}));
}

// The default counts only when the child is missing. In each row with a value the default is the
// opposite of the expected result, so an implementation that wrongly fell back to the default
// would fail. Text is false when it is empty, "0" or "false" in any letter case; a number is false
// when it is 0.
void TestOutputLayout::propertyAsBool_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QVariant>("value"); // invalid: leave the child as it is
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("bool true") << "auto-pre-delay" << QVariant(true) << false << true;
    QTest::newRow("bool false, default true") << "auto-pre-delay" << QVariant(false) << true << false;
    QTest::newRow("empty text") << "name" << QVariant(QString()) << true << false;
    QTest::newRow("text 0") << "name" << QVariant(QStringLiteral("0")) << true << false;
    QTest::newRow("text FaLsE") << "name" << QVariant(QStringLiteral("FaLsE")) << true << false;
    QTest::newRow("other text") << "name" << QVariant(QStringLiteral("Speaker")) << false << true;
    QTest::newRow("number 0") << "measurement-mic-distance" << QVariant(0.0) << true << false;
    QTest::newRow("number 2.5") << "measurement-mic-distance" << QVariant(2.5) << false << true;
    QTest::newRow("missing child, default true") << "virtual" << QVariant() << true << true;
    QTest::newRow("missing child, default false") << "virtual" << QVariant() << false << false;
}

void TestOutputLayout::propertyAsBool()
{
    QFETCH(QString, tag);
    QFETCH(QVariant, value);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);

    auto preset = make(6500);
    Pxa::TreeItem *device = preset->deviceItem();
    // An invalid value means that the child does not exist on this preset, so nothing may be
    // written and the lookup in propertyAsBool() has to cope with the gap.
    if (value.isValid())
        device->child(tag)->setValue(value);
    QCOMPARE(Pxa::propertyAsBool(device, tag, defaultValue), expected);
}

// A new physical output goes directly after the last physical one: "VPPVV" becomes "VPPPVV" with
// the new output at index 3. If there is no physical output it goes to the end, so the virtual
// outputs already there stay below it. Virtual outputs are added at the outer ends, append for
// above and prepend for below.
void TestOutputLayout::addOutputs_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expectedLayout");
    QTest::addColumn<int>("newIndex");

    QTest::newRow("physical after physical") << 6500 << "PP" << "physical" << "PPP" << 2;
    QTest::newRow("physical before the virtual outputs above")
        << 6500 << "VPPVV" << "physical" << "VPPPVV" << 3;
    QTest::newRow("physical after virtual outputs below") << 6500 << "VV" << "physical" << "VVP" << 2;
    QTest::newRow("physical on 4000") << 4000 << "PP" << "physical" << "PPP" << 2;
    QTest::newRow("virtual above") << 6500 << "VPP" << "append" << "VPPV" << 3;
    QTest::newRow("virtual below") << 6500 << "PPV" << "prepend" << "VPPV" << 0;
}

void TestOutputLayout::addOutputs()
{
    QFETCH(int, presetTypeId);
    QFETCH(QString, layout);
    QFETCH(QString, edit);
    QFETCH(QString, expectedLayout);
    QFETCH(int, newIndex);

    auto preset = make(presetTypeId);
    setLayout(*preset, layout);
    if (edit == QLatin1String("physical"))
        Pxl::addPhysicalOutput(*preset);
    else if (edit == QLatin1String("append"))
        Pxl::appendVirtualOutput(*preset);
    else
        Pxl::prependVirtualOutput(*preset);

    QCOMPARE(layoutOf(*preset), expectedLayout);
    // The other outputs keep their order and contents; the new one has the defaults.
    QList<int> expectedMarkers;
    for (int i = 0; i < layout.size(); ++i)
        expectedMarkers << i;
    // Builds the expected order from the original one: for "VPPVV" and index 3, the list 0, 1, 2,
    // 3, 4 becomes 0, 1, 2, -1, 3, 4.
    expectedMarkers.insert(newIndex, -1);
    QCOMPARE(markersOf(*preset, {newIndex}), expectedMarkers);
    // markersOf() hides the value of the new output behind -1, so it is read here on its own. At
    // index 3 of "VPPPVV" a copy of a neighbour would show 2 or 3, not the default 0.
    QCOMPARE(preset->value(Pxl::outputAddr(newIndex).child("measurement-id")).toInt(), 0);
}

// Each layout is already full: six outputs on 6500 and 6401, four on 2000. The row with "PPPPPV"
// shows that virtual outputs count towards the limit, so a physical output is refused although
// only five are physical.
void TestOutputLayout::addBeyondMaximumIsRefused_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("edit");

    QTest::newRow("6500 physical") << 6500 << "PPPPPV" << "physical";
    QTest::newRow("6500 append") << 6500 << "PPPPPP" << "append";
    QTest::newRow("6500 prepend") << 6500 << "PPPPPP" << "prepend";
    QTest::newRow("6401 physical") << 6401 << "PPPPPP" << "physical";
    QTest::newRow("2000 physical") << 2000 << "PPPP" << "physical";
}

void TestOutputLayout::addBeyondMaximumIsRefused()
{
    QFETCH(int, presetTypeId);
    QFETCH(QString, layout);
    QFETCH(QString, edit);

    auto preset = make(presetTypeId);
    setLayout(*preset, layout);
    // The clone belongs to the caller, hence the unique_ptr. It has to be taken after setLayout()
    // and before the edit, or the comparison at the end would prove nothing.
    std::unique_ptr<Pxa::TreeItem> before(preset->deviceItem()->clone());
    if (edit == QLatin1String("physical"))
        QVERIFY_EXCEPTION_THROWN(Pxl::addPhysicalOutput(*preset), Pxa::IllegalChildArraySizeError);
    else if (edit == QLatin1String("append"))
        QVERIFY_EXCEPTION_THROWN(Pxl::appendVirtualOutput(*preset), Pxa::IllegalChildArraySizeError);
    else
        QVERIFY_EXCEPTION_THROWN(Pxl::prependVirtualOutput(*preset), Pxa::IllegalChildArraySizeError);
    QVERIFY(Pxa::subtreesEqual(before.get(), preset->deviceItem()));
}

void TestOutputLayout::virtualOutputsNeedTheFlag()
{
    auto preset = make(4000);
    setLayout(*preset, QStringLiteral("PP"));
    // The expected warning has to be announced before the call that emits it, and each
    // announcement covers one message, so it is repeated for the second call. Qt Test fails the
    // test if an announced message does not arrive.
    QTest::ignoreMessage(QtWarningMsg,
                         "Cannot add a virtual output: outputs of preset type 4000 have no virtual flag");
    Pxl::appendVirtualOutput(*preset);
    QTest::ignoreMessage(QtWarningMsg,
                         "Cannot add a virtual output: outputs of preset type 4000 have no virtual flag");
    Pxl::prependVirtualOutput(*preset);
    QCOMPARE(markersOf(*preset), (QList<int>{0, 1}));
}

// The markers list the outputs that must survive. Removing a physical output takes the last
// physical one and not the last output: "VPPV" loses index 2 and keeps 0, 1, 3, while removing the
// last output keeps 0, 1, 2.
void TestOutputLayout::removeOutputs_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QList<int>>("markers");

    QTest::newRow("last physical before virtual above") << 6500 << "VPPV" << "physical" << QList<int>{0, 1, 3};
    QTest::newRow("last physical, none above") << 6500 << "VPP" << "physical" << QList<int>{0, 1};
    QTest::newRow("physical on 4000") << 4000 << "PPP" << "physical" << QList<int>{0, 1};
    QTest::newRow("last output") << 6500 << "VPPV" << "last" << QList<int>{0, 1, 2};
    QTest::newRow("first output") << 6500 << "VPPV" << "first" << QList<int>{1, 2, 3};
    QTest::newRow("last output on 4000") << 4000 << "PPP" << "last" << QList<int>{0, 1};
    QTest::newRow("first output on 2000") << 2000 << "PPP" << "first" << QList<int>{1, 2};
}

void TestOutputLayout::removeOutputs()
{
    QFETCH(int, presetTypeId);
    QFETCH(QString, layout);
    QFETCH(QString, edit);
    QFETCH(QList<int>, markers);

    auto preset = make(presetTypeId);
    setLayout(*preset, layout);
    if (edit == QLatin1String("physical"))
        Pxl::removePhysicalOutput(*preset);
    else if (edit == QLatin1String("last"))
        Pxl::removeLastOutput(*preset);
    else
        Pxl::removeFirstOutput(*preset);
    QCOMPARE(markersOf(*preset), markers);
}

// An output array at its minimum size throws, whichever end the output would be taken from. The
// three attempts share one preset, so the final layout check covers all of them.
void TestOutputLayout::removeBelowMinimumIsRefused()
{
    auto preset = make(6500);
    setLayout(*preset, QStringLiteral("P"));
    QVERIFY_EXCEPTION_THROWN(Pxl::removePhysicalOutput(*preset), Pxa::IllegalChildArraySizeError);
    QVERIFY_EXCEPTION_THROWN(Pxl::removeLastOutput(*preset), Pxa::IllegalChildArraySizeError);
    QVERIFY_EXCEPTION_THROWN(Pxl::removeFirstOutput(*preset), Pxa::IllegalChildArraySizeError);
    QCOMPARE(layoutOf(*preset), QStringLiteral("P"));

    // Preset 6401 has a minimum of six outputs, which is also its maximum, so even one removal
    // from the default layout is refused.
    auto fixed = make(6401);
    QVERIFY_EXCEPTION_THROWN(Pxl::removePhysicalOutput(*fixed), Pxa::IllegalChildArraySizeError);
    QCOMPARE(Pxl::outputCount(*fixed), 6);
}

// Having no physical output to remove is answered with a warning and an unchanged layout, not with
// an exception, although two outputs would be enough to remove one.
void TestOutputLayout::removePhysicalWithoutPhysicalOutput()
{
    auto preset = make(6500);
    setLayout(*preset, QStringLiteral("VV"));
    QTest::ignoreMessage(QtWarningMsg, "Cannot remove a physical output: the preset has none");
    Pxl::removePhysicalOutput(*preset);
    QCOMPARE(markersOf(*preset), (QList<int>{0, 1}));
}

// To reach a higher count, virtual outputs below are converted first, from the inside out, then
// those above, and only then are outputs added. "VVPPV" with 3 becomes "VPPPV", with 5 "PPPPP";
// "VPV" with 4 converts both virtual outputs and adds one. To reach a lower count, physical
// outputs become virtual from the top down: "VVPPV" with 1 becomes "VVPVV". The total number of
// outputs never shrinks.
void TestOutputLayout::setPhysicalOutputCount_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expectedLayout");
    QTest::addColumn<int>("added"); // outputs appended after the original ones

    QTest::newRow("same count") << 6500 << "VVPPV" << 2 << "VVPPV" << 0;
    QTest::newRow("innermost below first") << 6500 << "VVPPV" << 3 << "VPPPV" << 0;
    QTest::newRow("all below") << 6500 << "VVPPV" << 4 << "PPPPV" << 0;
    QTest::newRow("then above") << 6500 << "VVPPV" << 5 << "PPPPP" << 0;
    QTest::newRow("outermost physical becomes virtual") << 6500 << "VVPPV" << 1 << "VVPVV" << 0;
    QTest::newRow("no physical left") << 6500 << "VVPPV" << 0 << "VVVVV" << 0;
    QTest::newRow("converts, then adds") << 6500 << "VPV" << 4 << "PPPP" << 1;
    QTest::newRow("adds physical outputs") << 6500 << "PP" << 4 << "PPPP" << 2;
    QTest::newRow("4000 adds") << 4000 << "P" << 3 << "PPP" << 2;
    QTest::newRow("4000 same count") << 4000 << "PP" << 2 << "PP" << 0;
}

void TestOutputLayout::setPhysicalOutputCount()
{
    QFETCH(int, presetTypeId);
    QFETCH(QString, layout);
    QFETCH(int, n);
    QFETCH(QString, expectedLayout);
    QFETCH(int, added);

    auto preset = make(presetTypeId);
    setLayout(*preset, layout);
    std::unique_ptr<Pxa::TreeItem> before(preset->deviceItem()->clone());
    Pxl::setPhysicalOutputCount(*preset, n);

    QCOMPARE(layoutOf(*preset), expectedLayout);
    QCOMPARE(Pxl::physicalOutputCount(*preset), n);
    QSet<int> addedOutputs;
    QList<int> expectedMarkers;
    for (int i = 0; i < layout.size(); ++i)
        expectedMarkers << i;
    // Converted outputs keep their place and marker; added ones come after all the originals. For
    // "VPV" with 4 the expected markers are 0, 1, 2, -1.
    for (int i = 0; i < added; ++i) {
        addedOutputs << layout.size() + i;
        expectedMarkers << -1;
    }
    QCOMPARE(markersOf(*preset, addedOutputs), expectedMarkers);
    // An unchanged layout means that the requested count was already there. The whole device tree
    // must then be the same as before, not just the physical and virtual pattern.
    if (expectedLayout == layout)
        QVERIFY(Pxa::subtreesEqual(before.get(), preset->deviceItem()));
}

// Covers both ways of refusing: an exception when the array would grow too large, and a warning
// for the other cases. "VPPPP" with 7 has a virtual output that could be converted first, so the
// row also shows that nothing is converted before the refusal.
void TestOutputLayout::setPhysicalOutputCountRefusals_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QList<int>>("availableInputs");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("warning"); // empty: IllegalChildArraySizeError

    QTest::newRow("negative count") << 6500 << "VPP" << QList<int>{0} << -1 << "Cannot set -1 physical outputs";
    QTest::newRow("beyond the maximum") << 6500 << "VPPPP" << QList<int>{0} << 7 << "";
    QTest::newRow("fewer without virtual flag")
        << 4000 << "PP" << QList<int>{0} << 1
        << "Cannot keep only 1 physical outputs: outputs of preset type 4000 have no virtual flag";
    QTest::newRow("more without available inputs")
        << 6500 << "PP" << QList<int>{} << 3
        << "Cannot reapply the preset rules: the preset context offers no input types for the outputs";
}

void TestOutputLayout::setPhysicalOutputCountRefusals()
{
    QFETCH(int, presetTypeId);
    QFETCH(QString, layout);
    QFETCH(QList<int>, availableInputs);
    QFETCH(int, n);
    QFETCH(QString, warning);

    auto preset = make(presetTypeId, availableInputs);
    setLayout(*preset, layout);
    std::unique_ptr<Pxa::TreeItem> before(preset->deviceItem()->clone());
    if (warning.isEmpty()) {
        QVERIFY_EXCEPTION_THROWN(Pxl::setPhysicalOutputCount(*preset, n), Pxa::IllegalChildArraySizeError);
    } else {
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
        Pxl::setPhysicalOutputCount(*preset, n);
    }
    QVERIFY(Pxa::subtreesEqual(before.get(), preset->deviceItem()));
}

// The map of preset 2000 has four entries, and the outputs fill it from the end. Entry i becomes i
// - (4 - outputs), or -1 where that is negative: with two outputs, entries 2 and 3 become 0 and 1
// and the first two become -1.
void TestOutputLayout::resetOutputMap_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QList<int>>("map");

    QTest::newRow("one output") << 1 << QList<int>{-1, -1, -1, 0};
    QTest::newRow("two outputs") << 2 << QList<int>{-1, -1, 0, 1};
    QTest::newRow("four outputs") << 4 << QList<int>{0, 1, 2, 3};
}

void TestOutputLayout::resetOutputMap()
{
    QFETCH(int, outputs);
    QFETCH(QList<int>, map);

    auto preset = make(2000);
    setLayout(*preset, QString(outputs, QLatin1Char('P')));
    // Fills the map with 3, 2, 1, 0, which matches none of the expected maps, so a reset that did
    // nothing would fail in every row.
    for (int i = 0; i < 4; ++i)
        preset->item(addr(QStringLiteral("/device/output-map[%1]").arg(i)))->setValue(3 - i);
    Pxl::resetOutputMap(*preset);
    QList<int> actual;
    for (int value : Pxl::intValuesAt(*preset, Pxa::parseAddressPatterns("/device/output-map[*]")))
        actual << value;
    QCOMPARE(actual, map);
}

void TestOutputLayout::reapplyPresetRulesFollowsAvailableInputs_data()
{
    QTest::addColumn<QList<int>>("availableInputs");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("all offered") << QList<int>{0, 1, 2, 3} << QList<int>{3, 0, 2} << QList<int>{3, 0, 2};
    // Type 11 is offered and stays. Types 3 and 16 are not offered, and both become 10, the first
    // entry of the list, so the order of the available inputs matters and even an output that is
    // off gets a new type.
    QTest::newRow("first offered replaces the others")
        << QList<int>{10, 11, 14} << QList<int>{3, 11, 16} << QList<int>{10, 11, 10};
}

void TestOutputLayout::reapplyPresetRulesFollowsAvailableInputs()
{
    QFETCH(QList<int>, availableInputs);
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, expected);

    auto preset = make(6500, availableInputs);
    setLayout(*preset, QStringLiteral("PPP"));
    setOutputTypes(*preset, types);
    Pxl::reapplyPresetRules(*preset);
    QCOMPARE(outputTypes(*preset), expected);
    QCOMPARE(Pxl::outputCount(*preset), 3);
}

// With no input types on offer there is nothing to replace the current types with, so the call
// must warn and leave types 3 and 4 and the rest of the device tree alone.
void TestOutputLayout::reapplyPresetRulesWithoutAvailableInputs()
{
    auto preset = make(6500, {});
    setLayout(*preset, QStringLiteral("PP"));
    setOutputTypes(*preset, {3, 4});
    std::unique_ptr<Pxa::TreeItem> before(preset->deviceItem()->clone());
    QTest::ignoreMessage(QtWarningMsg,
                         "Cannot reapply the preset rules: the preset context offers no input types for the outputs");
    Pxl::reapplyPresetRules(*preset);
    QVERIFY(Pxa::subtreesEqual(before.get(), preset->deviceItem()));

    // Presets without input types do not need the context's inputs.
    auto crossover = make(4000, {});
    setLayout(*crossover, QStringLiteral("PP"));
    Pxl::reapplyPresetRules(*crossover);
    QCOMPARE(Pxl::outputCount(*crossover), 2);
}

// The moc file is included below because the Q_OBJECT class is declared in a .cpp file; its
// meta-object code has to be compiled here, after the class definition.
HALCYRA_TEST_MAIN(TestOutputLayout)
#include "tst_outputlayout.moc"
