#include <QtTest>

#include "pxa/tree/treeerrors.h"
#include "pxa/image/bandlimiterblock.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/filterblock.h"
#include "pxa/image/genericbinaryfile.h"
#include "pxa/image/imagefieldmap.h"
#include "pxa/image/imagefieldtable.h"
#include "pxa/image/imagelimits.h"
#include "pxa/image/limiterblock.h"
#include "pxa/image/structwrapperbase.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "support/faxdescription.h"
#include "support/imagetreefixture.h"
#include "support/presetinspection.h"
#include "pxa/preset/routingmatrix.h"
#include "support/testmain.h"
#include "support/testsettings.h"

using namespace Pxa;

namespace {

// A scratch image: a 60-byte header and room for records from offset 60.
struct Scratch
{
    GenericBinaryFile image{qint64(200)};
    ImageBounds bounds() { return image.fileBlock().bounds(); }
    const QByteArray &bytes() const { return image.bytes(); }
    quint16 u16(int at) const { return qFromLittleEndian<quint16>(bytes().constData() + at); }
    quint32 u32(int at) const { return qFromLittleEndian<quint32>(bytes().constData() + at); }
    quint8 u8(int at) const { return quint8(bytes()[at]); }
};

// A record of two 16-bit values and a status byte, for the field tables.
struct tProbe
{
    static constexpr qint64 size = 5;
    static const char *name() { return "tProbe"; }
};

class ProbeView : public StructWrapperBase<tProbe>
{
public:
    enum StatusBit { Active = 0, Special = 1, Lookahead = 2 };
    ProbeView(const ImageBounds &bounds, qint64 offset) : StructWrapperBase(bounds, offset, 0) {}
    quint16 releaseRate() const { return u16(0); }
    void setReleaseRate(qint64 v) { setU16(0, v); }
    quint16 timeConstant() const { return u16(2); }
    void setTimeConstant(qint64 v) { setU16(2, v); }
    bool status(StatusBit bit) const { return bit8(4, bit); }
    void setStatus(StatusBit bit, bool on) { setBit8(4, bit, on); }
};

using ProbeFields = ImageFieldTable<ProbeView>;

QString importFailure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TreeImportFailure &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestRecordCodecs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writeEqBell();
    void eqRoundTrip();
    void readEqRefusesUnmarked_data();
    void readEqRefusesUnmarked();
    void readEqListSkipsNonEq();
    void eqWithoutSpecialFlag();
    void writeEqIgnoresUnknownChild();
    void filterRecord();
    void limiterRecord_data();
    void limiterRecord();
    void writeLimiterKinds();
    void bandLimiterRoundTrip();
    void filterBiquadCount();
    void routingCellWord_data();
    void routingCellWord();
    void scrambler();
    void scramblerSeedIsASetting();
    void childAppender_data();
    void childAppender();
    void childAppenderFailsAsAdd();
    void fieldMap();
    void fieldTableReadsWhatItWrites_data();
    void fieldTableReadsWhatItWrites();

private:
    ImageTreeFixture f;
};

void TestRecordCodecs::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("HalcyraImageTest"));
}

void TestRecordCodecs::writeEqBell()
{
    auto eq = f.make("eq");
    eq->setChildValue("eqtype", 4);
    eq->setChildValue("gain", 0.0);
    eq->setChildValue("frequency", 1000.0);
    eq->setChildValue("quality", 0.7);
    eq->setChildValue("active", true);
    Scratch s;
    BinaryMapperBase::writeEq(eq.get(), BiquadBlock(s.bounds(), qint64(60)));
    QCOMPARE(s.u32(60), 280u);
    QCOMPARE(s.u16(64), quint16(0xD400));
    QCOMPARE(s.u16(66), quint16(800));
    QCOMPARE(s.u16(68), quint16(2000));
    QCOMPARE(s.u16(70), quint16(0));
}

void TestRecordCodecs::eqRoundTrip()
{
    auto eq = f.make("eq");
    eq->setChildValue("eqtype", 8);
    eq->setChildValue("gain", -12.5);
    eq->setChildValue("frequency", 12345.5);
    eq->setChildValue("quality", 4.25);
    eq->setChildValue("is-special", true);
    Scratch s;
    BinaryMapperBase::writeEq(eq.get(), BiquadBlock(s.bounds(), qint64(60)));
    QCOMPARE(s.u16(64), quint16(0xC000 | 0x0800 | 0x0001));
    auto back = f.make("eq");
    BinaryMapperBase::readEq(back.get(), BiquadBlock(s.bounds(), qint64(60)));
    QCOMPARE(back->childValue("eqtype").toInt(), 8);
    QCOMPARE(back->childValue("gain").toDouble(), -12.5);
    QCOMPARE(back->childValue("frequency").toDouble(), 12345.5);
    QCOMPARE(back->childValue("quality").toDouble(), 4.25);
    QCOMPARE(back->childValue("active").toBool(), false);
    QCOMPARE(back->childValue("is-special").toBool(), true);
}

void TestRecordCodecs::readEqRefusesUnmarked_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("failure");
    QTest::newRow("0x0000") << 0x0000 << "EQ is not marked valid";
    QTest::newRow("0x4400") << 0x4400 << "EQ is not marked valid";
    QTest::newRow("0x8000") << 0x8000 << "EQ is not marked as an EQ";
    QTest::newRow("0xC000") << 0xC000 << QString();
}

void TestRecordCodecs::readEqRefusesUnmarked()
{
    QFETCH(int, flags);
    QFETCH(QString, failure);
    Scratch s;
    BiquadBlock b(s.bounds(), qint64(60));
    b.setFlags(quint16(flags));
    b.setGain(800);
    b.setFrequency(2000);
    b.setQuality(280);
    auto eq = f.make("eq");
    QCOMPARE(importFailure([&] { BinaryMapperBase::readEq(eq.get(), b); }), failure);
}

void TestRecordCodecs::readEqListSkipsNonEq()
{
    Scratch s;
    // a block whose first field is the address of three biquads at 72
    qToLittleEndian(quint32(72), s.image.begin() + 60);
    const BandLimiterBlock block(s.bounds(), qint64(60));
    const quint16 flags[] = {0x8000, 0xD400, 0x4000};
    for (int i = 0; i < 3; ++i) {
        BiquadBlock b = block.biquad(i);
        b.setFlags(flags[i]);
        b.setGain(800 + 10 * i);
        b.setFrequency(2000);
        b.setQuality(400);
    }
    auto limiter = f.make("band-peaklimiter");
    limiter->addChild("eq");
    limiter->addChild("eq");
    BinaryMapperBase::readEqList(3, block, limiter.get());
    QCOMPARE(limiter->childCount("eq"), 1);
    QCOMPARE(limiter->child("eq")->childValue("gain").toDouble(), 1.0);
    QCOMPARE(limiter->child("eq")->childValue("active").toBool(), true);
}

void TestRecordCodecs::eqWithoutSpecialFlag()
{
    TreeItemDescription plain("EQ", "eq", QMetaType::Void);
    for (const char *t : {"eqtype", "gain", "frequency", "quality", "active"})
        plain.addChildSpec(f[t], 1, 1);
    TreeItem eq(&plain, true, nullptr);
    Scratch s;
    BiquadBlock b(s.bounds(), qint64(60));
    b.setFlags(0xC001 | 0x0200);
    b.setQuality(400);
    b.setGain(800);
    b.setFrequency(100);
    BinaryMapperBase::readEq(&eq, b);
    QVERIFY(!eq.hasChild("is-special"));
    QCOMPARE(eq.childValue("eqtype").toInt(), 2);
    QCOMPARE(eq.childValue("frequency").toDouble(), 50.0);
}

void TestRecordCodecs::writeEqIgnoresUnknownChild()
{
    TreeItemDescription withComment("EQ", "eq", QMetaType::Void);
    for (const char *t : {"eqtype", "gain", "frequency", "quality", "active", "comment"})
        withComment.addChildSpec(f[t], 1, 1);
    TreeItem eq(&withComment, true, nullptr);
    Scratch s;
    QTest::ignoreMessage(QtWarningMsg, "Ignoring item of tag \"comment\" in EQ.");
    BinaryMapperBase::writeEq(&eq, BiquadBlock(s.bounds(), qint64(60)));
    QCOMPARE(s.u16(64) & 0xC000, 0xC000);
}

void TestRecordCodecs::filterRecord()
{
    auto filter = f.make("filter");
    filter->setChildValue("order", QString("4"));
    filter->setChildValue("filtertype", 1);
    filter->setChildValue("characteristic", 3);
    filter->setChildValue("frequency", 80.0);
    filter->setChildValue("active", true);
    filter->setChildValue("max-order", QString("6"));
    Scratch s;
    BinaryMapperBase::writeFilter(filter.get(), FilterBlock(s.bounds(), qint64(60)));
    QCOMPARE(s.u16(60), quint16(160));
    QCOMPARE(s.u8(62), quint8(2));
    QCOMPARE(s.u8(63), quint8(0));
    QCOMPARE(s.u8(64), quint8(1));
    QCOMPARE(s.u8(65), quint8(3));
    QCOMPARE(s.u8(66), quint8(3));
    QCOMPARE(s.u8(67), quint8(0x03));
    auto back = f.make("filter");
    BinaryMapperBase::readFilter(back.get(), FilterBlock(s.bounds(), qint64(60)));
    QCOMPARE(back->childValue("order").toInt(), 4);
    QCOMPARE(back->childValue("max-order").toInt(), 6);
    QCOMPARE(back->childValue("frequency").toDouble(), 80.0);
    QCOMPARE(back->childValue("characteristic").toInt(), 3);
    QCOMPARE(back->childValue("active").toBool(), true);
    QCOMPARE(back->childValue("is-special").toBool(), false);
}

void TestRecordCodecs::limiterRecord_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("read");
    QTest::newRow("valid, kind 1, active") << 0xA8 << true;
    QTest::newRow("not valid") << 0x28 << false;
}

void TestRecordCodecs::limiterRecord()
{
    QFETCH(int, flags);
    QFETCH(bool, read);
    Scratch s;
    LimiterBlock l(s.bounds(), qint64(60));
    l.setAttackOrTimeConstant(30);
    l.setReleaseRate(250);
    l.setPowerThreshold(400);
    l.setU8(6, quint32(flags));
    auto rms = f.make("rmslimiter");
    BinaryMapperBase::readLimiter(rms.get(), l);
    QCOMPARE(rms->childValue("timeconstant").toInt(), read ? 30 : 1);
    QCOMPARE(rms->childValue("release-rate").toDouble(), read ? 2.5 : 1.0);
    QCOMPARE(rms->childValue("active").toBool(), read);
    QCOMPARE(rms->childValue("powerthreshold").toDouble(), read ? 400.0 : 100.0);
}

void TestRecordCodecs::writeLimiterKinds()
{
    auto peak = f.make("peaklimiter");
    peak->setChildValue("attack-rate", 50.0);
    peak->setChildValue("lookahead", true);
    peak->setChildValue("active", true);
    Scratch s;
    BinaryMapperBase::writeLimiter(peak.get(), LimiterBlock(s.bounds(), qint64(60)));
    QCOMPARE(s.u16(60), quint16(50));
    QCOMPARE(s.u16(62), quint16(100));
    QCOMPARE(s.u16(64), quint16(100));
    QCOMPARE(s.u8(66), quint8(0x80 | 0x40 | 0x10 | 0x08));
    auto back = f.make("peaklimiter");
    BinaryMapperBase::readLimiter(back.get(), LimiterBlock(s.bounds(), qint64(60)));
    QCOMPARE(back->childValue("attack-rate").toDouble(), 50.0);
    QCOMPARE(back->childValue("lookahead").toBool(), true);

    auto rms = f.make("rmslimiter");
    rms->setChildValue("timeconstant", 7);
    BinaryMapperBase::writeLimiter(rms.get(), LimiterBlock(s.bounds(), qint64(80)));
    QCOMPARE(s.u16(80), quint16(7));
    QCOMPARE(s.u8(86), quint8(0x80 | 0x60));
}

void TestRecordCodecs::bandLimiterRoundTrip()
{
    auto limiter = f.make("band-peaklimiter");
    limiter->setChildValue("attack-rate", 20.0);
    limiter->setChildValue("release-rate", 3.5);
    limiter->setChildValue("powerthreshold", 800.0);
    limiter->setChildValue("active", true);
    limiter->setChildValue("lookahead", true);
    for (double g : {-3.0, 6.0}) {
        Pxa::TreeItem *eq = limiter->addChild("eq");
        eq->setChildValue("gain", g);
        eq->setChildValue("active", true);
    }
    Scratch s;
    qToLittleEndian(quint32(72), s.image.begin() + 60);
    BinaryMapperBase::writeBandLimiter(limiter.get(), BandLimiterBlock(s.bounds(), qint64(60)));
    QCOMPARE(s.u16(64), quint16(20));
    QCOMPARE(s.u16(66), quint16(350));
    QCOMPARE(s.u16(68), quint16(800));
    QCOMPARE(s.u8(70), quint8(0x80 | 0x40 | 0x10 | 0x08));
    QCOMPARE(s.u16(72 + 6), quint16(770));
    QCOMPARE(s.u16(84 + 6), quint16(860));
    auto back = f.make("band-peaklimiter");
    BinaryMapperBase::readBandLimiter(2, BandLimiterBlock(s.bounds(), qint64(60)), back.get());
    QCOMPARE(back->childValue("attack-rate").toDouble(), 20.0);
    QCOMPARE(back->childValue("release-rate").toDouble(), 3.5);
    QCOMPARE(back->childValue("lookahead").toBool(), true);
    QCOMPARE(back->childCount("eq"), 2);
    QCOMPARE(back->child("eq", 1)->childValue("gain").toDouble(), 6.0);
}

void TestRecordCodecs::filterBiquadCount()
{
    auto output = f.make("output");
    for (const char *order : {"1", "2", "3"})
        output->addChild("filter")->setChildValue("order", QString(order));
    QCOMPARE(BinaryMapperBase::filterBiquadCount(output.get()), 4);
    QCOMPARE(BinaryMapperBase::filterBiquadCount(f.make("output").get()), 0);
}

void TestRecordCodecs::routingCellWord_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("exclude");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("delay");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("result");
    QTest::newRow("active, -63 dB, no delay") << true << false << -63.0 << 0.0 << 0 << 0x8000;
    QTest::newRow("excluded, inactive, 0 dB") << false << true << 0.0 << 0.0 << 0 << 0x7FFF;
    QTest::newRow("inactive clears bit 15") << false << false << -63.0 << 0.0 << 0x8000 << 0x0000;
    // 0.005 s -> 5, gain 6 dB -> 69 kept to 6 bits = 5
    QTest::newRow("delay and gain fields") << true << false << 6.0 << 0.005 << 0 << (0x8000 | (5 << 6) | 5);
    QTest::newRow("delay kept to 9 bits") << true << false << 0.0 << 0.513 << 0 << (0x8000 | (1 << 6) | 63);
}

void TestRecordCodecs::routingCellWord()
{
    QFETCH(bool, active);
    QFETCH(bool, exclude);
    QFETCH(double, gain);
    QFETCH(double, delay);
    QFETCH(int, word);
    QFETCH(int, result);
    RoutingItem cell;
    cell.active = active;
    cell.exclude = exclude;
    cell.gain = gain;
    cell.delay = delay;
    QCOMPARE(int(BinaryMapperBase::routingCellWord(cell, quint16(word))), result);
}

void TestRecordCodecs::scrambler()
{
    const quint32 seed = 0x12345678u;
    QVector<quint32> zero(3, 0u);
    BinaryMapperBase::scrambleWords(zero, seed);
    // The generator's outputs: the seed, then state * 1664525 + 1013904223.
    const quint32 s1 = seed * 1664525u + 1013904223u;
    const quint32 s2 = s1 * 1664525u + 1013904223u;
    QCOMPARE(zero, (QVector<quint32>{seed, s1, s2}));
    QVector<quint32> words{1, 2, 3, 0xFFFFFFFFu};
    const QVector<quint32> original = words;
    BinaryMapperBase::scrambleWords(words);
    QVERIFY(words != original);
    BinaryMapperBase::scrambleWords(words);
    QCOMPARE(words, original);
}

void TestRecordCodecs::scramblerSeedIsASetting()
{
    QCOMPARE(BinaryMapperBase::scramblerSeed(), BinaryMapperBase::DefaultScramblerSeed);
    QSettings().setValue(QStringLiteral("crypto/firScramblerSeed"), 77u);
    QCOMPARE(BinaryMapperBase::scramblerSeed(), 77u);
    QVector<quint32> w{0};
    BinaryMapperBase::scrambleWords(w);
    QCOMPARE(w.first(), 77u);
    QSettings().remove(QStringLiteral("crypto/firScramblerSeed"));
}

HALCYRA_TEST_MAIN(TestRecordCodecs)
void TestRecordCodecs::childAppender_data()
{
    QTest::addColumn<QString>("fax");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("replaced");
    QTest::addColumn<int>("count");
    // Channels whose eight default EQs a reader replaces.
    QTest::newRow("RQ input") << ":/fax/rq.fax" << "input" << QStringList{"eq"} << 1;
    QTest::newRow("RQ outputs") << ":/fax/rq.fax" << "output" << QStringList{"eq"} << 3;
    QTest::newRow("RQ outputs, limiters too") << ":/fax/rq.fax" << "output"
                                              << QStringList{"eq", "band-peaklimiter"} << 2;
    QTest::newRow("GESK outputs, all defaults") << ":/fax/gesk.fax" << "output" << QStringList() << 4;
    QTest::newRow("global amplifier modules") << ":/fax/dsp_amp_global.fax" << "amp" << QStringList() << 4;
}

void TestRecordCodecs::childAppender()
{
    // A reader that removes and re-adds the replaced children of every new
    // channel ends with the same tree whether the channel was built with
    // their defaults or without.
    QFETCH(QString, fax);
    QFETCH(QString, tag);
    QFETCH(QStringList, replaced);
    QFETCH(int, count);
    PresetDescription d;
    readFaxDescription(fax, &d);
    DPreset full(&d);
    DPreset bare(&d);
    auto readChannel = [&](TreeItem *channel) {
        for (const QString &r : qAsConst(replaced)) {
            channel->removeChildren(r);
            channel->addChild(r);
        }
    };
    {
        const TreeItem::QuietBuild quiet(full.root());
        TreeItem *device = full.deviceItem();
        device->removeChildren(tag);
        for (int i = 0; i < count; ++i)
            readChannel(addChildOrFail(device, tag));
    }
    {
        const TreeItem::QuietBuild quiet(bare.root());
        TreeItem *device = bare.deviceItem();
        device->removeChildren(tag);
        ImageChildAppender channels(device, tag, replaced);
        for (int i = 0; i < count; ++i) {
            TreeItem *channel = channels.append();
            for (const QString &r : qAsConst(replaced))
                QCOMPARE(channel->childCount(r), 0);
            readChannel(channel);
        }
    }
    QCOMPARE(bare.deviceItem()->childCount(tag), count);
    QCOMPARE(tagLines(bare.root()), tagLines(full.root()));
    QCOMPARE(presetSnapshot(bare), presetSnapshot(full));
}

void TestRecordCodecs::childAppenderFailsAsAdd()
{
    // Past the most children allowed, and for a tag the parent has no rule
    // for, the appender fails with the error of a plain add.
    PresetDescription d;
    readFaxDescription(QStringLiteral(":/fax/dsp_amp_global.fax"), &d);
    DPreset preset(&d);
    TreeItem *device = preset.deviceItem();
    auto failure = [](const std::function<void()> &add) {
        try {
            add();
        } catch (const FailedChildCreationError &e) {
            return e.message();
        }
        return QString();
    };
    device->removeChildren(QStringLiteral("amp"));
    ImageChildAppender amps(device, QStringLiteral("amp"), {QStringLiteral("op-mode")});
    for (int i = 0; i < 4; ++i)
        amps.append();
    QTest::ignoreMessage(QtWarningMsg, "Item xmlTag: device , failed to add child: amp");
    const QString viaAppender = failure([&] { amps.append(); });
    QTest::ignoreMessage(QtWarningMsg, "Item xmlTag: device , failed to add child: amp");
    QCOMPARE(viaAppender, failure([&] { device->addChild(QStringLiteral("amp")); }));
    QVERIFY(!viaAppender.isEmpty());
    QCOMPARE(device->childCount(QStringLiteral("amp")), 4);

    ImageChildAppender unknown(device, QStringLiteral("no-such-tag"));
    const QString unknownFailure = failure([&] { unknown.append(); });
    QVERIFY(!unknownFailure.isEmpty());
    QCOMPARE(unknownFailure, failure([&] { device->addChild(QStringLiteral("no-such-tag")); }));
}

void TestRecordCodecs::fieldMap()
{
    // Children that the parent's rules describe are matched by description,
    // any other child by its tag; a tag of none of the fields gives -1.
    TreeItemDescription eqDescription("EQ", "eq", QMetaType::Void);
    for (const char *t : {"eqtype", "gain", "active"})
        eqDescription.addChildSpec(f[t], 1, 1);
    TreeItem eq(&eqDescription, true, nullptr);
    eq.adoptChild(new TreeItem(f["quality"], true));
    const QList<TreeItem *> &children = eq.children();
    const ImageFieldMap fields(&eqDescription, {"gain", "quality", "eqtype"});
    QCOMPARE(fields.fieldOf(children.at(0)), 2);
    QCOMPARE(fields.fieldOf(children.at(1)), 0);
    QCOMPARE(fields.fieldOf(children.at(2)), -1);
    QCOMPARE(fields.fieldOf(children.at(3)), 1);
    const ImageFieldMap byTag(nullptr, {"active", "gain"});
    QCOMPARE(byTag.fieldOf(children.at(1)), 1);
    QCOMPARE(byTag.fieldOf(children.at(2)), 0);
    QCOMPARE(byTag.fieldOf(children.at(3)), -1);
}

// One table serves both directions: reading sets the children of the
// fields that the item has (a peak limiter has no "timeconstant" and no
// "is-special": those fields are skipped, not failed), and writing the read
// item stores the same bytes in those fields.
void TestRecordCodecs::fieldTableReadsWhatItWrites_data()
{
    QTest::addColumn<bool>("byNumber");
    QTest::newRow("by tag") << false;
    QTest::newRow("by number") << true;
}

void TestRecordCodecs::fieldTableReadsWhatItWrites()
{
    QFETCH(bool, byNumber);
    static const ProbeFields::Value values[] = {
        {"release-rate", &ProbeView::setReleaseRate, ProbeFields::get<&ProbeView::releaseRate>},
        {"timeconstant", &ProbeView::setTimeConstant, ProbeFields::get<&ProbeView::timeConstant>}};
    static const ProbeFields::Status status[] = {
        {"active", ProbeView::Active}, {"is-special", ProbeView::Special}, {"lookahead", ProbeView::Lookahead}};
    enum { Release, TimeConstant, Active, Special, Lookahead };
    static const ProbeFields::ValueAt valuesAt[] = {
        {Release, &ProbeView::setReleaseRate, ProbeFields::get<&ProbeView::releaseRate>},
        {TimeConstant, &ProbeView::setTimeConstant, ProbeFields::get<&ProbeView::timeConstant>}};
    static const ProbeFields::StatusAt statusAt[] = {
        {Active, ProbeView::Active}, {Special, ProbeView::Special}, {Lookahead, ProbeView::Lookahead}};
    const ImageFieldMap fields(f["peaklimiter"],
                               {"release-rate", "timeconstant", "active", "is-special", "lookahead"});
    QCOMPARE(fields.tag(TimeConstant), QStringLiteral("timeconstant"));

    Scratch stored;
    ProbeView source(stored.bounds(), 60);
    source.setReleaseRate(250);
    source.setTimeConstant(7);
    source.setStatus(ProbeView::Active, true);
    source.setStatus(ProbeView::Special, true);
    auto limiter = f.make("peaklimiter");
    limiter->setChildValue("lookahead", true);
    if (byNumber)
        ProbeFields::read(valuesAt, statusAt, fields, source, limiter.get());
    else
        ProbeFields::read(values, status, source, limiter.get());
    QCOMPARE(limiter->childValue("release-rate").toDouble(), 2.5);
    QCOMPARE(limiter->childValue("active").toBool(), true);
    QCOMPARE(limiter->childValue("lookahead").toBool(), false);

    Scratch written;
    ProbeView target(written.bounds(), 60);
    for (const TreeItem *c : limiter->children()) {
        if (byNumber)
            ProbeFields::write(valuesAt, statusAt, fields.fieldOf(c), c, target);
        else
            ProbeFields::write(values, status, c, target);
    }
    QCOMPARE(written.u16(60), quint16(250));
    QCOMPARE(written.u16(62), quint16(0));
    QCOMPARE(written.u8(64), quint8(0x01));
}

#include "tst_recordcodecs.moc"
