/*
 * Checks how received bytes are cut into live command records and how the fields of a record read
 * back. The parsing rows give the input, the expected number of records and the expected warning,
 * while a second test looks at one numeric and one string record in detail. A bad record empties
 * the whole result, even when a good one precedes it.
 */
#include <QtTest>

#include "pxa/link/livecmdgroup.h"
#include "support/testmain.h"

using namespace Pxa;

class TestLiveCmdGroup : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void recordFields();
};

void TestLiveCmdGroup::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("warning");
    const QByteArray value = QByteArray::fromHex("0001" "02000300040000000000" "E8030000");
    const QByteArray text = QByteArray::fromHex("0100" "1D000000000000000000" "05000000") + "Hello";
    QTest::newRow("one value") << value << 1 << QString();
    QTest::newRow("value and string") << value + text << 2 << QString();
    // 15 bytes are one short of a record, so the rest is dropped and the record before it stays.
    QTest::newRow("trailing bytes ignored") << value + QByteArray(15, '\x7F') << 1 << QString();
    QTest::newRow("bit 7 is known") << QByteArray(1, char(0x80)) + value.mid(1) << 1 << QString();
    // The second record starts with bit 1 set, and the valid first record is lost with it.
    QTest::newRow("unknown flag") << value + QByteArray(1, char(0x02)) + value.mid(1) << 0
                                  << "Live cmd contains unsupported crt flags 0b10";
    // text.left(20) keeps the 16 record bytes and 4 of the 5 text bytes.
    QTest::newRow("string too long") << value + text.left(20) << 0
                                     << "Live cmd advertises string of length 5 but only 4 bytes are left";
    QTest::newRow("empty") << QByteArray() << 0 << QString();
}

void TestLiveCmdGroup::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    QFETCH(QString, warning);
    // The expectation has to be set before parse() runs. The test also fails if the warning never
    // comes.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(LiveCmdGroup::parse(bytes).records().size(), records);
}

void TestLiveCmdGroup::recordFields()
{
    const QByteArray bytes = QByteArray::fromHex("0001" "02000300040000000000" "FEFFFFFF")
        + QByteArray::fromHex("0100" "1D000000000000000000" "03000000") + "abc";
    const LiveCmdGroup g = LiveCmdGroup::parse(bytes);
    QCOMPARE(g.records().size(), 2);
    const auto &v = g.records().at(0);
    QVERIFY(!v.isString());
    QVERIFY(v.delayRecompute());
    QCOMPARE(v.tagIdPath(), QByteArray::fromHex("02000300040000000000"));
    QCOMPARE(v.value(), -2);
    const auto &s = g.records().at(1);
    QVERIFY(s.isString());
    QCOMPARE(s.text, QByteArray("abc"));
    // For a string record value() is the length of the text.
    QCOMPARE(s.value(), 3);
}

HALCYRA_TEST_MAIN(TestLiveCmdGroup)
#include "tst_livecmdgroup.moc"
