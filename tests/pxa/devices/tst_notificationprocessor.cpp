/*
 * Feeds hand-built notifications to the device notification processor and compares the device data
 * and stored extensions it leaves behind. A notification is two flag bytes, then either a 68-byte
 * device entry or a run of records, each made of a tag, a length that counts these two bytes as
 * well, and a value. Records change either fields of the device data or the stored record with the
 * same tag. Many cases end with a PIN record as a probe: if its flag stays clear, processing
 * stopped before reaching it.
 */
#include <QtTest>

#include "pxa/devices/devicenotificationprocessor.h"
#include "support/testmain.h"

using namespace Pxa;

namespace {

// Turns spaced hex text into bytes. The spaces only separate records or fields for the reader: "01
// 04 02 00" gives four bytes.
QByteArray notificationProcessorHex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Makes the base class usable on its own by passing everything straight to applyNotification(), so
// the tests see its result with nothing added.
class Processor : public DeviceNotificationProcessor
{
public:
    bool processNotification(const QByteArray &payload, DeviceData &data, QVector<QByteArray> &ext) override
    {
        return applyNotification(payload, data, ext);
    }
};

// Stored extensions of component 0: input (tag 1), master gain (tag 3).
QByteArray storedExtensions()
{
    return notificationProcessorHex("01 04 02 00") + notificationProcessorHex("03 06 10 00 00 00");
}

// Two equal entries, so that a notification which replaces the device data shows as a count of 1
// and one that leaves it alone as 2. The name starts at byte 33 of an entry.
DeviceData twoComponents()
{
    DeviceData d;
    QByteArray e(68, 0);
    e[33] = 'A';
    d.append(e);
    d.append(e);
    return d;
}

} // namespace

class TestNotificationProcessor : public QObject
{
    Q_OBJECT
private slots:
    void inputRecordOnly();
    void entryReplacesTheDeviceData();
    void unknownFlagsChangeNothing();
    void missingStoredRecordStopsTheRest();
    void pinAndLockFlags_data();
    void pinAndLockFlags();
    void zeroLengthEndsTheRecords();
    void identityRecord();
    void modelAndTag5Records();
    void storedRecordCannotBeReplaced_data();
    void storedRecordCannotBeReplaced();
};

void TestNotificationProcessor::inputRecordOnly()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions(), QByteArray("other")};
    Processor p;
    // With 81 00, as with 01 00 in other tests, the records follow the flags directly. The input
    // record changes its value from 02 to 05; the gain record and the second component's
    // extensions must come through untouched.
    QVERIFY(p.processNotification(notificationProcessorHex("8100") + notificationProcessorHex("01 04 05 00"), data, ext));
    QCOMPARE(data.count(), 2);
    QCOMPARE(ext.at(0), notificationProcessorHex("01 04 05 00") + notificationProcessorHex("03 06 10 00 00 00"));
    QCOMPARE(ext.at(1), QByteArray("other"));
}

// Flags 00 00 announce an entry. It takes the place of the whole list, so two entries become one,
// while the extensions stay as they were.
void TestNotificationProcessor::entryReplacesTheDeviceData()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions()};
    QByteArray entry(68, 0);
    entry.replace(33, 3, "New");
    Processor p;
    QVERIFY(p.processNotification(notificationProcessorHex("0000") + entry, data, ext));
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.name(), QStringLiteral("New"));
    QCOMPARE(ext.at(0), storedExtensions());
}

// Flags 03 00 are refused as a whole and the call returns false. The record behind them is well
// formed and would turn 02 into 05, so unchanged extensions prove that it was not applied.
void TestNotificationProcessor::unknownFlagsChangeNothing()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions()};
    Processor p;
    QTest::ignoreMessage(QtDebugMsg, "Skipping device data notification due to unknown crt flags: 0b11");
    QVERIFY(!p.processNotification(notificationProcessorHex("0300") + notificationProcessorHex("01 04 05 00"), data, ext));
    QCOMPARE(data.count(), 2);
    QCOMPARE(ext.at(0), storedExtensions());
}

// A record can only replace one that is stored already. The first that finds no counterpart ends
// the work, but what was applied before it stays, and the call still returns true.
void TestNotificationProcessor::missingStoredRecordStopsTheRest()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{notificationProcessorHex("01 04 02 00")};
    Processor p;
    QTest::ignoreMessage(QtWarningMsg,
                         "Failed to replace extension: not available. - Message may have been partially applied!");
    // Input, master gain (not stored), then PIN flags that must stay unapplied.
    const QByteArray records = notificationProcessorHex("01 04 07 00") + notificationProcessorHex("03 06 20 00 00 00") + notificationProcessorHex("0a 0e 05") + QByteArray(11, 0);
    QVERIFY(p.processNotification(notificationProcessorHex("0100") + records, data, ext));
    QCOMPARE(ext.at(0), notificationProcessorHex("01 04 07 00"));
    // PinSet is a bit number, hence the shift to get its mask.
    QVERIFY(!(data.flags() & (1u << DeviceData::PinSet)));
}

// The two low bits of the flags byte say which settings the record speaks about, the next two
// carry their values: bits 0 and 2 for the PIN, bits 1 and 3 for the lock. So 0x05 sets the PIN,
// 0x01 clears it, and 0x0C changes nothing because neither low bit is set.
void TestNotificationProcessor::pinAndLockFlags_data()
{
    QTest::addColumn<bool>("pinBefore");
    QTest::addColumn<bool>("lockedBefore");
    QTest::addColumn<int>("flagsByte");
    QTest::addColumn<bool>("pin");
    QTest::addColumn<bool>("locked");
    QTest::newRow("0b0101 sets the PIN bit") << false << false << 0x05 << true << false;
    QTest::newRow("0b1010 sets the lock bit") << false << false << 0x0A << false << true;
    QTest::newRow("0b0010 clears the lock bit") << true << true << 0x02 << true << false;
    QTest::newRow("0b0001 clears the PIN bit") << true << true << 0x01 << false << true;
    QTest::newRow("values without their bits") << false << false << 0x0C << false << false;
}

void TestNotificationProcessor::pinAndLockFlags()
{
    QFETCH(bool, pinBefore);
    QFETCH(bool, lockedBefore);
    QFETCH(int, flagsByte);
    QFETCH(bool, pin);
    QFETCH(bool, locked);
    DeviceData data = twoComponents();
    data.setFlag(DeviceData::PinSet, pinBefore);
    data.setFlag(DeviceData::UiLocked, lockedBefore);
    QVector<QByteArray> ext{storedExtensions()};
    // Two header bytes and twelve of value make the 14 that the length 0x0e announces. The flags
    // are the first byte of the value.
    QByteArray record = notificationProcessorHex("0a 0e") + QByteArray(12, 0);
    record[2] = char(flagsByte);
    Processor p;
    QVERIFY(p.processNotification(notificationProcessorHex("0100") + record, data, ext));
    QCOMPARE(bool(data.flags() & (1u << DeviceData::PinSet)), pin);
    QCOMPARE(bool(data.flags() & (1u << DeviceData::UiLocked)), locked);
}

// Since a length includes its own two header bytes, a length of 0 would not move the reader
// forward. It counts as the end of the records, so the valid input record behind it is not
// applied, and the call still succeeds.
void TestNotificationProcessor::zeroLengthEndsTheRecords()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions()};
    Processor p;
    QVERIFY(p.processNotification(notificationProcessorHex("0100") + notificationProcessorHex("05 00") + notificationProcessorHex("01 04 09 00"), data, ext));
    QCOMPARE(ext.at(0), storedExtensions());
}

void TestNotificationProcessor::identityRecord()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions()};
    // Features 0x00000005, type 0x0123, serial 0x0456, vendor 0x07; a short
    // record reads as far as it goes.
    Processor p;
    // The length 0x0b is 11: two header bytes, then 4, 2, 2 and 1 bytes. Numbers have their lowest
    // byte first, so 23 01 reads as 0x0123.
    QVERIFY(p.processNotification(notificationProcessorHex("0100") + notificationProcessorHex("02 0b 05000000 2301 5604 07"), data, ext));
    QCOMPARE(int(data.deviceTypeId()), 0x0123);
    QCOMPARE(int(data.pcbSerialNumber()), 0x0456);
    QCOMPARE(data.hardwareOptions(), 5u);
    QCOMPARE(int(data.vendorId()), 7);
    QCOMPARE(data.count(), 2);
}

void TestNotificationProcessor::modelAndTag5Records()
{
    // Stored: input, model (tag 4, 50 bytes), tag 5 (66 bytes), in this order.
    QByteArray model(50, 0);
    model[0] = 4;
    model[1] = 50;
    model.replace(2, 3, "Old");
    const QByteArray tag5 = notificationProcessorHex("0542") + QByteArray(64, 'o');
    const QByteArray stored = notificationProcessorHex("01 04 02 00") + model + tag5;
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{stored};

    // The notification sends tag 5 first and a cut model record: records
    // are applied in their fixed order, a short one as far as it goes with
    // the rest zero, and both replace their stored record whole.
    QByteArray newTag5 = notificationProcessorHex("0542") + QByteArray(64, 'n');
    // The cut record has 2 + 3 + 21 + 2 + 2 = 30 bytes, which is 0x1e. The bytes 34 12 at offset
    // 26 are the model id 0x1234, logged below as 4660.
    QByteArray newModel = notificationProcessorHex("041e") + QByteArray("Mk2") + QByteArray(21, 0) + notificationProcessorHex("3412") + notificationProcessorHex("ffff");
    QCOMPARE(newModel.size(), 30);
    QByteArray expectedModel = newModel + QByteArray(20, 0);
    expectedModel[1] = 50; // stored with its full length
    Processor p;
    QTest::ignoreMessage(QtDebugMsg, "Setting modelName: Mk2 modelId: 4660");
    QVERIFY(p.processNotification(notificationProcessorHex("8100") + newTag5 + newModel, data, ext));
    // Each record keeps its stored position, whatever order the notification used, and the 30-byte
    // model is filled up to 50 so that the tag 5 record behind it does not move.
    QCOMPARE(ext.at(0), notificationProcessorHex("01 04 02 00") + expectedModel + newTag5);
    QCOMPARE(data.count(), 2);
}

// Every row puts a PIN record last, behind one that cannot be stored. The column "after" holds the
// extensions expected then: input records before the failure show their new value, the failing
// record its old bytes.
void TestNotificationProcessor::storedRecordCannotBeReplaced_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("after");
    const QByteArray gain = notificationProcessorHex("03 06 20 00 01 00");
    const QByteArray pin = notificationProcessorHex("0a 0e 05") + QByteArray(11, 0);
    QTest::newRow("stored gain record of another size")
        << (notificationProcessorHex("01 04 02 00") + notificationProcessorHex("03 08 10 00 00 00 00 00")) << (notificationProcessorHex("01 04 07 00") + gain + pin)
        << "size mismatch" << (notificationProcessorHex("01 04 07 00") + notificationProcessorHex("03 08 10 00 00 00 00 00"));
    // The stored gain record claims 6 bytes but only 4 are there, so it cannot be overwritten even
    // though tag and length agree.
    QTest::newRow("stored gain record cut off")
        << (notificationProcessorHex("01 04 02 00") + notificationProcessorHex("03 06 10 00")) << (notificationProcessorHex("01 04 07 00") + gain + pin)
        << "current value incomplete" << (notificationProcessorHex("01 04 07 00") + notificationProcessorHex("03 06 10 00"));
    QTest::newRow("stored tag 5 of another size")
        << (notificationProcessorHex("05 04 00 00")) << (notificationProcessorHex("05 42") + QByteArray(64, 'n') + pin) << "size mismatch"
        << notificationProcessorHex("05 04 00 00");
    QTest::newRow("no stored extensions at all")
        << QByteArray() << (notificationProcessorHex("04 32") + QByteArray(48, 0) + pin) << "not available" << QByteArray();
}

void TestNotificationProcessor::storedRecordCannotBeReplaced()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, records);
    QFETCH(QString, reason);
    QFETCH(QByteArray, after);
    DeviceData data = twoComponents();
    QVector<QByteArray> ext;
    // The row without stored extensions needs a list with no element at all, not one holding an
    // empty array.
    if (!stored.isEmpty())
        ext.append(stored);
    Processor p;
    const QString warning =
        QStringLiteral("Failed to replace extension: %1. - Message may have been partially applied!").arg(reason);
    QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    // Still taken: what came before stays applied, the PIN flags after it not.
    QVERIFY(p.processNotification(notificationProcessorHex("0100") + records, data, ext));
    // value(0) yields an empty array when the list has no element, which is what the last row
    // expects.
    QCOMPARE(ext.value(0), after);
    QVERIFY(!(data.flags() & (1u << DeviceData::PinSet)));
}

HALCYRA_TEST_MAIN(TestNotificationProcessor)
#include "tst_notificationprocessor.moc"
