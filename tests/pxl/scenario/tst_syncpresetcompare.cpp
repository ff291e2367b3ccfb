// How a scenario preset and a device's running preset are compared and
// brought in line, and the base-preset and channel texts of a preset.

#include <QtTest>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/scenario/syncpresetcompare.h"
#include "pxl/userpresets/pup.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

using Pxa::DPreset;
using Pxa::TIAddr;

namespace {

TIAddr compareAddr(const QString &text)
{
    return TIAddr::fromString(text);
}

} // namespace

// The preset factory and the context of the base presets are created once and shared; the presets
// themselves are made anew in each test, so changing them does not affect another test.
class TestSyncPresetCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void patternListsByType_data();
    void patternListsByType();
    void differentTypesNeverEqual();
    void equalityFollowsTheTypesAddresses_data();
    void equalityFollowsTheTypesAddresses();
    void limiterSettingsCompareOnlyLimiters();
    void applyTakesEqsAndLevelsOnce();
    void applyLeavesOtherValues();
    void basePresetTexts();
    void baseThatDoesNotFitCountsAsModified();
    void channelTexts();

private:
    std::unique_ptr<DPreset> makeBase();
    std::unique_ptr<DPreset> makeUser(const DPreset &base);

    std::unique_ptr<DeveloperPresets> m_presets;
    QSharedPointer<TestPresetContext> m_context;
};

void TestSyncPresetCompare::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
    m_context = QSharedPointer<TestPresetContext>::create();
}

// Two inputs and two outputs, so the tests can address channel 1 and can also take a channel away
// to break the match with a user preset.
std::unique_ptr<DPreset> TestSyncPresetCompare::makeBase()
{
    std::unique_ptr<DPreset> base = m_presets->make(6500, m_context);
    base->setValue(TIAddr{"device", "name"}, QStringLiteral("Warm Base"));
    base->deviceItem()->setChildCount("input", 2);
    base->deviceItem()->setChildCount("output", 2);
    return base;
}

// Builds a user preset that starts out equal to its base. The base is cloned into a context of its
// own, so the caller's base may end before the user preset does.
std::unique_ptr<DPreset> TestSyncPresetCompare::makeUser(const DPreset &base)
{
    std::unique_ptr<DPreset> user = m_presets->make(6501);
    auto context = QSharedPointer<Pxl::UserPresetContext>::create();
    context->setBasePreset(base.clone());
    user->setContext(context);
    // The structure is adapted before the values are restored, since restoring defaults fails when
    // the channel counts of the two presets differ.
    Pxl::Pup::adaptUserPresetToBasePreset(*user, base);
    Pxl::Pup::restoreDefaultValues(*user, base);
    return user;
}

// The rows sit on both sides of the points where the list changes: 250 and 251 for the limiters,
// 4000, 4001 and 4002 for the change from the long list to the whole device and then to the short
// one.
void TestSyncPresetCompare::patternListsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("patterns");
    const QString limiters = QStringLiteral(
        "/device/output[*]/eq[*],/device/output[*]/filter[*],/device/output[*]/extgain,/device/output[*]/maxv,"
        "/device/output[*]/maxw,/device/output[*]/impedance,/device/output[*]/band-rmslimiter[*],"
        "/device/output[*]/band-peaklimiter[*]");
    const QString below = QStringLiteral(
        "/device/input/eq[*],/device/input/gain,/device/input/fir,/device/input/mute,/device/input/phase-inversion,"
        "/device/input/delay,/device/output[*]/fir,/device/output[*]/delay,/device/algorithm-id,"
        "/device/algorithm-version,/device/beam-blob,/device/filterset-id");
    // The device name is not in this list, which is why presets of type 6501 can differ in name
    // and still count as equal.
    const QString above = QStringLiteral(
        "/device/base/preset-idx,/device/input[*]/eq[*],/device/output[*]/eq[*],/device/input[*]/gain,"
        "/device/output[*]/gain,/device/input[*]/mute,/device/output[*]/mute,/device/input[*]/delay,"
        "/device/output[*]/delay");
    // Neither text ends with a comma, so one has to be put between them when they are joined.
    QTest::newRow("251 limiters first") << 251 << limiters + QLatin1Char(',') + below;
    QTest::newRow("252 limiters first") << 252 << limiters + QLatin1Char(',') + below;
    QTest::newRow("250 no limiters") << 250 << below;
    QTest::newRow("4000 no limiters") << 4000 << below;
    QTest::newRow("4001 whole device") << 4001 << QStringLiteral("/device");
    QTest::newRow("4002 base, EQs, levels") << 4002 << above;
    QTest::newRow("6501 base, EQs, levels") << 6501 << above;
}

void TestSyncPresetCompare::patternListsByType()
{
    QFETCH(int, type);
    QFETCH(QString, patterns);
    QCOMPARE(Pxl::Orv::syncAddressPatterns(type), Pxa::parseAddressPatterns(patterns));
    // Only 251 and 252 have limiter patterns. For the other types the list must be empty, which
    // makes their limiter settings equal as long as the types match.
    QCOMPARE(Pxl::Orv::limiterAddressPatterns(type).isEmpty(), type != 251 && type != 252);
}

// The clone is first shown to be equal, so the type id set afterwards is the sole reason for the
// difference.
void TestSyncPresetCompare::differentTypesNeverEqual()
{
    const auto a = m_presets->make(4001);
    std::unique_ptr<DPreset> b(a->clone());
    QVERIFY(Pxl::Orv::presetsEqualForSync(*a, *b));
    b->setPresetTypeId(4002);
    QVERIFY(!Pxl::Orv::presetsEqualForSync(*a, *b));
    QVERIFY(!Pxl::Orv::presetsEqualForSync(*b, *a));
    // Neither 4001 nor 4002 has limiter patterns, so there is no value that could differ: the type
    // alone must decide this.
    QVERIFY(!Pxl::Orv::limiterSettingsEqual(*a, *b));
}

// Each row changes one value in a clone. The value has to differ from the one the preset starts
// with, or a row that expects inequality would fail.
void TestSyncPresetCompare::equalityFollowsTheTypesAddresses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("equal");
    QTest::newRow("4001 name") << 4001 << "/device/name" << QVariant(QStringLiteral("Other")) << false;
    QTest::newRow("4001 input gain") << 4001 << "/device/input[1]/gain" << QVariant(-3.0) << false;
    // The one row that expects equality: the same change of name counts for 4001, which compares
    // the whole device, but not for 6501.
    QTest::newRow("6501 name") << 6501 << "/device/name" << QVariant(QStringLiteral("Other")) << true;
    QTest::newRow("6501 input delay") << 6501 << "/device/input[1]/delay" << QVariant(2.0) << false;
    QTest::newRow("6501 output gain") << 6501 << "/device/output[1]/gain" << QVariant(-2.0) << false;
    QTest::newRow("6501 input mute") << 6501 << "/device/input[0]/mute" << QVariant(true) << false;
    QTest::newRow("6501 base index") << 6501 << "/device/base/preset-idx" << QVariant(5) << false;
}

void TestSyncPresetCompare::equalityFollowsTheTypesAddresses()
{
    QFETCH(int, type);
    QFETCH(QString, address);
    QFETCH(QVariant, value);
    QFETCH(bool, equal);
    std::unique_ptr<DPreset> a;
    if (type == 6501) {
        // This base ends with the block while the user preset lives on, which works because
        // makeUser() hands a clone to the context.
        const auto base = makeBase();
        a = makeUser(*base);
    } else {
        a = m_presets->make(type);
        // The rows for these types address input 1, which needs at least two inputs.
        a->deviceItem()->setChildCount("input", 2);
    }
    std::unique_ptr<DPreset> b(a->clone());
    // Together with the checked setValue() below, this makes sure that the change took place;
    // otherwise the row that expects equality could pass without testing anything.
    QVERIFY(b->exists(compareAddr(address)));
    QVERIFY(b->setValue(compareAddr(address), value));
    QCOMPARE(Pxl::Orv::presetsEqualForSync(*a, *b), equal);
    // Compared the other way round as well, since the result must not depend on which preset comes
    // first.
    QCOMPARE(Pxl::Orv::presetsEqualForSync(*b, *a), equal);
}

void TestSyncPresetCompare::limiterSettingsCompareOnlyLimiters()
{
    const auto a = m_presets->make(252);
    // The address below uses output 0, so the preset must come with at least one output.
    QVERIFY(a->childCount(TIAddr{"device"}, "output") > 0);
    std::unique_ptr<DPreset> b(a->clone());
    QVERIFY(Pxl::Orv::limiterSettingsEqual(*a, *b));
    const TIAddr maxv{"device", "output", 0, "maxv"};
    QVERIFY(b->exists(maxv));
    // Half the value is a change only if the value is not 0; the inequality checked next would
    // fail otherwise.
    b->setValue(maxv, a->value(maxv).toDouble() / 2);
    QVERIFY(!Pxl::Orv::limiterSettingsEqual(*a, *b));
    QVERIFY(!Pxl::Orv::presetsEqualForSync(*a, *b));

    // A type without limiter values: always equal in limiters.
    const auto c = m_presets->make(4001);
    std::unique_ptr<DPreset> d(c->clone());
    // For 4001 this name makes the presets differ in the full comparison, yet it is no limiter
    // value.
    d->setValue(TIAddr{"device", "name"}, QStringLiteral("Other"));
    QVERIFY(Pxl::Orv::limiterSettingsEqual(*c, *d));
}

// The scenario preset gets a second EQ on output 0 with a gain of 4.5, so applying it has to
// change both a child count and a value in the live preset.
void TestSyncPresetCompare::applyTakesEqsAndLevelsOnce()
{
    const auto base = makeBase();
    const auto scenario = makeUser(*base);
    const auto live = makeUser(*base);
    const TIAddr out0{"device", "output", 0};
    scenario->deviceItem()->child("output", 0)->setChildCount("eq", 2);
    scenario->setValue(out0.child("eq", 1).child("gain"), 4.5);
    QVERIFY(!Pxl::Orv::presetsEqualForSync(*scenario, *live));

    // The spies are attached after the preparation, so they count only what applyScenarioPreset()
    // emits: one pair of signals around the whole change, not one per value.
    QSignalSpy about(live.get(), &DPreset::presetAboutToChange);
    QSignalSpy changed(live.get(), &DPreset::presetChanged);
    QVERIFY(Pxl::Orv::applyScenarioPreset(*scenario, *live));
    QCOMPARE(about.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(live->childCount(out0, "eq"), 2);
    QCOMPARE(live->value(out0.child("eq", 1).child("gain")).toDouble(), 4.5);
    QVERIFY(Pxl::Orv::presetsEqualForSync(*scenario, *live));

    // The presets are equal by now, so a second call returns false and emits nothing; the count of
    // changes stays at 1.
    QVERIFY(!Pxl::Orv::applyScenarioPreset(*scenario, *live));
    QCOMPARE(changed.count(), 1);
}

void TestSyncPresetCompare::applyLeavesOtherValues()
{
    const auto base = makeBase();
    const auto scenario = makeUser(*base);
    const auto live = makeUser(*base);
    const TIAddr name{"device", "name"};
    const TIAddr gain{"device", "input", 1, "gain"};
    scenario->setValue(name, QStringLiteral("Scenario"));
    live->setValue(name, QStringLiteral("Live"));
    // The gain is among the addresses of type 6501 and the name is not, so the live preset should
    // take -6 and keep its own name.
    scenario->setValue(gain, -6.0);
    QVERIFY(Pxl::Orv::applyScenarioPreset(*scenario, *live));
    QCOMPARE(live->value(gain).toDouble(), -6.0);
    QCOMPARE(live->value(name).toString(), QStringLiteral("Live"));
    // Only the name differs now, which is not synchronised.
    QVERIFY(!Pxl::Orv::applyScenarioPreset(*scenario, *live));
}

void TestSyncPresetCompare::basePresetTexts()
{
    QCOMPARE(Pxl::Orv::basePresetText(nullptr), QStringLiteral("UNAVAILABLE"));

    // Made without a base preset: there is nothing to compare with, so it does not count as
    // modified and gets a fixed text instead of a name.
    const auto bare = m_presets->make(6501);
    QVERIFY(!Pxl::Orv::isModifiedAgainstBase(*bare));
    QCOMPARE(Pxl::Orv::basePresetText(bare.get()), QStringLiteral("NO BASE PRESET"));

    const auto base = makeBase();
    const auto user = makeUser(*base);
    QVERIFY(!Pxl::Orv::isModifiedAgainstBase(*user));
    QCOMPARE(Pxl::Orv::basePresetText(user.get()), QStringLiteral("Warm Base"));

    // One value that departs from the base is enough to add the asterisk to the base's name.
    user->setValue(TIAddr{"device", "input", 1, "delay"}, 3.0);
    QVERIFY(Pxl::Orv::isModifiedAgainstBase(*user));
    QCOMPARE(Pxl::Orv::basePresetText(user.get()), QStringLiteral("Warm Base*"));
}

void TestSyncPresetCompare::baseThatDoesNotFitCountsAsModified()
{
    const auto base = makeBase();
    const auto user = makeUser(*base);
    // The base still has two outputs, so its defaults cannot be restored for the comparison, and
    // the result falls to modified.
    user->deviceItem()->setChildCount("output", 1);
    // Must come before the call that logs the warning. Qt Test also fails the test if the
    // announced message never arrives, so this checks the reason for the result too.
    QTest::ignoreMessage(QtWarningMsg, "Trying to check dirty state, but device is inconsistent: "
                                       "restoreDefaultValues failed due to preset structure mismatch");
    QVERIFY(Pxl::Orv::isModifiedAgainstBase(*user));
}

void TestSyncPresetCompare::channelTexts()
{
    const auto complete = m_presets->make(4001);
    complete->deviceItem()->setChildCount("input", 2);
    const TIAddr in1{"device", "input", 1};
    // The angle brackets show that the name comes back as plain text, without being escaped for
    // markup.
    complete->setValue(in1.child("name"), QStringLiteral("Left <Main>"));
    QCOMPARE(Pxl::Orv::channelText(*complete, in1), QStringLiteral("Left <Main>"));
    // Input 99 does not exist, as there are only two; the text is then empty.
    QCOMPARE(Pxl::Orv::channelText(*complete, TIAddr{"device", "input", 99}), QString());

    const auto base = makeBase();
    const auto user = makeUser(*base);
    const TIAddr out1{"device", "output", 1};
    QCOMPARE(Pxl::Orv::channelText(*user, out1), Pxl::channelLabel(*user, out1));
    // Guards the comparison above, which two empty texts would pass as well.
    QVERIFY(!Pxl::Orv::channelText(*user, out1).isEmpty());
}

HALCYRA_TEST_MAIN(TestSyncPresetCompare)
#include "tst_syncpresetcompare.moc"
