/*
 * Checks the value types around a device's identity: firmware version numbers, 68-byte device data
 * entries, vendor ids and the identity derived from them. Entry lays out raw bytes by hand, dataOf
 * turns such entries into DeviceData, and the tests compare getters with those bytes and setters
 * with the bytes they leave behind. deviceModelRecord builds the component elements from which
 * DeviceIdentity::fromDeviceData takes its model ids. The tests share no data, so each can run
 * alone.
 */
#include <QtTest>

#include "pxa/core/metatypes.h"
#include "pxa/core/exception.h"
#include "pxa/identity/identityerrors.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/identity/firmwareversionnumber.h"
#include "pxa/identity/vendorid.h"
#include "support/testmain.h"

using Pxa::DeviceData;
using Pxa::DeviceIdentity;
using Pxa::FirmwareVersionNumber;
using Pxa::VendorId;

namespace {

// A 68-byte device data entry laid out by hand, field by field.
struct Entry
{
    QByteArray b = QByteArray(68, '\0');

    // Each setter returns the entry, so fields can be chained. The wider ones go through this one,
    // low byte first: u16(0, 0x01B0) leaves B0 01.
    Entry &u8(int at, quint8 v) { b[at] = char(v); return *this; }
    Entry &u16(int at, quint16 v) { return u8(at, quint8(v)).u8(at + 1, quint8(v >> 8)); }
    Entry &u32(int at, quint32 v) { return u16(at, quint16(v)).u16(at + 2, quint16(v >> 16)); }
    Entry &name(const QByteArray &n)
    {
        // Replaces as many bytes as it is given, so the entry stays at 68. No terminator is
        // written; a shorter name ends at the zeros from the start value, and more than 32 bytes
        // would run into the vendor byte at 65.
        b.replace(33, n.size(), n);
        return *this;
    }
};

// Entries keep their order, and the first one is what the plain getters read. An entry of another
// size makes append throw.
DeviceData dataOf(const QVector<QByteArray> &entries)
{
    DeviceData d;
    for (const QByteArray &e : entries)
        d.append(e);
    return d;
}

// A component data element holding a model-information record with the model id.
QByteArray deviceModelRecord(quint16 modelId, int length = 50)
{
    QByteArray r(length, '\0');
    r[0] = 4;
    r[1] = char(length);
    r.replace(2, 5, "Alpha");
    // A record too short for the model id gets just the part that fits: with length 27 the low
    // byte is written and the high byte is not.
    if (length > 26)
        r[26] = char(modelId & 0xFF);
    if (length > 27)
        r[27] = char(modelId >> 8);
    return r;
}

QString debugText(VendorId id)
{
    QString s;
    // QDebug puts a space after what it prints, which the trimming takes off.
    QDebug(&s) << id;
    return s.trimmed();
}

} // namespace

// QtTest runs a slot named with _data first and then calls the slot of the same name without it
// once per row.
class TestDevice : public QObject
{
    Q_OBJECT

private slots:
    void firmwarePacking();
    void firmwareDisplay_data();
    void firmwareDisplay();
    void firmwareFromText_data();
    void firmwareFromText();
    void firmwareOrdering_data();
    void firmwareOrdering();
    void firmwareMetaType();

    void entryFields();
    void addressFields();
    void netmask_data();
    void netmask();
    void nameRule_data();
    void nameRule();
    void setNameWritesWholeField();
    void illegalNamesLeaveDataUnchanged_data();
    void illegalNamesLeaveDataUnchanged();
    void bitWrites();
    void copiesAreIndependent();
    void entrySizeIsChecked();
    void components();
    void compareEntries();
    void uniformFirmware();
    void emptyDataIsHarmless();

    void vendorId();

    void identityText_data();
    void identityText();
    void identityEquality();
    void identityFromDeviceData();
    void identityModelRecordWalk_data();
    void identityModelRecordWalk();
    void identityIncompleteComponents();
};

void TestDevice::firmwarePacking()
{
    // The major number sits in the highest byte and the build in the lowest.
    const FirmwareVersionNumber v = FirmwareVersionNumber::fromUInt32(0x01020304);
    QCOMPARE(v.major(), 1);
    QCOMPARE(v.minor(), 2);
    QCOMPARE(v.patch(), 3);
    QCOMPARE(v.build(), 4);
    QCOMPARE(v.toUInt32(), 0x01020304u);
    QCOMPARE(v.toString(), QStringLiteral("1.2.3.4"));
    // Bytes above 127 show that no part is taken for a negative number.
    QCOMPARE(FirmwareVersionNumber::fromUInt32(0xFFFEFDFC).toString(), QStringLiteral("255.254.253.252"));
    QCOMPARE(FirmwareVersionNumber(255, 254, 253, 252).toUInt32(), 0xFFFEFDFCu);
    QVERIFY(!FirmwareVersionNumber().isValid());
    QCOMPARE(FirmwareVersionNumber().toString(), QStringLiteral("-1.-1.-1.-1"));
}

void TestDevice::firmwareDisplay_data()
{
    // The build number alone decides the suffix: none up to 99, beta from 100 to 127, DEV from 128
    // on. The rows sit on both sides of each border.
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("text");
    QTest::newRow("release") << 99 << "1.0.6.99";
    QTest::newRow("first beta") << 100 << "1.0.6.100-beta";
    QTest::newRow("last beta") << 127 << "1.0.6.127-beta";
    QTest::newRow("first dev") << 128 << "1.0.6.128-DEV";
    QTest::newRow("last dev") << 255 << "1.0.6.255-DEV";
}

void TestDevice::firmwareDisplay()
{
    QFETCH(int, build);
    QFETCH(QString, text);
    QCOMPARE(FirmwareVersionNumber(1, 0, 6, build).toDisplayString(), text);
}

void TestDevice::firmwareFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("parts");
    QTest::addColumn<bool>("valid");
    QTest::newRow("four parts") << "10.0.6.127" << QList<int>{10, 0, 6, 127} << true;
    // With a wrong number of pieces nothing is taken over and all parts stay -1. With four pieces
    // each is converted by itself; an unreadable one becomes 0, and the major number is set to -1
    // to mark the whole as invalid.
    QTest::newRow("three parts") << "1.2.3" << QList<int>{-1, -1, -1, -1} << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << QList<int>{-1, -1, -1, -1} << false;
    QTest::newRow("not a number") << "1.x.3.4" << QList<int>{-1, 0, 3, 4} << false;
    QTest::newRow("empty") << "" << QList<int>{-1, -1, -1, -1} << false;
    QTest::newRow("empty piece") << "1..3.4" << QList<int>{-1, 0, 3, 4} << false;
}

void TestDevice::firmwareFromText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, parts);
    QFETCH(bool, valid);
    const FirmwareVersionNumber v(text);
    QCOMPARE((QList<int>{v.major(), v.minor(), v.patch(), v.build()}), parts);
    QCOMPARE(v.isValid(), valid);
}

void TestDevice::firmwareOrdering_data()
{
    QTest::addColumn<FirmwareVersionNumber>("a");
    QTest::addColumn<FirmwareVersionNumber>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("patch beats build") << FirmwareVersionNumber(1, 2, 10, 0) << FirmwareVersionNumber(1, 2, 9, 255) << 1;
    QTest::newRow("major beats all") << FirmwareVersionNumber(2, 0, 0, 0) << FirmwareVersionNumber(1, 255, 255, 255) << 1;
    QTest::newRow("build") << FirmwareVersionNumber(1, 0, 4, 0) << FirmwareVersionNumber(1, 0, 4, 1) << -1;
    QTest::newRow("defaults") << FirmwareVersionNumber() << FirmwareVersionNumber() << 0;
    // The unset parts are -1, so a default version sorts before 0.0.0.0.
    QTest::newRow("default below zero") << FirmwareVersionNumber() << FirmwareVersionNumber(0, 0, 0, 0) << -1;
    QTest::newRow("equal") << FirmwareVersionNumber(QStringLiteral("3.1.4.1")) << FirmwareVersionNumber(3, 1, 4, 1) << 0;
}

void TestDevice::firmwareOrdering()
{
    QFETCH(FirmwareVersionNumber, a);
    QFETCH(FirmwareVersionNumber, b);
    QFETCH(int, order);
    // One expected order checks all the operators, so they cannot contradict each other. The last
    // line swaps the sides.
    QCOMPARE(a == b, order == 0);
    QCOMPARE(a != b, order != 0);
    QCOMPARE(a < b, order < 0);
    QCOMPARE(a <= b, order <= 0);
    QCOMPARE(a > b, order > 0);
    QCOMPARE(a >= b, order >= 0);
    QCOMPARE(b < a, order > 0);
}

void TestDevice::firmwareMetaType()
{
    // The library registers its types once, as the program does at start-up.
    Pxa::registerMetaTypes();
    QVERIFY(QMetaType::type("Pxa::FirmwareVersionNumber") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("Pxa::DeviceTypeId") != QMetaType::UnknownType);
    const QVariant v = QVariant::fromValue(FirmwareVersionNumber(1, 2, 3, 4));
    QCOMPARE(v.value<FirmwareVersionNumber>(), FirmwareVersionNumber(1, 2, 3, 4));
}

void TestDevice::entryFields()
{
    Entry e;
    // The fields get values that differ from one another, so a getter reading a wrong offset shows
    // up. 0x0100067F is 1, 0, 6 and 0x7F = 127.
    e.u16(0, 0x01B0).u8(2, 16).u8(3, 0x3D).u32(4, 0x0100067F).u16(8, 40123).u16(10, 0x8006).u16(12, 0x0001)
        .u32(22, 0x00000106).u8(26, 7).u8(27, 2).u8(28, 3).u8(65, 4).name("Stage Left");
    e.b[29] = char(0x5A); // reserved bytes are carried unchanged
    const DeviceData d = dataOf({e.b});
    QVERIFY(d.isValid());
    QCOMPARE(d.count(), 1);
    QCOMPARE(d.deviceTypeId(), Pxa::DeviceTypeId(0x01B0));
    QCOMPARE(d.netmaskPrefixLength(), quint8(16));
    QCOMPARE(d.diagnosticState(), quint8(0x3D));
    QCOMPARE(d.firmwareVersion(), FirmwareVersionNumber(1, 0, 6, 127));
    QCOMPARE(d.firmwareVersion().toDisplayString(), QStringLiteral("1.0.6.127-beta"));
    QCOMPARE(d.pcbSerialNumber(), quint16(40123));
    QCOMPARE(d.flags(), quint16(0x8006));
    QCOMPARE(d.typeLockBits(), quint16(1));
    QCOMPARE(d.hardwareOptions(), 0x106u);
    QCOMPARE(d.currentPresetIndex(), quint8(7));
    QCOMPARE(d.ddeCount(), quint8(2));
    QCOMPARE(d.firmwareVariant(), quint8(3));
    QCOMPARE(d.name(), QStringLiteral("Stage Left"));
    QCOMPARE(d.vendorId(), VendorId(4));
    QCOMPARE(QByteArray(d.firstEntry(), 68), e.b);

    // A name that fills all 32 bytes has no terminator and 32 characters.
    const QByteArray full(32, 'N');
    QCOMPARE(dataOf({Entry().name(full).b}).name(), QString::fromLatin1(full));
    // Latin-1 decoding
    QCOMPARE(dataOf({Entry().name("B\xFChne").b}).name(), QStringLiteral("B\u00FChne"));
}

void TestDevice::addressFields()
{
    // 192.168.1.1 is 0xC0A80101: little-endian bytes 01 01 A8 C0.
    Entry e;
    e.u32(14, 0xC0A80101).u32(18, 0x0A000005);
    DeviceData d = dataOf({e.b});
    QCOMPARE(d.gateway(), QHostAddress(QStringLiteral("192.168.1.1")));
    QCOMPARE(d.staticIpAddress(), QHostAddress(QStringLiteral("10.0.0.5")));
    QVERIFY(!d.usesDhcp());

    d.setGateway(QHostAddress(QStringLiteral("172.16.0.254")));
    d.setStaticIpAddress(QHostAddress(QStringLiteral("0.0.0.0")));
    QCOMPARE(QByteArray(d.firstEntry() + 14, 8), QByteArray::fromHex("FE0010AC00000000"));
    QVERIFY(d.usesDhcp());
}

void TestDevice::netmask_data()
{
    QTest::addColumn<int>("prefix");
    QTest::addColumn<QString>("mask");
    // Prefixes 8 and 30 still give a mask, 7 and 31 give none, and 0 is read as 24. For 20, two
    // full bytes and the top four bits of the third make 255.255.240.0.
    QTest::newRow("0 stands for 24") << 0 << "255.255.255.0";
    QTest::newRow("7") << 7 << "";
    QTest::newRow("8") << 8 << "255.0.0.0";
    QTest::newRow("20") << 20 << "255.255.240.0";
    QTest::newRow("30") << 30 << "255.255.255.252";
    QTest::newRow("31") << 31 << "";
    QTest::newRow("255") << 255 << "";
}

void TestDevice::netmask()
{
    QFETCH(int, prefix);
    QFETCH(QString, mask);
    DeviceData d = dataOf({Entry().b});
    d.setNetmaskPrefixLength(quint8(prefix));
    // The byte is stored as given, whether or not it yields a mask; in particular 0 is not turned
    // into 24 in the entry.
    QCOMPARE(int(quint8(d.firstEntry()[2])), prefix);
    if (mask.isEmpty())
        QVERIFY(d.netmask().isNull());
    else
        QCOMPARE(d.netmask(), QHostAddress(mask));
}

void TestDevice::nameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("state");
    // An empty name is Intermediate, not Invalid, so an input field can be cleared while typing.
    // The longest name has 31 characters, which leaves one of the 32 bytes for the terminator.
    QTest::newRow("empty") << QString() << int(QValidator::Intermediate);
    QTest::newRow("one") << "A" << int(QValidator::Acceptable);
    QTest::newRow("31") << QString(31, QLatin1Char('x')) << int(QValidator::Acceptable);
    QTest::newRow("32") << QString(32, QLatin1Char('x')) << int(QValidator::Invalid);
    QTest::newRow("latin-1") << QStringLiteral("B\u00FChne \u00FF") << int(QValidator::Acceptable);
    // U+20AC lies above U+00FF, the last character Latin-1 has.
    QTest::newRow("euro sign") << QStringLiteral("5\u20AC") << int(QValidator::Invalid);
    QTest::newRow("outside BMP") << QStringLiteral("\U0001F3B5") << int(QValidator::Invalid);
}

void TestDevice::nameRule()
{
    QFETCH(QString, name);
    QFETCH(int, state);
    QCOMPARE(int(DeviceData::nameState(name)), state);
}

void TestDevice::setNameWritesWholeField()
{
    // The field is full of Q at first, so any byte that setName leaves behind is seen.
    DeviceData d = dataOf({Entry().name(QByteArray(32, 'Q')).b});
    const QString longest(31, QLatin1Char('L'));
    d.setName(longest);
    QCOMPARE(d.name(), longest);
    d.setName(QStringLiteral("B\u00FChne"));
    QCOMPARE(d.name(), QStringLiteral("B\u00FChne"));
    // Five bytes of name and 27 zeros fill the field. The escape ends before the h, since h is no
    // hex digit.
    QByteArray field("B\xFChne");
    field.append(QByteArray(27, '\0'));
    QCOMPARE(QByteArray(d.firstEntry() + 33, 32), field);
    QCOMPARE(d.firstEntry()[65], '\0'); // the vendor byte after the field is untouched
}

void TestDevice::illegalNamesLeaveDataUnchanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("32 characters") << QString(32, QLatin1Char('x'));
    QTest::newRow("not latin-1") << QStringLiteral("Amp \u0416");
}

void TestDevice::illegalNamesLeaveDataUnchanged()
{
    QFETCH(QString, name);
    DeviceData d = dataOf({Entry().name("Old").b});
    const QByteArray before(d.firstEntry(), 68);
    try {
        d.setName(name);
        // QFAIL returns from the test, so the comparison below runs only after the exception was
        // caught. It shows that the name is checked before any byte is written.
        QFAIL("no exception");
    } catch (const Pxa::IllegalDeviceName &e) {
        QCOMPARE(e.message(), QStringLiteral("Illegal device name \"%1\".").arg(name));
    }
    QCOMPARE(QByteArray(d.firstEntry(), 68), before);
}

void TestDevice::bitWrites()
{
    DeviceData d = dataOf({Entry().u16(10, 0x8001).u32(22, 0x80000000).b});
    // Setting bit 1 turns 0x8001 into 0x8003, and clearing bit 15 then leaves 0x0003; the other
    // bits have to stay as they are.
    d.setFlag(1, true);
    QCOMPARE(d.flags(), quint16(0x8003));
    d.setFlag(15, false);
    QCOMPARE(d.flags(), quint16(0x0003));
    d.setFlag(16, true); // not a bit of the field
    QCOMPARE(d.flags(), quint16(0x0003));
    d.setHardwareOption(8, true);
    QCOMPARE(d.hardwareOptions(), 0x80000100u);
    d.setHardwareOption(31, false);
    QCOMPARE(d.hardwareOptions(), 0x100u);
    QCOMPARE(QByteArray(d.firstEntry() + 22, 4), QByteArray::fromHex("00010000"));
    d.setVendorId(VendorId(49));
    QCOMPARE(quint8(d.firstEntry()[65]), quint8(49));
}

void TestDevice::copiesAreIndependent()
{
    const DeviceData original = dataOf({Entry().name("One").b});
    DeviceData copy = original;
    copy.setName(QStringLiteral("Two"));
    copy.setFlag(2, true);
    // Writing through the raw pointer must detach the copy just as the setters do, or the original
    // would change with it. Byte 0 is the low byte of the type id, hence 9.
    copy.mutableFirstEntry()[0] = 9;
    QCOMPARE(original.name(), QStringLiteral("One"));
    QCOMPARE(original.flags(), quint16(0));
    QCOMPARE(original.deviceTypeId(), Pxa::DeviceTypeId(0));
    QCOMPARE(copy.name(), QStringLiteral("Two"));
    QCOMPARE(copy.deviceTypeId(), Pxa::DeviceTypeId(9));
}

void TestDevice::entrySizeIsChecked()
{
    DeviceData d;
    // One byte too few and one too many. The refused entries are not kept either, so the data
    // stays empty.
    QVERIFY_EXCEPTION_THROWN(d.append(QByteArray(67, '\0')), Pxa::SplitOffParseFailed);
    QVERIFY_EXCEPTION_THROWN(d.append(QByteArray(69, '\0')), Pxa::SplitOffParseFailed);
    QVERIFY(!d.isValid());
}

void TestDevice::components()
{
    const DeviceData d = dataOf({Entry().name("A").u8(26, 1).b, Entry().name("B").u8(26, 2).b});
    QCOMPARE(d.count(), 2);
    const DeviceData second = d.componentData(1);
    QCOMPARE(second.count(), 1);
    QCOMPARE(second.name(), QStringLiteral("B"));
    QCOMPARE(second.currentPresetIndex(), quint8(2));
    // An index outside the entries gives empty data and no exception, for negative ones too.
    QVERIFY(!d.componentData(2).isValid());
    QVERIFY(!d.componentData(-1).isValid());
}

void TestDevice::compareEntries()
{
    const QByteArray first = Entry().name("Main").u16(10, 0x0102).u8(26, 5).b;
    {
        // A single entry has nothing to differ from and counts as equal throughout.
        const auto c = dataOf({first}).compareEntries();
        QVERIFY(c.namesEqual);
        QCOMPARE(c.flagDifferences, quint16(0));
        QVERIFY(c.currentPresetIndexEqual);
    }
    {
        // Bytes after the terminator do not take part in the name.
        Entry other;
        // The length 9 is spelled out because a plain C string would end at the embedded zero.
        other.name(QByteArray("Main\0junk", 9)).u16(10, 0x0106).u8(26, 5);
        const auto c = dataOf({first, other.b}).compareEntries();
        QVERIFY(c.namesEqual);
        QCOMPARE(c.flagDifferences, quint16(0x0004));
        QVERIFY(c.currentPresetIndexEqual);
    }
    {
        const QByteArray second = Entry().name("Main").u16(10, 0x0103).u8(26, 5).b;
        const QByteArray third = Entry().name("Mains").u16(10, 0x8102).u8(26, 6).b;
        // Differences to the first entry are collected over all the others: 0x0102 against 0x0103
        // gives 0x0001, against 0x8102 gives 0x8000, together 0x8001.
        const auto c = dataOf({first, second, third}).compareEntries();
        QVERIFY(!c.namesEqual);
        QCOMPARE(c.flagDifferences, quint16(0x8001));
        QVERIFY(!c.currentPresetIndexEqual);
    }
}

void TestDevice::uniformFirmware()
{
    const QByteArray a = Entry().u32(4, 0x01000400).b;
    const QByteArray b = Entry().u32(4, 0x01000401).b;
    QVERIFY(dataOf({a}).hasUniformFirmware());
    QVERIFY(dataOf({a, a, a}).hasUniformFirmware());
    // One differing entry is enough, even in the last place and just in the build number.
    QVERIFY(!dataOf({a, a, b}).hasUniformFirmware());
}

void TestDevice::emptyDataIsHarmless()
{
    DeviceData d;
    QVERIFY(!d.isValid());
    // Without entries there is no memory to point at, so a caller of firstEntry has to expect
    // null. The getters fall back to defaults, and the setters do nothing, without throwing.
    QVERIFY(d.firstEntry() == nullptr);
    QCOMPARE(d.name(), QString());
    QVERIFY(!d.firmwareVersion().isValid());
    d.setFlag(1, true);
    d.setName(QStringLiteral("x"));
    QVERIFY(!d.isValid());
}

void TestDevice::vendorId()
{
    QCOMPARE(VendorId(4).toString(), QStringLiteral("0x04"));
    QCOMPARE(VendorId(0xAB).toString(), QStringLiteral("0xab"));
    QCOMPARE(debugText(VendorId(4)), QStringLiteral("VendorId(0x04)"));
    QCOMPARE(debugText(VendorId(255)), QStringLiteral("VendorId(0xff)"));
    // 255 stands for no vendor and is also the default value, while 0 counts as a vendor that is
    // set.
    QCOMPARE(VendorId(255).displayText(), QStringLiteral("NOT SET"));
    QCOMPARE(VendorId().displayText(), QStringLiteral("NOT SET"));
    QCOMPARE(VendorId(10).displayText(), QStringLiteral("0x0a"));
    QVERIFY(!VendorId(255).isSet());
    QVERIFY(VendorId(0).isSet());
}

void TestDevice::identityText_data()
{
    QTest::addColumn<DeviceIdentity>("identity");
    QTest::addColumn<QString>("text");
    QTest::newRow("small type") << DeviceIdentity(1, 176, {18}) << "0x01:00b0:0012";
    QTest::newRow("first model only") << DeviceIdentity(0x31, 176, {0xBEEF, 2}) << "0x31:00b0:beef";
    // From the extended types on, here 257, the text shows model 0 whatever the ids are; 176 shows
    // the first id, 18 as 0012.
    QTest::newRow("extended type shows model 0") << DeviceIdentity(1, 257, {18}) << "0x01:0101:0000";
    // Without a model id the vendor and the type are hidden as well, though both are known.
    QTest::newRow("no model ids") << DeviceIdentity(4, 176, {}) << "0x??:????:????";
    QTest::newRow("default") << DeviceIdentity() << "0x??:????:????";
}

void TestDevice::identityText()
{
    QFETCH(DeviceIdentity, identity);
    QFETCH(QString, text);
    QCOMPARE(identity.toString(), text);
}

void TestDevice::identityEquality()
{
    const DeviceIdentity a(4, 176, {1});
    QCOMPARE(a, DeviceIdentity(4, 176, {1}));
    QVERIFY(a != DeviceIdentity(49, 176, {1}));
    QVERIFY(a != DeviceIdentity(4, 177, {1}));
    QVERIFY(a != DeviceIdentity(4, 176, {2}));
    // The whole list counts, not just the first id, although both identities give the same text.
    QVERIFY(a != DeviceIdentity(4, 176, {1, 1}));
    QVERIFY(a != DeviceIdentity(4, 176, {}));

    const DeviceIdentity none;
    QCOMPARE(int(none.vendor), 255);
    QCOMPARE(none.deviceTypeId, 0);
    QVERIFY(none.modelIds.isEmpty());
    // With no ids, 0xFFFF is returned, the same value an element without a readable model record
    // gets.
    QCOMPARE(none.firstModelId(), quint16(0xFFFF));

    QHash<DeviceIdentity, int> h;
    h.insert(a, 1);
    // Shares vendor, type and first id with the key above, so the two must be told apart by the
    // rest of the list.
    h.insert(DeviceIdentity(4, 176, {1, 1}), 2);
    QCOMPARE(h.value(DeviceIdentity(4, 176, {1})), 1);
    QCOMPARE(h.value(DeviceIdentity(4, 176, {1, 1})), 2);
    QVERIFY(!h.contains(DeviceIdentity(4, 176, {})));
}

void TestDevice::identityFromDeviceData()
{
    const DeviceData d = dataOf({Entry().u16(0, 176).u8(27, 1).u8(65, 4).b});
    // A record of another type first, then the model information.
    QByteArray element = QByteArray::fromHex("0104aa55") + deviceModelRecord(0x0102);
    const DeviceIdentity id = DeviceIdentity::fromDeviceData(d, {element, QByteArray()});
    QCOMPARE(id, DeviceIdentity(4, 176, {0x0102, 0xFFFF}));
    QCOMPARE(id.toString(), QStringLiteral("0x04:00b0:0102"));

    // Without a device entry the elements are ignored and the identity is the default one.
    QCOMPARE(DeviceIdentity::fromDeviceData(DeviceData(), {element}), DeviceIdentity());
    QCOMPARE(DeviceIdentity::fromDeviceData(d, {}), DeviceIdentity(4, 176, {}));
}

void TestDevice::identityModelRecordWalk_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("modelId");
    QTest::newRow("record") << deviceModelRecord(0x1234) << 0x1234;
    QTest::newRow("long record copies 50 bytes") << deviceModelRecord(0x1234, 60) << 0x1234;
    // The record ends after the low byte 0x34, so the high byte counts as 0.
    QTest::newRow("short record reads zeros") << deviceModelRecord(0x1234, 27) + QByteArray(4, '\0') << 0x0034;
    // A length of 0 would never move the walk forward, so it ends there and the good record behind
    // it is not reached.
    QTest::newRow("first record length 0") << QByteArray::fromHex("0500") + deviceModelRecord(7) << 0xFFFF;
    QTest::newRow("model record of length 0") << QByteArray::fromHex("0400") + deviceModelRecord(7) << 0xFFFF;
    // The record claims 50 bytes and 49 are left, so it is not used at all, although the id at
    // bytes 26 and 27 is there.
    QTest::newRow("runs past the end") << deviceModelRecord(0x1234).left(49) << 0xFFFF;
    QTest::newRow("later record overwrites") << deviceModelRecord(1) + deviceModelRecord(2) << 2;
    QTest::newRow("later broken record keeps first") << deviceModelRecord(1) + deviceModelRecord(2).left(30) << 1;
    // Length 3 leads to the two zero bytes, which read as a record of length 0 and end the walk.
    // In the next row the same step lands on the model record.
    QTest::newRow("skipped by length") << QByteArray::fromHex("0903000000") + deviceModelRecord(5) << 0xFFFF;
    QTest::newRow("other record skipped") << QByteArray::fromHex("090300") + deviceModelRecord(5) << 5;
    QTest::newRow("two bytes") << QByteArray::fromHex("0432") << 0xFFFF;
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
}

void TestDevice::identityModelRecordWalk()
{
    QFETCH(QByteArray, element);
    QFETCH(int, modelId);
    const DeviceData d = dataOf({Entry().u16(0, 20).u8(65, 1).b});
    const DeviceIdentity id = DeviceIdentity::fromDeviceData(d, {element});
    // An element yields one id even when no record is found in it, so positions in the list match
    // the elements.
    QCOMPARE(id.modelIds.size(), 1);
    QCOMPARE(int(id.modelIds.first()), modelId);
}

void TestDevice::identityIncompleteComponents()
{
    // Extended device types take their component count from the entry.
    const DeviceData extended = dataOf({Entry().u16(0, 273).u8(27, 3).u8(65, 29).b});
    // For an extended type the number of elements has to equal the claimed 3. Too few or too many
    // both cost all the ids, while vendor and type remain.
    QTest::ignoreMessage(QtDebugMsg, "DDEs incomplete: 3 claimed, 2 received");
    const DeviceIdentity partial = DeviceIdentity::fromDeviceData(extended, {deviceModelRecord(1), deviceModelRecord(2)});
    QCOMPARE(partial, DeviceIdentity(29, 273, {}));
    QTest::ignoreMessage(QtDebugMsg, "DDEs incomplete: 3 claimed, 4 received");
    QVERIFY(DeviceIdentity::fromDeviceData(extended, QVector<QByteArray>(4, deviceModelRecord(1))).modelIds.isEmpty());
    // An empty element still counts as received, so the number is right and its id is 0xFFFF.
    QCOMPARE(DeviceIdentity::fromDeviceData(extended, {deviceModelRecord(1), deviceModelRecord(2), QByteArray()}),
             DeviceIdentity(29, 273, {1, 2, 0xFFFF}));

    // Smaller type ids get one model id per element whatever the entry claims.
    const DeviceData small = dataOf({Entry().u16(0, 255).u8(27, 3).u8(65, 29).b});
    // Type 255 is still a small one: the entry claims 3, two elements arrive, and both ids are
    // kept.
    QCOMPARE(DeviceIdentity::fromDeviceData(small, {deviceModelRecord(1), deviceModelRecord(2)}),
             DeviceIdentity(29, 255, {1, 2}));
}

HALCYRA_TEST_MAIN(TestDevice)
#include "tst_device.moc"
