/*
 * Checks the low-level access to binary images: header and pointer bounds, byte sharing, field
 * widths, the checksum and scrambled filter taps. Most tests fill a zeroed byte array, wrap it in
 * a GenericBinaryFile and take blocks from it that read and write the image's bytes at an offset.
 * Addresses stored in the image count from the base address at byte 0, which is 0 unless a test
 * sets it. Expected offsets are written out as numbers, so a change to the layout shows up here.
 */
#include <QtTest>

#include "pxa/core/crc16.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/image/bandlimiterblock.h"
#include "pxa/image/biquadblock.h"
#include "pxa/image/genericbinaryfile.h"
#include "pxa/image/imagefields.h"
#include "pxa/zorbin/zorbinaddressschemer.h"
#include "support/imagebytes.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

// Turns the outcome into text, so that success and failure fit in one table column. Only
// TreeImportFailure is caught; another exception leaves the helper and is not mistaken for an
// expected refusal.
QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TreeImportFailure &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// A slot and its _data partner are tied by name alone, so rename them together or the QFETCH calls
// find no table.
class TestImagePrimitives : public QObject
{
    Q_OBJECT
private slots:
    void headerNeedsSixtyBytes_data();
    void headerNeedsSixtyBytes();
    void deviceBlockBounds_data();
    void deviceBlockBounds();
    void baseAddressMovesOrigin();
    void sharesBytesUntilChanged();
    void writeLayoutFillsHeader();
    void imageCrc();
    void arrayAndBiquadBounds();
    void bandLimiterBiquads();
    void fieldsHoldOnlyWhatTheirWidthHolds_data();
    void fieldsHoldOnlyWhatTheirWidthHolds();
    void scrambledTapsInOnePass_data();
    void scrambledTapsInOnePass();
};

void TestImagePrimitives::headerNeedsSixtyBytes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("failure");
    QTest::newRow("empty") << 0 << "Filesize too small (0, expected >60)";
    QTest::newRow("40") << 40 << "Filesize too small (40, expected >60)";
    QTest::newRow("59") << 59 << "Filesize too small (59, expected >60)";
    // The smallest accepted image is the header alone, with nothing behind it.
    QTest::newRow("60") << 60 << "<no failure>";
}

void TestImagePrimitives::headerNeedsSixtyBytes()
{
    QFETCH(int, size);
    QFETCH(QString, failure);
    GenericBinaryFile image{QByteArray(size, '\0')};
    // The size is checked when the header is asked for, not on construction, which happens outside
    // the catching helper.
    QCOMPARE(failureOf([&] { image.fileBlock(); }), failure);
}

void TestImagePrimitives::deviceBlockBounds_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<qint64>("blockSize");
    QTest::addColumn<QString>("failure");
    // 100-byte image
    QTest::newRow("inside") << 60u << qint64(40) << "<no failure>";
    // 64 + 40 = 104 passes the end at 100, while 60 + 40 above ends exactly on it and is allowed.
    QTest::newRow("reaches past end") << 64u << qint64(40) << "pointer<char> out of bounds";
    QTest::newRow("past end") << 200u << qint64(1) << "pointer<char> out of bounds";
    // In 32 bits 0xFFFFFFFF + 52 would wrap to 51 and seem to lie inside the image, so the sum has
    // to be made in a wider type.
    QTest::newRow("huge") << 0xFFFFFFFFu << qint64(52) << "pointer<char> out of bounds";
}

void TestImagePrimitives::deviceBlockBounds()
{
    QFETCH(quint32, address);
    QFETCH(qint64, blockSize);
    QFETCH(QString, failure);
    QByteArray bytes(100, '\0');
    putU32(bytes, 24, address);
    GenericBinaryFile image(bytes);
    QCOMPARE(failureOf([&] { image.fileBlock().deviceBlockAddress(blockSize); }), failure);
}

void TestImagePrimitives::baseAddressMovesOrigin()
{
    QByteArray bytes(120, '\0');
    const quint32 base = 0x10000;
    putU32(bytes, 0, base);
    putU32(bytes, 24, base + 60);
    GenericBinaryFile image(bytes);
    FileBlock header = image.fileBlock();
    // The stored 0x1003C less the base 0x10000 gives 60, and 60 + 52 = 112 stays within the 120
    // bytes.
    QCOMPARE(header.deviceBlockAddress(52), qint64(60));
    // Below the base address the resolved offset is negative.
    putU32(bytes, 24, base - 4);
    GenericBinaryFile below(bytes);
    // The block would run from -4 to 0, so a check of its end alone would let it through; the
    // start must be checked too.
    QCOMPARE(failureOf([&] { below.fileBlock().deviceBlockAddress(4); }), QStringLiteral("pointer<char> out of bounds"));
}

void TestImagePrimitives::sharesBytesUntilChanged()
{
    QByteArray bytes(100, '\0');
    putU32(bytes, 24, 60);
    putU32(bytes, 28, 252);
    const QByteArray original = bytes;

    // Read through a const image: the caller's bytes themselves, no copy.
    const GenericBinaryFile reading(bytes);
    // Equal addresses prove the sharing. constData() matters here, because data() on a non-const
    // array may detach and make the copy itself.
    QCOMPARE(reading.bytes().constData(), bytes.constData());
    QCOMPARE(static_cast<const char *>(reading.fileBlock().bounds().data), bytes.constData());
    QCOMPARE(reading.fileBlock().presetTypeId(), 252u);

    // Changed through a non-const image: its own copy, the caller's bytes stay.
    GenericBinaryFile changing(bytes);
    changing.fileBlock().setPresetTypeId(77);
    QCOMPARE(changing.fileBlock().presetTypeId(), 77u);
    QVERIFY(changing.bytes().constData() != bytes.constData());
    QCOMPARE(bytes, original);
    // The first image still shares the caller's bytes, so it must not see the 77 either.
    QCOMPARE(reading.fileBlock().presetTypeId(), 252u);
}

void TestImagePrimitives::writeLayoutFillsHeader()
{
    ZorBin::AddressSchemer::Maxima m;
    m.eqIn = 20;
    m.filters = 3;
    m.peak = 2;
    m.rms = 2;
    const ZorBin::AddressSchemer s(m, 2, 2, 2, {512, 0});
    GenericBinaryFile image(s.imageSize());
    image.fileBlock().writeLayout(s);
    const QByteArray &b = image.bytes();
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    QCOMPARE(u32(0), 0u);
    // Byte 4 holds the size of what follows the 60-byte header: 3896 in all, 3836 behind it.
    QCOMPARE(u32(4), 3896u - 60u);
    QCOMPARE(u32(8), 1u);
    QCOMPARE(u32(16), 1824u);
    QCOMPARE(u32(20), 0u);
    QCOMPARE(u32(24), 60u);
    QCOMPARE(quint8(b[52]), quint8(20));
    QCOMPARE(quint8(b[53]), quint8(32));
    QCOMPARE(quint8(b[54]), quint8(0));
    QCOMPARE(quint8(b[55]), quint8(4));
    QCOMPARE(quint8(b[56]), quint8(2));
    QCOMPARE(quint8(b[57]), quint8(2));
    QCOMPARE(quint8(b[58]), quint8(1));
    QCOMPARE(quint8(b[59]), quint8(2));
    // Bytes 44 and 45, the CRC field, are among those that stay 0: writing the layout does not
    // fill in a checksum.
    for (int i : {12, 13, 14, 15, 32, 33, 40, 43, 44, 45, 46, 47, 48, 49, 50, 51})
        QCOMPARE(quint8(b[i]), quint8(0));
}

void TestImagePrimitives::imageCrc()
{
    QByteArray bytes(100, '\0');
    // The pattern puts 55 at byte 44 and 62 at byte 45 (311 and 318 modulo 256). Both are nonzero,
    // so a checksum that counted the CRC field as it stands would differ.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    GenericBinaryFile image(bytes);
    // With no bytes fed in, the result is the start value of the CRC.
    QCOMPARE(image.computeCrc(0), quint16(0xFFFF));
    // The CRC field counts as zero, whatever it holds.
    QByteArray zeroed = bytes;
    zeroed[44] = 0;
    zeroed[45] = 0;
    QCOMPARE(image.computeCrc(80), Crc16CcittFalse::compute(zeroed.constData(), 80));
    QCOMPARE(image.computeCrc(30), Crc16CcittFalse::compute(bytes.constData(), 30));
    // The length ends in the middle of the CRC field, so byte 44 must count as zero while byte 45
    // is not covered at all.
    QCOMPARE(image.computeCrc(45), Crc16CcittFalse::compute(zeroed.constData(), 45));
    // The standard check value of the variant.
    GenericBinaryFile check(QByteArray("123456789"));
    // Nine bytes are less than a header, so the checksum must work without asking for one.
    QCOMPARE(check.computeCrc(9), quint16(0x29B1));
}

void TestImagePrimitives::arrayAndBiquadBounds()
{
    QByteArray bytes(120, '\0');
    putU32(bytes, 24, 60);
    putU32(bytes, 60, 96); // biquad array at 96: two records fit (96..119)
    GenericBinaryFile image(bytes);
    FileBlock header = image.fileBlock();
    const BandLimiterBlock block(header.bounds(), quint32(60));
    QCOMPARE(block.biquad(0).offset(), qint64(96));
    QCOMPARE(block.biquad(1).offset(), qint64(108));
    // Records are 12 bytes, so the third would start at 120, right at the end of the image.
    QCOMPARE(failureOf([&] { block.biquad(2); }), QStringLiteral("pointer<Pxa::tBiquad> out of bounds"));
    QCOMPARE(header.arrayPointer<char>(96, 24), qint64(96));
    QCOMPARE(failureOf([&] { header.arrayPointer<char>(97, 24); }), QStringLiteral("arrayPointer<char> out of bounds"));
    // The count is in elements, not bytes: six floats from 100 reach 124, although 100 + 6 would
    // fit.
    QCOMPARE(failureOf([&] { header.arrayPointer<float>(100, 6); }), QStringLiteral("arrayPointer<float> out of bounds"));
    // The record has a field at its byte 11, which would land on 121, past the last byte 119.
    QCOMPARE(failureOf([&] { BandLimiterBlock(header.bounds(), quint32(110)); }),
             QStringLiteral("pointer<Pxa::tBandLimiter> out of bounds"));
}

void TestImagePrimitives::bandLimiterBiquads()
{
    QByteArray bytes(100, '\0');
    putU32(bytes, 60, 72);
    GenericBinaryFile image(bytes);
    BandLimiterBlock block(image.fileBlock().bounds(), quint32(60));
    block.setAttackOrTimeConstant(0x1234);
    block.setKind(BandLimiterBlock::BandPeakLimiter);
    block.markValid();
    block.setActive(true);
    // The block is a view found through the address 72 stored at the start of the record, so
    // changing it changes the image.
    BiquadBlock bq = block.biquad(0);
    bq.setFrequency(2000);
    const QByteArray &b = image.bytes();
    QCOMPARE(quint8(b[64]), quint8(0x34));
    QCOMPARE(quint8(b[65]), quint8(0x12));
    // The flag calls above must add up to 0xC8 in this one byte; a setter that replaced the whole
    // byte would wipe bits set before it.
    QCOMPARE(quint8(b[70]), quint8(0x80 | 0x40 | 0x08));
    // The frequency sits at byte 8 of the biquad: 72 + 8 = 80.
    QCOMPARE(qFromLittleEndian<quint16>(b.constData() + 80), quint16(2000));
}

// Every field is unsigned: a value below 0 or above the width's largest
// number is refused with the value, the width and the byte named, and the
// field keeps what it held; it is never cut or stored as two's complement.
void TestImagePrimitives::fieldsHoldOnlyWhatTheirWidthHolds_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("refusal"); // empty: stored as it is
    const QString tail = QStringLiteral(" does not fit the %1-bit field at byte %2 of Pxa::tBandLimiter");
    // The value is filled in before the tail is joined on, since arg() replaces every %1 at once
    // and would otherwise put the value in place of the width too. For 256, 8, 11 the text ends in
    // "256 does not fit the 8-bit field at byte 11 of Pxa::tBandLimiter".
    const auto refused = [&](qint64 v, int bits, int byte) {
        return QStringLiteral("Preset does not fit the image: %1").arg(v) + tail.arg(bits).arg(byte);
    };
    QTest::newRow("8 bits: 0") << 8 << qint64(0) << QString();
    QTest::newRow("8 bits: 255") << 8 << qint64(255) << QString();
    QTest::newRow("8 bits: 256") << 8 << qint64(256) << refused(256, 8, 11);
    QTest::newRow("8 bits: -1") << 8 << qint64(-1) << refused(-1, 8, 11);
    QTest::newRow("8 bits: -128") << 8 << qint64(-128) << refused(-128, 8, 11);
    QTest::newRow("16 bits: 65535") << 16 << qint64(65535) << QString();
    // Cut to 16 bits, 65536 would be 0, which the field already holds, so here the message is what
    // tells a refusal from a cut.
    QTest::newRow("16 bits: 65536") << 16 << qint64(65536) << refused(65536, 16, 4);
    QTest::newRow("16 bits: -1") << 16 << qint64(-1) << refused(-1, 16, 4);
    QTest::newRow("16 bits: -32768") << 16 << qint64(-32768) << refused(-32768, 16, 4);
    QTest::newRow("32 bits: 4294967295") << 32 << qint64(0xFFFFFFFF) << QString();
    QTest::newRow("32 bits: 4294967296") << 32 << qint64(0x100000000) << refused(0x100000000, 32, 0);
    QTest::newRow("32 bits: -1") << 32 << qint64(-1) << refused(-1, 32, 0);
}

void TestImagePrimitives::fieldsHoldOnlyWhatTheirWidthHolds()
{
    QFETCH(int, bits);
    QFETCH(qint64, value);
    QFETCH(QString, refusal);
    // 72 bytes are the header plus one 12-byte record, so the field at byte 11 is the last byte of
    // the image.
    GenericBinaryFile image{QByteArray(72, '\0')};
    BandLimiterBlock block(image.fileBlock().bounds(), qint64(60));
    // These offsets must match the byte numbers given to refused() in the table.
    const int byte = bits == 8 ? 11 : bits == 16 ? 4 : 0;
    const auto write = [&] {
        if (bits == 8)
            block.setU8(byte, value);
        else if (bits == 16)
            block.setU16(byte, value);
        else
            block.setU32(byte, value);
    };
    QString failure;
    // A refused write is a TreeExportFailure, which failureOf() does not name in its catch.
    // Without a throw the text stays empty, as the rows for accepted values expect.
    try {
        write();
    } catch (const TreeExportFailure &e) {
        failure = e.message();
    }
    QCOMPARE(failure, refusal);
    const qint64 stored = bits == 8 ? block.u8(byte) : bits == 16 ? block.u16(byte) : block.u32(byte);
    // The image started out zeroed, so after a refusal the field must still read 0.
    QCOMPARE(stored, refusal.isEmpty() ? value : qint64(0));
}

HALCYRA_TEST_MAIN(TestImagePrimitives)
#include "tst_imageprimitives.moc"

void TestImagePrimitives::scrambledTapsInOnePass_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("none") << 0 << 0x4B2D7C19u;
    QTest::newRow("one") << 1 << 0x4B2D7C19u;
    // With seed 0 the first key is 0 and the first tap is stored unscrambled; the second key is
    // already 1013904223.
    QTest::newRow("odd count, seed 0") << 7 << 0u;
    QTest::newRow("1024 taps") << 1024 << 0x12345678u;
    // The key stream is walked four keys at a time: whole groups and every
    // length of the rest.
    QTest::newRow("four") << 4 << 0xFFFFFFFFu;
    QTest::newRow("five") << 5 << 0x4B2D7C19u;
    QTest::newRow("six") << 6 << 0x80000000u;
    // 1027 is 256 groups of four and a rest of 3; five and six leave rests of 1 and 2.
    QTest::newRow("1027 taps") << 1027 << 0x4B2D7C19u;
}

void TestImagePrimitives::scrambledTapsInOnePass()
{
    QFETCH(int, count);
    QFETCH(quint32, seed);
    QVector<float> taps(count);
    for (int i = 0; i < count; ++i)
        taps[i] = float(i % 97) * 0.01f - 0.3f;

    // The taps end the image exactly: at address 64 (header plus 4 bytes).
    const QByteArray zero(64 + 4 * count, '\0');
    GenericBinaryFile fused(zero);
    FileBlock fusedHeader = fused.fileBlock();
    // Scrambling, writing and the checksum happen in one call here. The stepwise image below does
    // them separately and must give the same bytes and CRC.
    const quint16 crc = writeScrambledTaps(fusedHeader, 64, taps, seed);
    GenericBinaryFile stepwise(zero);
    FileBlock stepwiseHeader = stepwise.fileBlock();
    const QVector<quint32> words = scrambledTapWords(taps, seed);
    writeImageWords(stepwiseHeader, 64, words);
    QCOMPARE(fused.bytes(), stepwise.bytes());
    QCOMPARE(crc, tapWordsCrc(words));
    // The checksum covers the scrambled bytes as stored, not the plain taps.
    QCOMPARE(crc, Crc16CcittFalse::compute(fused.bytes().constData() + 64, std::size_t(4 * count)));

    // The key stream starts with the seed itself.
    if (count >= 2) {
        quint32 bits[2];
        // Copying the bytes gives the bit patterns of the floats, which a cast to quint32 would
        // round to whole numbers instead.
        std::memcpy(bits, taps.constData(), 8);
        QCOMPARE(qFromLittleEndian<quint32>(fused.bytes().constData() + 64), bits[0] ^ seed);
        // Each key comes from the one before by multiply and add in quint32, so overflow wraps
        // modulo 2^32, and the reader must wrap the same way.
        QCOMPARE(qFromLittleEndian<quint32>(fused.bytes().constData() + 68), bits[1] ^ (seed * 1664525u + 1013904223u));
    }

    const GenericBinaryFile &stored = fused;
    QCOMPARE(readScrambledTaps(stored.fileBlock(), 64, count, seed), taps);
    QCOMPARE(readScrambledTaps(stored.fileBlock(), 64, count, seed),
             unscrambledTaps(readImageWords(stored.fileBlock(), 64, count), seed));

    // Four bytes further on, the same count ends four bytes past the image. This holds for no taps
    // too, as 68 lies beyond the end at 64.
    QCOMPARE(failureOf([&] { readScrambledTaps(stored.fileBlock(), 68, count, seed); }),
             QStringLiteral("arrayPointer<float> out of bounds"));
    QVector<float> more = taps;
    more.append(1.0f);
    // One tap more needs four bytes that the image lacks; writing is refused and does not enlarge
    // it.
    QCOMPARE(failureOf([&] { writeScrambledTaps(fusedHeader, 64, more, seed); }),
             QStringLiteral("arrayPointer<float> out of bounds"));
}
