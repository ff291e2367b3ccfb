/*
 * Checks how PresetHelper answers questions about a device's channels from its live preset:
 * whether a channel is available or active, how many EQ bands are free, what text names it, and
 * when any of this may have changed. PresetHelper::create() picks the implementation from the sync
 * manager it is given. The two amplifier generations differ in their rules, so each has one test
 * for channels and one for change reports. In these tests the preset is declared before the
 * manager and the manager before the helper, so each outlives what points to it.
 */
#include <QSignalSpy>
#include <QtTest>

#include "pxa/devices/mockdevice.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/cuscon/presethelper.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/sync/syncmanagerspeaker.h"
#include "support/developerpresets.h"
#include "support/syncmanagerrig.h"
#include "support/widgettestmain.h"

using Pxl::Cus::PresetHelper;

namespace {

Pxa::TIAddr input(int n)
{
    return Pxa::TIAddr{"device", "input", n};
}

Pxa::TIAddr output(int n)
{
    return Pxa::TIAddr{"device", "output", n};
}

} // namespace

class TestPresetHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void helperFollowsTheFamily();
    void firstGenerationChannels();
    void firstGenerationReportsBasePresetChangesOnly();
    void secondGenerationChannels();
    void secondGenerationReportsPresetAndStructureChanges();

private:
    // Source of the presets and of the registry whose model limits the second generation managers
    // are given.
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestPresetHelper::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestPresetHelper::helperFollowsTheFamily()
{
    std::unique_ptr<Pxa::DPreset> amp1Live = m_presets->make(6501);
    Pxl::SyncManagerAmp amp1(amp1Live.get(), nullptr);
    // create() hands over ownership, so the result goes straight into a unique_ptr.
    std::unique_ptr<PresetHelper> first(PresetHelper::create(&amp1));
    QVERIFY(dynamic_cast<Pxl::Cus::PresetHelperAmp *>(first.get()));

    std::unique_ptr<Pxa::DPreset> amp2Live = m_presets->make(4001);
    Pxl::SyncManagerAmp2 amp2(amp2Live.get(), nullptr, m_presets->registry().modelLimits());
    std::unique_ptr<PresetHelper> second(PresetHelper::create(&amp2));
    QVERIFY(dynamic_cast<Pxl::Cus::PresetHelperAmp2 *>(second.get()));

    // The family and the live preset come from the managers' common base.
    const Pxl::AbstractSyncManager &base1 = amp1;
    const Pxl::AbstractSyncManager &base2 = amp2;
    QCOMPARE(base1.amplifierGeneration(), 1);
    QCOMPARE(base1.livePreset(), amp1Live.get());
    QCOMPARE(base2.amplifierGeneration(), 2);
    QCOMPARE(base2.livePreset(), amp2Live.get());

    // A loudspeaker is no amplifier: no helper.
    Pxl::SyncManagerSpeaker speaker(nullptr, nullptr);
    QCOMPARE(speaker.amplifierGeneration(), 0);
    QVERIFY(!PresetHelper::create(&speaker));

    // A manager that is no amplifier and a null pointer both give no helper instead of failing, so
    // callers have to test the result.
    RecordingSyncManager other(nullptr);
    QVERIFY(!PresetHelper::create(&other));
    QVERIFY(!PresetHelper::create(nullptr));
}

void TestPresetHelper::firstGenerationChannels()
{
    std::unique_ptr<Pxa::DPreset> live = m_presets->make(6501);
    Pxl::SyncManagerAmp manager(live.get(), nullptr);
    std::unique_ptr<PresetHelper> helper(PresetHelper::create(&manager));

    // Fixes the number of outputs at two, which makes output 40 a channel that does not exist.
    live->setChildCount(Pxa::TIAddr{"device"}, QStringLiteral("output"), 2);
    live->setValue(output(0).child("active"), true);
    live->setValue(output(1).child("active"), false);
    // For a first generation output, being available and being active both follow its active flag.
    // Input 0 is available without any flag being set here, and a missing channel is not.
    QVERIFY(helper->isChannelAvailable(output(0)));
    QVERIFY(helper->isChannelActive(output(0)));
    QVERIFY(!helper->isChannelAvailable(output(1)));
    QVERIFY(!helper->isChannelActive(output(1)));
    QVERIFY(helper->isChannelAvailable(input(0)));
    QVERIFY(!helper->isChannelAvailable(output(40)));

    // The EQ bands a controller may use are those the channel has.
    QCOMPARE(helper->availableEqCount(output(0)), live->childCount(output(0), QStringLiteral("eq")));
    QCOMPARE(helper->availableEqCount(output(40)), 0);
    // Texts count from 1, so index 1 reads "Output 2". An inactive output keeps its normal text.
    QCOMPARE(helper->channelText(output(1)), QStringLiteral("Output 2"));
    QCOMPARE(helper->channelText(input(0)), QStringLiteral("Input 1"));
}

void TestPresetHelper::firstGenerationReportsBasePresetChangesOnly()
{
    std::unique_ptr<Pxa::DPreset> live = m_presets->make(6501);
    Pxl::SyncManagerAmp manager(live.get(), nullptr);
    std::unique_ptr<PresetHelper> helper(PresetHelper::create(&manager));
    live->setChildCount(Pxa::TIAddr{"device"}, QStringLiteral("output"), 1);

    QObject context;
    int calls = 0;
    // One connection is made here, against two for the second generation.
    QCOMPARE(helper->connectPresetChanges(&context, [&calls] { ++calls; }).size(), 1);
    // Flips whatever the flag was, so the live preset really changes. The helper must stay silent
    // about it.
    live->setValue(output(0).child("active"), !live->value(output(0).child("active")).toBool());
    QCOMPARE(calls, 0);
    // A new base preset changes the context's base preset (and its input types);
    // the context takes it.
    manager.userPresetContext()->setBasePreset(m_presets->make(6500).release());
    QCOMPARE(calls, 1);
}

void TestPresetHelper::secondGenerationChannels()
{
    std::unique_ptr<Pxa::DPreset> live = Pxl::createDefaultAmp2GlobalPreset(m_presets->registry());
    Pxl::SyncManagerAmp2 manager(live.get(), nullptr, m_presets->registry().modelLimits());
    std::unique_ptr<PresetHelper> helper(PresetHelper::create(&manager));

    // Input 0 feeds outputs A and B, input 1 nothing.
    Pxl::releaseOutputs(*live, {0, 1, 2, 3}, {});
    // All four outputs were released first, so no routing from the default preset adds letters to
    // the text checked below.
    Pxl::assignOutputsToInput(*live, 0, {0, 1}, false);
    live->setValue(input(0).child("name"), QStringLiteral("Main"));
    // In the second generation an input is available because it exists, and active because it
    // feeds an output. Input 1 below is the case where the two differ.
    QVERIFY(helper->isChannelAvailable(input(0)));
    QVERIFY(helper->isChannelActive(input(0)));
    // The text joins the letters of the outputs fed with the input's name: outputs 0 and 1 become
    // "A/B".
    QCOMPARE(helper->channelText(input(0)), QStringLiteral("A/B: Main"));

    QVERIFY(helper->isChannelAvailable(input(1)));
    QVERIFY(!helper->isChannelActive(input(1)));
    QCOMPARE(helper->channelText(input(1)), QStringLiteral("<inactive channel #2>"));

    QVERIFY(!helper->isChannelAvailable(input(9)));
    QVERIFY(!helper->isChannelActive(input(9)));
    // A missing channel still gets a text with its number from 1, index 9 being #10, but is not
    // called inactive.
    QCOMPARE(helper->channelText(input(9)), QStringLiteral("<channel #10>"));

    // Free EQ bands: what the description allows less what is used.
    const int most = live->description()->maxChildCount(QStringLiteral("input"), QStringLiteral("eq"));
    // Ensures that bands remain free after two are used, so the difference below is above zero.
    QVERIFY(most > 2);
    // Sets the count to exactly 2, whatever the default preset held. Unlike in the first
    // generation, used bands reduce the result.
    live->setChildCount(input(0), QStringLiteral("eq"), 2);
    QCOMPARE(helper->availableEqCount(input(0)), most - 2);
    QCOMPARE(helper->availableEqCount(input(9)), 0);
}

void TestPresetHelper::secondGenerationReportsPresetAndStructureChanges()
{
    std::unique_ptr<Pxa::DPreset> live = Pxl::createDefaultAmp2GlobalPreset(m_presets->registry());
    Pxl::SyncManagerAmp2 manager(live.get(), nullptr, m_presets->registry().modelLimits());
    std::unique_ptr<PresetHelper> helper(PresetHelper::create(&manager));
    QObject context;
    int calls = 0;
    QCOMPARE(helper->connectPresetChanges(&context, [&calls] { ++calls; }).size(), 2);
    // One structure change may call back more than once, so the check asks for at least one call
    // and the count is noted for the next step.
    live->setChildCount(input(0), QStringLiteral("eq"), 3);
    QVERIFY(calls > 0);
    const int afterStructure = calls;
    emit live->presetChanged();
    // The signal is emitted directly and has to bring exactly one more call, which shows that the
    // two connections do not both react to it.
    QCOMPARE(calls, afterStructure + 1);
}

HALCYRA_GUI_TEST_MAIN(TestPresetHelper)
#include "tst_presethelper.moc"
