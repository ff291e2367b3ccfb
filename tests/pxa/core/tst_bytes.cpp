#include <QtTest>

#include "pxa/core/bytereader.h"
#include "pxa/core/crc16.h"

using namespace Pxa;

class TestBytes : public QObject
{
    Q_OBJECT
private slots:
    void crcCheckValues();
    void crcIncremental();
    void readsLittleEndian();
    void refusesShortReads();
    void fixedTextKeepsTerminator();
};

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
    s = Crc16CcittFalse::update(s, check.constData(), 4);
    s = Crc16CcittFalse::update(s, check.constData() + 4, 5);
    QCOMPARE(Crc16CcittFalse::finish(s), quint16(0x29B1));
}

void TestBytes::readsLittleEndian()
{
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
    w.u8(1).u16(0x0302).writeBig<quint16>(0x0405).u8(6).u16(0x0807).f32(-1.0f);
    QCOMPARE(w.data(), b);
}

void TestBytes::refusesShortReads()
{
    const QByteArray b("\x01\x02", 2);
    ByteReader r(b);
    r.u8();
    try {
        r.u32();
        QFAIL("no exception");
    } catch (const SplitOffParseFailed &e) {
        QCOMPARE(QString(e.what()), QString("Failed parsing binary data: Tried reading 4 bytes, but only 1 bytes left"));
    }
    QCOMPARE(r.pos(), qint64(1)); // a refused read moves nothing
    QVERIFY_EXCEPTION_THROWN(r.bytes(-1), SplitOffParseFailed);
    QVERIFY_EXCEPTION_THROWN(r.sub(2), SplitOffParseFailed);
    QVERIFY_EXCEPTION_THROWN(r.seek(3), SplitOffParseFailed);
}

void TestBytes::fixedTextKeepsTerminator()
{
    ByteWriter w;
    w.fixedText("ABCDEFGH", 4).fixedText("", 3);
    QCOMPARE(w.data(), QByteArray("ABC\0\0\0\0", 7));
    ByteReader r(w.data());
    QCOMPARE(r.fixedText(4), QByteArray("ABC"));
    QCOMPARE(r.fixedText(3), QByteArray());
}

QTEST_GUILESS_MAIN(TestBytes)
#include "tst_bytes.moc"
