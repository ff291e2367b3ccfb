/*
 * Feeds hand-built notification payloads to processNotification and checks which devices have them
 * applied. The return value says whether a notification was taken; the stored extensions and the
 * device type are then compared, since a refused notification must leave both as they were.
 */
#include <QtTest>

#include "pxl/devices/devicenotificationprocuniversal.h"
#include "support/devicedatafixture.h"
#include "support/testmain.h"

using Pxl::DeviceNotificationProcUniversal;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class TestNotificationProcUniversal : public QObject
{
    Q_OBJECT
private slots:
    void acceptsOnlyDevicesThatSendNotifications_data();
    void acceptsOnlyDevicesThatSendNotifications();
    void ignoredNotificationLogsTheDevice();
};

void TestNotificationProcUniversal::acceptsOnlyDevicesThatSendNotifications_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("taken");
    QTest::newRow("type 154, old firmware") << 154 << "0.100.9.9" << false;
    QTest::newRow("type 154, 0.101") << 154 << "0.101.0.0" << true;
    QTest::newRow("type 176, any firmware") << 176 << "0.0.0.1" << true;
    QTest::newRow("other type, 1.0.2.2") << 0x0b0 + 1 << "1.0.2.2" << false;
    QTest::newRow("other type, 1.0.2.3") << 0x0b0 + 1 << "1.0.2.3" << true;
}

void TestNotificationProcUniversal::acceptsOnlyDevicesThatSendNotifications()
{
    QFETCH(int, type);
    QFETCH(QString, firmware);
    QFETCH(bool, taken);

    Pxa::DeviceData data = device(quint16(type), firmware.toLatin1().constData());
    QVector<QByteArray> ext{hex("01 04 02 00")};
    DeviceNotificationProcUniversal proc;
    // Flags 0x81: no entry, one input record.
    QCOMPARE(proc.processNotification(hex("8100 01 04 07 00"), data, ext), taken);
    // The payload's record has the type and length of the stored one and differs only in its third
    // byte, 07 against 02, so that byte shows whether it was applied.
    QCOMPARE(ext.at(0), taken ? hex("01 04 07 00") : hex("01 04 02 00"));
    QCOMPARE(data.deviceTypeId(), quint16(type));
}

void TestNotificationProcUniversal::ignoredNotificationLogsTheDevice()
{
    Pxa::DeviceData data = device(0x0155, "1.0.2.2");
    QVector<QByteArray> ext;
    DeviceNotificationProcUniversal proc;
    // Must come before the call; the test also fails if this message never arrives.
    QTest::ignoreMessage(QtDebugMsg, "Ignoring Pxa::DeviceData notification from dti 0x155 FW version: 1.0.2.2");
    QVERIFY(!proc.processNotification(hex("0000") + QByteArray(68, 'x'), data, ext));
    QCOMPARE(data.deviceTypeId(), quint16(0x0155));
}

HALCYRA_TEST_MAIN(TestNotificationProcUniversal)
#include "tst_notificationprocuniversal.moc"
