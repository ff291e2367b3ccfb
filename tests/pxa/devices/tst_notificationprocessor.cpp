#include <QtTest>

#include "pxa/devices/devicenotificationprocessor.h"

using namespace Pxa;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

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
    return hex("01 04 02 00") + hex("03 06 10 00 00 00");
}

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
};

void TestNotificationProcessor::inputRecordOnly()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions(), QByteArray("other")};
    Processor p;
    QVERIFY(p.processNotification(hex("8100") + hex("01 04 05 00"), data, ext));
    QCOMPARE(data.count(), 2);
    QCOMPARE(ext.at(0), hex("01 04 05 00") + hex("03 06 10 00 00 00"));
    QCOMPARE(ext.at(1), QByteArray("other"));
}

void TestNotificationProcessor::entryReplacesTheDeviceData()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions()};
    QByteArray entry(68, 0);
    entry.replace(33, 3, "New");
    Processor p;
    QVERIFY(p.processNotification(hex("0000") + entry, data, ext));
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.name(), QStringLiteral("New"));
    QCOMPARE(ext.at(0), storedExtensions());
}

void TestNotificationProcessor::unknownFlagsChangeNothing()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions()};
    Processor p;
    QTest::ignoreMessage(QtDebugMsg, "Skipping device data notification due to unknown crt flags: 0b11");
    QVERIFY(!p.processNotification(hex("0300") + hex("01 04 05 00"), data, ext));
    QCOMPARE(data.count(), 2);
    QCOMPARE(ext.at(0), storedExtensions());
}

void TestNotificationProcessor::missingStoredRecordStopsTheRest()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{hex("01 04 02 00")};
    Processor p;
    QTest::ignoreMessage(QtWarningMsg,
                         "Failed to replace extension: not available. - Message may have been partially applied!");
    // Input, master gain (not stored), then PIN flags that must stay unapplied.
    const QByteArray records = hex("01 04 07 00") + hex("03 06 20 00 00 00") + hex("0a 0e 05") + QByteArray(11, 0);
    QVERIFY(p.processNotification(hex("0100") + records, data, ext));
    QCOMPARE(ext.at(0), hex("01 04 07 00"));
    QVERIFY(!(data.flags() & (1u << DeviceData::PinSet)));
}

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
    QByteArray record = hex("0a 0e") + QByteArray(12, 0);
    record[2] = char(flagsByte);
    Processor p;
    QVERIFY(p.processNotification(hex("0100") + record, data, ext));
    QCOMPARE(bool(data.flags() & (1u << DeviceData::PinSet)), pin);
    QCOMPARE(bool(data.flags() & (1u << DeviceData::UiLocked)), locked);
}

void TestNotificationProcessor::zeroLengthEndsTheRecords()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions()};
    Processor p;
    QVERIFY(p.processNotification(hex("0100") + hex("05 00") + hex("01 04 09 00"), data, ext));
    QCOMPARE(ext.at(0), storedExtensions());
}

void TestNotificationProcessor::identityRecord()
{
    DeviceData data = twoComponents();
    QVector<QByteArray> ext{storedExtensions()};
    // Features 0x00000005, type 0x0123, serial 0x0456, vendor 0x07; a short
    // record reads as far as it goes.
    Processor p;
    QVERIFY(p.processNotification(hex("0100") + hex("02 0b 05000000 2301 5604 07"), data, ext));
    QCOMPARE(int(data.deviceTypeId()), 0x0123);
    QCOMPARE(int(data.pcbSerialNumber()), 0x0456);
    QCOMPARE(data.hardwareOptions(), 5u);
    QCOMPARE(int(data.vendorId()), 7);
    QCOMPARE(data.count(), 2);
}

QTEST_GUILESS_MAIN(TestNotificationProcessor)
#include "tst_notificationprocessor.moc"
