/*
 * Checks how presets are split into parts for devices of several components and joined again,
 * along with the context values and lookup helpers this uses. The out-division in a preset's
 * context says how many outputs each part gets; joining derives it anew from the parts. Helpers
 * build device data and presets whose outputs carry distinct delays, so a list of delays shows
 * which outputs went where. Split parts belong to the caller, while joining a single part returns
 * that same part, so the tests free results differently in each case.
 */
#include <QtTest>

#include "pxa/image/imageerrors.h"
#include "pxa/identity/devicedata.h"
#include "pxa/image/presetvalues.h"
#include "pxa/rqbin/rqbinpresetcontext.h"
#include "pxa/rqbin/rqbinpresetpreprocessor.h"
#include "pxa/image/trivialpresetpreprocessor.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/tree/tiaddr.h"
#include "support/testmain.h"
#include "support/zorbinpresets.h"
#include "support/faxdescription.h"

using namespace Pxa;

namespace {

// Makes one zeroed entry per component and writes the type into its first two bytes, low byte
// first: 145 becomes 91 00. For such a type the number of entries serves as the component count.
DeviceData deviceOfType(quint16 type, int components)
{
    DeviceData data;
    for (int c = 0; c < components; ++c) {
        QByteArray entry(DeviceData::EntrySize, '\0');
        qToLittleEndian(type, entry.data());
        data.append(entry);
    }
    return data;
}

// A context that only carries an out-division, as a joined preset's has.
class DivisionContext : public PresetContext
{
public:
    explicit DivisionContext(const QVariant &division) : m_division(division) {}
    QVariant value(const TIAddr &address) const override
    {
        // An invalid QVariant stands for "no such value" at any other address.
        return address == TIAddr{"context", "out-division"} ? m_division : QVariant();
    }
    bool accepts(const TIAddr &address) const override { return address == TIAddr{"context", "out-division"}; }

private:
    QVariant m_division;
};

// Gives output o the delay 10 * o, so six outputs carry 0, 10, 20, 30, 40 and 50 and can be
// recognised after a split. With an invalid division no context is set at all.
std::unique_ptr<DPreset> presetWithOutputs(PresetDescription *d, int outputs, const QVariant &division)
{
    auto p = std::make_unique<DPreset>(d);
    p->setPresetTypeId(6500);
    p->setChildCount(TIAddr{"device"}, "output", outputs);
    for (int o = 0; o < outputs; ++o)
        p->item(TIAddr{"device", "output", o})->setChildValue("delay", 10 * o);
    if (division.isValid())
        p->setContext(QSharedPointer<DivisionContext>::create(division));
    return p;
}

QList<int> delaysOf(const DPreset &p)
{
    QList<int> r;
    for (const TreeItem *o : p.deviceItem()->children("output"))
        r << o->childValue("delay").toInt();
    return r;
}

// Returns an empty string when nothing is thrown. Exceptions of other types pass through and fail
// the test.
QString unprocessingFailure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PresetUnprocessingError &e) {
        return e.message();
    }
    return QString();
}

// The component counts of a repository; nothing else is asked of it here.
class TestRepo : public DeviceConfigRepo
{
public:
    PresetDescription *presetDescriptionForPti(int) const override { return nullptr; }
    BinaryMapperBase *binaryMapperForPti(int) const override { return nullptr; }
    AbstractPresetPreprocessor *presetPreprocessorForDeviceType(int) const override { return nullptr; }
};

class TestPresetPreprocessors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void trivial();
    void splitByOutDivision();
    void splitAndJoinAgain();
    void joinOnePart();
    void preprocessByComponents();
    void joinChecksComponentIndexes();
    void contextValues();
    void presetValues();

private:
    ZorBinDescriptions d;
    TestRepo m_repo;
};

} // namespace

void TestPresetPreprocessors::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Confirms that the helper puts the type where DeviceData reads it; the later tests rest on
    // that.
    QVERIFY(deviceOfType(145, 1).deviceTypeId() == 145);
}

void TestPresetPreprocessors::trivial()
{
    TrivialPresetPreprocessor t;
    auto p = presetWithOutputs(&d.zor6500, 2, QVariant());
    const DeviceData dev = deviceOfType(145, 1);
    // An empty list means that the preset is to be used unsplit.
    QVERIFY(t.preprocess(*p, dev).isEmpty());
    // The very same pointer comes back, so p keeps ownership and the result must not be deleted.
    QCOMPARE(t.unprocess({p.get()}, dev), p.get());
    auto q = presetWithOutputs(&d.zor6500, 1, QVariant());
    QCOMPARE(unprocessingFailure([&] { t.unprocess({p.get(), q.get()}, dev); }),
             QStringLiteral("Error unprocessing \"2\" preset parts: Not Implemented"));
    QCOMPARE(unprocessingFailure([&] { t.unprocess({}, dev); }),
             QStringLiteral("Error unprocessing \"0\" preset parts: Not Implemented"));
}

void TestPresetPreprocessors::splitByOutDivision()
{
    // The division covers 2 + 3 = 5 of the 6 outputs. Outputs 0 and 1 go to the first part and 2
    // to 4 to the second, while the last one, with delay 50, ends up in no part.
    auto p = presetWithOutputs(&d.zor6500, 6, QVariant::fromValue(QVector<int>{2, 3}));
    const QList<DPreset *> parts = RqBin::PresetPreprocessor::split(*p);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(delaysOf(*parts[0]), (QList<int>{0, 10}));
    QCOMPARE(delaysOf(*parts[1]), (QList<int>{20, 30, 40}));
    QCOMPARE(parts[1]->presetTypeId(), 6500);
    // every other child of the device stays in each part
    QCOMPARE(parts[1]->childCount(TIAddr{"device"}, "input"), p->childCount(TIAddr{"device"}, "input"));
    QCOMPARE(parts[0]->context(), p->context());
    qDeleteAll(parts);
    // a division in another list form
    auto q = presetWithOutputs(&d.zor6500, 3, QVariantList{1, 2});
    const QList<DPreset *> parts2 = RqBin::PresetPreprocessor::split(*q);
    QCOMPARE(parts2.size(), 2);
    qDeleteAll(parts2);
    // no division: no part
    auto r = presetWithOutputs(&d.zor6500, 3, QVariant());
    QVERIFY(RqBin::PresetPreprocessor::split(*r).isEmpty());
}

void TestPresetPreprocessors::splitAndJoinAgain()
{
    auto p = presetWithOutputs(&d.zor6500, 5, QVariant::fromValue(QVector<int>{2, 3}));
    const QList<DPreset *> parts = RqBin::PresetPreprocessor::split(*p);
    RqBin::PresetPreprocessor pre(&m_repo);
    // Several parts are joined into a new preset that the caller owns. The parts stay separate
    // objects and are freed on their own at the end.
    std::unique_ptr<DPreset> joined(pre.unprocess(parts, deviceOfType(145, 2)));
    QVERIFY(joined.get() != parts[0]);
    QCOMPARE(delaysOf(*joined), delaysOf(*p));
    // The division comes from the output counts of the parts, 2 and 3, and the device type from
    // the device data.
    QCOMPARE(joined->value(TIAddr{"context", "out-division"}).value<QVector<int>>(), (QVector<int>{2, 3}));
    QCOMPARE(joined->value(TIAddr{"context", "device-type-id"}).toInt(), 145);
    // the parts are left as they were
    QCOMPARE(delaysOf(*parts[1]), (QList<int>{20, 30, 40}));
    qDeleteAll(parts);
}

void TestPresetPreprocessors::joinOnePart()
{
    auto p = presetWithOutputs(&d.zor6500, 3, QVariant());
    RqBin::PresetPreprocessor pre(&m_repo);
    // A single part is returned itself, not a copy, so it is held by a plain pointer; a second
    // owner would delete it twice. It is changed in the process: its context now has a division of
    // {3}, its own output count.
    DPreset *joined = pre.unprocess({p.get()}, deviceOfType(145, 1));
    QCOMPARE(joined, p.get());
    QCOMPARE(joined->value(TIAddr{"context", "out-division"}).value<QVector<int>>(), (QVector<int>{3}));
    QCOMPARE(unprocessingFailure([&] { pre.unprocess({}, deviceOfType(145, 1)); }),
             QStringLiteral("Error unprocessing \"0\" preset parts: Need at least one preset part"));
}

void TestPresetPreprocessors::preprocessByComponents()
{
    RqBin::PresetPreprocessor pre(&m_repo);
    auto p = presetWithOutputs(&d.zor6500, 5, QVariant::fromValue(QVector<int>{2, 3}));
    // one component: not split, whatever the division holds
    QVERIFY(pre.preprocess(*p, deviceOfType(145, 1)).isEmpty());
    // an extended device type reports its component count in its data
    QByteArray first(DeviceData::EntrySize, '\0');
    // 257 is 0x0101, stored low byte first. For this type byte 27 of the entry gives the component
    // count, so one entry can stand for three components.
    first[0] = char(257 & 0xFF);
    first[1] = char(257 >> 8);
    first[27] = 3;
    DeviceData threeComponents;
    threeComponents.append(first);
    QCOMPARE(m_repo.ddeCount(threeComponents), 3);
    try {
        // The device has three components but the division has two entries, so an exception is
        // required. The result is not kept because reaching the next line already fails the test.
        pre.preprocess(*p, threeComponents);
        QFAIL("split for the wrong number of components");
    } catch (const PresetIncompatible &e) {
        QCOMPARE(e.message(), QStringLiteral("Preset \"NoName\" is not compatible to Device \"\": "
                                             "Component number mismatch: 3 in device, 2 in preset"));
    }
    // With 2 in byte 27 the device matches the two entries of the division, and the same preset is
    // split.
    first[27] = 2;
    DeviceData twoComponents;
    twoComponents.append(first);
    const QList<DPreset *> parts = pre.preprocess(*p, twoComponents);
    QCOMPARE(parts.size(), 2);
    qDeleteAll(parts);
}

void TestPresetPreprocessors::joinChecksComponentIndexes()
{
    // The shipped user-preset configuration has no component index; build
    // parts whose description has one.
    PresetDescription desc;
    readFaxDescription(QStringLiteral(":/fax/gesk.fax"), &desc);
    RqBin::PresetPreprocessor pre(&m_repo);
    // Leaves the preset as it is when the description has no such item. The check after the first
    // use then skips the test instead of failing it.
    auto make = [&](int idx) {
        auto p = new DPreset(&desc);
        if (!p->exists(TIAddr{"device", "component-spec-mini", "component-idx"}))
            return p;
        p->setValue(TIAddr{"device", "component-spec-mini", "component-idx"}, idx);
        return p;
    };
    // The first part may carry -1; each later part must carry its position, here 1 and 2.
    QList<DPreset *> ok{make(-1), make(1), make(2)};
    if (!ok[0]->exists(TIAddr{"device", "component-spec-mini", "component-idx"})) {
        qDeleteAll(ok);
        QSKIP("the configuration has no component index");
    }
    std::unique_ptr<DPreset> joined(pre.unprocess(ok, deviceOfType(257, 3)));
    // The joined preset keeps the index of the first part.
    QCOMPARE(joined->value(TIAddr{"device", "component-spec-mini", "component-idx"}).toInt(), -1);
    qDeleteAll(ok);
    // 0 is accepted for the first part as well, so the error is found at position 1, where 2
    // stands instead of 1.
    QList<DPreset *> wrong{make(0), make(2), make(1)};
    QCOMPARE(unprocessingFailure([&] { pre.unprocess(wrong, deviceOfType(257, 3)); }),
             QStringLiteral("Error unprocessing \"3\" preset parts: Wrong component idx: 2 (on component 1)"));
    qDeleteAll(wrong);
    // An index of 1 is refused in the first place, with a text that differs from the one for later
    // parts.
    QList<DPreset *> firstWrong{make(1), make(1)};
    QCOMPARE(unprocessingFailure([&] { pre.unprocess(firstWrong, deviceOfType(257, 2)); }),
             QStringLiteral("Error unprocessing \"2\" preset parts: Wrong component idx: 1 (on initial component)"));
    qDeleteAll(firstWrong);
}

void TestPresetPreprocessors::contextValues()
{
    RqBin::PresetContext c(145);
    QVERIFY(c.accepts(TIAddr{"context", "adc-in-dbu"}));
    QVERIFY(!c.accepts(TIAddr{"context", "base-preset"}));
    QCOMPARE(c.value(TIAddr{"context", "adc-in-dbu"}).toDouble(), 22.88);
    // The override replaces the value that followed from device type 145; without it the context
    // answers 22.88.
    c.setAdcInDbuOverride(12.5);
    QCOMPARE(c.value(TIAddr{"context", "adc-in-dbu"}).toDouble(), 12.5);
    QCOMPARE(c.value(TIAddr{"context", "device-type-id"}).toInt(), 145);
    const auto *ch = c.value(TIAddr{"context", "amplifier-characteristic"}).value<const AmplifierCharacteristic *>();
    QVERIFY(ch);
    QCOMPARE(ch->hardwareId(), 145);
    QCOMPARE(ch->variant(), 0);
    QVERIFY(!c.value(TIAddr{"context", "other"}).isValid());
    c.setOutDivision({1, 2});
    const QVariant v = c.value(TIAddr{"context", "out-division"});
    // Code that reads the division as a general list must be able to, whatever type the context
    // stores.
    QVERIFY(v.canConvert<QVariantList>());
    QCOMPARE(v.value<QVariantList>().size(), 2);
}

void TestPresetPreprocessors::presetValues()
{
    auto p = presetWithOutputs(&d.zor6500, 1, QVariant());
    p->deviceItem()->child("name")->setValue(QStringLiteral("Hall"));
    QCOMPARE(presetDeviceName(*p), QStringLiteral("Hall"));
    // This 0 is the real delay of output 0, not the fallback of -5. The fallback is returned for a
    // missing item, a null preset and an empty address, as the next three checks show.
    QCOMPARE(intValueOr(p.get(), TIAddr{"device", "output", 0, "delay"}, -5), 0);
    QCOMPARE(intValueOr(p.get(), TIAddr{"device", "nothing"}, -5), -5);
    QCOMPARE(intValueOr(nullptr, TIAddr{"device", "name"}, 7), 7);
    QCOMPARE(intValueOr(p.get(), TIAddr(), 7), 7);
    // The item exists but holds the text "Hall", which converts to 0. The fallback covers missing
    // items, not values that are no numbers.
    QCOMPARE(intValueOr(p.get(), TIAddr{"device", "name"}, 7), 0);
}

HALCYRA_TEST_MAIN(TestPresetPreprocessors)
#include "tst_presetpreprocessors.moc"
