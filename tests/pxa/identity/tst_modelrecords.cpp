/*
 * Builds raw model records (type byte, length byte, content) by hand and checks how they are found
 * and read, and how device identities turn into text. Qt Test runs a slot once per row of the slot
 * with the same name plus _data, and QFETCH picks columns by name, so names and types must agree
 * on both sides. The last test joins both subjects: a device entry and a list of elements become
 * one identity.
 */
#include <QtTest>

#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/identity/modelrecords.h"
#include "support/testmain.h"

namespace {

// A model-information record laid out by hand: type 4, length, 24-byte name,
// model id at 26, then filler up to the length.
QByteArray modelRecord(const QByteArray &name, quint16 modelId, int length = 50)
{
    QByteArray r(length, '\0');
    r[0] = 4;
    r[1] = char(length);
    for (int i = 0; i < name.size() && 2 + i < length; ++i)
        r[2 + i] = name[i];
    // Written after the name, so a name over 24 characters loses bytes 26 and 27 to the id. A
    // 27-byte record has room for the low byte only.
    if (length > 26)
        r[26] = char(modelId & 0xFF);
    if (length > 27)
        r[27] = char(modelId >> 8);
    for (int i = 28; i < length; ++i)
        r[i] = char(0xC0 + (i & 0xF));
    return r;
}

QByteArray otherRecord(quint8 type, int length)
{
    QByteArray r(length, char(0x55));
    r[0] = char(type);
    r[1] = char(length);
    return r;
}

} // namespace

class TestModelRecords : public QObject
{
    Q_OBJECT

private slots:
    void identityTexts()
    {
        QCOMPARE(Pxa::DeviceIdentity(1, 176, {18}).toString(), QStringLiteral("0x01:00b0:0012"));
        QCOMPARE(Pxa::formatDeviceIdentity(1, 176, 18), QStringLiteral("0x01:00b0:0012"));
        // 257 (0x101) is expected to print 0000 instead of its model id 18, while 176 above and
        // 0x111 below keep theirs.
        QCOMPARE(Pxa::DeviceIdentity(1, 257, {18}).toString(), QStringLiteral("0x01:0101:0000"));
        QCOMPARE(Pxa::DeviceIdentity(1, 257, {}).toString(), QStringLiteral("0x??:????:????"));
        QCOMPARE(Pxa::DeviceIdentity(1, 257, {}).firstModelId(), quint16(0xFFFF));
        // The digit counts are minimum widths: larger numbers get longer and are not cut.
        QCOMPARE(Pxa::formatDeviceIdentity(0x1ff, 0x12345, 0xabcde), QStringLiteral("0x1ff:12345:abcde"));
        QCOMPARE(Pxa::deviceIdentityStrings(Pxa::DeviceIdentity(4, 0x111, {1, 0xFFFF})),
                 (QStringList{"0x04:0111:0001", "0x04:0111:ffff"}));
        QVERIFY(Pxa::deviceIdentityStrings(Pxa::DeviceIdentity()).isEmpty());
    }

    void modelFields_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("modelId");
        QTest::addColumn<QString>("name");

        QTest::newRow("after other record") << otherRecord(5, 6) + modelRecord("DA 4x", 0x1234) << 50 << 0x1234
                                            << "DA 4x";
        // A length of 0 gives no step to the next record, so the type 4 record behind it must stay
        // unfound.
        QTest::newRow("zero-length first record") << otherRecord(7, 0) + modelRecord("X", 1) << 0 << 0xFFFF << "";
        // The record claims 50 bytes but only 40 are left, so it counts as absent, not as a
        // shorter one.
        QTest::newRow("runs past end") << otherRecord(5, 4) + modelRecord("X", 1).left(40) << 0 << 0xFFFF << "";
        // Byte 27 does not exist here, so of 0x2211 only the low byte 0x11 can be read.
        QTest::newRow("short record") << modelRecord("X", 0x2211, 27) << 27 << 0x0011 << "X";
        // The name fills bytes 2 to 25 with no terminating zero, so reading must stop at the id by
        // count.
        QTest::newRow("full 24-char name") << modelRecord(QByteArray(24, 'n'), 7) << 50 << 7
                                           << QString(24, QLatin1Char('n'));
        // A type 4 record without content still counts as found: its id reads 0, not the 0xFFFF
        // that stands for no record.
        QTest::newRow("header-only element") << otherRecord(4, 2) << 2 << 0 << "";
        QTest::newRow("one byte") << QByteArray(1, '\x04') << 0 << 0xFFFF << "";
        QTest::newRow("empty") << QByteArray() << 0 << 0xFFFF << "";
        QTest::newRow("later record overwrites")
            << modelRecord("A", 1) + modelRecord("B", 2) << 50 << 2 << "B";
    }
    void modelFields()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, length);
        QFETCH(int, modelId);
        QFETCH(QString, name);
        const QVector<QByteArray> elements{element};
        QCOMPARE(Pxa::modelInfoLength(elements, 0), length);
        QCOMPARE(int(Pxa::modelIdOf(elements, 0)), modelId);
        QCOMPARE(Pxa::modelNameOf(elements, 0), name);
        // Components past the end read as empty elements.
        QCOMPARE(Pxa::modelInfoLength(elements, 1), 0);
        QCOMPARE(int(Pxa::modelIdOf(elements, 5)), 0xFFFF);
    }

    void longRecordCopiesFifty()
    {
        const QByteArray record = modelRecord("Long", 9, 60);
        const QByteArray copy = Pxa::modelInfoElement({record}, 0);
        QCOMPARE(copy.size(), 50);
        // Only the copy is capped; its length byte still says 60.
        QCOMPARE(copy, record.left(50));
        QCOMPARE(Pxa::modelInfoElement({}, 0), QByteArray(50, '\0'));
    }

    void summary_data()
    {
        QTest::addColumn<QVector<QByteArray>>("elements");
        QTest::addColumn<QString>("summary");
        QTest::newRow("one") << QVector<QByteArray>{modelRecord("X", 1)} << "X";
        // The ids differ, 1 and 2, yet the two are grouped: the name decides.
        QTest::newRow("two alike") << QVector<QByteArray>{modelRecord("X", 1), modelRecord("X", 2)} << "X (x2)";
        QTest::newRow("two differ") << QVector<QByteArray>{modelRecord("X", 1), modelRecord("Y", 1)} << "";
        QTest::newRow("none") << QVector<QByteArray>{} << " (x0)";
    }
    void summary()
    {
        QFETCH(QVector<QByteArray>, elements);
        QFETCH(QString, summary);
        QCOMPARE(Pxa::modelSummary(elements), summary);
    }

    void identityFromDeviceData()
    {
        QByteArray entry(68, '\0');
        entry[0] = char(176);
        entry[27] = 3;
        entry[65] = 1;
        Pxa::DeviceData data;
        data.append(entry);
        const Pxa::DeviceIdentity id
            = Pxa::DeviceIdentity::fromDeviceData(data, {modelRecord("A", 18), otherRecord(5, 4)});
        QCOMPARE(id.toString(), QStringLiteral("0x01:00b0:0012"));
        // The element without a type 4 record keeps its place in the list as 0xFFFF.
        QCOMPARE(id.modelIds, (QVector<quint16>{18, 0xFFFF}));
    }
};

HALCYRA_TEST_MAIN(TestModelRecords)
#include "tst_modelrecords.moc"
