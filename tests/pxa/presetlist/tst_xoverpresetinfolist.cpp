/*
 * Parses crossover preset lists from hand-built bytes and checks how entries are grouped, found
 * and refused. A record is a 152-byte block of fixed text fields followed by one 32-bit word per
 * channel. Entries are grouped by product line, then speaker component, then preset, and a
 * Position holds the place at each level with the innermost first. The error cases separate input
 * that is ignored, input that throws and duplicates that are dropped with a warning. The id check
 * is tested here as well, on plain strings.
 */
#include <QtTest>

#include "pxa/presetlist/presetlisterrors.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/image/idcheck.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "support/testmain.h"

using Pxa::PresetInfoList;
using Pxa::XoverPresetInfoList;
using Key = XoverPresetInfoList::Key;
using Position = XoverPresetInfoList::Position;

namespace {

// Writes no terminator; the text ends properly just because record() starts from a zero-filled
// buffer.
void putText(QByteArray &b, int offset, const QByteArray &text)
{
    for (int i = 0; i < text.size(); ++i)
        b[offset + i] = text[i];
}

// One record as a second-generation amplifier sends it, laid out by hand.
QByteArray record(quint8 bank, quint8 slot, const QByteArray &line, const QByteArray &component,
                  const QByteArray &preset, const QVector<quint32> &channelWords, quint8 rate = 2)
{
    // The text fields start at 8, 24, 48, 64, 88, 104 and 128, are 16 or 24 bytes wide, and end
    // exactly at 152. Moving one means changing the offsets in refusesUnterminatedText_data() too.
    QByteArray b(152, '\0');
    b[0] = char(bank);
    b[1] = char(slot);
    b[2] = char(channelWords.size());
    b[3] = char(rate);
    b[4] = char(0xAA); // not interpreted
    putText(b, 8, line);
    putText(b, 24, line + " name");
    putText(b, 48, component);
    putText(b, 64, component + " name");
    putText(b, 88, preset);
    putText(b, 104, preset + " shown");
    putText(b, 128, preset + " preset");
    for (quint32 w : channelWords) {
        // Channel words are little-endian: 0x00000103 is appended as 03 01 00 00.
        for (int i = 0; i < 4; ++i)
            b.append(char((w >> (8 * i)) & 0xFF));
    }
    return b;
}

} // namespace

class TestXoverPresetInfoList : public QObject
{
    Q_OBJECT

private slots:
    void parsesRecords()
    {
        // The 151 trailing bytes are one short of a record block, so parsing has to stop there
        // without an error or a fifth preset.
        const QByteArray bytes = record(1, 7, "kv", "top", "p1", {0x00000103u, 0xFFFFFF05u})
            + record(0, 3, "kv", "top", "p2", {})
            + record(0, 4, "kv", "sub", "p1", {0x0000000Bu})
            + record(2, 9, "other", "c", "x", {1}) + QByteArray(151, '\x7f');
        const XoverPresetInfoList list(bytes);
        QCOMPARE(list.presetCount(), 4);
        QCOMPARE(list.productLineCount(), 2);
        QCOMPARE(list.toString(), QStringLiteral("XoverPresetInfoList(nPresets=4,nProductLines=2)"));

        // A Key names the preset first, then the component, then the product line, the same
        // innermost-first order as Position.
        const XoverPresetInfoList::Info info = list.findInfo(Key{"p1", "top", "kv"});
        QCOMPARE(info.productLineName, QStringLiteral("kv name"));
        QCOMPARE(info.speakerComponentName, QStringLiteral("top name"));
        QCOMPARE(info.presetDisplayName, QStringLiteral("p1 shown"));
        QCOMPARE(info.presetName, QStringLiteral("p1 preset"));
        // The upper bits of a channel word are dropped: 0x00000103 gives 3 and 0xFFFFFF05 gives 5.
        QCOMPARE(info.channelCategories, (QVector<int>{3, 5}));
        QCOMPARE(int(info.sampleRate), 2);
        // Tag 0 means the location holds a device index, here slot 7 of bank 1; dropsDuplicates()
        // covers tag 1.
        QCOMPARE(info.locationTag(), 0);
        QCOMPARE(std::get<PresetInfoList::Index>(info.location), PresetInfoList::Index(7, false, 1));

        const Position pos = list.positionOf(Key{"p1", "sub", "kv"});
        // Groups keep the order in which they arrive: "top" came first, so "sub" is component 1
        // although it sorts earlier.
        QCOMPARE(pos, (Position{0, 1, 0}));
        QCOMPARE(list.presetIdAt(pos), QStringLiteral("p1"));
        QCOMPARE(list.componentIdAt(pos), QStringLiteral("sub"));
        QCOMPARE(list.productLineIdAt(pos), QStringLiteral("kv"));
        // The component "sub" holds one preset, while its product line "kv" holds two components.
        QCOMPARE(list.infoCountAt(pos), 1);
        QCOMPARE(list.groupCountAt(pos), 2);
        QCOMPARE(list.positionOf(Key{"p2", "top", "kv"}), (Position{1, 0, 0}));
        QCOMPARE(list.productLineNameOf("other"), QStringLiteral("other name"));
        QCOMPARE(list.speakerComponentNameOf("kv", "sub"), QStringLiteral("sub name"));
        // Results run through the presets of one component before moving to the next, so {1, 0, 0}
        // comes ahead of {0, 1, 0}.
        QCOMPARE(list.positionsOfProductLine("kv"), (QVector<Position>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        QCOMPARE(list.positionsOfComponent("kv", "top"), (QVector<Position>{{0, 0, 0}, {1, 0, 0}}));
        QCOMPARE(list.deviceIndexes(),
                 (QSet<PresetInfoList::Index>{{7, false, 1}, {3, false, 0}, {4, false, 0}, {9, false, 2}}));
    }

    void shortInputIsEmpty_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("151 bytes") << 151;
    }
    void shortInputIsEmpty()
    {
        // Input shorter than one record block gives an empty list and no exception, even though
        // its bytes are not zero.
        QFETCH(int, size);
        const XoverPresetInfoList list(QByteArray(size, '\x01'));
        QCOMPARE(list.presetCount(), 0);
        QCOMPARE(list.toString(), QStringLiteral("XoverPresetInfoList(nPresets=0,nProductLines=0)"));
    }

    void refusesTruncatedChannels()
    {
        // Three channels need 12 bytes and four are cut off, so the message must report the 8 that
        // remain. A complete block with missing channels is an error, unlike a short block.
        QByteArray bytes = record(0, 0, "kv", "top", "p1", {1, 2, 3});
        bytes.chop(4);
        try {
            XoverPresetInfoList list(bytes);
            QFAIL("no exception");
        } catch (const Pxa::PresetListParseFailed &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Failed to parse preset list: 3 channels claimed, 8 bytes left"));
        }
    }

    void refusesUnterminatedText_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        // Offset and width repeat the layout in record(), since each row overwrites exactly one
        // field.
        QTest::newRow("productLineId") << 8 << 16;
        QTest::newRow("productLineName") << 24 << 24;
        QTest::newRow("speakerComponentId") << 48 << 16;
        QTest::newRow("presetId") << 88 << 16;
        QTest::newRow("presetName") << 128 << 24;
    }
    void refusesUnterminatedText()
    {
        QFETCH(int, offset);
        QFETCH(int, width);
        // Filling the whole field leaves no zero inside its width. The parser has to stop at the
        // field's end and refuse, not run on into the next field.
        QByteArray bytes = record(0, 0, "kv", "top", "p1", {});
        for (int i = 0; i < width; ++i)
            bytes[offset + i] = 'a';
        QVERIFY_EXCEPTION_THROWN(XoverPresetInfoList list(bytes), Pxa::TreeImportFailure);
        // Parsed a second time because the macro above consumes the exception and leaves no
        // message to compare.
        try {
            XoverPresetInfoList list(bytes);
        } catch (const Pxa::TreeImportFailure &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Name misses 0 termination"));
        }
        // One character shorter keeps the terminator and is accepted.
        bytes[offset + width - 1] = 0;
        QCOMPARE(XoverPresetInfoList(bytes).presetCount(), 1);
    }

    void dropsDuplicates()
    {
        const QByteArray bytes = record(0, 1, "kv", "top", "p1", {1}) + record(0, 2, "kv", "top", "p1", {2});
        // The expected warning has to be registered before parsing; Qt Test also fails the case if
        // it never appears.
        QTest::ignoreMessage(QtWarningMsg, "Ignoring duplicate meta: kv.top p1");
        const XoverPresetInfoList list(bytes);
        // The two records differ in slot and channels but share the key, so the first wins and its
        // channel 1 is kept.
        QCOMPARE(list.presetCount(), 1);
        QCOMPARE(list.findInfo(Key{"p1", "top", "kv"}).channelCategories, QVector<int>{1});

        XoverPresetInfoList other;
        XoverPresetInfoList::Info info;
        info.productLineId = "a";
        info.speakerComponentId = "b";
        info.presetId = "c";
        // An integer in place of a device index switches the location to tag 1, which is why
        // deviceIndexes() stays empty below.
        info.location = 4;
        other.add(info);
        try {
            // Adding directly throws on a duplicate, while parsing merely warns. The exception
            // joins line and component as "a.b" and keeps the preset apart.
            other.add(info);
            QFAIL("no exception");
        } catch (const Pxa::DuplicateInfoException &e) {
            QCOMPARE(e.first(), QStringLiteral("a.b"));
            QCOMPARE(e.second(), QStringLiteral("c"));
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Duplicate xoverPrest encountered: a.b (c)"));
        }
        QVERIFY(other.deviceIndexes().isEmpty());
        QCOMPARE(other.findInfo(info.key()).locationTag(), 1);
    }

    void failedSearches()
    {
        const XoverPresetInfoList empty;
        // A failed search returns a default Info, whose location is index (0, false, 0). That is
        // also a real place, so test the empty presetId to detect a miss.
        const XoverPresetInfoList::Info none = empty.findInfo(Key{"a", "b", "c"});
        QVERIFY(none.presetId.isEmpty() && none.productLineName.isEmpty() && none.channelCategories.isEmpty());
        QCOMPARE(none.locationTag(), 0);
        QCOMPARE(std::get<PresetInfoList::Index>(none.location), PresetInfoList::Index(0, false, 0));

        const XoverPresetInfoList list(record(0, 0, "kv", "top", "p1", {}));
        // The search goes from product line inwards and leaves -1 from the first level that fails:
        // here the line was found at 0, the component was not. A partly filled position is still
        // invalid.
        QCOMPARE(list.positionOf(Key{"p1", "nope", "kv"}), (Position{-1, -1, 0}));
        QCOMPARE(list.positionOf(Key{"nope", "top", "kv"}), (Position{-1, 0, 0}));
        QCOMPARE(list.positionOf(Key{"p1", "top", "nope"}), (Position{-1, -1, -1}));
        QVERIFY(!XoverPresetInfoList::isValidPosition(list.positionOf(Key{"p1", "nope", "kv"})));
        QVERIFY(list.positionsOfComponent("kv", "nope").isEmpty());
        QVERIFY(list.productLineNameOf("nope").isEmpty());
        QVERIFY(XoverPresetInfoList::Info::sameKey(list.findInfo(Key{"p1", "top", "kv"}),
                                                   list.xoverPresetInfo(Key{"p1", "top", "kv"})));
    }

    void idCheckCodes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("code");
        // Code 0 means valid; each rule has its own code, and the rows with two faults pin down
        // which rule is reported.
        QTest::newRow("valid") << "abc.def" << "" << 0;
        QTest::newRow("empty section") << "a..b" << "" << 5;
        // The first section has a tighter limit than the others: nine characters pass and ten give
        // 6, while later sections may have 15.
        QTest::newRow("long first section") << "abcdefghij.x" << "" << 6;
        QTest::newRow("nine-char first section") << "abcdefghi.x" << "" << 0;
        QTest::newRow("prefix missing") << "x.y" << "z" << 7;
        QTest::newRow("prefix present") << "z.y" << "z" << 0;
        // Total length is checked before characters, so 32 illegal ones report 1 and not 3.
        QTest::newRow("32 chars, illegal") << QString(32, QLatin1Char('#')) << "" << 1;
        QTest::newRow("empty") << "" << "" << 2;
        QTest::newRow("illegal char") << "a b" << "" << 3;
        QTest::newRow("trailing newline") << "ab\n" << "" << 3;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("\xc3\xa4") << "" << 3;
        // Sections are judged from left to right and the first bad one decides: long before empty
        // gives 4, the reverse gives 5.
        QTest::newRow("long section before empty one") << "a.bbbbbbbbbbbbbbbb..c" << "" << 4;
        QTest::newRow("empty section before long one") << "a..bbbbbbbbbbbbbbbb" << "" << 5;
        QTest::newRow("leading dot") << ".a" << "" << 5;
        QTest::newRow("plus and minus") << "a+b-c_d.e" << "" << 0;
        QTest::newRow("trailing dot") << "a.b." << "" << 5;
        QTest::newRow("15-char section") << "a.bbbbbbbbbbbbbbb" << "" << 0;
        QTest::newRow("16-char last section") << "a.bbbbbbbbbbbbbbbb" << "" << 4;
        // 31 characters pass the total limit, so the 27-character second section is what gets
        // reported.
        QTest::newRow("31 chars") << "abc." + QString(27, QLatin1Char('x')) << "" << 4;
        // A prefix has to be followed by a dot, so "zz.y" does not match "z", and neither does "z"
        // alone.
        QTest::newRow("prefix without its dot") << "zz.y" << "z" << 7;
        QTest::newRow("prefix alone") << "z" << "z" << 7;
        QTest::newRow("dotted prefix") << "kv.d1.box" << "kv.d1" << 0;
    }
    void idCheckCodes()
    {
        QFETCH(QString, id);
        QFETCH(QString, prefix);
        QFETCH(int, code);
        QCOMPARE(Pxa::idCheck(id, prefix), code);
    }
};

HALCYRA_TEST_MAIN(TestXoverPresetInfoList)
#include "tst_xoverpresetinfolist.moc"
