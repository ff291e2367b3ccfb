/*
 * Checks the CRC-16 classes against fixed check values and a slow reference form, and the byte
 * reader and writer against fixed byte strings. The CRC slots feed the same bytes in whole, in
 * pieces or as 32-bit words and expect one register value each time. bytewiseUpdate takes the
 * starting register as an argument, so one template serves both CRCs. The reader slots share no
 * state; each builds its own buffer and reads it in field order, since every read moves the
 * position.
 */
#include <QtTest>

#include "pxa/core/bytereader.h"
#include "pxa/core/crc16.h"
#include "support/testmain.h"

#include <QRandomGenerator>

using namespace Pxa;

namespace {

// The byte-at-a-time register update every CRC of the program used before
// it folded eight bytes per step: the reference for the faster form.
template<std::uint16_t Poly>
quint16 bytewiseUpdate(quint16 crc, const uchar *p, int size)
{
    // Built on the first call for each Poly and kept. Entry n is the register after byte n has
    // passed through eight shifts: for n = 1, 0x0100 reaches 0x8000 after seven shifts and the
    // eighth leaves Poly itself.
    static const auto table = [] {
        std::array<quint16, 256> t{};
        for (unsigned n = 0; n < 256; ++n) {
            quint16 c = quint16(n << 8);
            for (int k = 0; k < 8; ++k)
                c = quint16((c & 0x8000) ? (c << 1) ^ Poly : (c << 1));
            t[n] = c;
        }
        return t;
    }();
    // The register's high byte mixed with the next input byte picks the entry, while the low byte
    // moves up. Size 0 returns the register unchanged.
    for (int i = 0; i < size; ++i)
        crc = quint16((crc << 8) ^ table[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data only supplies the rows for the
// slot of the same name.
class TestBytes : public QObject
{
    Q_OBJECT
private slots:
    void crcCheckValues();
    void crcIncremental();
    void crcMatchesBytewise_data();
    void crcMatchesBytewise();
    void crcOverWords();
    void readsLittleEndian();
    void refusesShortReads();
    void fixedTextKeepsTerminator();
};

// Empty input must give the bare initial register, 0xFFFF for CCITT-FALSE.
void TestBytes::crcCheckValues()
{
    const QByteArray check("123456789");
    QCOMPARE(Crc16CcittFalse::compute(check), quint16(0x29B1));
    QCOMPARE(Crc16T10Dif::compute(check), quint16(0xD0DB));
    QCOMPARE(Crc16CcittFalse::compute(QByteArray()), quint16(0xFFFF));
}

void TestBytes::crcIncremental()
{
    const QByteArray check("123456789");
    quint16 s = Crc16CcittFalse::initial;
    // The pieces of 4 and 5 bytes are both shorter than an eight-byte step, so the register has to
    // carry over between calls that never fill one.
    s = Crc16CcittFalse::update(s, check.constData(), 4);
    s = Crc16CcittFalse::update(s, check.constData() + 4, 5);
    QCOMPARE(Crc16CcittFalse::finish(s), quint16(0x29B1));
}

// Gives 2 * 8 * 12 = 192 rows.
void TestBytes::crcMatchesBytewise_data()
{
    QTest::addColumn<bool>("t10dif");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    // Every start alignment of the eight-byte steps, lengths around the step
    // and odd lengths up to a few kilobytes.
    for (const bool t10 : {false, true}) {
        for (int offset = 0; offset < 8; ++offset) {
            for (const int length : {0, 1, 2, 7, 8, 9, 15, 17, 63, 255, 1001, 4099}) {
                QTest::addRow("%s offset %d length %d", t10 ? "T10-DIF" : "CCITT-FALSE", offset, length)
                    << t10 << offset << length;
            }
        }
    }
}

void TestBytes::crcMatchesBytewise()
{
    QFETCH(bool, t10dif);
    QFETCH(int, offset);
    QFETCH(int, length);
    // The seed comes from the row, so a failing row gets the same bytes on every run: offset 3 and
    // length 9 give 3 * 7919 + 9 = 23766.
    QRandomGenerator random(quint32(offset * 7919 + length));
    QByteArray buffer(offset + length, '\0');
    for (char &c : buffer)
        c = char(random.generate());
    const char *p = buffer.constData() + offset;
    const auto *u = reinterpret_cast<const uchar *>(p);
    if (t10dif) {
        // The reference returns the raw register, so the comparison also pins the start value
        // 0x0000 and that nothing is done to the register at the end.
        QCOMPARE(Crc16T10Dif::compute(p, std::size_t(length)), bytewiseUpdate<0x8BB7>(0x0000, u, length));
    } else {
        QCOMPARE(Crc16CcittFalse::compute(p, std::size_t(length)), bytewiseUpdate<0x1021>(0xFFFF, u, length));
        // Split anywhere, the incremental form gives the same register.
        const int split = length / 3;
        // Length 17 splits into 5 and 12 bytes; lengths 0 to 2 give split 0, so the first update
        // gets no bytes and must leave the register alone.
        quint16 s = Crc16CcittFalse::update(Crc16CcittFalse::initial, p, std::size_t(split));
        s = Crc16CcittFalse::update(s, p + split, std::size_t(length - split));
        QCOMPARE(Crc16CcittFalse::finish(s), bytewiseUpdate<0x1021>(0xFFFF, u, length));
    }
}

void TestBytes::crcOverWords()
{
    // "123456789" and three zero bytes, stored as little-endian words.
    const QVector<quint32> check{0x34333231u, 0x38373635u, 0x00000039u};
    QCOMPARE(Crc16CcittFalse::computeWords(check.constData(), 0), quint16(0xFFFF));
    // The explicit length 12 keeps the three trailing zeros, which a plain literal would lose at
    // the first zero.
    QCOMPARE(Crc16CcittFalse::computeWords(check.constData(), 3),
             Crc16CcittFalse::compute(QByteArray("123456789\0\0\0", 12)));

    QRandomGenerator random(5);
    // 1027 words are 4108 bytes: 513 steps of eight and one word left over.
    QVector<quint32> words(1027);
    for (quint32 &w : words)
        w = random.generate();
    QByteArray stored(4 * words.size(), '\0');
    // Writing each word little-endian gives the reference the same bytes on a host of either byte
    // order.
    for (int i = 0; i < words.size(); ++i)
        qToLittleEndian<quint32>(words.at(i), stored.data() + 4 * i);
    QCOMPARE(Crc16CcittFalse::computeWords(words.constData(), std::size_t(words.size())),
             bytewiseUpdate<0x1021>(0xFFFF, reinterpret_cast<const uchar *>(stored.constData()), stored.size()));
}

void TestBytes::readsLittleEndian()
{
    // The fields are 01, 0203, 0405, 06, 0708 and 000080bf, 12 bytes in all. Only 0405 is read as
    // big-endian; the last four are 0xBF800000, the float -1.
    const QByteArray b = QByteArray::fromHex("0102030405060708000080bf");
    ByteReader r(b);
    QCOMPARE(r.u8(), quint8(0x01));
    QCOMPARE(r.u16(), quint16(0x0302));
    QCOMPARE(r.readBig<quint16>(), quint16(0x0405));
    QCOMPARE(r.u8(), quint8(0x06));
    QCOMPARE(r.u16(), quint16(0x0807));
    QCOMPARE(r.f32(), -1.0f);
    QVERIFY(r.atEnd());

    ByteWriter w;
    // The writer repeats the same fields in the same order, so its output must equal the bytes
    // just read.
    w.u8(1).u16(0x0302).writeBig<quint16>(0x0405).u8(6).u16(0x0807).f32(-1.0f);
    QCOMPARE(w.data(), b);
}

void TestBytes::refusesShortReads()
{
    const QByteArray b("\x01\x02", 2);
    ByteReader r(b);
    // Leaves one of the two bytes, which is the count the message below must report.
    r.u8();
    try {
        r.u32();
        QFAIL("no exception");
    } catch (const SplitOffParseFailed &e) {
        QCOMPARE(QString(e.what()), QString("Failed parsing binary data: Tried reading 4 bytes, but only 1 bytes left"));
    }
    QCOMPARE(r.pos(), qint64(1)); // a refused read moves nothing
    // With position 1 of 2, these cover a negative count, a sub-reader longer than the rest and a
    // position beyond the end.
    QVERIFY_EXCEPTION_THROWN(r.bytes(-1), SplitOffParseFailed);
    QVERIFY_EXCEPTION_THROWN(r.sub(2), SplitOffParseFailed);
    QVERIFY_EXCEPTION_THROWN(r.seek(3), SplitOffParseFailed);
}

void TestBytes::fixedTextKeepsTerminator()
{
    ByteWriter w;
    // A field of 4 keeps three characters and a zero, so "ABCDEFGH" is cut to "ABC"; an empty text
    // fills its field of 3 with zeros.
    w.fixedText("ABCDEFGH", 4).fixedText("", 3);
    QCOMPARE(w.data(), QByteArray("ABC\0\0\0\0", 7));
    ByteReader r(w.data());
    QCOMPARE(r.fixedText(4), QByteArray("ABC"));
    QCOMPARE(r.fixedText(3), QByteArray());
}

HALCYRA_TEST_MAIN(TestBytes)
#include "tst_bytes.moc"
