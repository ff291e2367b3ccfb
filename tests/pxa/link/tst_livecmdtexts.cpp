/*
 * Checks the way back from live command bytes to something readable: a tag id path becomes an
 * address, a record or group becomes a line of text, and a parsed group becomes its payload again.
 * The address rows also run the encoding in the other direction where it can give the same bytes.
 * The two readers of a path treat an unused pair differently, which the rows for addresses and for
 * texts pin down separately.
 */
#include <QtTest>

#include "pxa/link/livecmd.h"
#include "pxa/link/livecmdtexts.h"
#include "pxa/tree/tiaddr.h"
#include "support/testmain.h"

// Lets a test column and QFETCH carry a LiveCmd inside a QVariant. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Pxa::LiveCmd)

using namespace Pxa;

namespace {

QByteArray liveCmdTextsHex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Fills the two fields directly, so the record texts are tested without going through the parser.
LiveCmd record(const char *bytes, const QByteArray &text = QByteArray())
{
    LiveCmd r;
    r.bytes = liveCmdTextsHex(bytes);
    r.text = text;
    return r;
}

} // namespace

class TestLiveCmdTexts : public QObject
{
    Q_OBJECT
private slots:
    void addressFromPath_data();
    void addressFromPath();
    void recordText_data();
    void recordText();
    void groupText();
    void groupPayloadRoundTrip();
};

// Pairs are stored innermost first, and the address is rebuilt in the opposite order below the
// device root. roundTrip is false where encoding the address cannot give the same bytes back.
void TestLiveCmdTexts::addressFromPath_data()
{
    // Tag ids: gain 4, output 2, eq 3, frequency 6, input 1, mute 9.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<TIAddr>("address");
    QTest::addColumn<bool>("roundTrip");
    QTest::newRow("output gain") << liveCmdTextsHex("0000 0400 0202 0000 0000 0000 00000000")
                                 << TIAddr{"device", "output", 2, "gain"} << true;
    QTest::newRow("eq frequency") << liveCmdTextsHex("0000 0600 0307 0101 0000 0000 00000000")
                                  << TIAddr{"device", "input", 1, "eq", 7, "frequency"} << true;
    QTest::newRow("five parts") << liveCmdTextsHex("0000 0905 0804 0403 0302 0101 00000000")
                                << TIAddr{"device", "input", 1, "eq", 2, "gain", 3, "active", 4, "mute", 5} << true;
    // Encoding the result closes the gap: output 2 would move from the third pair to the second.
    QTest::newRow("tag id 0 between parts is skipped") << liveCmdTextsHex("0000 0400 0000 0202 0000 0000 00000000")
                                                        << TIAddr{"device", "output", 2, "gain"} << false;
    QTest::newRow("unknown id is skipped") << liveCmdTextsHex("0000 0400 FF07 0202 0000 0000 00000000")
                                           << TIAddr{"device", "output", 2, "gain"} << false;
    QTest::newRow("all zero") << QByteArray(16, '\0') << TIAddr{"device"} << true;
    // Six bytes hold two whole pairs, which is enough for the address, but encoding it gives 16
    // bytes again.
    QTest::newRow("short record") << liveCmdTextsHex("0000 0400 0202") << TIAddr{"device", "output", 2, "gain"} << false;
}

void TestLiveCmdTexts::addressFromPath()
{
    QFETCH(QByteArray, record);
    QFETCH(TIAddr, address);
    QFETCH(bool, roundTrip);
    QCOMPARE(tiAddrFromTagIdPath(record), address);
    if (roundTrip)
        QCOMPARE(address.toTagIdPath(), record);
}

void TestLiveCmdTexts::recordText_data()
{
    QTest::addColumn<LiveCmd>("record");
    QTest::addColumn<QString>("text");
    QTest::newRow("value") << record("0001 0400 0202 0000 0000 0000 E8030000") << QStringLiteral("[4, 0][2, 2] -> 1000");
    QTest::newRow("negative value") << record("0000 0400 0202 0000 0000 0000 FEFFFFFF")
                                    << QStringLiteral("[4, 0][2, 2] -> -2");
    // The text ends at the first pair with tag id 0, so output 2 behind it is not shown. The
    // address decoding skips such a pair and goes on.
    QTest::newRow("stops at the first unused part") << record("0000 0400 0000 0202 0000 0000 07000000")
                                                    << QStringLiteral("[4, 0] -> 7");
    // 0x1D is 29. The closing zero byte is counted in the length 3 but does not appear in the
    // text.
    QTest::newRow("string") << record("0100 1D00 0000 0000 0000 0000 03000000", QByteArray("ab\0", 3))
                            << QStringLiteral("[29, 0] -> ab");
    QTest::newRow("no path") << record("0000 0000 0000 0000 0000 0000 05000000") << QStringLiteral(" -> 5");
}

void TestLiveCmdTexts::recordText()
{
    QFETCH(LiveCmd, record);
    QFETCH(QString, text);
    QCOMPARE(liveCmdText(record), text);
}

void TestLiveCmdTexts::groupText()
{
    const QByteArray one = liveCmdTextsHex("0000 0400 0202 0000 0000 0000 01000000");
    const QByteArray two = liveCmdTextsHex("0000 0900 0201 0000 0000 0000 00000000");
    // One record is written as Cmd with its text. Two records, and also none, use the Group form,
    // where an empty group leaves two spaces between the braces.
    QCOMPARE(liveCmdGroupText(parseLiveCmdGroup(one)), QStringLiteral("Cmd[4, 0][2, 2] -> 1"));
    QCOMPARE(liveCmdGroupText(parseLiveCmdGroup(one + two)),
             QStringLiteral("Group { [4, 0][2, 2] -> 1; [9, 0][2, 1] -> 0 }"));
    QCOMPARE(liveCmdGroupText(LiveCmdGroup()), QStringLiteral("Group {  }"));
}

void TestLiveCmdTexts::groupPayloadRoundTrip()
{
    // The string sits in the middle, so the third record is found only if the 3 text bytes are
    // stepped over: 16 + 16 + 3 + 16 = 51 bytes. The 80 in the flags of the third record has to
    // survive writing too.
    const QByteArray payload = liveCmdTextsHex("0001 0400 0202 0000 0000 0000 E8030000") + liveCmdTextsHex("0100 1D00 0000 0000 0000 0000 03000000")
                               + QByteArray("ab\0", 3) + liveCmdTextsHex("8000 0900 0201 0000 0000 0000 01000000");
    const LiveCmdGroup group = parseLiveCmdGroup(payload);
    QCOMPARE(group.records().size(), 3);
    QCOMPARE(group.records().at(1).text, QByteArray("ab\0", 3));
    QCOMPARE(liveCmdGroupPayload(group), payload);
    // A payload shorter than one record is an empty group.
    QVERIFY(parseLiveCmdGroup(payload.left(15)).isEmpty());
}

HALCYRA_TEST_MAIN(TestLiveCmdTexts)
#include "tst_livecmdtexts.moc"
