/*
 * Tests the ZorBin mapper for full presets, which turns a preset tree of type 6401 or 6500 into a
 * flat binary image and back. Most tests build a tree with storablePreset or a builder on top of
 * it, change some values, write the image and look at single fields by fixed offsets. Often the
 * same image is then read back and compared with what went in. A 60-byte header comes first, the
 * device record follows at 60, and the addresses in it lead to the other records. Presets and
 * images beyond the limits must raise an exception with an exact message.
 */
#include <QtTest>

#include "pxa/core/crc16.h"
#include "pxa/core/exception.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/converter/presetimagemappers.h"
#include "pxa/zorbin/zorbinpresetbinaryfilemapper.h"
#include "pxa/daxoverbin/daxoverbinpresetbinaryfilemapper.h"
#include "pxa/geskbin/geskbinpresetbinaryfilemapper.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/tiaddr.h"
#include "support/recordedimage.h"
#include "support/testsettings.h"
#include "support/testmain.h"
#include "support/zorbinpresets.h"
#include "support/imagebytes.h"
#include "support/mappertree.h"

using namespace Pxa;

namespace {

// Path of the root item. Counts of inputs, outputs, hardware outputs and stereo links are set and
// read as counts of its children.
const TIAddr device{"device"};

// Here o is the position in the tree. It equals the record number in an image only as long as no
// virtual output comes before it.
TIAddr outputAddr(int o)
{
    return TIAddr{"device", "output", o};
}

// The pointer leads into the tree of p and is good only while p lives. The tests take it from a
// preset held by a unique_ptr and never delete it.
TreeItem *output(DPreset &p, int o)
{
    return p.item(outputAddr(o));
}

// Offsets of output record o, its biquads and its filter records in an image.
qint64 outputRecord(const QByteArray &img, int o)
{
    // The device record at 60 holds the address of the first output record at +8, and each record
    // takes 60 bytes: record 2 starts 120 bytes behind that address.
    return u32At(img, 60 + 8) + 60 * o;
}

// A preset of the type with its default tree, with the two values that an
// image cannot carry as they are set to what reading gives back: the
// crossover type reads back as "Custom" and the target SPL is stored times 10
// in 8 bits.
std::unique_ptr<DPreset> storablePreset(PresetDescription *d, int pti)
{
    auto p = std::make_unique<DPreset>(d);
    p->setPresetTypeId(pti);
    // The check lets the same builder serve trees without this item.
    if (p->deviceItem()->hasChild("xover-type"))
        p->deviceItem()->child("xover-type")->setBinaryValue(4);
    // 12.5 times 10 is 125, a whole number that fits into 8 bits, so the value compares equal
    // after a round trip. Outputs without a crossover-fir item are passed over.
    for (TreeItem *out : p->deviceItem()->children("output"))
        if (TreeItem *xf = out->findChild("crossover-fir"))
            xf->setChildValue("target-spl", 12.5);
    return p;
}

// Works on an item that already exists: callers pass a child just added or the fixed eq of a
// limiter. Written by the mapper, an EQ becomes one 12-byte biquad whose gain field holds 800 + 10
// * gain, so 3.0 is stored as 830 and -3.0 as 770.
void fillEq(TreeItem *eq, int type, double gain, double freq, double q, bool active, bool special)
{
    eq->setChildValue("eqtype", type);
    eq->setChildValue("gain", gain);
    eq->setChildValue("frequency", freq);
    eq->setChildValue("quality", q);
    eq->setChildValue("active", active);
    eq->setChildValue("is-special", special);
}

// A sawtooth with a period of 97 taps that starts at -1.0. With scale 0.01 it climbs to -0.04 at
// tap 96 and starts over at tap 97. A different scale for each output makes exchanged tap blocks
// show up in a comparison.
FloatVector rampTaps(int n, float scale)
{
    FloatVector taps(n);
    for (int i = 0; i < n; ++i)
        taps[i] = scale * float(i % 97) - 1.0f;
    return taps;
}

// 8 inputs, 6 outputs and 6 hardware outputs with EQs, filters, limiters,
// crossover settings and FIR taps on every output.
std::unique_ptr<DPreset> maximalPreset(PresetDescription *d, int tapsPerOutput)
{
    auto p = storablePreset(d, 6500);
    // 8 inputs and 6 outputs are the most that type 6500 allows, see refusesMalformedImages_data.
    // There is one stereo link fewer than there are inputs.
    p->setChildCount(device, "input", 8);
    p->setChildCount(device, "output", 6);
    p->setChildCount(device, "hardwareoutput", 6);
    p->setChildCount(device, "stereo-link", 7);
    // Only the first and the last link are set, so both ends of the link list are covered and a
    // shift by one would show.
    p->item(TIAddr{"device", "stereo-link", 0})->setValue(true);
    p->item(TIAddr{"device", "stereo-link", 6})->setValue(true);
    // The last letter lies outside ASCII but inside Latin-1, which is the encoding of the 8-bit
    // name field.
    p->deviceItem()->child("name")->setValue(QStringLiteral("Maximal \u00e9"));
    p->deviceItem()->child("gain")->setValue(-6.5);
    p->deviceItem()->child("analog-gain")->setValue(3.0);
    for (int i = 0; i < 8; ++i) {
        TreeItem *in = p->item(TIAddr{"device", "input", i});
        in->setChildValue("gain", -1.0 * i);
        in->setChildValue("delay", 10 * i);
        in->setChildValue("mute", i % 2 == 1);
        // 20 EQs fill the block of an input completely. The types run from 0 to 10 and start
        // again, the quality rises from 0.5 to 5.25, and every third EQ is active.
        for (int k = 0; k < 20; ++k)
            fillEq(in->addChild("eq"), k % 11, -10.0 + k, 100.0 + 50 * k, 0.5 + 0.25 * k, k % 3 == 0, false);
    }
    for (int o = 0; o < 6; ++o) {
        TreeItem *out = output(*p, o);
        out->setChildValue("gain", -2.5);
        out->setChildValue("delay", 100 + o);
        out->setChildValue("post-fir-delay", 40);
        out->setChildValue("pre-fir-delay", 60 + o);
        out->setChildValue("inputtype", o);
        out->setChildValue("phase-inversion", o == 2);
        out->setChildValue("measurement-id", 1000 + o);
        out->setChildValue("limiter-type", 1);
        // These 16 EQs and the two sections of the 4th-order filter below take 18 of the 32
        // biquads of an output, so there is room left.
        for (int k = 0; k < 16; ++k)
            fillEq(out->addChild("eq"), 4, 1.0 * k - 8, 200.0 + 100 * k, 1.5, true, false);
        TreeItem *f = out->addChild("filter");
        f->setChildValue("filtertype", 1);
        f->setChildValue("characteristic", 3);
        f->setChildValue("order", QString("4"));
        f->setChildValue("frequency", 80.0 + o);
        f->setChildValue("active", true);
        TreeItem *xf = out->child("crossover-fir");
        xf->setChildValue("active", true);
        xf->setChildValue("taps", tapsPerOutput);
        xf->setChildValue("target-delay", 7.5);
        // 25.5 times 10 is 255, the largest value the 8-bit field can hold.
        xf->setChildValue("target-spl", 25.5);
        out->setChildValue("fir", QVariant::fromValue(rampTaps(tapsPerOutput, 0.01f * (o + 1))));
        // The band limiters are already part of the output's default tree, so their eq is changed
        // in place and none is added.
        for (TreeItem *l : out->children("band-peaklimiter")) {
            l->setChildValue("active", true);
            fillEq(l->child("eq"), 4, -3.0, 3000.0, 2.0, true, false);
        }
    }
    // The map runs from -1 to 4, so hardware output 0 covers the value for no output at all.
    for (int h = 0; h < 6; ++h)
        p->item(TIAddr{"device", "hardwareoutput", h})->setChildValue("output-map", h - 1);
    return p;
}

// Every value of the default tree moved off its default, with an FIR on
// every output, but for what an image cannot carry as it is (see
// storablePreset) and what would leave no output to write: no output is
// virtual, and every output takes input o rather than being off.
std::unique_ptr<DPreset> movedPreset(PresetDescription *d, int pti)
{
    auto p = storablePreset(d, pti);
    // This also moves the values that storablePreset has just fixed. They have to be set again
    // afterwards, or the tree would hold values that do not survive the image.
    MapperTree::perturb(p->deviceItem(), 1);
    if (p->deviceItem()->hasChild("xover-type"))
        p->deviceItem()->child("xover-type")->setBinaryValue(4);
    int o = 0;
    for (TreeItem *out : p->deviceItem()->children("output")) {
        out->setChildValue("virtual", false);
        out->setChildValue("inputtype", o);
        // The increment sits here on purpose of order: inputtype above still sees the old o, while
        // the scale starts at 0.01 and not at 0. Output 2 gets input 2 and scale 0.03. With the
        // two lines exchanged, output 0 would take input 1.
        out->setChildValue("fir", QVariant::fromValue(rampTaps(64, 0.01f * float(++o))));
        if (TreeItem *xf = out->findChild("crossover-fir"))
            xf->setChildValue("target-spl", 12.5);
    }
    return p;
}

// Gives the message of the exception that f throws, or an empty string if f returns. A comparison
// with an expected text therefore also fails when nothing was thrown. Exceptions not derived from
// Exception pass through to the caller.
QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the test of the same name. Each test builds its own presets and mappers, so only
// the descriptions are shared and a test can be run alone.
class TestZorBinMapper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void writesTheRecordedImages_data();
    void writesTheRecordedImages();
    void movedValuesReadBackToTheirBytes_data();
    void movedValuesReadBackToTheirBytes();
    void headerOfWrittenImage();
    void virtualOutputsAreSkipped();
    void outputThatIsOff();
    void inputEqOrder();
    void outputBiquadOrder();
    void firTaps();
    void hardwareOutputNone();
    void deviceGainIsWritten();
    void patchNameKeepsCrcValid();
    void refusesPresetsBeyondRecords_data();
    void refusesPresetsBeyondRecords();
    void refusesMalformedImages_data();
    void refusesMalformedImages();
    void treeErrorsBecomeImportFailure();
    void mapperByPresetType();

private:
    // Presets and mappers are given pointers to these descriptions. As a member, d outlives the
    // local objects of the tests that use it.
    ZorBinDescriptions d;
};

void TestZorBinMapper::initTestCase()
{
    // The FIR taps are scrambled with the seed of the settings: the
    // program's own one.
    useEmptyTestSettings(QStringLiteral("HalcyraZorBinTest"));
}

void TestZorBinMapper::roundTrip_data()
{
    QTest::addColumn<int>("pti");
    QTest::addColumn<bool>("maximal");
    QTest::newRow("6500 defaults") << 6500 << false;
    QTest::newRow("6401 defaults") << 6401 << false;
    // There is no maximal row for 6401, because maximalPreset sets the type id 6500 itself and
    // uses that type's limits.
    QTest::newRow("6500 maximal") << 6500 << true;
}

void TestZorBinMapper::roundTrip()
{
    QFETCH(int, pti);
    QFETCH(bool, maximal);
    // Any id other than 6500 ends up with the 6401 description, so a row for a further type also
    // needs a branch here.
    PresetDescription *desc = pti == 6500 ? &d.zor6500 : &d.zor6401;
    // 1000 taps on each of 6 outputs make 6000, far below the 65535 that an image can count in
    // total.
    std::unique_ptr<DPreset> p = maximal ? maximalPreset(desc, 1000) : storablePreset(desc, pti);
    ZorBin::PresetBinaryFileMapper mapper(desc);
    const QByteArray img = mapper.writeImage(*p);
    // The unique_ptr frees the read tree even when a failing QCOMPARE returns from the test early.
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    QCOMPARE(back->presetTypeId(), pti);
    QCOMPARE(dumpPreset(*back), dumpPreset(*p));
    // and the image of the read preset is the same image
    QCOMPARE(mapper.writeImage(*back), img);
}

// The images of fixed presets hold the bytes recorded for them, and the
// recorded bytes read and written again stay the same.
void TestZorBinMapper::writesTheRecordedImages_data()
{
    QTest::addColumn<int>("pti");
    QTest::addColumn<bool>("maximal");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("6500 defaults") << 6500 << false << "pxa/zorbin/images/defaults6500.bin";
    QTest::newRow("6401 defaults") << 6401 << false << "pxa/zorbin/images/defaults6401.bin";
    QTest::newRow("6500 maximal") << 6500 << true << "pxa/zorbin/images/maximal6500.bin";
}

void TestZorBinMapper::writesTheRecordedImages()
{
    QFETCH(int, pti);
    QFETCH(bool, maximal);
    QFETCH(QString, recorded);
    PresetDescription *desc = pti == 6500 ? &d.zor6500 : &d.zor6401;
    // The tap count is part of what was recorded: maximal6500.bin was made with 100 taps per
    // output. A change to this number, to rampTaps or to maximalPreset changes the bytes and calls
    // for a new recording.
    std::unique_ptr<DPreset> p = maximal ? maximalPreset(desc, 100) : storablePreset(desc, pti);
    ZorBin::PresetBinaryFileMapper mapper(desc);
    // An empty string means that nothing differs. Any other text is shown as the reason of the
    // failure below.
    const QString difference = HalcyraTest::differenceFromRecordedImage(mapper, *p, recorded, true);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// With every value off its default, the image holds the bytes recorded for
// it, and the recorded bytes read and written again stay the same: a field
// that reading leaves out would come back as its default.
void TestZorBinMapper::movedValuesReadBackToTheirBytes_data()
{
    QTest::addColumn<int>("pti");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("6500") << 6500 << "pxa/zorbin/images/moved6500.bin";
    QTest::newRow("6401") << 6401 << "pxa/zorbin/images/moved6401.bin";
}

void TestZorBinMapper::movedValuesReadBackToTheirBytes()
{
    QFETCH(int, pti);
    QFETCH(QString, recorded);
    PresetDescription *desc = pti == 6500 ? &d.zor6500 : &d.zor6401;
    // The moved values depend on the number movedPreset passes to perturb and on its 64 taps per
    // output, so the recorded images hold for exactly these.
    std::unique_ptr<DPreset> p = movedPreset(desc, pti);
    ZorBin::PresetBinaryFileMapper mapper(desc);
    const QString difference = HalcyraTest::differenceFromRecordedImage(mapper, *p, recorded, true);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestZorBinMapper::headerOfWrittenImage()
{
    auto p = maximalPreset(&d.zor6500, 100);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    QCOMPARE(u32At(img, 8), 4u);
    QCOMPARE(u32At(img, 28), 6500u);
    // Bytes 52 and 53 are capacities and not numbers in use: 20 EQs per input and 32 biquads per
    // output, although each output here fills only 18. Bytes 56, 57 and 59 are real counts of
    // inputs, outputs and hardware outputs.
    QCOMPARE(u8At(img, 52), quint8(20));
    QCOMPARE(u8At(img, 53), quint8(32));
    QCOMPARE(u8At(img, 54), quint8(0));
    QCOMPARE(u8At(img, 55), quint8(4));
    QCOMPARE(u8At(img, 56), quint8(8));
    QCOMPARE(u8At(img, 57), quint8(6));
    QCOMPARE(u8At(img, 58), quint8(1));
    QCOMPARE(u8At(img, 59), quint8(6));
    QCOMPARE(u16At(img, 50) & 0x8000, 0x8000);
    for (int i : {12, 13, 14, 15, 32, 36, 43, 46, 47})
        QCOMPARE(u8At(img, i), quint8(0));
    // The taps are the last block of the image. 6 outputs with 100 floats of 4 bytes take 2400
    // bytes, which must end exactly at the end of the image.
    const quint32 fir = u32At(img, 60 + 16);
    QCOMPARE(qint64(img.size()), qint64(fir) + 4 * 600);
    // The image CRC counts its own two bytes as 0 and stops where the taps begin. The taps are
    // covered by a CRC of their own in each output record, see firTaps.
    QByteArray zeroed = img;
    zeroed[44] = 0;
    zeroed[45] = 0;
    QCOMPARE(u16At(img, 44), Crc16CcittFalse::compute(zeroed.constData(), fir));
}

void TestZorBinMapper::virtualOutputsAreSkipped()
{
    auto p = storablePreset(&d.zor6500, 6500);
    p->setChildCount(device, "output", 3);
    output(*p, 0)->setChildValue("virtual", true);
    output(*p, 0)->setChildValue("gain", -10.0);
    output(*p, 1)->setChildValue("gain", -11.0);
    output(*p, 2)->setChildValue("gain", -12.0);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    QCOMPARE(u8At(img, 57), quint8(2));
    QCOMPARE(u16At(img, outputRecord(img, 0) + 42), quint16(690));
    QCOMPARE(u16At(img, outputRecord(img, 1) + 42), quint16(680));
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    QCOMPARE(back->childCount(device, "output"), 2);
    QCOMPARE(output(*back, 0)->childValue("gain").toDouble(), -11.0);
}

// Input type 16 switches an output off. Its record keeps the input type, the mute bit 0x0002 and
// the number of taps, while gain, tap CRC, EQs and taps are left as zeros whatever the tree holds.
void TestZorBinMapper::outputThatIsOff()
{
    auto p = storablePreset(&d.zor6500, 6500);
    TreeItem *out = output(*p, 0);
    out->setChildValue("inputtype", 16);
    out->setChildValue("fir", QVariant::fromValue(rampTaps(8, 1.0f)));
    fillEq(out->addChild("eq"), 4, 3.0, 1000.0, 1.0, true, false);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    const qint64 rec = outputRecord(img, 0);
    QCOMPARE(u16At(img, rec + 56), quint16(0x0002));
    QCOMPARE(u8At(img, rec + 58), quint8(16));
    QCOMPARE(u16At(img, rec + 36), quint16(0));
    // Even a gain of 0.0 would be stored as 800, so a 0 here shows that no gain was written.
    QCOMPARE(u16At(img, rec + 42), quint16(0));
    // The count stays at 8 so that the room for the taps remains reserved: 8 floats of 4 bytes,
    // the 32 bytes compared below.
    QCOMPARE(u16At(img, rec + 54), quint16(8));
    const quint32 eqAt = u32At(img, rec + 4);
    // 32 biquads of 12 bytes make 384 bytes. The active EQ added above must leave no trace in
    // them.
    QCOMPARE(img.mid(int(eqAt), 384), QByteArray(384, '\0'));
    const quint32 firAt = u32At(img, rec + 0);
    QCOMPARE(img.mid(int(firAt), 32), QByteArray(32, '\0'));
    // Its limiter biquads hold nothing; the image still reads.
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    QCOMPARE(output(*back, 0)->childValue("inputtype").toInt(), 16);
    QCOMPARE(output(*back, 0)->childValue("mute").toBool(), true);
    // A biquad of zeros lacks the valid bit 0x8000, so no EQ comes back from it.
    QCOMPARE(output(*back, 0)->childCount("eq"), 0);
    // Its reserved taps are no FIR: it reads back empty and "taps" keeps its default.
    const auto fresh = storablePreset(&d.zor6500, 6500);
    QCOMPARE(output(*back, 0)->childValue("fir").value<FloatVector>(), FloatVector());
    QCOMPARE(output(*back, 0)->child("crossover-fir")->childValue("taps"),
             output(*fresh, 0)->child("crossover-fir")->childValue("taps"));
    // Shows that the comparison above has a meaning: if the default were 8 itself, it would pass
    // even with the stored count taken over.
    QVERIFY(output(*back, 0)->child("crossover-fir")->childValue("taps") != QVariant(8));
}

// Special EQs are written first and the others after them, each group in tree order. The tree
// holds the gains 1, 2, 3, 4 with 2 and 4 special, so the image has 2, 4, 1, 3, stored as 820,
// 840, 810 and 830.
void TestZorBinMapper::inputEqOrder()
{
    auto p = storablePreset(&d.zor6500, 6500);
    TreeItem *in = p->item(TIAddr{"device", "input", 0});
    fillEq(in->addChild("eq"), 4, 1.0, 100.0, 1.0, true, false);
    fillEq(in->addChild("eq"), 4, 2.0, 100.0, 1.0, true, true);
    fillEq(in->addChild("eq"), 4, 3.0, 100.0, 1.0, true, false);
    fillEq(in->addChild("eq"), 4, 4.0, 100.0, 1.0, true, true);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    // 112 is 60 + 52: input record 0 follows directly behind the device record, and its first
    // field is the address of its biquads. Each biquad has its flags at +4 and its gain at +6.
    const quint32 bq = u32At(img, 112);
    QCOMPARE(u16At(img, bq + 6), quint16(820));
    QCOMPARE(u16At(img, bq + 12 + 6), quint16(840));
    QCOMPARE(u16At(img, bq + 24 + 6), quint16(810));
    QCOMPARE(u16At(img, bq + 36 + 6), quint16(830));
    // 0xD401 is made of valid 0x8000, EQ 0x4000, active 0x1000, type 4 in bits 8 to 11 and special
    // 0x0001. A normal EQ lacks the last bit.
    QCOMPARE(u16At(img, bq + 4), quint16(0xD401));
    QCOMPARE(u16At(img, bq + 24 + 4), quint16(0xD400));
}

// The biquads of an output come in the order special EQs, special filters, normal EQs, normal
// active filters. The children are added as special EQ, special filter, normal EQ and two normal
// filters, and the position of each is then checked by its flags.
void TestZorBinMapper::outputBiquadOrder()
{
    auto p = storablePreset(&d.zor6500, 6500);
    TreeItem *out = output(*p, 0);
    fillEq(out->addChild("eq"), 4, 2.0, 500.0, 1.0, true, true);
    TreeItem *special = out->addChild("filter");
    special->setChildValue("is-special", true);
    // A special filter keeps its place even when inactive. Its max-order of 4 reserves two
    // biquads, positions 1 and 2, which are valid and special but not active: 0x8001.
    special->setChildValue("active", false);
    special->setChildValue("max-order", QString("4"));
    fillEq(out->addChild("eq"), 4, 5.0, 500.0, 1.0, true, false);
    TreeItem *normal = out->addChild("filter");
    normal->setChildValue("active", true);
    normal->setChildValue("filtertype", 1);
    normal->setChildValue("characteristic", 3);
    normal->setChildValue("order", QString("4"));
    normal->setChildValue("frequency", 1000.0);
    TreeItem *idle = out->addChild("filter");
    // An inactive filter that is not special gets a filter record but no biquad, which is why
    // position 6 stays 0.
    idle->setChildValue("active", false);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    const qint64 rec = outputRecord(img, 0);
    const quint32 bq = u32At(img, rec + 4);
    QCOMPARE(u16At(img, bq + 0 * 12 + 4), quint16(0xD401));
    QCOMPARE(u16At(img, bq + 1 * 12 + 4), quint16(0x8001));
    QCOMPARE(u16At(img, bq + 2 * 12 + 4), quint16(0x8001));
    QCOMPARE(u16At(img, bq + 3 * 12 + 4), quint16(0xD400));
    QCOMPARE(u16At(img, bq + 3 * 12 + 6), quint16(850));
    // Linkwitz-Riley 4th order high pass at 1 kHz: two high-pass sections
    // with Q 1/sqrt(2) (quality 283), frequency 2000.
    for (int s : {4, 5}) {
        QCOMPARE(u16At(img, bq + s * 12 + 4), quint16(0x8000 | 0x1000 | 0x0300));
        QCOMPARE(u16At(img, bq + s * 12 + 8), quint16(2000));
        QCOMPARE(u32At(img, bq + s * 12 + 0), 283u);
        QCOMPARE(u16At(img, bq + s * 12 + 6), quint16(0));
    }
    QCOMPARE(u16At(img, bq + 6 * 12 + 4), quint16(0));
    // every filter has its record, in tree order
    const quint32 flt = u32At(img, rec + 8);
    // Filter records are 8 bytes long with the flags in the last one: 0x01 active, 0x02 filter
    // exists, 0x04 special. The special filter is inactive (0x06), the next is active (0x03) and
    // the last only exists (0x02).
    QCOMPARE(u8At(img, flt + 7), quint8(0x06));
    QCOMPARE(u8At(img, flt + 8 + 7), quint8(0x03));
    QCOMPARE(u8At(img, flt + 16 + 7), quint8(0x02));
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    // Six biquads are in use, but four of them are filter sections without the EQ bit 0x4000, so
    // just two EQs come back.
    QCOMPARE(output(*back, 0)->childCount("eq"), 2);
    QCOMPARE(output(*back, 0)->childCount("filter"), 3);
}

void TestZorBinMapper::firTaps()
{
    auto p = storablePreset(&d.zor6500, 6500);
    p->setChildCount(device, "output", 2);
    const FloatVector taps = rampTaps(512, 0.125f);
    output(*p, 0)->setChildValue("fir", QVariant::fromValue(taps));
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    const qint64 rec0 = outputRecord(img, 0), rec1 = outputRecord(img, 1);
    const quint32 at = u32At(img, rec0);
    QCOMPARE(u16At(img, rec0 + 54), quint16(512));
    QCOMPARE(u16At(img, rec1 + 54), quint16(0));
    // An output without taps still has an address, namely the end of the taps before it. 512 taps
    // of 4 bytes lie in between, and here that is also the end of the image.
    QCOMPARE(u32At(img, rec1), at + 2048);
    QCOMPARE(qint64(img.size()), qint64(at) + 2048);
    // stored scrambled
    quint32 plain0;
    // Scrambling works on the 32 bits of the float and not on its value, so the bit pattern is
    // copied with memcpy, which is well defined where a pointer cast would not be.
    std::memcpy(&plain0, &taps[0], 4);
    QCOMPARE(u32At(img, at), plain0 ^ BinaryMapperBase::scramblerSeed());
    // The tap CRC is taken over the bytes as stored, that is after scrambling, so it can be
    // checked without the seed. Without taps the field is 0.
    QCOMPARE(u16At(img, rec0 + 36), Crc16CcittFalse::compute(img.constData() + at, 2048));
    QCOMPARE(u16At(img, rec1 + 36), quint16(0));
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    QCOMPARE(output(*back, 0)->childValue("fir").value<FloatVector>(), taps);
    // The preset only had fir set. On reading, the number of taps found in the image also goes
    // into the taps value.
    QCOMPARE(output(*back, 0)->child("crossover-fir")->childValue("taps").toInt(), 512);
}

void TestZorBinMapper::hardwareOutputNone()
{
    auto p = storablePreset(&d.zor6500, 6500);
    p->setChildCount(device, "hardwareoutput", 2);
    p->item(TIAddr{"device", "hardwareoutput", 0})->setChildValue("output-map", -1);
    p->item(TIAddr{"device", "hardwareoutput", 1})->setChildValue("output-map", 3);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    const quint32 hw = u32At(img, 60 + 20);
    // A map value of -1 for no output becomes 255 in the unsigned byte and has to turn into -1
    // again on reading. Hardware output records are 4 bytes apart.
    QCOMPARE(u8At(img, hw), quint8(255));
    QCOMPARE(u8At(img, hw + 4), quint8(3));
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    QCOMPARE(back->item(TIAddr{"device", "hardwareoutput", 0})->childValue("output-map").toInt(), -1);
}

void TestZorBinMapper::deviceGainIsWritten()
{
    auto p = storablePreset(&d.zor6500, 6500);
    p->deviceItem()->child("gain")->setValue(-12.5);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    // The device gain sits at offset 36 of the device record in the same form as the other gains:
    // 800 - 125 = 675. One step of the field is a tenth.
    QCOMPARE(u16At(img, 60 + 36), quint16(675));
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    QCOMPARE(back->deviceItem()->childValue("gain").toDouble(), -12.5);
}

void TestZorBinMapper::patchNameKeepsCrcValid()
{
    auto p = storablePreset(&d.zor6500, 6500);
    output(*p, 0)->setChildValue("fir", QVariant::fromValue(rampTaps(16, 1.0f)));
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    const QByteArray img = mapper.writeImage(*p);
    const QString longName = QStringLiteral("A name of twenty-six chars");
    // The patched image is a separate array, and img stays as written to serve as the reference
    // for the comparisons below.
    const QByteArray patched = mapper.patchPresetName(img, longName);
    const quint32 nameAt = u32At(img, 60);
    const quint32 firAt = u32At(img, 60 + 16);
    QCOMPARE(patched.size(), img.size());
    // The name field has 24 bytes, one of them for the terminator. Of the 26 characters the first
    // 23 are kept and the last three are cut.
    QCOMPARE(patched.mid(int(nameAt), 24), longName.left(23).toLatin1() + QByteArray(1, '\0'));
    // Apart from the two CRC bytes and the name field nothing may change, the taps included.
    for (int i = 0; i < img.size(); ++i) {
        if (i == 44 || i == 45 || (i >= int(nameAt) && i < int(nameAt) + 24))
            continue;
        QCOMPARE(patched[i], img[i]);
    }
    QByteArray zeroed = patched;
    zeroed[44] = 0;
    zeroed[45] = 0;
    QCOMPARE(u16At(patched, 44), Crc16CcittFalse::compute(zeroed.constData(), firAt));
    // The name lies inside the range of the CRC, so the field has to be computed anew. A patch
    // that left the old value alone would show here.
    QVERIFY(u16At(patched, 44) != u16At(img, 44));
    std::unique_ptr<DPreset> back(mapper.readImage(patched));
    QCOMPARE(back->deviceItem()->childValue("name").toString(), longName.left(23));
    // 59 bytes end inside the header, so the length has to be tested before a field is used. The
    // message is the one readImage gives.
    QCOMPARE(failureOf([&] { mapper.patchPresetName(img.left(59), longName); }),
             QStringLiteral("Filesize too small (59, expected >60)"));
}

void TestZorBinMapper::refusesPresetsBeyondRecords_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("failure");
    QTest::newRow("biquads of an output") << "biquads"
                                          << "Preset does not fit the image: biquad count of an output is 44, at most 32 possible";
    QTest::newRow("tap total") << "taps" << "Preset does not fit the image: total FIR tap count is 70000, at most 65535 possible";
    QTest::newRow("filter without sections")
        << "oddLinkwitzRiley" << "Filter cannot be stored: IirFilter: Linkwitz-Riley filters need an even order, not 3";
    QTest::newRow("taps of an output") << "tapsOne"
                                       << "Preset does not fit the image: FIR tap count of an output is 65536, at most 65535 possible";
}

void TestZorBinMapper::refusesPresetsBeyondRecords()
{
    QFETCH(QString, what);
    QFETCH(QString, failure);
    auto p = storablePreset(&d.zor6500, 6500);
    if (what == QLatin1String("biquads")) {
        TreeItem *out = output(*p, 0);
        for (int k = 0; k < 20; ++k)
            fillEq(out->addChild("eq"), 4, 0.0, 1000.0, 1.0, true, false);
        // A filter of order 16 takes 8 biquads, so 20 EQs and three such filters ask for 20 + 24 =
        // 44 of 32.
        for (int k = 0; k < 3; ++k) {
            TreeItem *f = out->addChild("filter");
            f->setChildValue("active", true);
            f->setChildValue("order", QString("16"));
        }
    } else if (what == QLatin1String("oddLinkwitzRiley")) {
        TreeItem *f = output(*p, 0)->addChild("filter");
        f->setChildValue("active", true);
        f->setChildValue("characteristic", 3);
        // A Linkwitz-Riley filter is a Butterworth filter applied twice, so its order is even. The
        // error from the filter design has to arrive as a TreeExportFailure with its text kept
        // behind the prefix.
        f->setChildValue("order", QString("3"));
    } else if (what == QLatin1String("taps")) {
        p->setChildCount(device, "output", 2);
        // Each count fits into its 16-bit field, and only the sum of 70000 goes over the limit of
        // 65535.
        output(*p, 0)->setChildValue("fir", QVariant::fromValue(FloatVector(40000)));
        output(*p, 1)->setChildValue("fir", QVariant::fromValue(FloatVector(30000)));
    } else {
        // One tap more than a 16-bit count can hold. This branch serves tapsOne and also any name
        // without a branch of its own.
        output(*p, 0)->setChildValue("fir", QVariant::fromValue(FloatVector(65536)));
    }
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    // If nothing is thrown, QFAIL ends the test. The handler names TreeExportFailure, so an
    // unrelated exception type is not accepted in its place.
    try {
        mapper.writeImage(*p);
        QFAIL("written");
    } catch (const TreeExportFailure &e) {
        QCOMPARE(e.message(), failure);
    }
}

void TestZorBinMapper::refusesMalformedImages_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("failure");
    QTest::newRow("40 bytes") << "cut40" << "Filesize too small (40, expected >60)";
    QTest::newRow("59 bytes") << "cut59" << "Filesize too small (59, expected >60)";
    QTest::newRow("outputs address out of bounds") << "outputs" << "pointer<ZorBin::tOutput> out of bounds";
    QTest::newRow("device block out of bounds") << "device" << "pointer<char> out of bounds";
    QTest::newRow("name without terminator") << "name" << "Name misses 0 termination";
    QTest::newRow("more outputs than the type allows")
        << "outputCount" << "Image holds 7 output items, the preset type allows 1 to 6";
    QTest::newRow("more inputs than the type allows") << "inputCount" << "Image holds 9 input items, the preset type allows 1 to 8";
}

void TestZorBinMapper::refusesMalformedImages()
{
    QFETCH(QString, change);
    QFETCH(QString, failure);
    // Each row starts from a well-formed image and makes a single change, so the expected message
    // can be traced to that change.
    auto p = storablePreset(&d.zor6500, 6500);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    QByteArray img = mapper.writeImage(*p);
    // Offset 24 holds the address of the device record, 60 that of the name and 60 + 8 that of the
    // outputs; bytes 56 and 57 are the counts. The moved addresses lie inside the image, but only
    // 10 bytes are left for a 60-byte output record and 20 for a 52-byte device record.
    if (change == QLatin1String("cut40"))
        img = img.left(40);
    else if (change == QLatin1String("cut59"))
        img = img.left(59);
    else if (change == QLatin1String("outputs"))
        putU32(img, 60 + 8, quint32(img.size() - 10));
    else if (change == QLatin1String("device"))
        putU32(img, 24, quint32(img.size() - 20));
    else if (change == QLatin1String("name"))
        img.replace(int(u32At(img, 60)), 24, QByteArray(24, 'n'));
    else if (change == QLatin1String("outputCount"))
        img[57] = 7;
    else if (change == QLatin1String("inputCount"))
        img[56] = 9;
    try {
        std::unique_ptr<DPreset> back(mapper.readImage(img));
        QFAIL("read");
    } catch (const TreeImportFailure &e) {
        QCOMPARE(e.message(), failure);
    }
}

void TestZorBinMapper::treeErrorsBecomeImportFailure()
{
    auto p = storablePreset(&d.zor6500, 6500);
    fillEq(output(*p, 0)->addChild("eq"), 4, 0.0, 1000.0, 1.0, true, false);
    ZorBin::PresetBinaryFileMapper mapper(&d.zor6500);
    QByteArray img = mapper.writeImage(*p);
    const quint32 bq = u32At(img, outputRecord(img, 0) + 4);
    // 0xCF00 keeps the valid bit and the EQ bit set, so the reader does build an EQ from this
    // biquad and only then meets the type it cannot set.
    putU16(img, bq + 4, quint16(0xCF00)); // EQ type 15: not in the list
    // The warning has to be announced before the read. Qt Test fails the test if it does not come,
    // so both the log entry and the general message are checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to read binary: "));
    QCOMPARE(failureOf([&] { std::unique_ptr<DPreset>(mapper.readImage(img)); }), QStringLiteral("Failed to build tree."));
}

void TestZorBinMapper::mapperByPresetType()
{
    // The type id alone picks the mapper class: 6401 gets the ZorBin mapper here although the
    // description is that of 6500. The mapper keeps the pointer it is given.
    for (int pti : {6401, 6500}) {
        std::unique_ptr<BinaryMapperBase> m(createPresetImageMapper(pti, &d.zor6500));
        QVERIFY(dynamic_cast<ZorBin::PresetBinaryFileMapper *>(m.get()));
        QCOMPARE(m->description(), &d.zor6500);
    }
    std::unique_ptr<BinaryMapperBase> gesk(createPresetImageMapper(252, &d.zor6500));
    QVERIFY(dynamic_cast<GeskBin::PresetBinaryFileMapper *>(gesk.get()));
    std::unique_ptr<BinaryMapperBase> xover(createPresetImageMapper(4000, &d.zor6500));
    QVERIFY(dynamic_cast<DAXoverBin::PresetBinaryFileMapper *>(xover.get()));
    // For an unknown type the function returns null instead of throwing, so callers have to test
    // the result.
    for (int pti : {9999, 0})
        QVERIFY(!std::unique_ptr<BinaryMapperBase>(createPresetImageMapper(pti, &d.zor6500)));
    // A known type does not help without a description: the result is null here too.
    QVERIFY(!std::unique_ptr<BinaryMapperBase>(createPresetImageMapper(6500, nullptr)));
}

HALCYRA_TEST_MAIN(TestZorBinMapper)
#include "tst_zorbinmapper.moc"
