/*
 * Exercises the functions that route inputs to outputs in an amplifier's global preset. Each
 * output stores the index of the input that feeds it, with 255 for none, and the number of the
 * speaker channel it carries. Each test makes a new default preset of four inputs and four
 * outputs, writes a routing straight into the tree, calls one function and reads the outputs back
 * as lists. Inputs are given names beforehand where they may move, so that a test can tell a moved
 * input from a changed reference.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"
#include "xoverlistprovider.h"

using Pxa::TIAddr;
using Key = Pxa::XoverPresetInfoList::Key;
using Info = Pxa::XoverPresetInfoList::Info;

namespace {

TIAddr in(int i)
{
    return Pxa::inputAddress(i);
}

// Writes the routing directly on the tree items, so that no rule runs: one
// entry per output; ids may be shorter than refs (missing ids stay 0).
void setRouting(Pxa::DPreset &preset, const QVector<int> &refs, const QVector<int> &ids = {})
{
    // One entry is written per element of refs, so refs may not be longer than the number of
    // outputs. Outputs beyond its end keep their values.
    for (int o = 0; o < refs.size(); ++o) {
        preset.item(Pxl::outputAddr(o).child("input-ref"))->setValue(refs.at(o));
        preset.item(Pxl::outputAddr(o).child("speaker-component-channel-id"))->setValue(ids.value(o));
    }
}

QVector<int> outputValues(const Pxa::DPreset &preset, const QString &tag)
{
    // The position in the result is the output number, so it can be compared directly with the
    // lists given to setRouting().
    QVector<int> values;
    for (int o = 0; o < Pxl::outputCount(preset); ++o)
        values << preset.value(Pxl::outputAddr(o).child(tag)).toInt();
    return values;
}

QVector<bool> outputFlags(const Pxa::DPreset &preset, const QString &tag)
{
    QVector<bool> values;
    for (int o = 0; o < Pxl::outputCount(preset); ++o)
        values << preset.value(Pxl::outputAddr(o).child(tag)).toBool();
    return values;
}

// Names every input after its number ("in0" ...), so that tests can follow inputs that move.
void nameInputs(Pxa::DPreset &preset)
{
    // The name travels with an input when it is moved, which its index does not.
    for (int i = 0; i < Pxl::inputCount(preset); ++i)
        preset.item(in(i).child("name"))->setValue(QStringLiteral("in%1").arg(i));
}

QStringList inputNames(const Pxa::DPreset &preset)
{
    QStringList names;
    for (int i = 0; i < Pxl::inputCount(preset); ++i)
        names << preset.value(in(i).child("name")).toString();
    return names;
}

// The number of channels is expressed only by the length of channelCategories; the value 3 in each
// entry is the same for all presets made here. Two infos with different preset ids have different
// keys, which lets one list hold several of them.
Info speakerPreset(int channels, const QString &presetId = QStringLiteral("top.v1"))
{
    Info info;
    info.productLineId = QStringLiteral("line.x");
    info.speakerComponentId = QStringLiteral("top");
    info.presetId = presetId;
    info.channelCategories = QVector<int>(channels, 3);
    return info;
}

} // namespace

// Routing of the second-generation amplifier's global preset: which outputs an
// input feeds, how outputs are chosen for a speaker preset, how inputs are
// aligned, reset and removed, and the mute and solo state of a channel.
class TestChannelRouting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void defaultGlobalPreset();
    void channelPreset();

    void outputQueries_data();
    void outputQueries();
    void outputsByComponentChannel();
    void usedSpeakerPresetKeys();
    void outputTargets();
    void vectorHelpers();

    void assignSpeakerPresetOutputs_data();
    void assignSpeakerPresetOutputs();
    void groupsNeedExistingOutputs();
    void copySpeakerPreset();
    void copySpeakerPresetToChannelPreset();
    void copyChannelEq();

    void alignInputsToOutputs_data();
    void alignInputsToOutputs();
    void resetInput();
    void removeUnusedInputs_data();
    void removeUnusedInputs();

    void channelMuteSoloState_data();
    void channelMuteSoloState();

private:
    // Returns a new preset on each call, so changes made in one test or to one copy do not reach
    // another.
    std::unique_ptr<Pxa::DPreset> global() const;

    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestChannelRouting::initTestCase()
{
    // The registry inside this object is what global() and createChannelPreset() build from, so it
    // has to exist before the first test.
    m_presets = std::make_unique<DeveloperPresets>();
}

std::unique_ptr<Pxa::DPreset> TestChannelRouting::global() const
{
    return Pxl::createDefaultAmp2GlobalPreset(m_presets->registry());
}

void TestChannelRouting::defaultGlobalPreset()
{
    const auto preset = global();
    QCOMPARE(preset->presetTypeId(), 4001);
    QCOMPARE(preset->childCount(TIAddr{"device"}, "amp"), 1);
    QCOMPARE(Pxl::inputCount(*preset), 4);
    QCOMPARE(Pxl::outputCount(*preset), 4);
    // By default the four outputs are channels 0 to 3 of the single amplifier 0.
    QCOMPARE(outputValues(*preset, "amp-ref"), (QVector<int>{0, 0, 0, 0}));
    QCOMPARE(outputValues(*preset, "amp-channel"), (QVector<int>{0, 1, 2, 3}));
    // The value 255 marks an output that no input feeds, which is why all four count as unassigned
    // below.
    QCOMPARE(outputValues(*preset, "input-ref"), (QVector<int>{255, 255, 255, 255}));
    QCOMPARE(Pxl::unassignedOutputCount(*preset), 4);
}

void TestChannelRouting::channelPreset()
{
    const auto source = global();
    nameInputs(*source);
    source->item(in(2).child("speaker-preset-ref").child("preset-id"))->setValue(QStringLiteral("sub.v2"));

    // The chosen input becomes input 0 of a preset of type 4003, which is why the copy is read at
    // index 0 and the source at index 2.
    const auto channel = Pxl::createChannelPreset(*source, in(2), m_presets->registry());
    QCOMPARE(channel->presetTypeId(), 4003);
    QCOMPARE(Pxl::inputCount(*channel), 1);
    QCOMPARE(channel->value(in(0).child("name")).toString(), QStringLiteral("in2"));
    QCOMPARE(channel->value(in(0).child("speaker-preset-ref").child("preset-id")).toString(), QStringLiteral("sub.v2"));

    // The copy is independent of the source.
    channel->item(in(0).child("name"))->setValue(QStringLiteral("changed"));
    QCOMPARE(source->value(in(2).child("name")).toString(), QStringLiteral("in2"));
}

void TestChannelRouting::outputQueries_data()
{
    QTest::addColumn<QVector<int>>("refs");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("outputsOfInput");
    QTest::addColumn<int>("unassigned");
    QTest::addColumn<int>("mostFree"); // the largest n for which hasFreeOutputsFor holds
    QTest::addColumn<QList<int>>("unused");

    QTest::newRow("all free") << QVector<int>{255, 255, 255, 255} << 0 << 0 << 4 << 4 << QList<int>{0, 1, 2, 3};
    // Input 0 can have four outputs: the two it already feeds count as available to it, together
    // with the two free ones.
    QTest::newRow("input 0 on two outputs")
        << QVector<int>{0, 0, 255, 255} << 0 << 2 << 2 << 4 << QList<int>{1, 2, 3};
    // The same routing seen from input 1 leaves only two, because outputs 0 and 1 belong to input
    // 0.
    QTest::newRow("other input's outputs are not free")
        << QVector<int>{0, 0, 255, 255} << 1 << 0 << 2 << 2 << QList<int>{1, 2, 3};
    QTest::newRow("every output taken") << QVector<int>{3, 1, 1, 0} << 2 << 0 << 0 << 0 << QList<int>{2};
    // Reference 7 names none of the four inputs, but that output does not count as free: only the
    // 255 does. Input 3 has two outputs of its own and one free, so three are available to it.
    QTest::newRow("out-of-range ref") << QVector<int>{7, 255, 3, 3} << 3 << 2 << 1 << 3 << QList<int>{0, 1, 2};
}

void TestChannelRouting::outputQueries()
{
    QFETCH(QVector<int>, refs);
    QFETCH(int, input);
    QFETCH(int, outputsOfInput);
    QFETCH(int, unassigned);
    QFETCH(int, mostFree);
    QFETCH(QList<int>, unused);

    const auto preset = global();
    setRouting(*preset, refs);
    QCOMPARE(Pxl::outputCountOfInput(*preset, in(input)), outputsOfInput);
    QCOMPARE(Pxl::unassignedOutputCount(*preset), unassigned);
    // Tested on both sides of the limit: mostFree outputs can be had, one more cannot. Where
    // mostFree is 0, a request for no outputs still succeeds.
    QVERIFY(Pxl::hasFreeOutputsFor(*preset, in(input), mostFree));
    QVERIFY(!Pxl::hasFreeOutputsFor(*preset, in(input), mostFree + 1));
    QList<TIAddr> unusedAddresses;
    for (int i : unused)
        unusedAddresses << in(i);
    QCOMPARE(Pxl::unusedInputs(*preset), unusedAddresses);
}

void TestChannelRouting::outputsByComponentChannel()
{
    const auto preset = global();
    // Outputs 0, 2 and 3 feed input 1 with ids 1, 0 and 1: output 3 replaces output 0 for id 1.
    setRouting(*preset, {1, 0, 1, 1}, {1, 0, 0, 1});
    // Output 1 also carries id 0 but is fed by input 0, so it must not appear. Outputs are visited
    // in rising order and a later one overwrites an earlier one with the same id.
    const QMap<int, TIAddr> outputs = Pxl::outputAddrsByComponentChannel(*preset, in(1));
    QCOMPARE(outputs.keys(), (QList<int>{0, 1}));
    QCOMPARE(outputs.value(0), Pxl::outputAddr(2));
    QCOMPARE(outputs.value(1), Pxl::outputAddr(3));
    QVERIFY(Pxl::outputAddrsByComponentChannel(*preset, in(2)).isEmpty());
}

void TestChannelRouting::usedSpeakerPresetKeys()
{
    const auto preset = global();
    for (int i = 0; i < 4; ++i) {
        const TIAddr ref = in(i).child("speaker-preset-ref");
        // The parts of a key stand in the order preset id, speaker component id, product line id;
        // all three are strings, so a swapped order would still compile.
        Pxl::setSpeakerPresetRef(*preset, ref, Key{QStringLiteral("p%1.v1").arg(i), QStringLiteral("c%1").arg(i),
                                                   QStringLiteral("line.%1").arg(i)});
    }
    QCOMPARE(Pxl::speakerPresetKey(preset->item(in(1).child("speaker-preset-ref"))),
             (Key{"p1.v1", "c1", "line.1"}));

    // Inputs 3 and 1 are used (named in that output order); keys come in input order.
    setRouting(*preset, {3, 255, 1, 3});
    // Input 3 feeds two outputs, but its key appears only once.
    QCOMPARE(Pxl::usedInputSpeakerPresetKeys(*preset),
             (QVector<Key>{Key{"p1.v1", "c1", "line.1"}, Key{"p3.v1", "c3", "line.3"}}));
}

void TestChannelRouting::outputTargets()
{
    const auto preset = global();
    setRouting(*preset, {255, 2, 255, 255});
    preset->item(Pxl::outputAddr(1).child("amp-ref"))->setValue(1);
    preset->item(Pxl::outputAddr(1).child("amp-channel"))->setValue(3);
    QCOMPARE(Pxl::inputAddrOfOutput(*preset, Pxl::outputAddr(1)), in(2));
    // The context address comes from the amplifier reference and channel stored in the output, not
    // from the output's number: output 1 leads to amplifier 1, channel 3. Output 2 still has its
    // default values, amplifier 0 and channel 2.
    QCOMPARE(Pxl::ampChannelContextAddr(*preset, Pxl::outputAddr(1)), (TIAddr{"context", "amp-ref", 1, "amp-channel", 3}));
    QCOMPARE(Pxl::ampChannelContextAddr(*preset, Pxl::outputAddr(2)), (TIAddr{"context", "amp-ref", 0, "amp-channel", 2}));
}

void TestChannelRouting::vectorHelpers()
{
    QCOMPARE(Pxl::indexesOf({2, 0, 2, 255}, 2), (QVector<int>{0, 2}));
    QCOMPARE(Pxl::indexesOf({}, 2), QVector<int>());
    // Lists the numbers from 0 to 3 that do not occur in the vector. The repeated 2 makes no
    // difference, and 255 lies outside the range and is ignored.
    QCOMPARE(Pxl::missingIndexes({2, 2, 255, 0}, 4), (QVector<int>{1, 3}));
    QCOMPARE(Pxl::missingIndexes({}, 0), QVector<int>());
    // The upper bound is excluded, and a range whose end is not above its start is empty, not
    // counted backwards.
    QCOMPARE(Pxl::integerRange(2, 5), (QVector<int>{2, 3, 4}));
    QCOMPARE(Pxl::integerRange(5, 5), QVector<int>());
    QCOMPARE(Pxl::integerRange(5, 2), QVector<int>());
    // An empty vector holds no false entry, so the answer is true.
    QVERIFY(Pxl::hasNoZeroByte({}));
    QVERIFY(Pxl::hasNoZeroByte({true, true}));
    QVERIFY(!Pxl::hasNoZeroByte({true, false, true}));
}

void TestChannelRouting::assignSpeakerPresetOutputs_data()
{
    QTest::addColumn<QVector<int>>("refs");
    QTest::addColumn<QVector<int>>("ids");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("mute");
    // The expected return value. Where it is false, the after columns show that the input has lost
    // the outputs it had.
    QTest::addColumn<bool>("assigned");
    QTest::addColumn<QVector<int>>("refsAfter");
    QTest::addColumn<QVector<int>>("idsAfter");
    QTest::addColumn<QVector<bool>>("mutesAfter");

    const QVector<bool> unmuted{false, false, false, false};
    // The input keeps its outputs, but the ids 1 and 0 become 0 and 1: channels are numbered in
    // rising order along the chosen outputs.
    QTest::newRow("2 channels on the input's own outputs: ids written again")
        << QVector<int>{0, 0, 255, 255} << QVector<int>{1, 0, 0, 0} << 0 << 2 << false << true
        << QVector<int>{0, 0, 255, 255} << QVector<int>{0, 1, 0, 0} << unmuted;
    QTest::newRow("2 channels for input 1 take the free outputs 2 and 3")
        << QVector<int>{0, 0, 255, 255} << QVector<int>{0, 1, 0, 0} << 1 << 2 << false << true
        << QVector<int>{0, 0, 1, 1} << QVector<int>{0, 1, 0, 1} << unmuted;
    // Three neighbouring outputs are either 0 to 2 or 1 to 3, and both groups contain output 1,
    // which input 1 feeds. The assignment fails, and output 0 is released with its id set back to
    // 0.
    QTest::newRow("3 channels when output 1 belongs to another input")
        << QVector<int>{0, 1, 255, 255} << QVector<int>{2, 0, 0, 0} << 0 << 3 << false << false
        << QVector<int>{255, 1, 255, 255} << QVector<int>{0, 0, 0, 0} << unmuted;
    // Only the outputs of the input in question are released; output 3 stays with input 1.
    QTest::newRow("0 channels release the outputs")
        << QVector<int>{0, 0, 255, 1} << QVector<int>{0, 1, 0, 0} << 0 << 0 << false << false
        << QVector<int>{255, 255, 255, 1} << QVector<int>{0, 0, 0, 0} << unmuted;
    // Five channels cannot fit on four outputs, and the result is the same as for no channels.
    QTest::newRow("5 channels release the outputs")
        << QVector<int>{0, 0, 255, 1} << QVector<int>{0, 1, 0, 0} << 0 << 5 << false << false
        << QVector<int>{255, 255, 255, 1} << QVector<int>{0, 0, 0, 0} << unmuted;
    // For a single channel, a second output of the same input does not stand in the way. Output 2
    // stays and its id changes from 1 to 0, while output 3 becomes free.
    QTest::newRow("1 channel keeps the first own output and frees the other")
        << QVector<int>{255, 255, 2, 2} << QVector<int>{0, 0, 1, 0} << 2 << 1 << false << true
        << QVector<int>{255, 255, 2, 255} << QVector<int>{0, 0, 0, 0} << unmuted;
    // Outputs 0 and 1 are free and come first, but choosing them would leave output 3 behind. The
    // group of 2 and 3 contains it and is taken instead.
    QTest::newRow("a free group may not leave an own output outside")
        << QVector<int>{255, 255, 255, 0} << QVector<int>{0, 0, 0, 0} << 0 << 2 << false << true
        << QVector<int>{255, 255, 0, 0} << QVector<int>{0, 0, 0, 1} << unmuted;
    // With mute requested, every output that is assigned is muted.
    QTest::newRow("4 channels with mute")
        << QVector<int>{255, 255, 255, 255} << QVector<int>{0, 0, 0, 0} << 1 << 4 << true << true
        << QVector<int>{1, 1, 1, 1} << QVector<int>{0, 1, 2, 3} << QVector<bool>{true, true, true, true};
    // Output 0 belongs to input 3 and keeps its state; only output 1, the one assigned, is muted.
    QTest::newRow("1 channel with mute takes the first free output")
        << QVector<int>{3, 255, 255, 255} << QVector<int>{0, 0, 0, 0} << 0 << 1 << true << true
        << QVector<int>{3, 0, 255, 255} << QVector<int>{0, 0, 0, 0} << QVector<bool>{false, true, false, false};
}

void TestChannelRouting::assignSpeakerPresetOutputs()
{
    QFETCH(QVector<int>, refs);
    QFETCH(QVector<int>, ids);
    QFETCH(int, input);
    QFETCH(int, channels);
    QFETCH(bool, mute);
    QFETCH(bool, assigned);
    QFETCH(QVector<int>, refsAfter);
    QFETCH(QVector<int>, idsAfter);
    QFETCH(QVector<bool>, mutesAfter);

    const auto preset = global();
    setRouting(*preset, refs, ids);
    QCOMPARE(Pxl::assignSpeakerPresetOutputs(*preset, in(input), speakerPreset(channels), mute), assigned);
    QCOMPARE(outputValues(*preset, "input-ref"), refsAfter);
    QCOMPARE(outputValues(*preset, "speaker-component-channel-id"), idsAfter);
    QCOMPARE(outputFlags(*preset, "mute"), mutesAfter);
}

void TestChannelRouting::groupsNeedExistingOutputs()
{
    // Two outputs, both fed by input 1: no group of existing outputs is free for
    // input 0, and a group of outputs the preset lacks is never chosen.
    const auto preset = global();
    // Cuts the default four outputs down to two before the routing is written, so refs has two
    // entries here.
    preset->deviceItem()->setChildCount(QStringLiteral("output"), 2);
    setRouting(*preset, {1, 1});
    QVERIFY(!Pxl::assignSpeakerPresetOutputs(*preset, in(0), speakerPreset(1), false));
    QCOMPARE(outputValues(*preset, "input-ref"), (QVector<int>{1, 1}));

    // Without any output there is nothing to assign.
    preset->deviceItem()->setChildCount(QStringLiteral("output"), 0);
    // Two channels are asked for and no output exists; the call has to answer false and not touch
    // a missing item.
    QVERIFY(!Pxl::assignSpeakerPresetOutputs(*preset, in(0), speakerPreset(2), false));
}

void TestChannelRouting::copySpeakerPreset()
{
    ListProvider library;
    // The two versions differ in their number of channels, so the three outputs assigned below
    // show that the count was looked up by the full key.
    library.list.add(speakerPreset(2, QStringLiteral("top.v1")));
    library.list.add(speakerPreset(3, QStringLiteral("top.v2")));

    const auto source = global();
    Pxl::setSpeakerPresetRef(*source, in(0).child("speaker-preset-ref"), speakerPreset(3, "top.v2").key());
    const auto target = global();
    // Output 3 is taken by input 2, which leaves exactly the three neighbouring outputs 0 to 2 for
    // the new preset.
    setRouting(*target, {255, 255, 255, 2});

    QVERIFY(Pxl::copySpeakerPreset(*source, in(0), *target, in(1), library));
    QCOMPARE(Pxl::speakerPresetKey(target->item(in(1).child("speaker-preset-ref"))), speakerPreset(3, "top.v2").key());
    QCOMPARE(outputValues(*target, "input-ref"), (QVector<int>{1, 1, 1, 2}));
    QCOMPARE(outputValues(*target, "speaker-component-channel-id"), (QVector<int>{0, 1, 2, 0}));

    // A key the provider does not know gives no channels: the outputs are released.
    Pxl::setSpeakerPresetRef(*source, in(0).child("speaker-preset-ref"), Key{"gone.v1", "top", "line.x"});
    QVERIFY(!Pxl::copySpeakerPreset(*source, in(0), *target, in(1), library));
    // The reference is written even though the call returned false, so a false result does not
    // mean that the target is unchanged.
    QCOMPARE(target->value(in(1).child("speaker-preset-ref").child("preset-id")).toString(), QStringLiteral("gone.v1"));
    QCOMPARE(outputValues(*target, "input-ref"), (QVector<int>{255, 255, 255, 2}));
}

void TestChannelRouting::copySpeakerPresetToChannelPreset()
{
    ListProvider library;
    library.list.add(speakerPreset(2));
    const auto source = global();
    Pxl::setSpeakerPresetRef(*source, in(0).child("speaker-preset-ref"), speakerPreset(2).key());
    // The global preset is a temporary that is gone after this statement. That works because the
    // channel preset is an independent copy.
    const auto channel = Pxl::createChannelPreset(*global(), in(3), m_presets->registry());
    QCOMPARE(Pxl::outputCount(*channel), 0);

    // The channel preset has no outputs to assign; the reference is copied all the same.
    QVERIFY(!Pxl::copySpeakerPreset(*source, in(0), *channel, in(0), library));
    QCOMPARE(Pxl::speakerPresetKey(channel->item(in(0).child("speaker-preset-ref"))), speakerPreset(2).key());
}

void TestChannelRouting::copyChannelEq()
{
    const auto source = global();
    // Band 2 exists only after the count is set to 3, so this has to come before the band is
    // addressed.
    source->deviceItem()->child("input", 0)->setChildCount(QStringLiteral("eq"), 3);
    source->item(in(0).child("eq", 2).child("frequency"))->setValue(2500.0);
    source->item(in(0).child("bypass-eq"))->setValue(true);
    const auto target = global();
    // The target starts with more bands than the source, so the copy has to remove two and cannot
    // just overwrite the first three.
    target->deviceItem()->child("input", 2)->setChildCount(QStringLiteral("eq"), 5);

    Pxl::copyChannelEq(*source, in(0), *target, in(2));
    QCOMPARE(target->childCount(in(2), "eq"), 3);
    QCOMPARE(target->value(in(2).child("eq", 2).child("frequency")).toDouble(), 2500.0);
    QCOMPARE(target->value(in(2).child("bypass-eq")).toBool(), true);
    // Input 0 of the target keeps its default of no bands: the copy goes to the input named by the
    // target address, not to the source's index.
    QCOMPARE(target->childCount(in(0), "eq"), 0);
}

void TestChannelRouting::alignInputsToOutputs_data()
{
    QTest::addColumn<QVector<int>>("refs");
    // Entry i is the former number of the input that now stands at place i.
    QTest::addColumn<QVector<int>>("order");
    QTest::addColumn<QVector<int>>("refsAfter");

    // Input 2 feeds outputs 0 and 1 and moves to place 0, the lower of the two; input 0 feeds
    // output 3 and moves to place 3. The unused inputs 3 and 1 fill the places left, highest
    // number first. The references 2, 2, 255, 0 thus become 0, 0, 255, 3.
    QTest::newRow("shared and free outputs") << QVector<int>{2, 2, 255, 0} << QVector<int>{2, 3, 1, 0}
                                             << QVector<int>{0, 0, 255, 3};
    QTest::newRow("already aligned") << QVector<int>{0, 1, 2, 3} << QVector<int>{0, 1, 2, 3}
                                     << QVector<int>{0, 1, 2, 3};
    // With no input in use the order is simply reversed, as unused inputs are placed from the
    // highest number down. A call can therefore move inputs even when no output is assigned.
    QTest::newRow("all free") << QVector<int>{255, 255, 255, 255} << QVector<int>{3, 2, 1, 0}
                              << QVector<int>{255, 255, 255, 255};
    // Each input moves to the place of the output it feeds, after which every output refers to the
    // input with its own number.
    QTest::newRow("reversed") << QVector<int>{3, 2, 1, 0} << QVector<int>{3, 2, 1, 0} << QVector<int>{0, 1, 2, 3};
}

void TestChannelRouting::alignInputsToOutputs()
{
    QFETCH(QVector<int>, refs);
    QFETCH(QVector<int>, order);
    QFETCH(QVector<int>, refsAfter);

    const auto preset = global();
    nameInputs(*preset);
    setRouting(*preset, refs);
    QCOMPARE(Pxl::alignInputsToOutputs(*preset), order);
    QCOMPARE(outputValues(*preset, "input-ref"), refsAfter);
    QStringList names;
    for (int former : order)
        names << QStringLiteral("in%1").arg(former);
    // Confirms that the inputs themselves were moved as the returned order says, and not only the
    // references of the outputs.
    QCOMPARE(inputNames(*preset), names);
}

void TestChannelRouting::resetInput()
{
    const auto preset = global();
    nameInputs(*preset);
    setRouting(*preset, {1, 1, 2, 255}, {0, 1, 0, 0});
    preset->item(in(1).child("mute"))->setValue(true);

    Pxl::resetInput(*preset, in(1));
    // The name after a reset is not written down here, so it is read back and put into the
    // expected list; this line checks only that the other inputs keep theirs. The next one checks
    // that the name did change.
    QCOMPARE(inputNames(*preset), (QStringList{"in0", preset->value(in(1).child("name")).toString(), "in2", "in3"}));
    QVERIFY(preset->value(in(1).child("name")).toString() != QStringLiteral("in1"));
    QCOMPARE(preset->value(in(1).child("mute")).toBool(), false);
    // Both outputs of the input are released. The input stays in place, so the reference to input
    // 2 needs no new number.
    QCOMPARE(outputValues(*preset, "input-ref"), (QVector<int>{255, 255, 2, 255}));
}

void TestChannelRouting::removeUnusedInputs_data()
{
    QTest::addColumn<QVector<int>>("refs");
    QTest::addColumn<int>("keep"); // -1: keep none
    QTest::addColumn<int>("keptAfter"); // -1: the empty address
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVector<int>>("refsAfter");

    // Input 2 is unused but kept on request. Inputs 0 and 1 go, so input 2 becomes 0, input 3
    // becomes 1, and the reference of output 0 changes from 3 to 1.
    QTest::newRow("only input 3 used, keeping input 2")
        << QVector<int>{3, 255, 255, 255} << 2 << 0 << QStringList{"in2", "in3"} << QVector<int>{1, 255, 255, 255};
    // Inputs 0 and 2 are removed, so 1 becomes 0 and 3 becomes 1. The value 255 is no input number
    // and is left alone.
    QTest::newRow("keeping none") << QVector<int>{3, 255, 1, 3} << -1 << -1 << QStringList{"in1", "in3"}
                                  << QVector<int>{1, 255, 0, 1};
    // Asking to keep an input that is used anyway removes the same inputs as keeping none; only
    // the returned address differs.
    QTest::newRow("keeping a used input") << QVector<int>{3, 255, 1, 3} << 3 << 1 << QStringList{"in1", "in3"}
                                          << QVector<int>{1, 255, 0, 1};
    QTest::newRow("keeping the first input") << QVector<int>{2, 2, 255, 255} << 0 << 0
                                             << QStringList{"in0", "in2"} << QVector<int>{1, 1, 255, 255};
    QTest::newRow("every input used") << QVector<int>{0, 1, 2, 3} << 1 << 1
                                      << QStringList{"in0", "in1", "in2", "in3"} << QVector<int>{0, 1, 2, 3};
    // All inputs may go, which leaves a preset without any; there is no rule that one must remain.
    QTest::newRow("no input used") << QVector<int>{255, 255, 255, 255} << -1 << -1 << QStringList{}
                                   << QVector<int>{255, 255, 255, 255};
}

void TestChannelRouting::removeUnusedInputs()
{
    QFETCH(QVector<int>, refs);
    QFETCH(int, keep);
    QFETCH(int, keptAfter);
    QFETCH(QStringList, names);
    QFETCH(QVector<int>, refsAfter);

    const auto preset = global();
    nameInputs(*preset);
    setRouting(*preset, refs);
    // The address passed in is the one before the removal and the address returned is the one
    // after it, so a caller has to continue with the result. An empty address stands for no input.
    const TIAddr kept = Pxl::removeUnusedInputs(*preset, keep < 0 ? TIAddr() : in(keep));
    QCOMPARE(kept, keptAfter < 0 ? TIAddr() : in(keptAfter));
    QCOMPARE(inputNames(*preset), names);
    QCOMPARE(outputValues(*preset, "input-ref"), refsAfter);
}

void TestChannelRouting::channelMuteSoloState_data()
{
    QTest::addColumn<QVector<int>>("refs");
    QTest::addColumn<QVector<int>>("ids");
    QTest::addColumn<QVector<bool>>("inputSolo");
    QTest::addColumn<bool>("inputMute"); // of input 0
    QTest::addColumn<QVector<bool>>("outputMute");
    QTest::addColumn<QVector<bool>>("outputSolo");
    QTest::addColumn<bool>("silenced");
    // This list and the next are indexed by the channel id of the speaker preset, not by output
    // number, and reach up to the highest id in use.
    QTest::addColumn<QVector<bool>>("outputSilenced");
    QTest::addColumn<QVector<bool>>("outputMuted");

    const QVector<int> none{255, 255, 255, 255};
    const QVector<bool> off{false, false, false, false};
    const QVector<bool> empty;
    // Without outputs both lists are empty, but the solo of another input still silences the
    // channel.
    QTest::newRow("no output, another input soloed")
        << none << QVector<int>{} << QVector<bool>{false, true, false, false} << false << off << off << true << empty << empty;
    // The channel's own solo outweighs that of another input.
    QTest::newRow("no output, this input soloed")
        << none << QVector<int>{} << QVector<bool>{true, true, false, false} << false << off << off << false << empty << empty;
    QTest::newRow("no output, no solo") << none << QVector<int>{} << off << false << off << off << false << empty << empty;
    // The highest id is 2, so the lists have three entries. The gap at id 1 does not make the
    // channel as a whole count as silenced.
    QTest::newRow("ids 0 and 2: id 1 counts as silenced and muted")
        << QVector<int>{0, 0, 255, 255} << QVector<int>{0, 2} << off << false << off << off << false
        << QVector<bool>{false, true, false} << QVector<bool>{false, true, false};
    // The muted output is reported in the muted list only, not among the silenced outputs, yet it
    // is enough to mark the whole channel as silenced.
    QTest::newRow("one output muted") << QVector<int>{0, 0, 255, 255} << QVector<int>{0, 1} << off << false
                                      << QVector<bool>{false, true, false, false} << off << true
                                      << QVector<bool>{false, false} << QVector<bool>{false, true};
    QTest::newRow("a muted output of another input does not count")
        << QVector<int>{0, 1, 255, 255} << QVector<int>{0, 0} << off << false << QVector<bool>{false, true, false, false}
        << off << false << QVector<bool>{false} << QVector<bool>{false};
    // A solo on one output silences the channel's other output; one silenced output is enough for
    // the channel as a whole.
    QTest::newRow("one of two outputs soloed") << QVector<int>{0, 0, 255, 255} << QVector<int>{0, 1} << off << false
                                               << off << QVector<bool>{true, false, false, false} << true
                                               << QVector<bool>{false, true} << QVector<bool>{false, false};
    // When all outputs of the channel are soloed, none is left to silence.
    QTest::newRow("every output soloed") << QVector<int>{0, 0, 255, 255} << QVector<int>{0, 1} << off << false << off
                                         << QVector<bool>{true, true, false, false} << false
                                         << QVector<bool>{false, false} << QVector<bool>{false, false};
    // A muted input silences each of its outputs but not the channel flag, because the mute is
    // reported separately as inputMuted.
    QTest::newRow("input muted") << QVector<int>{0, 0, 255, 255} << QVector<int>{0, 1} << off << true << off << off
                                 << false << QVector<bool>{true, true} << QVector<bool>{false, false};
    // The solo of input 2 silences both outputs and, unlike an input mute, also sets the flag of
    // the channel.
    QTest::newRow("another input soloed") << QVector<int>{0, 0, 255, 255} << QVector<int>{0, 1}
                                          << QVector<bool>{false, false, true, false} << false << off << off << true
                                          << QVector<bool>{true, true} << QVector<bool>{false, false};
}

void TestChannelRouting::channelMuteSoloState()
{
    QFETCH(QVector<int>, refs);
    QFETCH(QVector<int>, ids);
    QFETCH(QVector<bool>, inputSolo);
    QFETCH(bool, inputMute);
    QFETCH(QVector<bool>, outputMute);
    QFETCH(QVector<bool>, outputSolo);
    QFETCH(bool, silenced);
    QFETCH(QVector<bool>, outputSilenced);
    QFETCH(QVector<bool>, outputMuted);

    const auto preset = global();
    setRouting(*preset, refs, ids);
    // The solo and mute columns need four entries each, one for every input or output, even in
    // rows that have no routing.
    for (int i = 0; i < 4; ++i) {
        preset->item(in(i).child("solo"))->setValue(inputSolo.at(i));
        preset->item(Pxl::outputAddr(i).child("mute"))->setValue(outputMute.at(i));
        preset->item(Pxl::outputAddr(i).child("solo"))->setValue(outputSolo.at(i));
    }
    preset->item(in(0).child("mute"))->setValue(inputMute);

    const Pxl::ChannelMuteSoloState state = Pxl::channelMuteSoloState(*preset, in(0));
    QCOMPARE(state.silenced, silenced);
    QCOMPARE(state.outputSilenced, outputSilenced);
    QCOMPARE(state.inputMuted, inputMute);
    QCOMPARE(state.outputMuted, outputMuted);
}

HALCYRA_TEST_MAIN(TestChannelRouting)
#include "tst_channelrouting.moc"
