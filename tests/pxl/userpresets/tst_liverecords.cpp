/*
 * Checks the decision whether a preset change can be sent to a device as live records, and the
 * exact records such a change turns into. The first tables ask only for the yes or no, from the
 * address, the kind of change and the device data. The later tests build small presets, change a
 * value and compare the records as text lines, where order matters as much as content. Two preset
 * kinds are used: a global one with EQs on input 1, and a user preset whose records also depend on
 * a base preset held in its context.
 */
#include <QtTest>

#include "pxa/link/livecmd.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxl/context/userpresetcontext.h"
#include "pxl/userpresets/liverecords.h"
#include "support/developerpresets.h"
#include "support/devicedatafixture.h"
#include "support/testmain.h"

using Pxa::LiveCmd;
using Pxa::TIAddr;
using Records = QList<LiveCmd>;

// The data tables below have a column of this type, and QTest can only store and fetch column
// types known to Qt's meta type system.
Q_DECLARE_METATYPE(Pxa::DeviceData)

namespace {

// One record laid out by hand through the record builder, whose bytes the
// link tests check.
LiveCmd rec(const TIAddr &address, qint32 value, bool flag)
{
    return Pxa::binaryValueRecord(address, value, flag);
}

// The records as "path hex -> value flag" lines, so that a mismatch shows
// which record differs.
QStringList lines(const Records &records)
{
    // Each line holds path, value and flag, and for a text record also its bytes in hex, so a
    // missing closing zero shows up as a difference. Comparing string lists also pins the order of
    // the records.
    QStringList result;
    for (const LiveCmd &r : records)
        result << QStringLiteral("%1 -> %2 %3%4")
                      .arg(QString::fromLatin1(r.tagIdPath().toHex(' ')))
                      .arg(r.value())
                      .arg(r.delayRecompute() ? "flag" : "-")
                      .arg(r.isString() ? " text " + QString::fromLatin1(r.text.toHex()) : QString());
    return result;
}

// Indexes count from 0, so this is the second output. The user preset and the base preset both put
// their filter at the address below it, which lets one address serve for both trees.
const TIAddr output1{"device", "output", 1};
const TIAddr userFilter = output1.child("filter", 0);

// Address of a value in one EQ slot of output 1. The numbering runs on past the user EQs: with two
// of them in slots 0 and 1, eq(2, ...) is the first slot that belongs to the user filter.
TIAddr eq(int n, const char *tag)
{
    return output1.child("eq", n).child(QString::fromLatin1(tag));
}

} // namespace

class TestLiveRecords : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this once before the test functions. A slot ending in _data fills the table for
    // the slot of the same name, which then runs once for each row.
    void initTestCase();
    void valueChangeSentLive_data();
    void valueChangeSentLive();
    void structureChangeSentLive_data();
    void structureChangeSentLive();
    void changesToRecords_data();
    void changesToRecords();
    void eqStructureRecordsOfAGlobalPreset();
    void userFilterRecords_data();
    void userFilterRecords();
    void postFirDelayGoesFirst();
    void userPresetWithoutBasePreset();
    void missingItems();

private:
    // A user preset with two outputs whose output 1 holds two user EQs and one
    // user filter, over a base preset whose output 1 has one special filter
    // of the given maximum order and a pre-FIR delay of 100 samples.
    std::unique_ptr<Pxa::DPreset> userPreset(int maxOrder, bool withBase = true) const;
    // A preset of type 4001 with two EQs on input 1, of which EQ 1 has its type, frequency,
    // quality, gain and active state set, so the expected records can be worked out by hand.
    std::unique_ptr<Pxa::DPreset> globalPreset() const;

    // Created in initTestCase and shared by the test functions. The presets it makes are new for
    // each call, so a test may change its preset freely.
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestLiveRecords::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

std::unique_ptr<Pxa::DPreset> TestLiveRecords::userPreset(int maxOrder, bool withBase) const
{
    std::unique_ptr<Pxa::DPreset> user = m_presets->make(6501);
    // The type id decides whether the extra records for filters and delays are made.
    // userPresetWithoutBasePreset sets another id on the same tree and gets the changed value's
    // record alone.
    user->setPresetTypeId(6501);
    Pxa::TreeItem *device = user->deviceItem();
    // Counts are set before the items below are addressed: a count of 2 gives the indexes 0 and 1,
    // and output 1 is needed next.
    device->setChildCount("output", 2);
    Pxa::TreeItem *output = user->item(output1);
    output->setChildCount("eq", 2);
    output->setChildCount("filter", 1);
    // Added to the base preset's pre-FIR delay for the output delay that is sent: 100 + 50 = 150.
    output->setChildValue("post-fir-delay", 50);
    Pxa::TreeItem *filter = user->item(userFilter);
    filter->setChildValue("frequency", 1000.0);
    // Together with order 4 and 1000 Hz this gives the Low Pass sections expected in
    // userFilterRecords.
    filter->setChildValue("filtertype", 0);
    filter->setChildValue("characteristic", 2); // Butterworth
    filter->setChildValue("order", 4);
    filter->setChildValue("active", true);

    auto context = QSharedPointer<Pxl::UserPresetContext>::create();
    if (withBase) {
        std::unique_ptr<Pxa::DPreset> base = m_presets->make(6500);
        base->deviceItem()->setChildCount("output", 2);
        Pxa::TreeItem *baseOutput = base->item(output1);
        baseOutput->setChildValue("pre-fir-delay", 100);
        baseOutput->setChildCount("filter", 1);
        Pxa::TreeItem *baseFilter = base->item(userFilter);
        baseFilter->setChildValue("is-special", true);
        // The maximum order fixes how many EQ slots the filter occupies, two orders to a slot: 4
        // takes slots 2 and 3, and 6 takes slots 2 to 4, whatever order the user has chosen.
        baseFilter->setChildValue("max-order", maxOrder);
        // release() gives up ownership here, so this function no longer deletes the base preset,
        // and the local pointer is null afterwards.
        context->setBasePreset(base.release());
    }
    // The context is set even when withBase is false, so that case tests a context without a base
    // preset, not a preset without a context.
    user->setContext(context);
    return user;
}

std::unique_ptr<Pxa::DPreset> TestLiveRecords::globalPreset() const
{
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(4001);
    preset->setPresetTypeId(4001);
    preset->deviceItem()->setChildCount("input", 2);
    Pxa::TreeItem *input = preset->item(TIAddr{"device", "input", 1});
    input->setChildValue("gain", 0.0);
    // Only indexes 0 and 1 exist. missingItems relies on this when it asks for EQ 5, and the
    // removal test when it names EQ 3.
    input->setChildCount("eq", 2);
    Pxa::TreeItem *band = input->child("eq", 1);
    band->setChildValue("eqtype", 6); // Low Shelf 12
    band->setChildValue("frequency", 120.0);
    band->setChildValue("quality", 0.7);
    band->setChildValue("gain", -4.5);
    band->setChildValue("active", true);
    return preset;
}

// The answer depends on the device type and firmware as well as on the address, so the same value
// can be live on one device and need an upload on another.
void TestLiveRecords::valueChangeSentLive_data()
{
    QTest::addColumn<TIAddr>("address");
    QTest::addColumn<Pxa::DeviceData>("data");
    QTest::addColumn<bool>("live");
    const Pxa::DeviceData global = device(176, "1.0.0.0");
    const Pxa::DeviceData amp = device(128, "1.0.3.2");
    QTest::newRow("global: EQ gain") << TIAddr{"device", "input", 0, "eq", 3, "gain"} << global << true;
    QTest::newRow("global: solo") << TIAddr{"device", "output", 2, "solo"} << global << true;
    QTest::newRow("global: input name") << TIAddr{"device", "input", 0, "name"} << global << true;
    QTest::newRow("global: colour") << TIAddr{"device", "input", 0, "colour"} << global << true;
    QTest::newRow("global: delay192") << TIAddr{"device", "input", 0, "delay192"} << global << true;
    // The plain delay is refused for type 176 while delay192 is accepted. For type 128 further
    // down, the input's plain delay is accepted.
    QTest::newRow("global: delay") << TIAddr{"device", "input", 0, "delay"} << global << false;
    QTest::newRow("global: filter") << TIAddr{"device", "input", 0, "filter", 0, "order"} << global << false;
    QTest::newRow("global: stereo link") << TIAddr{"device", "stereo-link", 0} << global << false;
    QTest::newRow("global: input type") << TIAddr{"device", "input", 0, "inputtype"} << global << false;
    // For type 128 a filter's order and characteristic can go live, but a change of its filter
    // type, three rows below, cannot.
    QTest::newRow("filter order") << TIAddr{"device", "output", 1, "filter", 0, "order"} << amp << true;
    QTest::newRow("filter characteristic") << TIAddr{"device", "output", 1, "filter", 0, "characteristic"} << amp
                                           << true;
    QTest::newRow("post-FIR delay") << TIAddr{"device", "output", 0, "post-fir-delay"} << amp << true;
    QTest::newRow("input delay") << TIAddr{"device", "input", 0, "delay"} << amp << true;
    QTest::newRow("filter type") << TIAddr{"device", "output", 1, "filter", 0, "filtertype"} << amp << false;
    QTest::newRow("solo") << TIAddr{"device", "output", 2, "solo"} << amp << false;
    QTest::newRow("device name") << TIAddr{"device", "name"} << amp << false;
    QTest::newRow("limiter") << TIAddr{"device", "output", 0, "rmslimiter", 0, "active"} << amp << false;
    QTest::newRow("stereo link, 273 at 1.0.3.2") << TIAddr{"device", "stereo-link", 1} << device(273, "1.0.3.2")
                                                 << false;
    QTest::newRow("stereo link, 273 at 1.0.3.3") << TIAddr{"device", "stereo-link", 1} << device(273, "1.0.3.3")
                                                 << true;
    QTest::newRow("stereo link, 154 at 1.0.0.0") << TIAddr{"device", "stereo-link", 0} << device(154, "1.0.0.0")
                                                 << true;
    // Addresses that do not start at the device are refused, and so are those too short to name a
    // value. The empty address must give a plain false for both devices.
    QTest::newRow("routing matrix") << TIAddr{"matrix", "input", 0, "output", 1, "matrix"} << amp << false;
    QTest::newRow("context") << TIAddr{"context", "base-preset"} << amp << false;
    QTest::newRow("root only") << TIAddr{"device"} << amp << false;
    QTest::newRow("empty") << TIAddr() << amp << false;
    QTest::newRow("empty, global") << TIAddr() << global << false;
}

void TestLiveRecords::valueChangeSentLive()
{
    QFETCH(TIAddr, address);
    QFETCH(Pxa::DeviceData, data);
    QFETCH(bool, live);
    QCOMPARE(Pxl::liveCanHandleValueChange(address, data), live);
}

void TestLiveRecords::structureChangeSentLive_data()
{
    QTest::addColumn<TIAddr>("parent");
    // The change type is stored as an int in the table and cast back to Pxa::ChangeType in the
    // test.
    QTest::addColumn<int>("type");
    QTest::addColumn<TIAddr>("child");
    QTest::addColumn<Pxa::DeviceData>("data");
    QTest::addColumn<bool>("live");
    const Pxa::DeviceData global = device(176, "1.0.0.0");
    const TIAddr input{"device", "input", 0};
    // The child address is relative to the parent: it holds only "eq" 3, and the parent column
    // supplies the path in front of it.
    const TIAddr newEq = TIAddr{}.child("eq", 3);
    QTest::newRow("EQ added") << input << int(Pxa::Add) << newEq << global << true;
    QTest::newRow("EQ removed") << input << int(Pxa::Remove) << newEq << global << true;
    // Same parent and child as the two rows above, so the kind of change alone turns the answer to
    // false.
    QTest::newRow("EQs reordered") << input << int(Pxa::Other) << newEq << global << false;
    QTest::newRow("filter added") << TIAddr{"device", "output", 0} << int(Pxa::Add) << TIAddr{}.child("filter", 0)
                                  << global << false;
    QTest::newRow("output added") << TIAddr{"device"} << int(Pxa::Add) << TIAddr{}.child("output", 2) << global
                                  << false;
    QTest::newRow("no parent") << TIAddr() << int(Pxa::Add) << newEq << global << false;
    // Adding an EQ is live for type 176 but not for type 128, although the latter runs the
    // firmware that the value tests accept for stereo links on type 273.
    QTest::newRow("EQ added, amplifier") << TIAddr{"device", "output", 0} << int(Pxa::Add) << newEq
                                         << device(128, "1.0.3.3") << false;
}

void TestLiveRecords::structureChangeSentLive()
{
    QFETCH(TIAddr, parent);
    QFETCH(int, type);
    QFETCH(TIAddr, child);
    QFETCH(Pxa::DeviceData, data);
    QFETCH(bool, live);
    QCOMPARE(Pxl::liveCanHandleStructureChange(parent, Pxa::ChangeType(type), child, data), live);
}

// A change either travels as the records listed, or (no records) needs the
// whole preset uploaded.
void TestLiveRecords::changesToRecords_data()
{
    QTest::addColumn<int>("presetType");
    QTest::addColumn<Pxa::DeviceData>("data");
    QTest::addColumn<TIAddr>("address");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("several");
    const Pxa::DeviceData amp = device(128, "1.0.3.3");
    const Pxa::DeviceData global = device(176, "1.0.0.0");
    // The empty list has a double role: it is the expected result, and changesToRecords takes it
    // to mean that the change must be refused as live.
    const QStringList fullUpload;

    // Global preset: input 1 gain 0 dB is 0 * 10 + 800; EQ 1 of input 1 at
    // 120 Hz is 240; its active flag 1.
    const TIAddr gain{"device", "input", 1, "gain"};
    QTest::newRow("global: input gain") << 4001 << global << gain << lines({rec(gain, 800, true)}) << false;
    const TIAddr frequency{"device", "input", 1, "eq", 1, "frequency"};
    QTest::newRow("global: EQ frequency") << 4001 << global << frequency << lines({rec(frequency, 240, true)})
                                          << false;
    QTest::newRow("global: input type") << 4001 << global << TIAddr{"device", "input", 1, "inputtype"} << fullUpload
                                        << false;
    // The name "In 2" travels as text with its closing zero.
    const TIAddr name{"device", "input", 1, "name"};
    // A text record's value is the number of its bytes: four characters and the closing zero make
    // 5. The explicit size in the QByteArray constructor is needed, because without it the array
    // would end before the zero. The flag stays off even though the test asks for it.
    LiveCmd text = rec(name, 5, false);
    text.bytes[0] = 1;
    text.text = QByteArray("In 2\0", 5);
    // The last column is true although only one record is expected, so "several" is not simply a
    // test for more than one record.
    QTest::newRow("global: input name") << 4001 << global << name << lines({text}) << true;

    // User preset: output 1 gain -6 dB is 740; post-FIR delay 50 after a base
    // pre-FIR delay of 100 makes the output delay 150.
    const TIAddr userGain = output1.child("gain");
    QTest::newRow("user: output gain") << 6501 << amp << userGain << lines({rec(userGain, 740, true)}) << false;
    const TIAddr postFir = output1.child("post-fir-delay");
    QTest::newRow("user: post-FIR delay")
        << 6501 << amp << postFir << lines({rec(output1.child("delay"), 150, false), rec(postFir, 50, true)}) << true;
    QTest::newRow("user: filter type") << 6501 << amp << userFilter.child("filtertype") << fullUpload << false;
    QTest::newRow("user: limiter") << 6501 << amp << output1.child("rmslimiter", 0).child("active") << fullUpload
                                   << false;
    QTest::newRow("user: device name") << 6501 << amp << TIAddr{"device", "name"} << fullUpload << false;
}

void TestLiveRecords::changesToRecords()
{
    QFETCH(int, presetType);
    QFETCH(Pxa::DeviceData, data);
    QFETCH(TIAddr, address);
    QFETCH(QStringList, expected);
    QFETCH(bool, several);
    // The 6501 rows use a maximum filter order of 4. The name "In 2" and the gain of -6 dB that
    // the table expects are set just below, not in the builders.
    std::unique_ptr<Pxa::DPreset> preset = presetType == 6501 ? userPreset(4) : globalPreset();
    if (presetType == 4001) {
        QVERIFY(preset->setValue(TIAddr{"device", "input", 1, "name"}, QStringLiteral("In 2")));
    } else {
        QVERIFY(preset->setValue(output1.child("gain"), -6.0));
    }

    const bool live = Pxl::liveCanHandleValueChange(address, data);
    // A refused change ends here, since there are no records to compare. For the rest, the table
    // must list at least one record.
    QCOMPARE(live, !expected.isEmpty());
    if (!live)
        return;
    // The last argument becomes the flag on the changed value's own record, as the gain rows show.
    // Records placed in front of it, such as the output delay, do not take it over.
    const Pxl::LiveRecordGroup group = Pxl::liveValueRecords(address, *preset, true);
    QCOMPARE(lines(group.records), expected);
    QCOMPARE(group.several, several);
}

void TestLiveRecords::eqStructureRecordsOfAGlobalPreset()
{
    // EQ 1 of input 1: Low Shelf 12 (6) at 120 Hz (240), quality 0.7 (280),
    // gain -4.5 dB (-45 + 800 = 755), active.
    std::unique_ptr<Pxa::DPreset> preset = globalPreset();
    const TIAddr input{"device", "input", 1};
    const TIAddr e = input.child("eq", 1);
    // Adding sends the EQ itself with value 1 first, then its parameters as read from the preset.
    // The flag is set on the records up to the gain and clear on the final "active" record, so the
    // order matters here.
    const Records added = Pxl::eqStructureRecords(input, Pxa::Add, TIAddr{}.child("eq", 1), *preset);
    QCOMPARE(lines(added), lines({rec(e, 1, true), rec(e.child("eqtype"), 6, true), rec(e.child("frequency"), 240, true),
                                  rec(e.child("quality"), 280, true), rec(e.child("gain"), 755, true),
                                  rec(e.child("active"), 1, false)}));
    QCOMPARE(added.size(), 6);

    // Removing sends the EQ's own address with value 0 and nothing else. The preset has no EQ 3,
    // which shows that removal does not look the item up.
    const Records removed = Pxl::eqStructureRecords(input, Pxa::Remove, TIAddr{}.child("eq", 3), *preset);
    QCOMPARE(lines(removed), lines({rec(input.child("eq", 3), 0, false)}));
    // A reordering is refused by liveCanHandleStructureChange. Asked for its records all the same,
    // the function gives those of a removal.
    QCOMPARE(lines(Pxl::eqStructureRecords(input, Pxa::Other, TIAddr{}.child("eq", 3), *preset)), lines(removed));
}

void TestLiveRecords::userFilterRecords_data()
{
    // Frequencies are sent doubled and qualities times 400, rounded: 1000 Hz is 2000, 0.5412 * 400
    // = 216.5 from the unrounded 216.48 becomes 216, and 1.3066 * 400 = 522.6 becomes 523.
    QTest::addColumn<int>("maxOrder");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("expected");
    // The output's two user EQs come first, so the filter's biquads are eq[2]
    // onwards. Butterworth at 1000 Hz (2000): order 4 gives two Low Pass 12
    // sections of quality 1 / (2 cos(pi/8)) = 0.5412 (216) and
    // 1 / (2 cos(3 pi/8)) = 1.3066 (523); order 3 a Low Pass 6 section, which
    // sends no quality, and a Low Pass 12 section of quality 1 (400).
    QTest::newRow("order 4 in two biquads")
        << 4 << 4 << true
        << lines({rec(eq(2, "eqtype"), 1, true), rec(eq(2, "frequency"), 2000, true), rec(eq(2, "quality"), 216, true),
                  rec(eq(2, "active"), 1, false), rec(eq(3, "eqtype"), 1, true), rec(eq(3, "frequency"), 2000, true),
                  rec(eq(3, "quality"), 523, true), rec(eq(3, "active"), 1, false)});
    // Order 3 still takes both slots of a maximum order of 4. The first-order section comes first,
    // and its record list is one shorter because the quality is left out.
    QTest::newRow("order 3: first-order section without quality")
        << 4 << 3 << true
        << lines({rec(eq(2, "eqtype"), 0, true), rec(eq(2, "frequency"), 2000, true), rec(eq(2, "active"), 1, false),
                  rec(eq(3, "eqtype"), 1, true), rec(eq(3, "frequency"), 2000, true), rec(eq(3, "quality"), 400, true),
                  rec(eq(3, "active"), 1, false)});
    // A maximum order of 6 reserves three slots, while order 4 fills only two. The third gets
    // "active" 0, so that a section left there by a higher order does not go on working.
    QTest::newRow("fewer sections than biquads")
        << 6 << 4 << true
        << lines({rec(eq(2, "eqtype"), 1, true), rec(eq(2, "frequency"), 2000, true), rec(eq(2, "quality"), 216, true),
                  rec(eq(2, "active"), 1, false), rec(eq(3, "eqtype"), 1, true), rec(eq(3, "frequency"), 2000, true),
                  rec(eq(3, "quality"), 523, true), rec(eq(3, "active"), 1, false), rec(eq(4, "active"), 0, false)});
    // An inactive filter sends "active" 0 for each of its slots and no parameters.
    QTest::newRow("switched inactive")
        << 4 << 4 << false << lines({rec(eq(2, "active"), 0, false), rec(eq(3, "active"), 0, false)});
}

void TestLiveRecords::userFilterRecords()
{
    QFETCH(int, maxOrder);
    QFETCH(int, order);
    QFETCH(bool, active);
    QFETCH(QStringList, expected);
    std::unique_ptr<Pxa::DPreset> user = userPreset(maxOrder);
    // Order and active state are changed on the user preset only. The maximum order stays with the
    // base preset.
    user->item(userFilter)->setChildValue("order", order);
    user->item(userFilter)->setChildValue("active", active);

    const TIAddr changed = userFilter.child("active");
    const Pxl::LiveRecordGroup group = Pxl::liveValueRecords(changed, *user, true);
    // The changed value's own record leads, with value 1 or 0, and the records of the filter's EQ
    // slots follow.
    QCOMPARE(lines(group.records), QStringList(lines({rec(changed, active ? 1 : 0, true)}) + expected));
    QVERIFY(group.several);

    // The same records follow a change of any value of the filter.
    Records records;
    // Called directly, this function adds only the extra records to the list, not one for the
    // changed address, so the list equals the expected column without the leading record.
    Pxl::userPresetLiveRecords(userFilter.child("frequency"), *user, records);
    QCOMPARE(lines(records), expected);
}

void TestLiveRecords::postFirDelayGoesFirst()
{
    std::unique_ptr<Pxa::DPreset> user = userPreset(4);
    const TIAddr postFir = output1.child("post-fir-delay");
    QVERIFY(user->setValue(postFir, 70));
    // The list starts with the changed value's record, as a caller would pass it. The output
    // delay, 100 + 70 = 170, must then be put in front of it and not appended.
    Records records{rec(postFir, 70, true)};
    Pxl::userPresetLiveRecords(postFir, *user, records);
    QCOMPARE(lines(records), lines({rec(output1.child("delay"), 170, false), rec(postFir, 70, true)}));

    // Output 0 of the base preset has no pre-FIR delay: its own value only.
    const TIAddr output0{"device", "output", 0, "post-fir-delay"};
    QVERIFY(user->setValue(output0, 30));
    // With no base delay the sum is 30 + 0 = 30. Passing false leaves the flag off on the value's
    // own record too.
    QCOMPARE(lines(Pxl::liveValueRecords(output0, *user, false).records),
             lines({rec(TIAddr{"device", "output", 0, "delay"}, 30, false), rec(output0, 30, false)}));
}

void TestLiveRecords::userPresetWithoutBasePreset()
{
    std::unique_ptr<Pxa::DPreset> user = userPreset(4, false);
    const TIAddr changed = userFilter.child("frequency");
    const Pxl::LiveRecordGroup group = Pxl::liveValueRecords(changed, *user, true);
    // Without a base preset nothing tells the filter's maximum order, so no EQ slots are written.
    // Only the frequency itself is sent, 1000 Hz as 2000.
    QCOMPARE(lines(group.records), lines({rec(changed, 2000, true)}));
    QVERIFY(!group.several);

    // The same change in a preset that is not a user preset adds nothing.
    std::unique_ptr<Pxa::DPreset> other = userPreset(4);
    // The base preset and the filter are still in place here, so the type id alone makes the
    // difference.
    other->setPresetTypeId(6500);
    QCOMPARE(Pxl::liveValueRecords(changed, *other, true).records.size(), 1);
}

void TestLiveRecords::missingItems()
{
    std::unique_ptr<Pxa::DPreset> preset = globalPreset();
    const TIAddr input{"device", "input", 1};
    // Adding has to read the EQ's values from the preset, so an index beyond the two EQs throws,
    // unlike a removal.
    QVERIFY_EXCEPTION_THROWN(Pxl::eqStructureRecords(input, Pxa::Add, TIAddr{}.child("eq", 5), *preset),
                             Pxa::ChildNotFoundError);
    // A change reported for a filter that is gone: its "active" cannot be read.
    std::unique_ptr<Pxa::DPreset> user = userPreset(4);
    Records records;
    // Output 1 has a single filter, index 0, so index 2 does not exist.
    QVERIFY_EXCEPTION_THROWN(Pxl::userPresetLiveRecords(output1.child("filter", 2).child("order"), *user, records),
                             Pxa::ChildNotFoundError);
    // The failure must not leave part of the filter's records behind in the caller's list.
    QVERIFY(records.isEmpty());
}

HALCYRA_TEST_MAIN(TestLiveRecords)
#include "tst_liverecords.moc"
