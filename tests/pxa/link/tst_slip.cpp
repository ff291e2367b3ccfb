#include <QtTest>

#include "pxa/link/slipdecoder.h"
#include "pxa/link/slipudpport.h"
#include "support/testmain.h"

using namespace Pxa;

using Frames = QList<QByteArray>;

class TestSlip : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void splitAcrossReads();
    void overlongFrameIsDropped();
    void encodeEscapes();
    void roundTrip();
    void checksumReference();
    void datagramLayout();
    void checksumComplementZeroIsSentAsFFFF();
    void frameCheck_data();
    void frameCheck();
};

static QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

void TestSlip::decode_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<Frames>("frames");
    QTest::newRow("seven bytes dropped") << hex("C001020304050607C0") << Frames{};
    QTest::newRow("eight bytes kept") << hex("C00102030405060708C0") << Frames{hex("0102030405060708")};
    QTest::newRow("ESC ESC_END") << hex("C0DBDC0203040506070809C0") << Frames{hex("C00203040506070809")};
    QTest::newRow("ESC ESC_ESC") << hex("C0DBDD0203040506070809C0") << Frames{hex("DB0203040506070809")};
    QTest::newRow("ESC other") << hex("C0DB410203040506070809C0") << Frames{hex("410203040506070809")};
    QTest::newRow("back-to-back END") << hex("C0C0C0C00102030405060708C0C0C0") << Frames{hex("0102030405060708")};
    QTest::newRow("back-to-back frames")
        << hex("C01111111111111111C02222222222222222C0") << Frames{hex("1111111111111111"), hex("2222222222222222")};
    QTest::newRow("short garbage between frames")
        << hex("C01111111111111111C0AABBCCC02222222222222222C0")
        << Frames{hex("1111111111111111"), hex("2222222222222222")};
    QTest::newRow("no trailing END") << hex("C00102030405060708") << Frames{};
    QTest::newRow("escaped END is data") << hex("C0010203040506DBDC08C0") << Frames{hex("010203040506C008")};
}

void TestSlip::decode()
{
    QFETCH(QByteArray, stream);
    QFETCH(Frames, frames);
    SlipDecoder d;
    QCOMPARE(d.feed(stream), frames);
}

void TestSlip::splitAcrossReads()
{
    const QByteArray stream = hex("C0DB0102DBDC030405060708DBDDC0");
    const Frames expected{hex("0102C0030405060708DB")};
    // Every split point, including one between ESC and the escaped byte.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        SlipDecoder d;
        Frames got = d.feed(stream.left(cut));
        got += d.feed(stream.mid(cut));
        QCOMPARE(got, expected);
    }
    // One byte at a time.
    SlipDecoder d;
    Frames got;
    for (char c : stream)
        got += d.feed(QByteArray(1, c));
    QCOMPARE(got, expected);
}

void TestSlip::overlongFrameIsDropped()
{
    SlipDecoder d;
    QCOMPARE(d.feed(hex("C0") + QByteArray(70000, 'x') + hex("C0")), Frames{});
    // The decoder is back in step for the next frame.
    QCOMPARE(d.feed(hex("0102030405060708C0")), Frames{hex("0102030405060708")});
    QCOMPARE(d.feed(hex("C0") + QByteArray(SlipDecoder::MaxFrameSize, 'y') + hex("C0")).first().size(),
             SlipDecoder::MaxFrameSize);
}

void TestSlip::encodeEscapes()
{
    QCOMPARE(SlipDecoder::encode(hex("01C002DB03")), hex("C001DBDC02DBDD03C0"));
    QCOMPARE(SlipDecoder::encode(QByteArray()), hex("C0C0"));
}

void TestSlip::roundTrip()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    SlipDecoder d;
    QCOMPARE(d.feed(SlipDecoder::encode(all) + SlipDecoder::encode(all)), (Frames{all, all}));
}

void TestSlip::checksumReference()
{
    // RFC 1071, section 3: the words 0001 f203 f4f5 f6f7 sum to ddf2.
    QCOMPARE(SlipUdpPort::onesComplementSum(hex("0001f203f4f5f6f7")), quint16(0xddf2));
    // An odd last byte is the high byte of a final word.
    QCOMPARE(SlipUdpPort::onesComplementSum(hex("0001f203f4f5f6f7AB")), quint16(0x88f3));
}

void TestSlip::datagramLayout()
{
    const QByteArray d = SlipUdpPort::makeDatagram(hex("C0DB"), 5002, 5001);
    // 138A 1389 000A csum C0DB: sum 138A+1389+000A+C0DB = E7F8, complement 1807.
    QCOMPARE(d, hex("138A1389000A1807C0DB"));
    // The length counts unescaped bytes; the escapes appear on the line only.
    QCOMPARE(SlipDecoder::encode(d), hex("C0138A1389000A1807DBDCDBDDC0"));
    const auto back = SlipUdpPort::checkDatagram(d, 5001);
    QVERIFY(back.has_value());
    QCOMPARE(back->data, hex("C0DB"));
    QCOMPARE(back->sourcePort, quint16(5002));
}

void TestSlip::checksumComplementZeroIsSentAsFFFF()
{
    // 138A + 1389 + 000A + D8E2 = FFFF, whose complement is 0.
    const QByteArray d = SlipUdpPort::makeDatagram(hex("D8E2"), 5002, 5001);
    QCOMPARE(d.mid(6, 2), hex("FFFF"));
    QVERIFY(SlipUdpPort::checkDatagram(d, 5001).has_value());
}

void TestSlip::frameCheck_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong port") << hex("138A1389000A0000AAAA") << false << "Ignoring packet on port 5001";
    QTest::newRow("wrong length") << hex("138A138A000B0000AAAA") << false
                                  << "Ignoring packet with wrong length header: 11 , actual size is 10";
    QTest::newRow("bad checksum") << hex("138A138A000A1234AAAA") << false
                                  << "Bad UDP checksum (0xfce3), dropping packet.";
    QTest::newRow("no checksum") << hex("138A138A000A0000AAAA") << true << QString();
    QTest::newRow("good checksum") << hex("138A138A000A2E37AAAA") << true << QString();
}

void TestSlip::frameCheck()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    const auto d = SlipUdpPort::checkDatagram(frame, 5002);
    QCOMPARE(d.has_value(), accepted);
    if (accepted)
        QCOMPARE(d->data, hex("AAAA"));
}

HALCYRA_TEST_MAIN(TestSlip)
#include "tst_slip.moc"
