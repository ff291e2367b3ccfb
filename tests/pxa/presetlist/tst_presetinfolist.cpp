/*
 * Checks the preset list against records whose bytes are laid out by hand. The helpers build
 * 32-byte extended and 26-byte basic records, a ByteReader hands them to the append calls, and a
 * successful call adds one component to the list. Lookups, combined states and the records written
 * back are then compared with what went in. Index arithmetic, the encoder mapping, the
 * manufacturer table and the name validator are tested without a list.
 */
#include <QtTest>

#include "pxa/core/bytereader.h"
#include "pxa/core/exception.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/presetlist/presetinfolist.h"
#include "support/testmain.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

namespace {

// Five single bytes, a four-byte extra and a 23-byte name field add up to 32. Longer names are cut
// to 23 bytes and shorter ones padded with zeros, so the record size stays fixed.
QByteArray extendedRecord(quint8 flags, quint8 bank, quint8 slot, quint8 baseBank, quint8 baseSlot, qint32 extra,
                          const QByteArray &name)
{
    QByteArray r;
    ByteWriter w(&r);
    w.u8(flags).u8(bank).u8(slot).u8(baseBank).u8(baseSlot).i32(extra);
    w.bytes(name.left(23));
    w.zeros(23 - qMin(23, name.size()));
    return r;
}

// Three bytes plus the same 23-byte name field make 26. Bank, flags and extra are absent here, so
// the list has to supply them.
QByteArray basicRecord(quint8 slot, quint8 up, quint8 baseSlot, const QByteArray &name)
{
    QByteArray r;
    ByteWriter w(&r);
    w.u8(slot).u8(up).u8(baseSlot);
    w.bytes(name.left(23));
    w.zeros(23 - qMin(23, name.size()));
    return r;
}

// Makes one component per byte array and derives the record count from its length, so 64 bytes
// mean two records. A component with no entry in announced gets -1.
PresetInfoList listOf(const QList<QByteArray> &components, const QList<int> &announced)
{
    PresetInfoList l;
    for (int c = 0; c < components.size(); ++c) {
        ByteReader r(components.at(c));
        l.appendExtendedRecords(r, int(components.at(c).size() / 32), announced.value(c, -1));
    }
    return l;
}

} // namespace

// Qt Test finds the cases by reading the private slots from the meta-object, and a slot ending in
// _data supplies the rows for its namesake. As the class lives in a .cpp, the .moc include at the
// end is needed.
class TestPresetInfoList : public QObject
{
    Q_OBJECT
private slots:
    void indexOrderAndIncrement();
    void indexTextAndHash();
    void extendedRecords();
    void basicRecords();
    void shortRecordsFail();
    void emptyList();
    void componentsCombined();
    void announcedValue();
    void writesRecords();
    void encoderMapping();
    void manufacturerTable();
    void latin1Names_data();
    void latin1Names();
};

void TestPresetInfoList::indexOrderAndIncrement()
{
    // Ordering looks at up first, then bank, then slot: slot 200 of bank 9 without up still sorts
    // before slot 0 of bank 0 with it.
    QVERIFY(Index(200, false, 9) < Index(0, true, 0));
    QVERIFY(!(Index(0, true, 0) < Index(200, false, 9)));
    QVERIFY(Index(5, false, 1) < Index(0, false, 2));
    QVERIFY(Index(4, true, 1) < Index(5, true, 1));
    // Slot 254 is the last one before the wrap, so 253 steps to 254 and then to slot 0 of bank 5.
    // A slot of 255 wraps the same way, and up is kept.
    Index i(253, false, 4);
    QCOMPARE(++i, Index(254, false, 4));
    QCOMPARE(++i, Index(0, false, 5));
    Index j(255, true, 4);
    QCOMPARE(++j, Index(0, true, 5));
}

void TestPresetInfoList::indexTextAndHash()
{
    QString text;
    QDebug(&text).nospace() << Index(7, true, 2);
    QCOMPARE(text, QStringLiteral("PIL::Index(7, up=true, bank=2)"));
    // The parts do not overlap: slot 7 sits in the low byte, bank 2 adds 2 * 256 = 512, and up
    // adds 65536.
    QCOMPARE(qHash(Index(7, true, 2)), qHash(7u + 512u + 65536u));
    QVariant v = QVariant::fromValue(Index(1, false, 3));
    QCOMPARE(v.value<Index>(), Index(1, false, 3));
}

void TestPresetInfoList::extendedRecords()
{
    const QByteArray bytes = extendedRecord(0x07, 1, 10, 2, 3, 0x01020304, "Stage") +
                             extendedRecord(0x02, 0, 1, 0, 0, -1, "ABCDEFGHIJKLMNOPQRSTUVW") + "tail";
    ByteReader r(bytes);
    PresetInfoList l;
    l.appendExtendedRecords(r, 2, 4);
    // Two records take 64 bytes; the four bytes of "tail" must stay unread for whoever uses the
    // reader next.
    QCOMPARE(r.pos(), qint64(64));
    QCOMPARE(l.entries().size(), 2);
    const auto &e = l.entries().at(0);
    // Flags 0x07 give up on the index but not on the base index, and state 2. The second record's
    // 0x02 gives state 1 and no up.
    QCOMPARE(e.index, Index(10, true, 1));
    QCOMPARE(e.baseIndex, Index(3, false, 2));
    QCOMPARE(e.state, 2);
    QCOMPARE(e.extra, qint32(0x01020304));
    QCOMPARE(e.name, QStringLiteral("Stage"));
    // A name filling all 23 bytes is closed by the field's end.
    QCOMPARE(l.nameAt(1), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW"));
    QCOMPARE(l.entries().at(1).state, 1);
    QCOMPARE(l.positionOf(Index(1, false, 0)), 1);
    QCOMPARE(l.nameOf(Index(10, true, 1)), QStringLiteral("Stage"));
    // No entry has the base index (3, false, 2), and that yields an empty name, not an error.
    QCOMPARE(l.baseNameAt(0), QString());
    QVERIFY(l.containsName(QStringLiteral("Stage")));
    QVERIFY(!l.containsName(QStringLiteral("stage")));
}

void TestPresetInfoList::basicRecords()
{
    const QByteArray bytes = basicRecord(4, 0xFF, 2, "User") + basicRecord(2, 0, 0, "Base");
    {
        ByteReader r(bytes);
        PresetInfoList l;
        // With false as last argument, the up byte 0xFF reads as set and the base slot is used.
        // What the record lacks is filled in: bank 0, state 0, extra -1.
        l.appendBasicRecords(r, 2, 1, false);
        QCOMPARE(l.indexAt(0), Index(4, true, 0));
        QCOMPARE(l.entries().at(0).baseIndex, Index(2, false, 0));
        QCOMPARE(l.entries().at(0).state, 0);
        QCOMPARE(l.entries().at(0).extra, -1);
        QCOMPARE(l.baseNameAt(0), QStringLiteral("Base"));
    }
    {
        ByteReader r(bytes);
        PresetInfoList l;
        // With true, the same bytes give an index without up and a base index of slot 0, whatever
        // the record holds there.
        l.appendBasicRecords(r, 2, 1, true);
        QCOMPARE(l.indexAt(0), Index(4, false, 0));
        QCOMPARE(l.entries().at(0).baseIndex, Index(0, false, 0));
    }
}

void TestPresetInfoList::shortRecordsFail()
{
    const QByteArray one = extendedRecord(0, 0, 0, 0, 0, 0, "A");
    // One byte short of a record is enough to fail, and the message gives the full record size
    // against what is left.
    ByteReader r(one.left(31));
    PresetInfoList l;
    try {
        l.appendExtendedRecords(r, 1, 0);
        QFAIL("read past the end");
    } catch (const SplitOffParseFailed &e) {
        QCOMPARE(e.message(), QStringLiteral("Failed parsing binary data: Tried reading 32 bytes, but only 31 bytes left"));
    }
    ByteReader r2(basicRecord(1, 0, 0, "B").left(25));
    QVERIFY_EXCEPTION_THROWN(l.appendBasicRecords(r2, 1, 0, false), SplitOffParseFailed);
    // Both appends threw, and neither left a half-filled component behind.
    QCOMPARE(l.componentCount(), 0);
}

void TestPresetInfoList::emptyList()
{
    PresetInfoList l;
    QVERIFY(l.entries().isEmpty());
    // Without components the combined state is 1 at any position asked for here, and an empty list
    // counts as consistent.
    QCOMPARE(l.combinedStateAt(0), 1);
    QCOMPARE(l.combinedStateAt(7), 1);
    QVERIFY(l.isConsistent());
    QCOMPARE(l.nameOf(Index()), QString());
    QCOMPARE(l.positionOf(Index()), -1);
    QCOMPARE(l.announcedValue(), -1);
}

void TestPresetInfoList::componentsCombined()
{
    const QByteArray a = extendedRecord(0x02, 0, 0, 0, 0, 0, "A") + extendedRecord(0x02, 0, 1, 0, 0, 0, "B");
    const QByteArray b1 = extendedRecord(0x02, 0, 0, 0, 0, 0, "A");
    const QByteArray b2 = extendedRecord(0x00, 0, 0, 0, 0, 0, "A") + extendedRecord(0x02, 0, 1, 0, 0, 0, "B");
    // Position 1 is missing from the second component, which turns its combined state into 2 and
    // makes the list inconsistent.
    const PresetInfoList shorter = listOf({a, b1}, {});
    QCOMPARE(shorter.combinedStateAt(0), 1);
    QCOMPARE(shorter.combinedStateAt(1), 2);
    QVERIFY(!shorter.isConsistent());
    // States 1 and 0 at position 0 combine to 0. Differing states do not break consistency,
    // whereas the differing name in the next list does.
    const PresetInfoList mixed = listOf({a, b2}, {});
    QCOMPARE(mixed.combinedStateAt(0), 0);
    QCOMPARE(mixed.combinedStateAt(1), 1);
    QVERIFY(mixed.isConsistent());
    const PresetInfoList renamed = listOf({a, extendedRecord(0x02, 0, 0, 0, 0, 0, "A") + extendedRecord(0, 0, 1, 0, 0, 0, "C")}, {});
    QVERIFY(!renamed.isConsistent());
    QCOMPARE(renamed.indexAt(1, 1), Index(1, false, 0));
}

void TestPresetInfoList::announcedValue()
{
    // The order of the components matters: 3 then 7 stays 3, a held -1 is replaced by 5, and a
    // later -1 takes over again. Components with no records still count.
    QCOMPARE(listOf({QByteArray(), QByteArray()}, {3, 7}).announcedValue(), 3);
    PresetInfoList l;
    ByteReader r(QByteArray{});
    l.appendExtendedRecords(r, 0, -1);
    QCOMPARE(l.announcedValue(), -1);
    l.appendExtendedRecords(r, 0, 5);
    QCOMPARE(l.announcedValue(), 5);
    l.appendExtendedRecords(r, 0, -1);
    QCOMPARE(l.announcedValue(), -1);
}

void TestPresetInfoList::writesRecords()
{
    const QByteArray in = extendedRecord(0x02, 0, 3, 0, 1, 77, "ABCDEFGHIJKLMNOPQRSTUVW") +
                          extendedRecord(0x05, 1, 10, 0, 2, -1, "Bank one");
    const PresetInfoList l = listOf({in}, {0});
    const QByteArray ext = l.toExtendedRecords();
    QCOMPARE(ext.size(), 64);
    // Reading and writing back is lossless for extended records, including the full-width name and
    // the flags.
    QCOMPARE(ext, in);
    QCOMPARE(quint8(ext[0]), quint8(0x02));
    // Only entries in bank 0 make basic records.
    const QByteArray basic = l.toBasicRecords();
    QCOMPARE(basic, basicRecord(3, 0, 1, "ABCDEFGHIJKLMNOPQRSTUVW"));
    // The sole entry is in bank 1, so nothing is left to write.
    const PresetInfoList bank1 = listOf({extendedRecord(0, 1, 0, 1, 0, 0, "X")}, {0});
    QVERIFY(bank1.toBasicRecords().isEmpty());
}

void TestPresetInfoList::encoderMapping()
{
    QByteArray records;
    for (int k = 0; k < 226; ++k) {
        QByteArray r;
        // Six bytes per record: slot, bank and a 32-bit value. Bank becomes 1 from k = 200 on, so
        // record 201 carries bank 1 and value 1201.
        ByteWriter(&r).u8(quint8(k)).u8(quint8(k / 200)).u32(quint32(1000 + k));
        records += r;
    }
    const auto m = encoderPresetMappingFromRecords(records);
    QCOMPARE(m.size(), 226);
    // The position is split in steps of 15, with high starting at 1: 15 carries into middle, and
    // 225 = 15 * 15 carries into high.
    QCOMPARE(int(m[0].high), 1);
    QCOMPARE(int(m[0].middle), 0);
    QCOMPARE(int(m[0].low), 0);
    QCOMPARE(int(m[15].high), 1);
    QCOMPARE(int(m[15].middle), 1);
    QCOMPARE(int(m[15].low), 0);
    QCOMPARE(int(m[225].high), 2);
    QCOMPARE(int(m[225].middle), 0);
    QCOMPARE(int(m[225].low), 0);
    QCOMPARE(m[201].index, Index(201, false, 1));
    QCOMPARE(m[201].value, 1201u);
    QCOMPARE(m[201].toRecord(), records.mid(201 * 6, 6));
    // Ten bytes hold one whole record and four bytes of a second, which must fail rather than be
    // dropped.
    QVERIFY_EXCEPTION_THROWN(encoderPresetMappingFromRecords(records.left(10)), SplitOffParseFailed);
}

void TestPresetInfoList::manufacturerTable()
{
    const QByteArray t = manufacturerTableBytes({{QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("Kelvorn")},
                                                 {QStringLiteral("x"), QString(40, QLatin1Char('n'))}});
    // Two header bytes, the second being the count, then 42 bytes per record: 10 for the id and 32
    // for the name.
    QCOMPARE(t.size(), 2 + 2 * 42);
    QCOMPARE(quint8(t[0]), quint8(1));
    QCOMPARE(quint8(t[1]), quint8(2));
    // An id keeps at most nine characters, so its tenth byte stays zero; twelve letters are cut to
    // "ABCDEFGHI".
    QCOMPARE(t.mid(2, 10), QByteArray("ABCDEFGHI") + QByteArray(1, '\0'));
    QCOMPARE(t.mid(12, 32), QByteArray("Kelvorn") + QByteArray(25, '\0'));
    // The second record starts at 2 + 42 = 44 and its name 10 bytes later. Unlike an id, a name
    // may fill its field with no closing zero.
    QCOMPARE(t.mid(44 + 10, 32), QByteArray(32, 'n'));

    // 255 records still fit the count byte; 256 would wrap it to 0.
    QVector<QPair<QString, QString>> many(255, {QStringLiteral("id"), QStringLiteral("name")});
    QCOMPARE(quint8(manufacturerTableBytes(many)[1]), quint8(255));
    many.append({QStringLiteral("id"), QStringLiteral("name")});
    QVERIFY_EXCEPTION_THROWN(manufacturerTableBytes(many), TreeExportFailure);
}

void TestPresetInfoList::latin1Names_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // Empty text is Intermediate so that a user can clear a field while typing, as QValidator
    // defines that state.
    QTest::newRow("empty") << QString() << int(QValidator::Intermediate);
    QTest::newRow("latin1") << QStringLiteral("Caf\u00e9") << int(QValidator::Acceptable);
    QTest::newRow("outside latin1") << QStringLiteral("\u20ac") << int(QValidator::Invalid);
    // The maximum itself is excluded: with 23 passed in, 22 characters is the longest accepted
    // text.
    QTest::newRow("exactly max") << QString(23, QLatin1Char('a')) << int(QValidator::Invalid);
    QTest::newRow("below max") << QString(22, QLatin1Char('a')) << int(QValidator::Acceptable);
}

void TestPresetInfoList::latin1Names()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QCOMPARE(int(latin1NameState(text, 23)), state);
}

HALCYRA_TEST_MAIN(TestPresetInfoList)
#include "tst_presetinfolist.moc"
