/*
 * Tests the mapper for user presets, type 6501, which use the ZorBin image format but depend on a
 * base preset. The base reaches the writer through the context of the user preset, and the special
 * filters of its output decide where the biquads of the user's filters go and how many each gets.
 * Tests build both presets with makeUser and makeBase, join them with a BaseContext, write an
 * image and check it by offsets or by reading it back. A preset read from an image has no base, so
 * a context must be set before the same bytes can be written again.
 */
#include <QtTest>

#include <algorithm>

#include "pxa/core/exception.h"
#include "pxa/converter/presetimagemappers.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/presetcontext.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/zorbin/zorbinuserpresetbinaryfilemapper.h"
#include "support/faxdescription.h"
#include "support/imagebytes.h"
#include "support/mappertree.h"
#include "support/presetinspection.h"
#include "support/recordedimage.h"
#include "support/testmain.h"
#include "support/zorbinpresets.h"

using namespace Pxa;

namespace {

// The context of a user preset as far as the image needs it: the base preset.
class BaseContext : public PresetContext
{
public:
    // Borrows the base preset without owning it, so the base has to outlive each preset that uses
    // this context. The tests declare the base first, and since locals are destroyed in reverse
    // order the user preset goes before it.
    explicit BaseContext(DPreset *base) : m_base(base) {}
    QVariant value(const TIAddr &address) const override
    {
        // A null base gives the same invalid QVariant as an unknown address, so the reader of the
        // value sees no base preset in both cases.
        if (address == TIAddr{"context", "base-preset"} && m_base)
            return QVariant::fromValue(m_base);
        return QVariant();
    }
    // Depends on the address alone. It says yes for the base preset even when m_base is null and
    // value() returns nothing.
    bool accepts(const TIAddr &address) const override { return address == TIAddr{"context", "base-preset"}; }

private:
    DPreset *m_base;
};

TIAddr zorBinUserPresetMapperOutputAddr(int o)
{
    return TIAddr{"device", "output", o};
}

// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF), bit by bit, over the image
// with its CRC field taken as 0.
quint16 crcOfImage(QByteArray bytes)
{
    // The array is passed by value, so clearing the CRC field leaves the caller's image as it is.
    // At least 46 bytes are required.
    bytes[44] = 0;
    bytes[45] = 0;
    // Computed without Crc16CcittFalse, so the header test does not lean on the class whose result
    // it would otherwise repeat.
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        // Each byte enters at the top of the register. When the top bit is set, it is shifted out
        // and the polynomial is XORed in, and the casts to quint16 drop what moves beyond bit 15.
        crc ^= quint16(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

// The address of the output records is read from the image and not assumed. With two inputs and
// two outputs it is 168, so record 1 starts at 228.
qint64 zorBinUserPresetMapperOutputRecord(const QByteArray &img, int o)
{
    return u32At(img, 60 + 8) + 60 * o;
}

// Follows the address at +4 of the output record to its biquads, 12 bytes each with the flags at
// +4. In the layout of two inputs and two outputs, biquad 3 of output 0 has its flags at 776 + 36
// + 4 = 816.
quint16 outputBiquadFlags(const QByteArray &img, int o, int biquad)
{
    return u16At(img, u32At(img, zorBinUserPresetMapperOutputRecord(img, o) + 4) + 12 * biquad + 4);
}

// Follows the address at +8 of the output record to its filter records, 8 bytes each with the
// flags in the last byte. In the same layout, filter 2 of output 0 has them at 1544 + 16 + 7 =
// 1567.
quint8 outputFilterFlags(const QByteArray &img, int o, int filter)
{
    return u8At(img, u32At(img, zorBinUserPresetMapperOutputRecord(img, o) + 8) + 8 * filter + 7);
}

// The special mark is not touched here, and the tests expect bit 0 of the flags to be clear for
// these EQs.
void setEq(TreeItem *eq, double frequency, double gain, bool active)
{
    eq->setChildValue("eqtype", 1);
    eq->setChildValue("frequency", frequency);
    eq->setChildValue("gain", gain);
    eq->setChildValue("quality", 1.25);
    eq->setChildValue("active", active);
}

// A low-pass Butterworth filter.
void setFilter(TreeItem *filter, double frequency, int order, bool active)
{
    // The order decides the number of sections: an order of 2 needs one biquad, 4 needs two and 5
    // needs three, the last of them being of first order.
    filter->setChildValue("filtertype", 0);
    filter->setChildValue("characteristic", 2);
    filter->setChildValue("frequency", frequency);
    filter->setChildValue("order", order);
    filter->setChildValue("active", active);
}

// With limiters, the output has one of each limiter child.
void setLimiters(TreeItem *output, bool on)
{
    // These five children are switched together because the output record has one flag, 0x0200,
    // for the whole group. When an image is read they come back together or not at all.
    for (const char *tag : {"peaklimiter", "rmslimiter", "impedance", "maxw", "extgain"})
        output->setChildCount(tag, on ? 1 : 0);
}

} // namespace

// User presets (6501) to and from ZorBin images: layout, header, biquad
// positions taken from the base preset, limiters and what reading leaves out.
class TestZorBinUserPresetMapper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layoutOfTwoInTwoOut_data();
    void layoutOfTwoInTwoOut();
    void headerOfWrittenImage();
    void basePresetIndex_data();
    void basePresetIndex();
    void limiterFlag_data();
    void limiterFlag();
    void biquadPositionsFollowBasePreset_data();
    void biquadPositionsFollowBasePreset();
    void filterSectionsHoldDesignedSections();
    void filterListsOfDifferentLength_data();
    void filterListsOfDifferentLength();
    void withoutBasePresetNoSections();
    void roundTrip();
    void writesTheRecordedImage();
    void recordedImagesReadBackToTheirBytes_data();
    void recordedImagesReadBackToTheirBytes();
    void unsupportedLimiterCount();
    void refusesCountsBeyondUserPresets_data();
    void refusesCountsBeyondUserPresets();
    void refusesOutputsBeyondTheirBiquads();
    void inputPhaseAndTypeAreNotRead();
    void mapperForUserPresetType();

private:
    // Images of the result can be read back for 1 to 4 inputs and 1 to 6 outputs. Counts outside
    // these ranges are refused by the reader.
    std::unique_ptr<DPreset> makeUser(int inputs, int outputs);
    // A base preset whose output 0 has the filters with these maximum orders;
    // an order of 0 stands for a filter that is not special.
    std::unique_ptr<DPreset> makeBase(const QVector<int> &maxOrders);
    // The returned preset refers to base through its context, so base must live at least as long.
    std::unique_ptr<DPreset> makeStageUser(DPreset *base);

    ZorBinDescriptions d;
    // Empty until initTestCase has read it from the resource. The presets and mappers of type 6501
    // take a pointer to it, so it has to stay in place while they exist.
    PresetDescription user;
};

void TestZorBinUserPresetMapper::initTestCase()
{
    readFaxDescription(QStringLiteral(":/fax/dsp_user.fax"), &user);
}

std::unique_ptr<DPreset> TestZorBinUserPresetMapper::makeUser(int inputs, int outputs)
{
    auto p = std::make_unique<DPreset>(&user);
    p->setPresetTypeId(6501);
    p->deviceItem()->setChildCount("input", inputs);
    p->deviceItem()->setChildCount("output", outputs);
    // A single input has no partner, and the count of links is then 0.
    p->deviceItem()->setChildCount("stereo-link", inputs - 1);
    return p;
}

std::unique_ptr<DPreset> TestZorBinUserPresetMapper::makeBase(const QVector<int> &maxOrders)
{
    auto p = std::make_unique<DPreset>(&d.zor6500);
    p->setPresetTypeId(6500);
    // Only output 0 gets special filters, and the tests put the user filters they examine on
    // output 0 as well.
    TreeItem *out = p->item(zorBinUserPresetMapperOutputAddr(0));
    out->setChildCount("filter", maxOrders.size());
    for (int i = 0; i < maxOrders.size(); ++i) {
        // The orders {4, 0, 2} give a special filter, a normal one and a special one. For the
        // normal filter max-order keeps its default, as the value is not set.
        TreeItem *f = out->child("filter", i);
        f->setChildValue("is-special", maxOrders.at(i) != 0);
        if (maxOrders.at(i) != 0)
            f->setChildValue("max-order", maxOrders.at(i));
    }
    return p;
}

void TestZorBinUserPresetMapper::layoutOfTwoInTwoOut_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<quint32>("offset");
    // The offsets follow from the record sizes. The header takes 60 bytes, the device record 52
    // and two input records 28 each: 60 + 52 + 56 = 168. Two output records of 60 bytes then lead
    // to 288.
    QTest::newRow("outputs") << "Oout" << 168u;
    QTest::newRow("power limiter") << "Opl" << 288u;
    // The power limiter block takes 8 bytes. The blocks behind it have full size whatever is in
    // use: 2 inputs with 20 EQs of 12 bytes take 480 and lead to 776, and 2 outputs with 32
    // biquads take 768 and lead to 1544.
    QTest::newRow("input EQs") << "OeqIn" << 296u;
    QTest::newRow("output EQs") << "OeqOut" << 776u;
    // Each output has three filter records of 8 bytes, then 16 bytes for the crossover FIR and 12
    // bytes in each of the four limiter blocks: 1544 + 48 = 1592, + 32 = 1624, and + 4 * 24 =
    // 1720.
    QTest::newRow("filters") << "Oflt" << 1544u;
    QTest::newRow("crossover FIR") << "Oxf" << 1592u;
    QTest::newRow("peak limiters") << "Opk" << 1624u;
    QTest::newRow("RMS limiters") << "Orms" << 1648u;
    QTest::newRow("peak limiter biquads") << "OpkBq" << 1672u;
    QTest::newRow("RMS limiter biquads") << "OrmsBq" << 1696u;
    // The name field takes 24 bytes and ends at 1744. Without taps, the address of the taps and
    // the size of the image are the same.
    QTest::newRow("name") << "Oname" << 1720u;
    QTest::newRow("FIR taps") << "Ofir" << 1744u;
    QTest::newRow("image size") << "size" << 1744u;
}

void TestZorBinUserPresetMapper::layoutOfTwoInTwoOut()
{
    QFETCH(QString, section);
    QFETCH(quint32, offset);
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    const QByteArray img = mapper.writeImage(*makeUser(2, 2));
    const qint64 out0 = zorBinUserPresetMapperOutputRecord(img, 0);
    // Some blocks are reached over two addresses: 64 leads to input record 0, whose first field
    // leads to its EQs, and a limiter's biquads are found through the first field of the limiter
    // record.
    const QMap<QString, quint32> offsets{
        {"Oout", u32At(img, 68)},
        {"Opl", u32At(img, 72)},
        {"OeqIn", u32At(img, u32At(img, 64))},
        {"OeqOut", u32At(img, out0 + 4)},
        {"Oflt", u32At(img, out0 + 8)},
        {"Oxf", u32At(img, out0 + 12)},
        {"Opk", u32At(img, out0 + 16)},
        {"Orms", u32At(img, out0 + 20)},
        {"OpkBq", u32At(img, u32At(img, out0 + 16))},
        {"OrmsBq", u32At(img, u32At(img, out0 + 20))},
        {"Oname", u32At(img, 60)},
        {"Ofir", u32At(img, 76)},
        {"size", quint32(img.size())},
    };
    // For a name that is missing in the map value() returns 0. As 0 is not among the expected
    // offsets, a misspelt section fails instead of passing.
    QCOMPARE(offsets.value(section), offset);
}

void TestZorBinUserPresetMapper::headerOfWrittenImage()
{
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    auto p = makeUser(2, 2);
    p->deviceItem()->child("stereo-link")->setValue(true);
    p->deviceItem()->setChildValue("name", QStringLiteral("Living room"));
    const QByteArray img = mapper.writeImage(*p);
    QCOMPARE(u32At(img, 8), 1u);
    QCOMPARE(u32At(img, 28), 6501u);
    const QByteArray counts = img.mid(52, 8);
    // The explicit length is needed, since the constructor would otherwise stop at the zero in the
    // third place. The bytes include 20 EQs per input, 32 biquads per output, 2 limiters, 2
    // inputs, 2 outputs and, at the end, no hardware outputs. The limiter number is 2 although no
    // output here has limiters.
    QCOMPARE(counts, QByteArray("\x14\x20\x00\x02\x02\x02\x01\x00", 8));
    QVERIFY(u16At(img, 50) & 0x8000);
    // Without FIR taps the CRC covers the whole image.
    QCOMPARE(u16At(img, 44), crcOfImage(img));
    // Device record: stereo links in byte 49, the value fields stay 0.
    QCOMPARE(u8At(img, 60 + 49), quint8(1));
    // These are the bytes 36 to 48 of the device record. A full preset stores its device gain at
    // 36, while a user image leaves the field at 0.
    QCOMPARE(img.mid(60 + 36, 13), QByteArray(13, '\0'));
    // The name has 11 characters, and the twelfth byte compared is its terminator.
    QCOMPARE(img.mid(int(u32At(img, 60)), 12), QByteArray("Living room\0", 12));
}

void TestZorBinUserPresetMapper::basePresetIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("0") << 0;
    QTest::newRow("7") << 7;
    // The largest index that fits into the byte. It must be read as unsigned to come back as 255.
    QTest::newRow("255") << 255;
}

void TestZorBinUserPresetMapper::basePresetIndex()
{
    QFETCH(int, index);
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    auto p = makeUser(1, 1);
    p->item(TIAddr{"device", "base", "preset-idx"})->setValue(index);
    const QByteArray img = mapper.writeImage(*p);
    QCOMPARE(int(u8At(img, 47)), index);
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    QCOMPARE(back->value(TIAddr{"device", "base", "preset-idx"}).toInt(), index);
}

void TestZorBinUserPresetMapper::limiterFlag_data()
{
    QTest::addColumn<bool>("limiters");
    QTest::newRow("both limiters") << true;
    QTest::newRow("no limiters") << false;
}

void TestZorBinUserPresetMapper::limiterFlag()
{
    QFETCH(bool, limiters);
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    auto p = makeUser(1, 2);
    // The limiters go on output 1 only. Output 0 has none, so the checks on it show that the flag
    // and the children belong to a single output.
    TreeItem *out = p->item(zorBinUserPresetMapperOutputAddr(1));
    setLimiters(out, limiters);
    // The values can only be set when setLimiters has created the children that hold them.
    if (limiters) {
        out->setChildValue("impedance", 8.0);
        out->setChildValue("maxw", 1200.0);
        out->setChildValue("extgain", 31.5);
        out->child("peaklimiter")->setChildValue("powerthreshold", 900.0);
        out->child("rmslimiter")->setChildValue("timeconstant", 40);
    }
    const QByteArray img = mapper.writeImage(*p);
    QCOMPARE(bool(u16At(img, zorBinUserPresetMapperOutputRecord(img, 1) + 56) & 0x0200), limiters);
    QVERIFY(!(u16At(img, zorBinUserPresetMapperOutputRecord(img, 0) + 56) & 0x0200));

    std::unique_ptr<DPreset> back(mapper.readImage(img));
    const TreeItem *read = back->item(zorBinUserPresetMapperOutputAddr(1));
    for (const char *tag : {"extgain", "maxw", "impedance", "peaklimiter", "rmslimiter"})
        QCOMPARE(read->childCount(tag), limiters ? 1 : 0);
    QCOMPARE(back->item(zorBinUserPresetMapperOutputAddr(0))->childCount("peaklimiter"), 0);
    if (limiters) {
        QCOMPARE(read->childValue("impedance").toDouble(), 8.0);
        QCOMPARE(read->childValue("maxw").toDouble(), 1200.0);
        QCOMPARE(read->childValue("extgain").toDouble(), 31.5);
        QCOMPARE(read->child("peaklimiter")->childValue("powerthreshold").toDouble(), 900.0);
        QCOMPARE(read->child("rmslimiter")->childValue("timeconstant").toInt(), 40);
    }
}

void TestZorBinUserPresetMapper::biquadPositionsFollowBasePreset_data()
{
    QTest::addColumn<int>("biquad");
    QTest::addColumn<int>("flags"); // bits 15 valid, 14 EQ, 12 active, 0 special
    // Base output: special filters with max-order 4 and 2, a filter in
    // between that is not special; user output: 3 EQs and two filters.
    QTest::newRow("EQ 0") << 0 << 0xD000;
    QTest::newRow("EQ 1") << 1 << 0xD000;
    QTest::newRow("EQ 2") << 2 << 0xD000;
    // Biquads 3 and 4 belong to user filter 0, because the first special filter of the base has a
    // max-order of 4. The user's order of 2 fills just one of them.
    QTest::newRow("filter 0 section 0") << 3 << 0x9000;
    // An order below the base's maximum leaves the rest of its biquads reserved.
    QTest::newRow("filter 0 reserved") << 4 << 0x8000;
    // The second base filter is not special and is passed over. User filter 1 is therefore paired
    // with the base filter of max-order 2 and gets the single biquad 5.
    QTest::newRow("filter 1 section 0") << 5 << 0x9000;
    QTest::newRow("nothing behind") << 6 << 0x0000;
}

void TestZorBinUserPresetMapper::biquadPositionsFollowBasePreset()
{
    QFETCH(int, biquad);
    QFETCH(int, flags);
    auto base = makeBase({4, 0, 2});
    auto p = makeUser(1, 1);
    // This is the way the base preset reaches the writer. Without it the filters would get no
    // biquads, see withoutBasePresetNoSections.
    p->setContext(QSharedPointer<BaseContext>::create(base.get()));
    TreeItem *out = p->item(zorBinUserPresetMapperOutputAddr(0));
    out->setChildCount("eq", 3);
    for (TreeItem *eq : out->children("eq"))
        setEq(eq, 500, 3, true);
    out->setChildCount("filter", 2);
    // The user's orders are below the base's maxima: the base reserves the biquads.
    setFilter(out->child("filter", 0), 1000, 2, true);
    setFilter(out->child("filter", 1), 4000, 2, true);

    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    const QByteArray img = mapper.writeImage(*p);
    // The mask leaves out the type bits 8 to 11, which are no matter of this test: an active EQ of
    // type 1 has 0xD100 and is compared as 0xD000.
    QCOMPARE(outputBiquadFlags(img, 0, biquad) & 0xD001, flags);
}

void TestZorBinUserPresetMapper::filterSectionsHoldDesignedSections()
{
    // A 4th-order Butterworth low-pass is two sections at the cut-off with
    // Q 1 / (2 cos(pi/8)) = 0.5412 and 1 / (2 cos(3 pi/8)) = 1.3066; stored
    // as frequency * 2 and Q * 400. An inactive filter keeps its biquads,
    // valid and not active.
    auto base = makeBase({4, 4});
    auto p = makeUser(1, 1);
    p->setContext(QSharedPointer<BaseContext>::create(base.get()));
    TreeItem *out = p->item(zorBinUserPresetMapperOutputAddr(0));
    out->setChildCount("filter", 2);
    setFilter(out->child("filter", 0), 1000, 4, true);
    setFilter(out->child("filter", 1), 2000, 4, false);

    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    const QByteArray img = mapper.writeImage(*p);
    const quint32 biquads = u32At(img, zorBinUserPresetMapperOutputRecord(img, 0) + 4);
    QVector<quint32> qualities;
    for (int s = 0; s < 2; ++s) {
        QCOMPARE(u16At(img, biquads + 12 * s + 8), quint16(2000));
        QCOMPARE(u16At(img, biquads + 12 * s + 4) & 0xD001, 0x9000);
        qualities.append(u32At(img, biquads + 12 * s));
    }
    // Sorting keeps the test free of an opinion on which section is stored first. The values are
    // 0.5412 * 400 = 216.5, stored as 216, and 1.3066 * 400 = 522.6, stored as 523.
    std::sort(qualities.begin(), qualities.end());
    QCOMPARE(qualities, (QVector<quint32>{216, 523}));
    for (int s = 2; s < 4; ++s)
        QCOMPARE(u16At(img, biquads + 12 * s + 4) & 0xD001, 0x8000);
    // Two filters with a max-order of 4 reserve biquads 0 to 3, so the fifth is the first unused
    // one and holds no flags at all.
    QCOMPARE(u16At(img, biquads + 12 * 4 + 4), quint16(0));
}

void TestZorBinUserPresetMapper::filterListsOfDifferentLength_data()
{
    QTest::addColumn<QVector<int>>("maxOrders");
    QTest::addColumn<int>("userFilters");
    // With EQs at 0 and 1, the first filter starts at biquad 2. A max-order of 4 gives it 2 and 3,
    // a max-order of 2 only 2.
    QTest::addColumn<int>("lastSection"); // last biquad with a section, after 2 EQs
    // One user filter against three special ones: only the pair that exists.
    QTest::newRow("fewer user filters") << QVector<int>{4, 4, 2} << 1 << 3;
    // Three user filters against one special: the others get records only.
    QTest::newRow("fewer special filters") << QVector<int>{0, 2, 0} << 3 << 2;
}

void TestZorBinUserPresetMapper::filterListsOfDifferentLength()
{
    QFETCH(QVector<int>, maxOrders);
    QFETCH(int, userFilters);
    QFETCH(int, lastSection);
    auto base = makeBase(maxOrders);
    auto p = makeUser(1, 1);
    p->setContext(QSharedPointer<BaseContext>::create(base.get()));
    TreeItem *out = p->item(zorBinUserPresetMapperOutputAddr(0));
    out->setChildCount("eq", 2);
    out->setChildCount("filter", userFilters);
    for (TreeItem *f : out->children("filter"))
        setFilter(f, 1000, 2, true);

    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    const QByteArray img = mapper.writeImage(*p);
    QCOMPARE(outputBiquadFlags(img, 0, 2) & 0xD000, 0x9000);
    // Covers the reserved remainder of the first filter: valid, but neither EQ nor active. When
    // lastSection is 2 there is no remainder and the loop does not run.
    for (int b = 3; b <= lastSection; ++b)
        QCOMPARE(outputBiquadFlags(img, 0, b) & 0xD000, 0x8000);
    for (int b = lastSection + 1; b < 32; ++b)
        QCOMPARE(outputBiquadFlags(img, 0, b), quint16(0));
    // An output has room for three filter records. They follow the user's filters and not the
    // pairs with the base, so a filter without biquads is still marked as existing with 0x02.
    for (int f = 0; f < 3; ++f)
        QCOMPARE(bool(outputFilterFlags(img, 0, f) & 0x02), f < userFilters);
}

void TestZorBinUserPresetMapper::withoutBasePresetNoSections()
{
    // No context is set here. The writer then finds no special filters of a base, and no user
    // filter gets a position among the biquads.
    auto p = makeUser(1, 1);
    TreeItem *out = p->item(zorBinUserPresetMapperOutputAddr(0));
    out->setChildCount("eq", 1);
    out->setChildCount("filter", 2);
    for (TreeItem *f : out->children("filter"))
        setFilter(f, 1000, 4, true);

    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    const QByteArray img = mapper.writeImage(*p);
    QCOMPARE(outputBiquadFlags(img, 0, 0) & 0xC000, 0xC000);
    for (int b = 1; b < 32; ++b)
        QCOMPARE(outputBiquadFlags(img, 0, b), quint16(0));
    // 0x03 means existing and active. The filter settings are kept in the image even though no
    // section was designed for them.
    QCOMPARE(outputFilterFlags(img, 0, 0), quint8(0x03));
    QCOMPARE(outputFilterFlags(img, 0, 1), quint8(0x03));
    QCOMPARE(outputFilterFlags(img, 0, 2), quint8(0));
}

// Three inputs and two outputs with names, links, gains, delays, EQs,
// filters and limiters, over a base preset of three outputs.
std::unique_ptr<DPreset> TestZorBinUserPresetMapper::makeStageUser(DPreset *base)
{
    auto p = makeUser(3, 2);
    // The context only borrows base, so the caller has to keep it alive for as long as the
    // returned preset is in use.
    p->setContext(QSharedPointer<BaseContext>::create(base));
    TreeItem *dev = p->deviceItem();
    dev->setChildValue("name", QStringLiteral("Stage left"));
    dev->child("stereo-link", 1)->setValue(true);
    dev->child("base")->setChildValue("preset-idx", 12);
    for (int i = 0; i < 3; ++i) {
        TreeItem *in = dev->child("input", i);
        in->setChildValue("gain", -12.5 + i);
        in->setChildValue("delay", 40 * i);
        in->setChildValue("mute", i == 1);
        // The inputs get 1, 2 and 3 EQs, and those of input 2 are inactive. Different counts make
        // it visible if an EQ lands on the wrong input.
        in->setChildCount("eq", i + 1);
        for (TreeItem *eq : in->children("eq"))
            setEq(eq, 250.5 * (i + 1), -4.5, i != 2);
    }
    for (int o = 0; o < 2; ++o) {
        TreeItem *out = dev->child("output", o);
        out->setChildValue("gain", -3.0 * o);
        out->setChildValue("post-fir-delay", 12 + o);
        out->setChildValue("mute", o == 0);
        out->setChildValue("phase-inversion", o == 1);
        out->setChildValue("active", o == 0);
        out->setChildCount("eq", 5 - o);
        for (TreeItem *eq : out->children("eq"))
            setEq(eq, 1000 + 10 * o, 6, true);
    }
    TreeItem *out0 = dev->child("output", 0);
    // The callers pass a base with the max-orders 4, 2 and 6. Behind the five EQs the filters take
    // 2 + 1 + 3 biquads, positions 5 to 10. Order 5 needs three sections, just as many as a
    // max-order of 6 reserves.
    out0->setChildCount("filter", 3);
    setFilter(out0->child("filter", 0), 120, 4, true);
    setFilter(out0->child("filter", 1), 80, 2, false);
    setFilter(out0->child("filter", 2), 3000, 5, true);
    // Has to come before the limiter values below, since it creates the items they go into. Output
    // 1 stays without limiters.
    setLimiters(out0, true);
    out0->setChildValue("impedance", 4.5);
    out0->child("rmslimiter")->setChildValue("release-rate", 3.25);
    out0->child("peaklimiter")->setChildValue("active", false);

    return p;
}

void TestZorBinUserPresetMapper::roundTrip()
{
    auto base = makeBase({4, 2, 6});
    auto p = makeStageUser(base.get());
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    const QByteArray img = mapper.writeImage(*p);
    std::unique_ptr<DPreset> back(mapper.readImage(img));
    QCOMPARE(back->presetTypeId(), 6501);
    QCOMPARE(snapshotDifferences(presetSnapshot(*p), presetSnapshot(*back)), QStringList());
    // Only the sizes are compared, because the read preset has no base and its filters get no
    // biquads when it is written. The size does not suffer from that, as each output has a block
    // of 32 biquads in either case.
    QCOMPARE(mapper.writeImage(*back).size(), img.size());
}

// The image of a fixed user preset holds the bytes recorded for it.
void TestZorBinUserPresetMapper::writesTheRecordedImage()
{
    auto base = makeBase({4, 2, 6});
    auto p = makeStageUser(base.get());
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    // The recorded bytes depend on the values in makeStageUser and on the max-orders of the base.
    // A change to either calls for a new recording.
    const QString difference =
        HalcyraTest::differenceFromRecordedImage(mapper, *p, QStringLiteral("pxa/zorbin/images/user.bin"), false);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A recorded user image, read and written again over the same base preset,
// gives the same bytes: every field the writer stores is read back. The
// second image holds limiter values moved off their defaults.
void TestZorBinUserPresetMapper::recordedImagesReadBackToTheirBytes_data()
{
    QTest::addColumn<bool>("moveLimiters");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("stage") << false << "pxa/zorbin/images/user.bin";
    QTest::newRow("limiter values moved") << true << "pxa/zorbin/images/userlimiters.bin";
}

void TestZorBinUserPresetMapper::recordedImagesReadBackToTheirBytes()
{
    QFETCH(bool, moveLimiters);
    QFETCH(QString, recorded);
    auto base = makeBase({4, 2, 6});
    auto p = makeStageUser(base.get());
    if (moveLimiters) {
        TreeItem *out = p->item(zorBinUserPresetMapperOutputAddr(0));
        // Each child gets a different salt, 3 to 6 in the order of the list. The recorded image
        // depends on both the salts and this order.
        int salt = 3;
        for (const char *tag : {"peaklimiter", "rmslimiter", "extgain", "maxw"})
            MapperTree::perturb(out->child(tag), salt++);
    }
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    // First the writer is held against the recording. The read that follows then starts from the
    // recorded bytes themselves and not from those just written.
    QCOMPARE(HalcyraTest::differenceFromRecordedImage(mapper, *p, recorded, false), QString());
    std::unique_ptr<DPreset> back(mapper.readImage(HalcyraTest::recordedImage(recorded)));
    // The context is not part of an image. Without the base set again, the filter sections would
    // be absent and the bytes would differ.
    back->setContext(QSharedPointer<BaseContext>::create(base.get()));
    QCOMPARE(HalcyraTest::differenceFromRecordedImage(mapper.writeImage(*back), recorded), QString());
}

void TestZorBinUserPresetMapper::unsupportedLimiterCount()
{
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    QByteArray img = mapper.writeImage(*makeUser(1, 1));
    // The writer puts 2 here. 4 is the value that images of full presets have in this byte.
    img[55] = 4;
    try {
        std::unique_ptr<DPreset>(mapper.readImage(img));
        QFAIL("read an image with four limiters");
    } catch (const TreeImportFailure &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unsupported number of limiters in User Preset: 4"));
    }
    // Without limiters the outputs read back without them.
    img[55] = 0;
    std::unique_ptr<DPreset> none(mapper.readImage(img));
    QCOMPARE(none->item(zorBinUserPresetMapperOutputAddr(0))->childCount("rmslimiter"), 0);
}

void TestZorBinUserPresetMapper::refusesCountsBeyondUserPresets_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    // A user preset allows half as many inputs as type 6500, and at least one input and one output
    // are required, so a count of 0 is refused as well.
    QTest::newRow("five inputs") << 56 << 5 << "Image holds 5 input items, the preset type allows 1 to 4";
    QTest::newRow("no outputs") << 57 << 0 << "Image holds 0 output items, the preset type allows 1 to 6";
}

void TestZorBinUserPresetMapper::refusesCountsBeyondUserPresets()
{
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(QString, message);
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    // Written with the largest counts the user type allows, so only the one byte changed below is
    // out of range.
    QByteArray img = mapper.writeImage(*makeUser(4, 6));
    img[offset] = char(count);
    try {
        std::unique_ptr<DPreset>(mapper.readImage(img));
        QFAIL("read an image with counts beyond the user preset type");
    } catch (const TreeImportFailure &e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

void TestZorBinUserPresetMapper::refusesOutputsBeyondTheirBiquads()
{
    // 20 EQs and three filters of max-order 10 would need 35 of the 32
    // biquads of the output record.
    auto base = makeBase({10, 10, 10});
    auto p = makeUser(1, 1);
    p->setContext(QSharedPointer<BaseContext>::create(base.get()));
    TreeItem *out = p->item(zorBinUserPresetMapperOutputAddr(0));
    out->setChildCount("eq", 20);
    out->setChildCount("filter", 3);
    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    // The refusal must not harm the preset: the same p is reduced by three EQs further down and
    // then written without an error.
    try {
        mapper.writeImage(*p);
        QFAIL("wrote biquads beyond the output record");
    } catch (const TreeExportFailure &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Preset does not fit the image: biquad count of an output is 35, at most 32 possible"));
    }
    // With 17 EQs the sections fill the record to its last biquad.
    out->setChildCount("eq", 17);
    const QByteArray img = mapper.writeImage(*p);
    // Valid without the EQ bit means that biquad 31 belongs to the last filter. 17 EQs and three
    // filters of five biquads make 32, positions 0 to 31.
    QCOMPARE(outputBiquadFlags(img, 0, 31) & 0xC000, 0x8000);
}

void TestZorBinUserPresetMapper::inputPhaseAndTypeAreNotRead()
{
    // Input items of a full preset have both; the user image stores them.
    DPreset full(&d.zor6500);
    TreeItem *in = full.item(TIAddr{"device", "input", 0});
    in->setChildValue("phase-inversion", true);
    in->setChildValue("inputtype", 7);

    ZorBin::UserPresetBinaryFileMapper mapper(&user);
    // The written image only provides a well-formed block to work on. writeInput then puts the
    // values of the full preset's input straight into its input record 0.
    ZorBin::BinaryFile image(mapper.writeImage(*makeUser(1, 1)));
    ZorBin::DeviceBlock dev = image.deviceBlock();
    mapper.writeInput(in, dev.input(0));
    // Each call of input(0) looks at the same record of the image, so the values written above are
    // seen here. This proves they are stored before the read is tested.
    QVERIFY(dev.input(0).phaseInversion());
    QCOMPARE(int(dev.input(0).inputType()), 7);

    DPreset fresh(&d.zor6500);
    TreeItem *target = fresh.item(TIAddr{"device", "input", 0});
    // Kept from before the read, so the comparison below works with the default of the
    // description, whatever it is.
    const QVariant type = target->childValue("inputtype");
    // 20 is the number of EQs per input, the same as in byte 52 of the header.
    mapper.readInput(target, dev.input(0), 20);
    QCOMPARE(target->childValue("phase-inversion").toBool(), false);
    QCOMPARE(target->childValue("inputtype"), type);
}

void TestZorBinUserPresetMapper::mapperForUserPresetType()
{
    // The id 6501 leads to the user mapper and not to the one for full presets, although both use
    // the same image format.
    std::unique_ptr<BinaryMapperBase> m(createPresetImageMapper(6501, &user));
    QVERIFY(dynamic_cast<ZorBin::UserPresetBinaryFileMapper *>(m.get()));
    QCOMPARE(m->description(), &user);
    QVERIFY(!std::unique_ptr<BinaryMapperBase>(createPresetImageMapper(6501, nullptr)));
}

// As the test class is declared in this .cpp file, its moc output has to be included at the end,
// behind the class definition.
HALCYRA_TEST_MAIN(TestZorBinUserPresetMapper)
#include "tst_zorbinuserpresetmapper.moc"
