/*
 * Checks how a user preset is shaped from a base preset and how values travel between the two,
 * with user items standing, in order, for the base items marked is-special. Many tests build a
 * base with makeBase(), derive a user preset with makeUser(), change one of them and compare
 * counts, messages or whole-preset snapshots. Adapting has to come before applying, restoring or
 * verifying, because those expect the counts that adapting sets up. Table-driven tests take their
 * rows from the matching _data() function. The preset factory and one context for base presets are
 * created once and shared, while presets are made afresh for each test run.
 */
#include <QtTest>

#include "pxa/converter/binaryconverter.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/rules/userpresetdescription.h"
#include "pxl/userpresets/pup.h"
#include "support/developerpresets.h"
#include "support/imagebytes.h"
#include "support/logcapture.h"
#include "support/presetinspection.h"
#include "support/testmain.h"
#include "support/treetesthelpers.h"

using Pxa::DPreset;
using Pxa::TIAddr;
using Pxa::TreeItem;

namespace {

TIAddr in(int i)
{
    return TIAddr{"device", "input", i};
}

TIAddr out(int o)
{
    return TIAddr{"device", "output", o};
}

// The default index 0 suits children that occur once, so child(in(2), "gain") addresses the gain
// of input 2 without naming an index.
TIAddr child(const TIAddr &parent, const char *tag, int index = 0)
{
    return parent.child(QString::fromLatin1(tag), index);
}

// Turns a failure into text that can be compared by returning what() of the Pxa::Exception that f
// throws. An empty result means that f returned normally, so a row that expects a message also
// fails when nothing is thrown. Exceptions not derived from Pxa::Exception pass through to the
// caller.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Pxa::Exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Flags of the eq or filter items of one channel: is-special of each.
void setSpecials(TreeItem *channel, const char *tag, const QVector<bool> &specials)
{
    // The list ends up with exactly one item per flag: {true, false, true} leaves three items, the
    // first and third of them special.
    channel->setChildCount(QString::fromLatin1(tag), specials.size());
    for (int k = 0; k < specials.size(); ++k)
        channel->child(QString::fromLatin1(tag), k)->setChildValue("is-special", specials.at(k));
}

// A user preset with 4 inputs of 3 EQs each and all three stereo links.
std::unique_ptr<DPreset> linkedInputs(DeveloperPresets &presets, const QVector<bool> &links)
{
    std::unique_ptr<DPreset> user = presets.make(6501);
    user->setChildCount(TIAddr{"device"}, "input", 4);
    user->setChildCount(TIAddr{"device"}, "stereo-link", 3);
    for (int i = 0; i < 4; ++i) {
        user->setChildCount(in(i), "eq", 3);
        // Inputs that a user preset gains start at -48 dB, so the gains are levelled here to give
        // all four inputs the same starting point.
        user->setValue(child(in(i), "gain"), 0.0);
    }
    // The links are set last, after the gain writes, so that those writes run before the row's
    // links are switched on. value(k) gives false for a link that the row leaves out.
    for (int k = 0; k < 3; ++k)
        user->setValue(TIAddr{"device", "stereo-link", k}, links.value(k));
    return user;
}

} // namespace

// User presets relative to their base preset: the user preset description,
// reshaping, applying, restoring and checking against a base preset, the
// biquads of user filters, structure comparison and the trip through an
// image.
class TestUserPresets : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() before the first test, then runs the private slots in the order
    // declared here. A slot with a partner ending in _data runs once per row of that table. A new
    // test has to be declared in this section to be run.
    void initTestCase();

    void adaptShapesUserPreset_data();
    void adaptShapesUserPreset();
    void adaptKeepsValuesAndAddsInputsAtMinus48();
    void adaptLogs();
    void adaptRefusesBaseBeyondUserLimits();
    void stereoLinkedInputs_data();
    void stereoLinkedInputs();
    void characteristicAdaptsOrder_data();
    void characteristicAdaptsOrder();

    void verifyStructure_data();
    void verifyStructure();
    void applyMatchesDirectEdit();
    void applyAndRestoreFailures_data();
    void applyAndRestoreFailures();
    void restoreUnlinksBeforeCopying();
    void restoreThenApplyLeavesBaseUnchanged();

    void baseBiquadIndexes_data();
    void baseBiquadIndexes();
    void basePresetReference_data();
    void basePresetReference();
    void hasSameStructure_data();
    void hasSameStructure();
    void hasUserInput_data();
    void hasUserInput();

    void adaptedPresetThroughImage();
    void normalizeThroughBinaryKeepsBasePreset();
    void userAmpIdentity();

private:
    // Base preset: inputs 0..3 with special EQs {T,F,T}, {T}, none, none;
    // output 0 user-controllable, limiter-configurable, EQs {T,F,T,T},
    // filters {T max 4, F, T max 2}; output 1 neither, nothing special;
    // output 2 user-controllable with one special EQ behind a plain one and one
    // special filter of max-order 6.
    std::unique_ptr<DPreset> makeBase();
    // A user preset adapted to a copy of base, which its context holds.
    std::unique_ptr<DPreset> makeUser(const DPreset &base);

    // Source of the presets and of the converter registry. It exists only from initTestCase() on,
    // so nothing may use it earlier, such as in a constructor.
    std::unique_ptr<DeveloperPresets> m_presets;
    // Shared by the base presets only. User presets get a Pxl::UserPresetContext of their own
    // where a test needs one, since that is what holds the base preset.
    QSharedPointer<TestPresetContext> m_context;
};

void TestUserPresets::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
    m_context = QSharedPointer<TestPresetContext>::create();
}

// Plain items between special ones make the index mapping visible: with EQs {T,F,T,T} on output 0,
// user EQs 0, 1 and 2 stand for base EQs 0, 2 and 3, so a mapping by plain index would hit the
// wrong item. Output 1 and inputs 2 and 3 supply the zero counts. The expected counts, addresses
// and biquad numbers in the tests below follow from this layout, so changing a flag here means
// recalculating them.
std::unique_ptr<DPreset> TestUserPresets::makeBase()
{
    std::unique_ptr<DPreset> base = m_presets->make(6500, m_context);
    base->setValue(TIAddr{"device", "name"}, QStringLiteral("Base"));
    TreeItem *device = base->deviceItem();
    device->setChildCount("input", 4);
    device->setChildCount("stereo-link", 3);
    device->setChildCount("output", 3);
    setSpecials(device->child("input", 0), "eq", {true, false, true});
    setSpecials(device->child("input", 1), "eq", {true});

    TreeItem *o0 = device->child("output", 0);
    o0->setChildValue("is-special", true);
    o0->setChildValue("limiter-configurable", true);
    setSpecials(o0, "eq", {true, false, true, true});
    setSpecials(o0, "filter", {true, false, true});
    // Half the max-order is the number of biquads a special filter takes, so 4 reserves two and 2
    // reserves one. The plain filter between them takes none in the user numbering.
    o0->child("filter", 0)->setChildValue("max-order", 4);
    o0->child("filter", 2)->setChildValue("max-order", 2);

    TreeItem *o2 = device->child("output", 2);
    o2->setChildValue("is-special", true);
    setSpecials(o2, "eq", {false, true});
    setSpecials(o2, "filter", {true});
    o2->child("filter", 0)->setChildValue("max-order", 6);
    return base;
}

// Returns a preset that is ready for applying, restoring and biquad numbering. Its values are
// still its own, though: the shape comes from base, but base's values arrive only with
// restoreDefaultValues().
std::unique_ptr<DPreset> TestUserPresets::makeUser(const DPreset &base)
{
    std::unique_ptr<DPreset> user = m_presets->make(6501);
    auto context = QSharedPointer<Pxl::UserPresetContext>::create();
    // The context keeps a separate clone, so edits made to base after this call do not reach it.
    // Tests that want both copies to agree edit base before calling makeUser().
    context->setBasePreset(base.clone());
    user->setContext(context);
    Pxl::Pup::adaptUserPresetToBasePreset(*user, base);
    return user;
}

// The expected counts are the numbers of special items in makeBase(): output 0 has three of four
// EQs and two of three filters. Limiters depend on limiter-configurable alone, which is why output
// 2 is active and still has none.
void TestUserPresets::adaptShapesUserPreset_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("eqs");
    QTest::addColumn<int>("filters");
    QTest::addColumn<int>("limiters"); // each of peak, rms, impedance, maxw, extgain
    QTest::newRow("output 0") << 0 << true << 3 << 2 << 1;
    QTest::newRow("output 1") << 1 << false << 0 << 0 << 0;
    QTest::newRow("output 2") << 2 << true << 1 << 1 << 0;
}

void TestUserPresets::adaptShapesUserPreset()
{
    QFETCH(int, output);
    QFETCH(bool, active);
    QFETCH(int, eqs);
    QFETCH(int, filters);
    QFETCH(int, limiters);
    const auto base = makeBase();
    const auto user = makeUser(*base);
    QCOMPARE(user->childCount(TIAddr{"device"}, "output"), 3);
    const TreeItem *o = user->item(out(output));
    QCOMPARE(o->childValue("active").toBool(), active);
    QCOMPARE(o->childCount("eq"), eqs);
    QCOMPARE(o->childCount("filter"), filters);
    for (const char *tag : {"peaklimiter", "rmslimiter", "impedance", "maxw", "extgain"})
        QCOMPARE(o->childCount(tag), limiters);
    // Input EQs follow the same rule: {T,F,T} gives two, {T} gives one, and an input without
    // special EQs gives zero.
    QCOMPARE(user->childCount(in(0), "eq"), 2);
    QCOMPARE(user->childCount(in(1), "eq"), 1);
    QCOMPARE(user->childCount(in(3), "eq"), 0);
    // An empty string is the success result of verifyStructure(), so adapting has to produce
    // exactly the shape that the check accepts.
    QCOMPARE(Pxl::Pup::verifyStructure(*user, *base), QString());
}

// The user preset starts with two inputs and grows to the base's four. Existing gains of 3.0 and
// -6.0 have to survive the growth, while inputs 2 and 3 are new.
void TestUserPresets::adaptKeepsValuesAndAddsInputsAtMinus48()
{
    const auto base = makeBase();
    std::unique_ptr<DPreset> user = m_presets->make(6501);
    user->setChildCount(TIAddr{"device"}, "input", 2);
    user->setValue(child(in(0), "gain"), 3.0);
    user->setValue(child(in(1), "gain"), -6.0);
    Pxl::Pup::adaptUserPresetToBasePreset(*user, *base);
    QCOMPARE(user->childCount(TIAddr{"device"}, "input"), 4);
    QCOMPARE(user->childCount(TIAddr{"device"}, "stereo-link"), 3);
    QCOMPARE(user->value(child(in(0), "gain")).toDouble(), 3.0);
    QCOMPARE(user->value(child(in(1), "gain")).toDouble(), -6.0);
    QCOMPARE(user->value(child(in(2), "gain")).toDouble(), -48.0);
    QCOMPARE(user->value(child(in(3), "gain")).toDouble(), -48.0);

    // Only inputs that the list gains start at -48 dB.
    user->setChildCount(TIAddr{"device"}, "input", 1);
    user->setChildCount(TIAddr{"device"}, "input", 2);
    // Input 1 was dropped and added again, so it counts as new and its earlier -6.0 is not
    // remembered. Input 0 stayed in the list throughout and keeps 3.0.
    QCOMPARE(user->value(child(in(0), "gain")).toDouble(), 3.0);
    QCOMPARE(user->value(child(in(1), "gain")).toDouble(), -48.0);
}

void TestUserPresets::adaptLogs()
{
    std::unique_ptr<DPreset> base = m_presets->make(6500, m_context);
    base->setValue(TIAddr{"device", "name"}, QStringLiteral("Hall"));
    TreeItem *o0 = base->item(out(0));
    o0->setChildValue("is-special", true);
    o0->setChildValue("limiter-configurable", true);
    setSpecials(o0, "eq", {true, true});
    setSpecials(o0, "filter", {true});
    setSpecials(base->item(in(0)), "eq", {true});
    std::unique_ptr<DPreset> user = m_presets->make(6501);
    // Capturing starts after both presets are set up, so that only messages written while adapting
    // are compared.
    LogCapture log;
    Pxl::Pup::adaptUserPresetToBasePreset(*user, *base);
    // The comparison covers the number, order and exact text of the lines, including the double
    // space before the last "true". The two adjacent literals at the end form a single entry.
    QCOMPARE(log.lines(), (QStringList{
                              "debug: Adapting User Preset to preset \"Hall\" with 1 Inputs",
                              "debug: Setting 1 Room EQs on input 0",
                              "debug: Setting 2 EQs + 1 Filters on output 0 , userControllable = true , "
                              "limitersControllable =  true",
                          }));
}

// Four inputs are accepted elsewhere in these tests, so five is the first count beyond what a user
// preset can hold. The exception must leave the input list at its original single entry.
void TestUserPresets::adaptRefusesBaseBeyondUserLimits()
{
    std::unique_ptr<DPreset> base = m_presets->make(6500, m_context);
    base->deviceItem()->setChildCount("input", 5);
    std::unique_ptr<DPreset> user = m_presets->make(6501);
    QVERIFY_EXCEPTION_THROWN(Pxl::Pup::adaptUserPresetToBasePreset(*user, *base), Pxa::IllegalChildArraySizeError);
    QCOMPARE(user->childCount(TIAddr{"device"}, "input"), 1);
}

// Link k joins inputs k and k + 1. Input 1 is therefore reached through link 0 on its left and
// link 1 on its right, and the last input only through link 2. A write travels one step and is not
// passed on: with links 0 and 1 set, writing input 0 changes input 1 but not input 2.
void TestUserPresets::stereoLinkedInputs_data()
{
    QTest::addColumn<QVector<bool>>("links");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QVector<int>>("reached");
    QTest::newRow("link 0, input 0") << QVector<bool>{true, false, false} << 0 << "gain" << QVector<int>{0, 1};
    QTest::newRow("no link") << QVector<bool>{false, false, false} << 0 << "gain" << QVector<int>{0};
    QTest::newRow("left link of input 1") << QVector<bool>{true, false, false} << 1 << "eq[2]/gain"
                                          << QVector<int>{0, 1};
    QTest::newRow("right link of input 1") << QVector<bool>{false, true, false} << 1 << "eq[2]/gain"
                                           << QVector<int>{1, 2};
    QTest::newRow("one step only") << QVector<bool>{true, true, false} << 0 << "gain" << QVector<int>{0, 1};
    QTest::newRow("both sides") << QVector<bool>{false, true, true} << 2 << "mute" << QVector<int>{1, 2, 3};
    QTest::newRow("last input") << QVector<bool>{true, true, true} << 3 << "delay" << QVector<int>{2, 3};
}

// Compares snapshots of the whole preset from before and after one write, so a change outside the
// linked inputs fails the test just as a missing one does.
void TestUserPresets::stereoLinkedInputs()
{
    QFETCH(QVector<bool>, links);
    QFETCH(int, input);
    QFETCH(QString, rest);
    QFETCH(QVector<int>, reached);
    std::unique_ptr<DPreset> user = linkedInputs(*m_presets, links);
    const QString text = QStringLiteral("/device/input[%1]/") + rest;
    // The value has to match the type of the addressed item: a bool for mute, an integer for delay
    // and a double for the gains.
    const QVariant value = rest == QLatin1String("mute") ? QVariant(true)
                         : rest == QLatin1String("delay") ? QVariant(77)
                                                          : QVariant(4.5);
    const QMap<QString, QVariant> before = presetSnapshot(*user);
    QVERIFY(user->setValue(TIAddr::fromString(text.arg(input)), value));
    QStringList expected;
    // Parsing the text and printing it again brings each address into the spelling that TIAddr
    // uses, which writes out indexes such as device[0]. The reached inputs are listed in ascending
    // order because the lists are compared in order.
    for (int i : reached)
        expected << TIAddr::fromString(text.arg(i)).toString();
    QCOMPARE(snapshotDifferences(before, presetSnapshot(*user)), expected);
    // Writing the same value again changes nothing, and setValue() reports that by returning
    // false.
    QVERIFY(!user->setValue(TIAddr::fromString(text.arg(input)), value));
}

// The characteristic numbers are 1 for Bessel, 2 for Butterworth and 3 for Linkwitz-Riley. An odd
// order is rounded up for Linkwitz-Riley, so 3 becomes 4, and Bessel cuts 12 down to 10.
void TestUserPresets::characteristicAdaptsOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("characteristic");
    QTest::addColumn<int>("expectedOrder");
    QTest::newRow("Linkwitz-Riley makes odd orders even") << 3 << 3 << 4;
    QTest::newRow("Linkwitz-Riley keeps even orders") << 4 << 3 << 4;
    QTest::newRow("Bessel at most 10") << 12 << 1 << 10;
    QTest::newRow("Butterworth keeps the order") << 5 << 2 << 5;
}

// The adjustment is triggered by writing the characteristic, so the order of the writes matters:
// Butterworth first, because it leaves the order as written, then the order, then the
// characteristic under test.
void TestUserPresets::characteristicAdaptsOrder()
{
    QFETCH(int, order);
    QFETCH(int, characteristic);
    QFETCH(int, expectedOrder);
    std::unique_ptr<DPreset> user = m_presets->make(6501);
    user->setChildCount(out(0), "filter", 2);
    const TIAddr filter = child(out(0), "filter", 1);
    const TIAddr sibling = child(child(out(0), "filter", 0), "order");
    // The neighbouring filter holds an odd order that Linkwitz-Riley would change, so an
    // adjustment applied to the wrong filter shows up in the last check.
    user->setValue(sibling, 7);
    user->setValue(child(filter, "characteristic"), 2);
    user->setValue(child(filter, "order"), order);
    user->setValue(child(filter, "characteristic"), characteristic);
    QCOMPARE(user->value(child(filter, "characteristic")).toInt(), characteristic);
    QCOMPARE(user->value(child(filter, "order")).toInt(), expectedOrder);
    QCOMPARE(user->value(sibling).toInt(), 7);
}

// Apart from "fits", each row disturbs one property of a pair that matches, so the message can be
// traced to that property. The last row works the other way round from the limiter rows: output 1
// should have no extgain, and one is added.
void TestUserPresets::verifyStructure_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("count"); // new count of tag under parent; -1: set tag to false
    QTest::addColumn<QString>("message");
    QTest::newRow("fits") << "" << "" << 0 << "";
    QTest::newRow("inputs") << "/device" << "input" << 3 << "verifyStructure: Input number mismatch";
    QTest::newRow("outputs") << "/device" << "output" << 2 << "verifyStructure: Output number mismatch";
    QTest::newRow("input EQs") << "/device/input[1]" << "eq" << 0 << "verifyStructure: EQ number mismatch on /device[0]/input[1]";
    QTest::newRow("active") << "/device/output[2]" << "active" << -1
                            << "verifyStructure: active/user mismatch on /device[0]/output[2]";
    QTest::newRow("output EQs") << "/device/output[0]" << "eq" << 4 << "verifyStructure: EQ number mismatch on /device[0]/output[0]";
    QTest::newRow("filters") << "/device/output[2]" << "filter" << 0
                             << "verifyStructure: Filter number mismatch on /device[0]/output[2]";
    QTest::newRow("peak limiter") << "/device/output[0]" << "peaklimiter" << 0
                                  << "verifyStructure: nPeaklimiter mismatch on /device[0]/output[0]";
    QTest::newRow("RMS limiter") << "/device/output[0]" << "rmslimiter" << 0
                                 << "verifyStructure: nRmslimiter mismatch on /device[0]/output[0]";
    QTest::newRow("impedance") << "/device/output[0]" << "impedance" << 0
                               << "verifyStructure: nImpedance mismatch on /device[0]/output[0]";
    QTest::newRow("maxw") << "/device/output[0]" << "maxw" << 0 << "verifyStructure: nMaxw mismatch on /device[0]/output[0]";
    QTest::newRow("extgain without limiters") << "/device/output[1]" << "extgain" << 1
                                              << "verifyStructure: nExtgain mismatch on /device[0]/output[1]";
}

void TestUserPresets::verifyStructure()
{
    QFETCH(QString, parent);
    QFETCH(QString, tag);
    QFETCH(int, count);
    QFETCH(QString, message);
    const auto base = makeBase();
    const auto user = makeUser(*base);
    // A negative count marks the row that changes a flag instead of a list length, and an empty
    // tag leaves the user preset as adapted.
    if (count < 0)
        user->item(TIAddr::fromString(parent))->setChildValue(tag, false);
    else if (!tag.isEmpty())
        user->item(TIAddr::fromString(parent))->setChildCount(tag, count);
    QCOMPARE(Pxl::Pup::verifyStructure(*user, *base), message);
}

// Makes the same edits in two ways, through the user preset with applyToBasePreset() and directly
// on a clone of the base, and requires identical results. Restoring first is essential: inputs
// added while adapting sit at -48 dB, and applying would carry those gains to the base and drown
// the intended edits in differences.
void TestUserPresets::applyMatchesDirectEdit()
{
    const auto base = makeBase();
    const auto user = makeUser(*base);
    Pxl::Pup::restoreDefaultValues(*user, *base);
    // The user's edits ...
    const QList<QPair<const char *, QVariant>> values{
        {"/device/name", QStringLiteral("Bar")},
        {"/device/input[0]/gain", -7.5},
        {"/device/input[2]/mute", true},
        {"/device/input[3]/delay", 96},
        {"/device/output[0]/gain", -2.0},
        {"/device/output[1]/mute", true},
        {"/device/output[2]/post-fir-delay", 24},
        {"/device/output[2]/phase-inversion", true},
        {"/device/stereo-link[1]", true},
    };
    // The stereo link stands last in the list, so the mute of input 2 is written while inputs 1
    // and 2 are still unlinked. The later EQ edit on input 1 has nothing to reach on input 2,
    // which has no user EQs.
    for (const auto &v : values)
        user->setValue(A(v.first), v.second);
    user->setValue(A("/device/input[0]/eq[1]/frequency"), 315.0);
    user->setValue(A("/device/input[1]/eq[0]/gain"), -9.0);
    user->setValue(A("/device/output[0]/eq[1]/quality"), 2.5);
    user->setValue(A("/device/output[0]/eq[2]/eqtype"), 3);
    user->setValue(A("/device/output[2]/eq[0]/active"), true);
    user->setValue(A("/device/output[0]/filter[1]/frequency"), 2500.0);
    user->setValue(A("/device/output[0]/filter[1]/characteristic"), 2);
    user->setValue(A("/device/output[2]/filter[0]/filtertype"), 1);
    user->setValue(A("/device/output[0]/impedance"), 6.0);
    user->setValue(A("/device/output[0]/maxw"), 700.0);
    user->setValue(A("/device/output[0]/rmslimiter/timeconstant"), 200);
    user->setValue(A("/device/output[0]/peaklimiter/active"), false);

    // ... reach the base preset's counterparts: the k-th special item, the
    // first band limiter.
    std::unique_ptr<DPreset> direct(base->clone());
    for (const auto &v : values)
        direct->setValue(A(v.first), v.second);
    // The left address is in the user preset and the right one in the base. On output 0, user EQ 1
    // maps to base EQ 2 because base EQ 1 is plain, and user filter 1 maps to base filter 2 for
    // the same reason. The user's single limiters map to band limiter 0.
    const QList<QPair<const char *, const char *>> pairs{
        {"/device/input[0]/eq[1]/frequency", "/device/input[0]/eq[2]/frequency"},
        {"/device/input[1]/eq[0]/gain", "/device/input[1]/eq[0]/gain"},
        {"/device/output[0]/eq[1]/quality", "/device/output[0]/eq[2]/quality"},
        {"/device/output[0]/eq[2]/eqtype", "/device/output[0]/eq[3]/eqtype"},
        {"/device/output[2]/eq[0]/active", "/device/output[2]/eq[1]/active"},
        {"/device/output[0]/filter[1]/frequency", "/device/output[0]/filter[2]/frequency"},
        {"/device/output[0]/filter[1]/characteristic", "/device/output[0]/filter[2]/characteristic"},
        {"/device/output[2]/filter[0]/filtertype", "/device/output[2]/filter[0]/filtertype"},
        {"/device/output[0]/impedance", "/device/output[0]/impedance"},
        {"/device/output[0]/maxw", "/device/output[0]/maxw"},
        {"/device/output[0]/rmslimiter/timeconstant", "/device/output[0]/band-rmslimiter[0]/timeconstant"},
        {"/device/output[0]/peaklimiter/active", "/device/output[0]/band-peaklimiter[0]/active"},
    };
    // Values are read back from the user preset instead of being repeated here, so both sides hold
    // what the user preset actually stored.
    for (const auto &p : pairs)
        direct->item(A(p.second))->setValue(user->value(A(p.first)));

    std::unique_ptr<DPreset> applied(base->clone());
    Pxl::Pup::applyToBasePreset(*user, *applied);
    QCOMPARE(snapshotDifferences(presetSnapshot(*direct), presetSnapshot(*applied)), QStringList());
    // Guards against a hollow pass: if the edits had no effect that a snapshot can see, the
    // comparison above would succeed without proving anything.
    QVERIFY(!snapshotDifferences(presetSnapshot(*base), presetSnapshot(*applied)).isEmpty());
}

// Surplus and missing children fail differently. Too many EQs or filters are reported by count,
// with the word "filters" in both cases, while too few end in a ChildNotFoundError. A wrong number
// of inputs or outputs gives the general structure mismatch, which names the operation that
// failed.
void TestUserPresets::applyAndRestoreFailures_data()
{
    QTest::addColumn<bool>("apply");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("apply: three filters against two") << true << "/device/output[0]" << "filter" << 3
                                                     << "UP has 3 filters, 2 expected";
    QTest::newRow("apply: one filter against two")
        << true << "/device/output[0]" << "filter" << 1
        << "ChildNotFoundError: Output has not enough children named filter";
    QTest::newRow("apply: EQs use the same words") << true << "/device/input[0]" << "eq" << 3
                                                   << "UP has 3 filters, 2 expected";
    QTest::newRow("apply: inputs") << true << "/device" << "input" << 3
                                   << "applyToBasePreset failed due to preset structure mismatch";
    QTest::newRow("apply: outputs") << true << "/device" << "output" << 4
                                    << "applyToBasePreset failed due to preset structure mismatch";
    QTest::newRow("apply: limiter without band limiter")
        << true << "/device/output[0]" << "rmslimiter" << 0
        << "ChildNotFoundError: Output has not enough children named rmslimiter";
    QTest::newRow("restore: three filters against two") << false << "/device/output[0]" << "filter" << 3
                                                       << "UP has 3 filters, 2 expected";
    QTest::newRow("restore: inputs") << false << "/device" << "input" << 2
                                     << "restoreDefaultValues failed due to preset structure mismatch";
}

// The user preset is adapted first and then spoiled in one place, so the mismatch comes from the
// row alone. Applying writes into its second argument and therefore gets a clone, whereas
// restoring writes into the user preset.
void TestUserPresets::applyAndRestoreFailures()
{
    QFETCH(bool, apply);
    QFETCH(QString, parent);
    QFETCH(QString, tag);
    QFETCH(int, count);
    QFETCH(QString, message);
    const auto base = makeBase();
    const auto user = makeUser(*base);
    user->item(TIAddr::fromString(parent))->setChildCount(tag, count);
    if (apply) {
        std::unique_ptr<DPreset> target(base->clone());
        QCOMPARE(messageOf([&] { Pxl::Pup::applyToBasePreset(*user, *target); }), message);
    } else {
        QCOMPARE(messageOf([&] { Pxl::Pup::restoreDefaultValues(*user, *base); }), message);
    }
}

// Links have to be off while gains are copied. With all three on, copying 1, 2, 3, 4 in ascending
// order would let each write spill over to its neighbours and leave 2, 3, 4, 4. The base's own
// link 1 must be set only after the gains, or inputs 1 and 2 would end up equal.
void TestUserPresets::restoreUnlinksBeforeCopying()
{
    auto base = makeBase();
    // Four different gains ensure that a value spilling over from a linked neighbour is noticed.
    for (int i = 0; i < 4; ++i)
        base->setValue(child(in(i), "gain"), double(i + 1));
    base->setValue(TIAddr{"device", "stereo-link", 1}, true);
    base->item(A("/device/input[0]/eq[2]/frequency"))->setValue(630.0);
    base->item(A("/device/output[0]/band-peaklimiter[0]/powerthreshold"))->setValue(450.0);
    base->item(A("/device/output[0]/extgain"))->setValue(29.0);
    const auto user = makeUser(*base);
    for (int k = 0; k < 3; ++k)
        user->setValue(TIAddr{"device", "stereo-link", k}, true);
    // With the links on, this also moves input 1 to -20, so restoring has more than one wrong gain
    // to replace.
    user->setValue(child(in(0), "gain"), -20.0);

    Pxl::Pup::restoreDefaultValues(*user, *base);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(user->value(child(in(i), "gain")).toDouble(), double(i + 1));
    // The links end up as the base has them, not merely cleared: only link 1 is on.
    QCOMPARE(Pxa::valuesMatching(user.get(), Pxa::parseAddressPatterns("/device/stereo-link[*]")),
             (QVariantList{false, true, false}));
    // Restoring uses the mapping of applying in reverse, so base EQ 2 lands in user EQ 1 and band
    // limiter 0 in the user's single limiter.
    QCOMPARE(user->value(A("/device/input[0]/eq[1]/frequency")).toDouble(), 630.0);
    QCOMPARE(user->value(A("/device/output[0]/peaklimiter/powerthreshold")).toDouble(), 450.0);
    QCOMPARE(user->value(A("/device/output[0]/extgain")).toDouble(), 29.0);
    QCOMPARE(user->value(A("/device/name")).toString(), QStringLiteral("Base"));
}

// Restoring and applying have to be inverse to each other: the base's values go into the user
// preset and come back to the same places. A wrong index in just one direction would show up as a
// difference from the base.
void TestUserPresets::restoreThenApplyLeavesBaseUnchanged()
{
    auto base = makeBase();
    base->setValue(child(in(2), "gain"), -4.0);
    base->item(A("/device/output[2]/eq[1]/gain"))->setValue(5.5);
    base->item(A("/device/output[0]/filter[2]/frequency"))->setValue(1800.0);
    const auto user = makeUser(*base);
    // These edits make the user preset differ from the base, so a value that restoring misses is
    // carried into the clone and found there. Output 1 is included although it is not active for
    // the user.
    user->setValue(A("/device/output[2]/eq[0]/gain"), -3.0);
    user->setValue(child(out(1), "gain"), -10.0);
    Pxl::Pup::restoreDefaultValues(*user, *base);
    std::unique_ptr<DPreset> applied(base->clone());
    Pxl::Pup::applyToBasePreset(*user, *applied);
    QCOMPARE(snapshotDifferences(presetSnapshot(*base), presetSnapshot(*applied)), QStringList());
}

// Numbering starts after one biquad per user EQ, and each special filter then takes half its
// max-order. For {4, 4, 2} with two EQs, the EQs take 0 and 1, filter 0 takes 2 and 3, filter 1
// takes 4 and 5, and filter 2 takes 6. In {6, 0, 2}, user filter 1 stands for base filter 2 and
// begins at 3, right after the three biquads of the first filter.
void TestUserPresets::baseBiquadIndexes_data()
{
    QTest::addColumn<QVector<int>>("maxOrders"); // 0: a filter that is not special
    QTest::addColumn<int>("userEqs");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QVector<int>>("biquads");
    // The shipped maximum orders are 2, 4, 6, 8 and 10.
    QTest::newRow("filter 0") << QVector<int>{4, 4, 2} << 2 << 0 << QVector<int>{2, 3};
    QTest::newRow("filter 1") << QVector<int>{4, 4, 2} << 2 << 1 << QVector<int>{4, 5};
    QTest::newRow("filter 2") << QVector<int>{4, 4, 2} << 2 << 2 << QVector<int>{6};
    QTest::newRow("plain filter skipped") << QVector<int>{6, 0, 2} << 0 << 1 << QVector<int>{3};
    QTest::newRow("no counterpart") << QVector<int>{6, 0, 2} << 0 << 2 << QVector<int>{};
    QTest::newRow("max-order 10") << QVector<int>{10} << 1 << 0 << QVector<int>{1, 2, 3, 4, 5};
}

void TestUserPresets::baseBiquadIndexes()
{
    QFETCH(QVector<int>, maxOrders);
    QFETCH(int, userEqs);
    QFETCH(int, filter);
    QFETCH(QVector<int>, biquads);
    std::unique_ptr<DPreset> base = m_presets->make(6500, m_context);
    TreeItem *o = base->item(out(0));
    o->setChildCount("filter", maxOrders.size());
    for (int i = 0; i < maxOrders.size(); ++i) {
        o->child("filter", i)->setChildValue("is-special", maxOrders.at(i) != 0);
        if (maxOrders.at(i) != 0)
            o->child("filter", i)->setChildValue("max-order", maxOrders.at(i));
    }
    std::unique_ptr<DPreset> user = m_presets->make(6501);
    user->setChildCount(out(0), "eq", userEqs);
    // The user preset is not adapted here and gets three filters in every row, so that a user
    // filter without a special counterpart can be asked for. The answer in that case is an empty
    // list.
    user->setChildCount(out(0), "filter", 3);
    const TIAddr address = child(out(0), "filter", filter);
    // Without a base preset there is nothing to number.
    QCOMPARE(Pxl::Pup::baseBiquadIndexes(*user, address), QVector<int>());
    auto context = QSharedPointer<Pxl::UserPresetContext>::create();
    // release() gives up the test's ownership, so base is null from here on and must not be used
    // again.
    context->setBasePreset(base.release());
    user->setContext(context);
    QCOMPARE(Pxl::Pup::baseBiquadIndexes(*user, address), biquads);
}

void TestUserPresets::basePresetReference_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("0") << 0;
    QTest::newRow("7") << 7;
    QTest::newRow("254") << 254;
}

// setBasePreset() stores a name and an index in the user preset, and basePresetAddr() builds the
// address back from that index. The tested values, up to 254, fit into quint8 without loss.
void TestUserPresets::basePresetReference()
{
    QFETCH(int, index);
    std::unique_ptr<DPreset> user = m_presets->make(6501);
    // Besides keeping the log quiet, this makes the message mandatory, because Qt Test fails a
    // test whose announced message never arrives. The name has to appear with its angle brackets
    // unescaped.
    QTest::ignoreMessage(QtDebugMsg, "Setting base preset name to \"Warm <b>\"");
    Pxl::Pup::setBasePreset(*user, QStringLiteral("Warm <b>"), index);
    QCOMPARE(user->value(A("/device/base/name")).toString(), QStringLiteral("Warm <b>"));
    QCOMPARE(user->value(A("/device/base/preset-idx")).toInt(), index);
    QCOMPARE(Pxl::Pup::basePresetAddr(*user), Pxa::PresetInfoList::Index(quint8(index), false, 0));
}

// Values that a user may adjust, such as gains and frequencies, do not count as structure. Input
// sources, special flags, max-order and the output map do, as they decide what a user preset can
// reach or where its data goes.
void TestUserPresets::hasSameStructure_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("same");
    QTest::newRow("unchanged") << "" << QVariant() << true;
    QTest::newRow("a gain") << "/device/input[1]/gain" << QVariant(-3.0) << true;
    QTest::newRow("an EQ's values") << "/device/output[0]/eq[1]/frequency" << QVariant(80.0) << true;
    QTest::newRow("an input's source") << "/device/input[1]/inputtype" << QVariant(5) << false;
    QTest::newRow("an output's source") << "/device/output[1]/inputtype" << QVariant(16) << false;
    QTest::newRow("user output") << "/device/output[1]/is-special" << QVariant(true) << false;
    QTest::newRow("special input EQ") << "/device/input[0]/eq[1]/is-special" << QVariant(true) << false;
    QTest::newRow("special output EQ") << "/device/output[0]/eq[1]/is-special" << QVariant(true) << false;
    QTest::newRow("special filter") << "/device/output[0]/filter[1]/is-special" << QVariant(true) << false;
    QTest::newRow("max-order") << "/device/output[2]/filter[0]/max-order" << QVariant(8) << false;
    QTest::newRow("output map") << "/device/hardwareoutput[0]/output-map" << QVariant(2) << false;
}

void TestUserPresets::hasSameStructure()
{
    QFETCH(QString, address);
    QFETCH(QVariant, value);
    QFETCH(bool, same);
    const auto a = makeBase();
    const auto b = makeBase();
    if (!address.isEmpty())
        b->item(TIAddr::fromString(address))->setValue(value);
    // Both directions are checked, since a comparison that walks only the first preset's items
    // could give a different answer when the arguments are swapped.
    QCOMPARE(Pxl::Pup::hasSameStructure(*a, *b), same);
    QCOMPARE(Pxl::Pup::hasSameStructure(*b, *a), same);
    // Another preset type is another structure.
    std::unique_ptr<DPreset> other(a->clone());
    other->setPresetTypeId(6401);
    QVERIFY(!Pxl::Pup::hasSameStructure(*a, *other));
}

void TestUserPresets::hasUserInput_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("user");
    for (int type = 0; type <= 25; ++type) {
        // Source types 0 to 2 and 17 to 19 count as user inputs. The table runs from 0 to 25 so
        // that both edges of each range are covered, for example 2 against 3 and 16 against 17.
        const bool user = type <= 2 || (type >= 17 && type <= 19);
        QTest::newRow(qPrintable(QString::number(type))) << type << user;
    }
}

void TestUserPresets::hasUserInput()
{
    QFETCH(int, type);
    QFETCH(bool, user);
    std::unique_ptr<DPreset> preset = m_presets->make(6500, m_context);
    preset->deviceItem()->setChildCount("input", 3);
    // Type 16 is not a user input, so the preset starts without one. Only the last input then gets
    // the row's type, which shows that the search goes through to the end of the list.
    for (int i = 0; i < 3; ++i)
        preset->item(child(in(i), "inputtype"))->setValue(16);
    QVERIFY(!Pxl::Pup::hasUserInput(*preset));
    preset->item(child(in(2), "inputtype"))->setValue(type);
    QCOMPARE(Pxl::Pup::hasUserInput(*preset), user);
    // User presets have no input sources.
    QVERIFY(!Pxl::Pup::hasUserInput(*m_presets->make(6501)));
}

// Converts an adapted and edited preset to its binary image and back, then looks into the image
// itself. The snapshot comparison covers the values, and the loop at the end covers the positions
// at which the filters were written.
void TestUserPresets::adaptedPresetThroughImage()
{
    const auto base = makeBase();
    const auto user = makeUser(*base);
    user->setValue(A("/device/name"), QStringLiteral("Terrace"));
    Pxl::Pup::setBasePreset(*user, QStringLiteral("Base"), 9);
    user->setValue(A("/device/stereo-link[2]"), true);
    user->setValue(A("/device/input[0]/gain"), 4.5);
    user->setValue(A("/device/input[0]/eq[1]/frequency"), 125.5);
    user->setValue(A("/device/input[0]/eq[1]/active"), true);
    user->setValue(A("/device/output[0]/eq[2]/gain"), -6.5);
    user->setValue(A("/device/output[0]/filter[0]/frequency"), 90.0);
    user->setValue(A("/device/output[0]/filter[0]/characteristic"), 3);
    user->setValue(A("/device/output[0]/filter[0]/order"), 4);
    user->setValue(A("/device/output[0]/filter[0]/active"), true);
    user->setValue(A("/device/output[2]/filter[0]/order"), 5);
    user->setValue(A("/device/output[2]/filter[0]/characteristic"), 2);
    user->setValue(A("/device/output[2]/filter[0]/active"), true);
    user->setValue(A("/device/output[0]/maxw"), 2500.0);
    user->setValue(A("/device/output[0]/rmslimiter/release-rate"), 1.5);
    user->setValue(A("/device/output[1]/phase-inversion"), true);

    const Pxa::BinaryConverter *converter = m_presets->registry().binaryConverter();
    const QByteArray image = converter->binaryFromPreset(*user);
    std::unique_ptr<DPreset> back(converter->presetFromBinary(image));
    QCOMPARE(back->presetTypeId(), 6501);
    QVERIFY(dynamic_cast<UserPresetDescription *>(back->description()));
    // The base preset's name is not stored.
    back->setValue(A("/device/base/name"), QStringLiteral("Base"));
    QCOMPARE(snapshotDifferences(presetSnapshot(*user), presetSnapshot(*back)), QStringList());
    QCOMPARE(Pxl::Pup::verifyStructure(*back, *base), QString());

    // Each user filter's sections lie where the base preset numbers them.
    const quint32 outputs = u32At(image, 60 + 8);
    // The offsets are followed step by step: from the output table to the record of output o, 60
    // bytes per output, and from there to its biquads, 12 bytes each. The indexes are asked of
    // user, whose context holds the base preset, because without one the list would be empty.
    for (const TIAddr &filter : user->addressesMatching(Pxa::parseAddressPatterns("/device/output[*]/filter[*]"))) {
        const int o = filter.at(1).index;
        const quint32 biquads = u32At(image, outputs + 60 * o + 4);
        const QVector<int> indexes = Pxl::Pup::baseBiquadIndexes(*user, filter);
        // Without this check, an empty list would skip the loop below and the filter would pass
        // untested.
        QVERIFY(!indexes.isEmpty());
        const int active = user->value(filter.child("active")).toBool() ? 0x1000 : 0;
        // The mask 0xD000 keeps bits 15, 14 and 12. Bit 15 must be set, bit 14 clear, and bit 12
        // must follow the filter's active value. Every biquad reserved for the filter is checked,
        // not just those its current order would need.
        for (int b : indexes)
            QCOMPARE(u16At(image, biquads + 12 * b + 4) & 0xD000, 0x8000 | active);
    }
}

// The round trip through the image happens in place: the object keeps its type and context, and
// only what the image cannot hold is lost. The context matters because biquad numbering needs the
// base preset it holds.
void TestUserPresets::normalizeThroughBinaryKeepsBasePreset()
{
    const auto base = makeBase();
    const auto user = makeUser(*base);
    // The shared pointer and the raw base pointer are taken before the conversion, so that the
    // checks below can tell the same objects from equal copies.
    const QSharedPointer<Pxa::PresetContext> context = user->context();
    DPreset *heldBase = user->value(A("/context/base-preset")).value<DPreset *>();
    QVERIFY(heldBase);
    user->setValue(A("/device/input[1]/gain"), -3.5);
    // The image does not hold the base preset's name.
    user->setValue(A("/device/base/name"), QStringLiteral("Base"));

    Pxl::Pup::normalizeThroughBinary(*user, m_presets->registry());
    QCOMPARE(user->value(A("/device/input[1]/gain")).toDouble(), -3.5);
    // The name falls back to that of a freshly made user preset, which is why it was set to
    // something else beforehand.
    QCOMPARE(user->value(A("/device/base/name")), m_presets->make(6501)->value(A("/device/base/name")));
    QCOMPARE(user->presetTypeId(), 6501);
    QCOMPARE(user->context(), context);
    QCOMPARE(user->value(A("/context/base-preset")).value<DPreset *>(), heldBase);
    // On output 0 the three user EQs take biquads 0 to 2, filter 0 with max-order 4 takes 3 and 4,
    // and filter 1 with max-order 2 is left with 5.
    QCOMPARE(Pxl::Pup::baseBiquadIndexes(*user, A("/device/output[0]/filter[1]")), (QVector<int>{5}));
    QCOMPARE(Pxl::Pup::verifyStructure(*user, *base), QString());
}

// The context reports the user amp as its device identity and signals a change only when the new
// identity differs in value from the one it holds.
void TestUserPresets::userAmpIdentity()
{
    Pxl::UserPresetContext context;
    QCOMPARE(context.deviceIdentity(), Pxa::DeviceIdentity());
    QCOMPARE(int(context.deviceIdentity().vendor), 255);
    QCOMPARE(context.deviceIdentity().deviceTypeId, 0);
    QVERIFY(context.deviceIdentity().modelIds.isEmpty());
    QSignalSpy spy(&context, &Pxa::PresetContext::valueChanged);
    // Equal to the initial identity, so no signal may be sent.
    context.setUserAmp(Pxa::DeviceIdentity());
    QCOMPARE(spy.count(), 0);
    const Pxa::DeviceIdentity amp(4, 130, {1, 2});
    context.setUserAmp(amp);
    QCOMPARE(spiedAddresses(spy), (QList<TIAddr>{A("/context/user-amp")}));
    QCOMPARE(context.deviceIdentity(), amp);
    // A separate object with equal contents shows that identities are compared by value. The next
    // call differs in one model id only, and that is enough for a second signal.
    context.setUserAmp(Pxa::DeviceIdentity(4, 130, {1, 2}));
    QCOMPARE(spy.count(), 1);
    context.setUserAmp(Pxa::DeviceIdentity(4, 130, {1, 3}));
    QCOMPARE(spy.count(), 2);
    // Passing the identity already held through setDeviceInfo() must not send another signal
    // either.
    context.setDeviceInfo(Pxa::DeviceIdentity(4, 130, {1, 3}));
    QCOMPARE(spy.count(), 2);
}

// The Q_OBJECT class is defined in this .cpp file, so its moc output has to be included after the
// definition. Without it, the meta-object code that Qt Test needs to find the slots would be
// missing at link time.
HALCYRA_TEST_MAIN(TestUserPresets)
#include "tst_userpresets.moc"
