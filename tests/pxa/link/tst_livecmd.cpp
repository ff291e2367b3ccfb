/*
 * Checks how an address and a value become a live command: a 16-byte record with two flag bytes,
 * five pairs of tag id and index, and a little-endian 32-bit value, followed by the text for
 * string values. The path encoding is checked by itself, then with plain numbers, then with values
 * read from a preset. The last test joins built records and runs them through the group parser, so
 * building and parsing have to change together. The preset tests share one schema, which must be
 * filled before they run.
 */
#include <QtTest>

#include "pxa/link/livecmd.h"
#include "pxa/link/livecmdgroup.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/parametertagtable.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeerrors.h"
#include "support/presetfixture.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

// Spaces in the literals only mark off the fields. They are removed before decoding, so "0000
// 0400" gives four bytes.
QByteArray liveCmdHex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class TestLiveCmd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tagIdPath_data();
    void tagIdPath();
    void deviceRoot();
    void binaryValueRecord_data();
    void binaryValueRecord();
    void valueRecordsOfAPreset_data();
    void valueRecordsOfAPreset();
    void missingItem();
    void builtRecordsParseBack();

private:
    // Filled once in initTestCase() and then shared by the presets of the tests through its
    // address.
    PresetDescription m_description;
};

// Qt Test calls this once before the first test function, so the presets built later find a
// complete schema.
void TestLiveCmd::initTestCase()
{
    buildPresetSchema(m_description);
}

// The expected bytes hold the innermost part first: device/output[2]/gain gives 04 00 for gain,
// then 02 02 for output 2, then zeros. The device root takes no pair, and the flag bytes and the
// value stay zero because only the path is encoded.
void TestLiveCmd::tagIdPath_data()
{
    QTest::addColumn<TIAddr>("address");
    QTest::addColumn<QByteArray>("path");
    // gain 4, output 2, eq 3, frequency 6, input 1, matrix 16.
    QTest::newRow("output gain") << TIAddr{"device", "output", 2, "gain"}
                                 << liveCmdHex("0000 0400 0202 0000 0000 0000 00000000");
    QTest::newRow("eq frequency") << TIAddr{"device", "input", 1, "eq", 7, "frequency"}
                                  << liveCmdHex("0000 0600 0307 0101 0000 0000 00000000");
    // Read from the inside out, the pairs are matrix 0, output 5, input 3, so the first argument
    // is the input and the second the output.
    QTest::newRow("matrix entry") << RoutingMatrix::entryAddress(3, 5)
                                  << liveCmdHex("0000 1000 0205 0103 0000 0000 00000000");
    // An index has one byte in the path: 258 is 0x102, so 02 remains and the address encodes like
    // output 2.
    QTest::newRow("index cut to 8 bits") << TIAddr{"device", "output", 258, "mute"}
                                         << liveCmdHex("0000 0900 0202 0000 0000 0000 00000000");
    // A tag without an id keeps its pair as 00 00, so output 1 still lands in the third pair
    // instead of moving up.
    QTest::newRow("unknown tag") << TIAddr{"device", "output", 1, "crossover-fir", "taps"}
                                 << liveCmdHex("0000 0000 0000 0201 0000 0000 00000000");
    QTest::newRow("five parts fill the path")
        << TIAddr{"device", "input", 1, "eq", 2, "gain", 3, "active", 4, "mute", 5}
        << liveCmdHex("0000 0905 0804 0403 0302 0101 00000000");
    // Six parts follow the root here. The outermost one, input 9, is dropped, so the bytes equal
    // those of the row above.
    QTest::newRow("parts beyond five are left out")
        << TIAddr{"device", "input", 9, "input", 1, "eq", 2, "gain", 3, "active", 4, "mute", 5}
        << liveCmdHex("0000 0905 0804 0403 0302 0101 00000000");
    QTest::newRow("root only") << TIAddr{"device"} << QByteArray(16, '\0');
    QTest::newRow("empty") << TIAddr() << QByteArray(16, '\0');
}

void TestLiveCmd::tagIdPath()
{
    QFETCH(TIAddr, address);
    QFETCH(QByteArray, path);
    // Pins one id of the tag table, since the literal bytes in the rows depend on those ids.
    QCOMPARE(tagIdOfTag("gain"), 4);
    QCOMPARE(address.toTagIdPath().toHex(' '), path.toHex(' '));
}

void TestLiveCmd::deviceRoot()
{
    QCOMPARE(TIAddr::deviceRoot(), TIAddr::fromString("/device[0]"));
    QCOMPARE(TIAddr::deviceRoot().size(), 1);
}

void TestLiveCmd::binaryValueRecord_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QByteArray>("bytes");
    // 740 is 0x2E4, stored low byte first as E4 02 00 00. The flag goes into the second byte and
    // leaves the rest of the record alone.
    QTest::newRow("flag set") << qint32(740) << true << liveCmdHex("0001 0400 0202 0000 0000 0000 E4020000");
    QTest::newRow("flag clear") << qint32(1) << false << liveCmdHex("0000 0400 0202 0000 0000 0000 01000000");
    // -2 travels in two's complement, so value() must read the four bytes as a signed number.
    QTest::newRow("negative") << qint32(-2) << false << liveCmdHex("0000 0400 0202 0000 0000 0000 FEFFFFFF");
}

void TestLiveCmd::binaryValueRecord()
{
    QFETCH(qint32, value);
    QFETCH(bool, flag);
    QFETCH(QByteArray, bytes);
    // The Pxa:: prefix is needed: inside this class the plain name would find the test method of
    // the same name.
    const LiveCmd record = Pxa::binaryValueRecord(TIAddr{"device", "output", 2, "gain"}, value, flag);
    QCOMPARE(record.bytes.toHex(' '), bytes.toHex(' '));
    QVERIFY(record.text.isEmpty());
    QCOMPARE(record.value(), value);
    QCOMPARE(record.delayRecompute(), flag);
    QVERIFY(!record.isString());
}

void TestLiveCmd::valueRecordsOfAPreset_data()
{
    QTest::addColumn<TIAddr>("address");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("payload");
    // output[2]/gain = -6 dB: -6 * 10 + 800 = 740; eq[0]/eqtype "High Pass 12" = 3;
    // the name "Hi" travels as 'H' 'i' 0 with its length 3; the matrix entry
    // (active, gain -3 dB, 4 ms) is 0x8000 | 4 << 6 | (-3 + 63) = 0x813C.
    QTest::newRow("number with flag") << TIAddr{"device", "output", 2, "gain"} << true
                                      << liveCmdHex("0001 0400 0202 0000 0000 0000 E4020000") << QByteArray();
    QTest::newRow("number without flag") << TIAddr{"device", "output", 2, "gain"} << false
                                         << liveCmdHex("0000 0400 0202 0000 0000 0000 E4020000") << QByteArray();
    QTest::newRow("enumeration") << TIAddr{"device", "output", 1, "eq", 0, "eqtype"} << true
                                 << liveCmdHex("0001 0500 0300 0201 0000 0000 03000000") << QByteArray();
    // Asking for the flag has no effect on a string: the second byte stays 00, while the 01 in the
    // first byte marks the record as text.
    QTest::newRow("text ignores the flag") << TIAddr{"device", "name"} << true
                                           << liveCmdHex("0100 1100 0000 0000 0000 0000 03000000")
                                           << QByteArray("Hi\0", 3);
    QTest::newRow("matrix ignores the flag") << RoutingMatrix::entryAddress(1, 2) << true
                                             << liveCmdHex("0000 1000 0202 0101 0000 0000 3C810000") << QByteArray();
    // An entry outside the grid yields the value 0 and no exception, unlike the absent output in
    // missingItem().
    QTest::newRow("matrix outside the grid") << RoutingMatrix::entryAddress(7, 2) << false
                                             << liveCmdHex("0000 1000 0202 0107 0000 0000 00000000") << QByteArray();
}

void TestLiveCmd::valueRecordsOfAPreset()
{
    QFETCH(TIAddr, address);
    QFETCH(bool, flag);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, payload);
    DPreset preset(&m_description);
    QVERIFY(preset.setValue(TIAddr{"device", "output", 2, "gain"}, -6.0));
    // The eq added here is the eq[0] whose eqtype the next line sets.
    preset.item(TIAddr{"device", "output", 1})->addChild(QStringLiteral("eq"));
    QVERIFY(preset.setValue(TIAddr{"device", "output", 1, "eq", 0, "eqtype"}, 3));
    QVERIFY(preset.setValue(TIAddr{"device", "name"}, QStringLiteral("Hi")));
    // The delay is given in seconds: 0.004 becomes the 4 in the expected matrix value.
    QVERIFY(preset.routingMatrix()->setEntry(1, 2, -3.0, 0.004, true, false));

    const LiveCmd record = liveValueRecord(address, preset, flag);
    QCOMPARE(record.bytes.toHex(' '), bytes.toHex(' '));
    QCOMPARE(record.text, payload);
    // An empty payload column stands for a numeric record, so one comparison covers both kinds.
    QCOMPARE(record.isString(), !payload.isEmpty());
}

void TestLiveCmd::missingItem()
{
    DPreset preset(&m_description);
    QVERIFY_EXCEPTION_THROWN(liveValueRecord(TIAddr{"device", "output", 9, "gain"}, preset, false),
                             ChildNotFoundError);
}

void TestLiveCmd::builtRecordsParseBack()
{
    // The records built for sending are the records a received group holds.
    DPreset preset(&m_description);
    QVERIFY(preset.setValue(TIAddr{"device", "name"}, QStringLiteral("Stage")));
    const LiveCmd value = Pxa::binaryValueRecord(TIAddr{"device", "input", 1, "gain"}, 612, true);
    const LiveCmd text = liveValueRecord(TIAddr{"device", "name"}, preset, false);
    // The text has to follow its own record directly, because the record's value tells the parser
    // how many text bytes to take: 16 + 16 + 6 = 38 bytes here.
    const LiveCmdGroup group = LiveCmdGroup::parse(value.bytes + text.bytes + text.text);
    QCOMPARE(group.records().size(), 2);
    const LiveCmdGroup::Record &first = group.records().at(0);
    QCOMPARE(first.bytes, value.bytes);
    QCOMPARE(first.value(), 612);
    QVERIFY(first.delayRecompute());
    const LiveCmd &second = group.records().at(1);
    QCOMPARE(second.bytes, text.bytes);
    // The explicit size 6 keeps the terminating zero, which belongs to the text and is counted in
    // the length.
    QCOMPARE(second.text, QByteArray("Stage\0", 6));
    QCOMPARE(second.value(), 6);
}

HALCYRA_TEST_MAIN(TestLiveCmd)
#include "tst_livecmd.moc"
