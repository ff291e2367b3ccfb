/*
 * Checks how raw device bytes become values a user sees: typed records found in a component's data
 * element, input names and lists, model and MAC data, preset address kinds and delays. The helpers
 * at the top build the bytes by hand, either the option word inside the device data or single
 * records for an element. Tests that need a device put both into a PresetListRig and pass its
 * device on, while others call the Pxl functions directly with bytes or ids. Expected results come
 * mostly from data tables, and LogCapture shows whether a fallback was silent or gave a warning.
 */
#include <QtTest>

#include <cmath>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/deviceinfo/delayunits.h"
#include "pxl/deviceinfo/devicedataelements.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/deviceinfo/presetpositions.h"
#include "support/testmain.h"

#include "support/devicedatafixture.h"
#include "support/logcapture.h"
#include "support/presetlistrig.h"
#include "support/testrepository.h"

using namespace Pxl;
using Index = Pxa::PresetInfoList::Index;

namespace {

// Device data of one component with the hardware option word written in.
Pxa::DeviceData deviceInputsDeviceData(quint16 type, quint32 options = 0, quint8 vendor = 255)
{
    Pxa::DeviceData data = device(type, "1.0.4.0", vendor);
    char *entry = data.mutableFirstEntry();
    // The option word is stored low byte first in bytes 22 to 25 of the first entry, so options
    // 0x45 writes 45 00 00 00.
    for (int i = 0; i < 4; ++i)
        entry[22 + i] = char((options >> (8 * i)) & 0xFF);
    return data;
}

QByteArray hex(const char *text)
{
    // The result is raw record bytes: type, then total length including these two header bytes,
    // then the payload. "01 04 03 00" is thus a type-1 record of 4 bytes with payload 03 00.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A type-8 record of 66 bytes with the slots given in use (slot -> input type).
QByteArray slotsRecord(const QMap<int, int> &used)
{
    // 66 bytes are the 2 header bytes plus eight slots of 8 bytes, so keys must lie in 0 to 7.
    // Slots not in the map stay all zero and count as not in use.
    QByteArray record(66, '\0');
    record[0] = char(8);
    record[1] = char(66);
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        // Slot 2 starts at 2 + 8 * 2 = 18, which puts its in-use flag at byte 20 and its input
        // type at byte 22.
        const int at = 2 + 8 * it.key();
        record[at + 2] = char(0x01);
        record[at + 4] = char(it.value());
    }
    return record;
}

// A type-4 record of the given length: flag byte 28, id at 30, name from 32.
QByteArray modelRecord(int length, bool flagged, quint16 id, const QByteArray &name)
{
    QByteArray record(length, '\0');
    record[0] = char(4);
    record[1] = char(length);
    record[28] = char(flagged ? 0x01 : 0x00);
    // The id is split low byte first: 0x1234 becomes 34 at byte 30 and 12 at byte 31.
    record[30] = char(id & 0xFF);
    record[31] = char(id >> 8);
    record.replace(32, name.size(), name);
    // replace() lets the array grow when the name reaches past the end, so this cuts it back to
    // the size stated in byte 1.
    record.truncate(length);
    return record;
}

} // namespace

// The typed records of a device's data elements, the inputs a device offers
// and their names, preset position kinds and delays in seconds.
class TestDeviceInputs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these private slots through the meta-object. A slot ending in _data is not run
    // as a test itself; it fills the table for the slot of the same name, which then runs once per
    // row. Renaming one of a pair therefore means renaming the other.
    void records_data();
    void records();
    void currentSource();
    void deviceInputText_data();
    void deviceInputText();
    void masterGain();
    void masterGainMissing();
    void modelInfo_data();
    void modelInfo();
    void macAddress();
    void inputTypeName_data();
    void inputTypeName();
    void inputSourceName();
    void availableInputTypes_data();
    void availableInputTypes();
    void inputSources_data();
    void inputSources();
    void combinedUserInputId_data();
    void combinedUserInputId();
    void presetAddrMatches_data();
    void presetAddrMatches();
    void delayInSeconds_data();
    void delayInSeconds();
};

void TestDeviceInputs::records_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("expected"); // empty: absent
    // The walk steps by the length byte: the type-5 record takes bytes 0 to 3, so the type-1
    // record is found at byte 4.
    QTest::newRow("second record") << hex("05 04 02 00 01 04 03 00") << 1 << hex("01 04 03 00");
    // The type-1 record claims 8 bytes but only 4 are left in the element, so it is not returned,
    // not even in part.
    QTest::newRow("runs past the end") << hex("05 04 02 00 01 08 03 00") << 1 << QByteArray();
    // A length of 0 gives no step to the next record, so the well-formed type-1 record behind it
    // is never reached.
    QTest::newRow("length 0 ends the walk") << hex("05 00 02 00 01 04 03 00") << 1 << QByteArray();
    QTest::newRow("first record of length 0") << hex("01 00 03 00") << 1 << QByteArray();
    // Records of 4, 2 and 4 bytes follow each other; both type-1 records are complete and the
    // second, with payload 02 00, is returned.
    QTest::newRow("the last one wins") << hex("01 04 01 00 05 02 01 04 02 00") << 1 << hex("01 04 02 00");
    QTest::newRow("a later one running past is skipped") << hex("01 04 01 00 01 09 02 00") << 1 << hex("01 04 01 00");
    QTest::newRow("first running past makes it absent") << hex("01 09 01 00") << 1 << QByteArray();
    // A type-1 result has a fixed size of 4 bytes. The payload beyond that is dropped, while the
    // length byte keeps its received value 06.
    QTest::newRow("longer record cut") << hex("01 06 03 00 07 07") << 1 << hex("01 06 03 00");
    // A type-6 result has a fixed size of 8 bytes, so four zeros are appended to the 4 received
    // ones. Callers can read the full layout without checking the length.
    QTest::newRow("shorter record zero-filled") << hex("06 04 11 22") << 6 << hex("06 04 11 22 00 00 00 00");
    QTest::newRow("other type only") << hex("05 04 02 00") << 1 << QByteArray();
    QTest::newRow("empty element") << QByteArray() << 1 << QByteArray();
}

void TestDeviceInputs::records()
{
    QFETCH(QByteArray, element);
    QFETCH(int, type);
    QFETCH(QByteArray, expected);
    const std::optional<QByteArray> record = dataElementRecord({element}, 0, type);
    QCOMPARE(record.has_value(), !expected.isEmpty());
    if (record)
        QCOMPARE(record->toHex(' '), expected.toHex(' '));
    // A component past the end reads as an empty element.
    QVERIFY(!dataElementRecord({element}, 1, type));
    // A negative component index is also answered with an absent record rather than an access
    // outside the list.
    QVERIFY(!dataElementRecord({element}, -1, type));
}

void TestDeviceInputs::currentSource()
{
    PresetListRig rig;
    rig.setDevice(deviceInputsDeviceData(154), {hex("05 04 02 00 01 04 03 00")});
    QCOMPARE(int(currentInputSourceKind(&rig.device)), 3);
    // The Pxl:: prefix is needed here: inside this class the plain name finds the test slot
    // deviceInputText(), which hides the function of the namespace. The same holds for the other
    // slots named after the function they test.
    QCOMPARE(Pxl::deviceInputText(&rig.device), QStringLiteral("Dante"));
    QCOMPARE(int(currentInputSourceKind(nullptr)), 0);
    // The record claims 8 bytes with 4 present, so it counts as missing and the source falls back
    // to 0.
    QCOMPARE(int(currentInputSourceKind(QVector<QByteArray>{hex("01 08 03 00")})), 0);
    // Only element 0 counts.
    QCOMPARE(int(currentInputSourceKind(QVector<QByteArray>{QByteArray(), hex("01 04 02 00")})), 0);
}

void TestDeviceInputs::deviceInputText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("options");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("expected");
    QTest::newRow("kind 0 analog") << 128 << 0u << hex("01 04 01 00") << "Analog";
    QTest::newRow("kind 0 AES") << 128 << 0u << hex("01 04 02 00") << "AES";
    QTest::newRow("kind 0 unknown source") << 128 << 0u << hex("01 04 09 00") << "?";
    // Without a type-1 record the source is 0, whose name is "Off"; an unknown source such as 9 in
    // the row above gives "?" instead.
    QTest::newRow("kind 0 without record") << 128 << 0u << QByteArray() << "Off";
    // Type 273 is described by its type-8 slot record. More than one slot in use gives
    // "Automatic", whereas a single used slot gives the name of that slot's input type, as in the
    // next row.
    QTest::newRow("slots 0 and 5") << 273 << 0u << slotsRecord({{0, 3}, {5, 10}}) << "Automatic";
    QTest::newRow("slot 2 only") << 273 << 0u << slotsRecord({{2, 10}}) << "Dante 1";
    QTest::newRow("analog without option bit 6") << 273 << 0u << slotsRecord({{7, 3}}) << "Analog";
    // Input type 3 is only numbered when option bit 6 (0x40) is set; the same record reads plain
    // "Analog" without it.
    QTest::newRow("analog with option bit 6") << 273 << 0x40u << slotsRecord({{7, 3}}) << "Analog 1";
    QTest::newRow("no slot in use") << 273 << 0u << slotsRecord({}) << "NOT SET";
    QTest::newRow("no slot record") << 273 << 0u << hex("01 04 01 00") << "NOT SET";
    // Slot 2 ends at byte 25 and so survives the cut to 40 bytes, but the length byte still says
    // 66. The whole record is rejected, and its slots are not read.
    QTest::newRow("slot record running past") << 273 << 0u << slotsRecord({{2, 10}}).left(40) << "NOT SET";
    // Type 176 has a fixed text, although the record here names source 1, which reads "Analog" on
    // type 128.
    QTest::newRow("kind 2") << 176 << 0u << hex("01 04 01 00") << "Multi Channel";
}

void TestDeviceInputs::deviceInputText()
{
    QFETCH(int, type);
    QFETCH(uint, options);
    QFETCH(QByteArray, element);
    QFETCH(QString, expected);
    PresetListRig rig;
    rig.setDevice(deviceInputsDeviceData(quint16(type), options), {element});
    QCOMPARE(Pxl::deviceInputText(&rig.device), expected);
    // No device gives "...", which keeps it apart from "Off" and "NOT SET" of a device that is
    // there.
    QCOMPARE(Pxl::deviceInputText(nullptr), QStringLiteral("..."));
}

void TestDeviceInputs::masterGain()
{
    const TestRepository repository;
    const Pxa::PresetDescription *description = repository.presetDescriptionForPti(TestRepository::AmpPti);
    PresetListRig rig;
    // Raw 860 is 6 dB for a gain of factor 10 and offset 800.
    rig.setDevice(deviceInputsDeviceData(128), {hex("05 04 00 00 03 06 5c 03 01 00")});
    // The capture starts after setDevice(), so messages from setting up the rig do not count.
    LogCapture log;
    MasterGainExtension gain = readMasterGainExtension(&rig.device, description);
    QCOMPARE(gain.gain, 6.0);
    QCOMPARE(gain.flag, true);

    // 0c 03 is 0x030c = 780, and (780 - 800) / 10 = -2 dB. The flag byte fe is not zero but has
    // bit 0 clear, and is expected to read as false.
    rig.setDevice(deviceInputsDeviceData(128), {hex("03 06 0c 03 fe 00")});
    // Discards what was logged so far, including by the second setDevice(). The check at the end
    // covers this read and the one without a device.
    log.clear();
    gain = readMasterGainExtension(&rig.device, description);
    QCOMPARE(gain.gain, -2.0);
    QCOMPARE(gain.flag, false);

    // A null device gives the defaults silently; the warning is kept for a device that is present
    // but sent no usable record.
    gain = readMasterGainExtension(nullptr, description);
    QCOMPARE(gain.gain, 0.0);
    QCOMPARE(gain.flag, false);
    QCOMPARE(log.lines(), QStringList());
}

void TestDeviceInputs::masterGainMissing()
{
    const TestRepository repository;
    const Pxa::PresetDescription *description = repository.presetDescriptionForPti(TestRepository::AmpPti);
    PresetListRig rig;
    Pxa::DeviceData data = deviceInputsDeviceData(128);
    // The warning quotes the device name, so it has to be set before the device goes into the rig.
    data.setName(QStringLiteral("Stage"));
    // The length byte claims 9 bytes where 6 are present, so the gain record counts as not
    // received, even though its gain bytes are there.
    rig.setDevice(data, {hex("03 09 5c 03 01 00")});
    LogCapture log;
    const MasterGainExtension gain = readMasterGainExtension(&rig.device, description);
    QCOMPARE(gain.gain, 0.0);
    QCOMPARE(gain.flag, false);
    QCOMPARE(log.lines(),
             QStringList{"warning: Received no Master Gain Extension from device \"Stage\" Assuming defaults."});
}

void TestDeviceInputs::modelInfo_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("component");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("modelId");
    QTest::addColumn<QString>("name");
    // 50 bytes is the full size of a type-4 record: the name field runs from byte 32 to byte 49
    // and holds up to 18 characters.
    const QByteArray flagged = modelRecord(50, true, 0x1234, "Tower");
    QTest::newRow("no record") << 1 << hex("05 04 00 00") << 0 << 0 << 0 << QString();
    // For vendor 1 the flag at byte 28 decides: when set, the result is kind 1 with the id, and
    // the name "Tower" is left out. Without the flag, in the next row, the kind is 0 and the id is
    // not reported.
    QTest::newRow("model id") << 1 << flagged << 0 << 1 << 0x1234 << QString();
    QTest::newRow("id not flagged") << 1 << modelRecord(50, false, 0x1234, "Tower") << 0 << 0 << 0 << QString();
    // The same bytes give kind 2 for vendor 4: the name is taken and the id stays 0 although it is
    // flagged.
    QTest::newRow("vendor 4 takes the name") << 4 << flagged << 0 << 2 << 0 << "Tower";
    // 18 characters fill the name field to its last byte, so there is no terminating zero and
    // reading must stop at the field's end.
    QTest::newRow("name of 18 characters without zero")
        << 4 << modelRecord(50, false, 0, "ABCDEFGHIJKLMNOPQR") << 0 << 2 << 0 << "ABCDEFGHIJKLMNOPQR";
    QTest::newRow("longer record cut at 50")
        << 4 << modelRecord(60, false, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") << 0 << 2 << 0 << "ABCDEFGHIJKLMNOPQR";
    // 30 bytes still contain the flag at byte 28 but end before the id at byte 30. The kind is
    // therefore 1 while the id reads as zero.
    QTest::newRow("short record") << 1 << modelRecord(30, true, 0x1234, "") << 0 << 1 << 0 << QString();
    QTest::newRow("component past the end") << 1 << flagged << 1 << 0 << 0 << QString();
}

void TestDeviceInputs::modelInfo()
{
    QFETCH(int, vendor);
    QFETCH(QByteArray, element);
    QFETCH(int, component);
    QFETCH(int, kind);
    QFETCH(int, modelId);
    QFETCH(QString, name);
    const ModelInfo info = deviceModelInfo(deviceInputsDeviceData(273, 0, quint8(vendor)), {element}, component);
    QCOMPARE(int(info.kind), kind);
    QCOMPARE(int(info.modelId), modelId);
    QCOMPARE(info.name, name);
}

void TestDeviceInputs::macAddress()
{
    PresetListRig rig;
    // A MAC record is type 6 with 8 bytes, 2 of header and 6 of address. In the first element it
    // stands behind another record, so it has to be found by walking.
    rig.setDevice(deviceInputsDeviceData(176), {hex("05 04 00 00 06 08 00 1a 2b 3c 4d 5e"), hex("06 07 01 02 03 04 05")});
    MacAddress address = deviceMacAddress(&rig.device, 0);
    QVERIFY(address.present);
    QCOMPARE(address.bytes.toHex(), QByteArray("001a2b3c4d5e"));
    // A record of 7 bytes holds five address bytes; the sixth reads as zero.
    address = deviceMacAddress(&rig.device, 1);
    QVERIFY(address.present);
    QCOMPARE(address.bytes.toHex(), QByteArray("010203040500"));
    // Component 2 is past the two elements. The bytes are still six zeros, so the present flag is
    // what tells a missing address from a received one.
    address = deviceMacAddress(&rig.device, 2);
    QVERIFY(!address.present);
    QCOMPARE(address.bytes, QByteArray(6, '\0'));
    QVERIFY(!deviceMacAddress(nullptr, 0).present);
}

void TestDeviceInputs::inputTypeName_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<uint>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3 without bit 6") << 3 << 0u << "Analog";
    QTest::newRow("3 with bit 6") << 3 << 0x40u << "Analog 1";
    // Option bit 6 matters for the name of id 3 but not here: id 4 carries its number even without
    // the bit.
    QTest::newRow("4 without bit 6") << 4 << 0u << "Analog 2";
    QTest::newRow("0") << 0 << 0u << "Device Setting 1";
    QTest::newRow("16") << 16 << 0u << "Off";
    QTest::newRow("19") << 19 << 0u << "Device Setting 3+4";
    QTest::newRow("25") << 25 << 0u << "AES 3+4";
    // An unknown id, negative ones included, is printed in the text so that it can still be
    // identified.
    QTest::newRow("99") << 99 << 0u << "? (99)";
    QTest::newRow("-1") << -1 << 0u << "? (-1)";
}

void TestDeviceInputs::inputTypeName()
{
    QFETCH(int, id);
    QFETCH(uint, options);
    QFETCH(QString, expected);
    QCOMPARE(Pxl::inputTypeName(id, deviceInputsDeviceData(273, options)), expected);
}

void TestDeviceInputs::inputSourceName()
{
    // Sources are numbered apart from input types: 3 is "Dante" here but "Analog" as an input
    // type, and 0 is "Off" here but "Device Setting 1" there.
    QCOMPARE(Pxl::inputSourceName(0), QStringLiteral("Off"));
    QCOMPARE(Pxl::inputSourceName(1), QStringLiteral("Analog"));
    QCOMPARE(Pxl::inputSourceName(2), QStringLiteral("AES"));
    QCOMPARE(Pxl::inputSourceName(3), QStringLiteral("Dante"));
    QCOMPARE(Pxl::inputSourceName(4), QStringLiteral("?"));
    QCOMPARE(Pxl::inputSourceName(255), QStringLiteral("?"));
}

void TestDeviceInputs::availableInputTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("options");
    QTest::addColumn<QVector<int>>("expected");
    // 0x45 sets bits 0, 2 and 6. Bit 2 brings the Dante inputs 10, 11 and 14; bit 0 brings analog
    // input 3, with 4 and 5 joining it because bit 6 is set.
    QTest::newRow("273 options 0x45") << 273 << 0x45u << QVector<int>{3, 4, 5, 10, 11, 14};
    QTest::newRow("273 options 0x02") << 273 << 0x02u << QVector<int>{7, 8, 9};
    QTest::newRow("273 without options") << 273 << 0u << QVector<int>();
    QTest::newRow("unlisted options 0x02") << 128 << 0x02u << QVector<int>{0, 1, 2};
    // On types without a list of their own, 0, 1 and 2 come first whatever the options, and bit 0
    // gives 3, 4 and 5 without needing bit 6. Bit 3 is set too, but its id 6 does not appear next
    // to them.
    QTest::newRow("unlisted options 0x0F")
        << 128 << 0x0Fu << QVector<int>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 14};
    // With bit 0 clear, bit 3 adds id 6 in place of the three analog ids.
    QTest::newRow("unlisted bit 3 without bit 0") << 154 << 0x08u << QVector<int>{0, 1, 2, 6};
    QTest::newRow("unlisted bits 3 and 2") << 999 << 0x0Cu << QVector<int>{0, 1, 2, 6, 10, 11, 14};
    // The order is part of the expectation and is not ascending: 14 comes before 12 and 13. All
    // low option bits are set, yet the AES ids 7, 8 and 9 are not offered.
    QTest::newRow("64") << 64 << 0xFFu << QVector<int>{3, 4, 5, 10, 11, 14, 12, 13, 15, 16};
    QTest::newRow("134") << 134 << 0xFFu << QVector<int>{0};
    QTest::newRow("176") << 176 << 0xFFu << QVector<int>{0};
}

void TestDeviceInputs::availableInputTypes()
{
    QFETCH(int, type);
    QFETCH(uint, options);
    QFETCH(QVector<int>, expected);
    QCOMPARE(Pxl::availableInputTypes(deviceInputsDeviceData(quint16(type), options)), expected);
}

void TestDeviceInputs::inputSources_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("options");
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<QStringList>("names");
    // 0x06 sets bit 1 for AES (source 2) and bit 2 for Dante (source 3); analog, source 1, needs
    // no bit, as the row without options shows.
    QTest::newRow("154 with AES and Dante") << 154 << 0x06u << QList<int>{1, 2, 3} << QStringList{"Analog", "AES", "Dante"};
    QTest::newRow("amplifier with Dante") << 130 << 0x04u << QList<int>{1, 3} << QStringList{"Analog", "Dante"};
    QTest::newRow("amplifier plain") << 130 << 0x00u << QList<int>{1} << QStringList{"Analog"};
    QTest::newRow("64 is kind 0 without sources") << 64 << 0x06u << QList<int>() << QStringList();
    // For type 273 the numbers are input type ids, not sources, so 3 stands for "Analog 1" here
    // and for "Dante" in the rows above.
    QTest::newRow("273") << 273 << 0x45u << QList<int>{3, 4, 5, 10, 11, 14}
                         << QStringList{"Analog 1", "Analog 2", "Analog 1+2", "Dante 1", "Dante 2", "Dante 1+2"};
    QTest::newRow("273 analog without bit 6") << 273 << 0x01u << QList<int>{3} << QStringList{"Analog"};
    // One id stands against six names, so the two lists cannot be paired by index for this type.
    QTest::newRow("176 names by the option rule")
        << 176 << 0x06u << QList<int>{0} << QStringList{"AES 1", "AES 2", "AES 1+2", "Dante 1", "Dante 2", "Dante 1+2"};
}

void TestDeviceInputs::inputSources()
{
    QFETCH(int, type);
    QFETCH(uint, options);
    QFETCH(QList<int>, sources);
    QFETCH(QStringList, names);
    const Pxa::DeviceData data = deviceInputsDeviceData(quint16(type), options);
    QCOMPARE(Pxl::inputSources(data), sources);
    QCOMPARE(Pxl::inputSourceNames(data), names);
}

void TestDeviceInputs::combinedUserInputId_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("warns");
    // Each row holds a device setting id followed by its result for kinds 1, 2 and 3, which lets
    // row[kind] pick the expected value. For example 19, "Device Setting 3+4", becomes 25, "AES
    // 3+4", under kind 2.
    const int table[][4] = {
        {0, 3, 7, 10}, {1, 4, 8, 11}, {2, 5, 9, 14}, {17, 20, 23, 12}, {18, 21, 24, 13}, {19, 22, 25, 15},
    };
    for (const auto &row : table) {
        for (int kind = 1; kind <= 3; ++kind)
            QTest::addRow("%d kind %d", row[0], kind) << row[0] << kind << row[kind] << false;
    }
    QTest::newRow("concrete input unchanged") << 5 << 2 << 5 << false;
    // An id that is not a device setting is returned as it is, and kind 7 then raises no warning.
    QTest::newRow("off unchanged") << 16 << 7 << 16 << false;
    // A device setting with a kind outside 1 to 3 falls back to 16, "Off", and logs one warning
    // naming the kind.
    QTest::newRow("unsupported kind 7") << 0 << 7 << 16 << true;
    QTest::newRow("unsupported kind 0") << 19 << 0 << 16 << true;
}

void TestDeviceInputs::combinedUserInputId()
{
    QFETCH(int, id);
    QFETCH(int, kind);
    QFETCH(int, expected);
    QFETCH(bool, warns);
    LogCapture log;
    QCOMPARE(Pxl::combinedUserInputId(id, kind), expected);
    QCOMPARE(log.lines(), warns ? QStringList{QStringLiteral("warning: Unsupported userinput %1").arg(kind)}
                                : QStringList());
}

void TestDeviceInputs::presetAddrMatches_data()
{
    QTest::addColumn<Index>("index");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("expected");
    // Kind 0 asks for bank 0; the user preset flag, the second argument of Index, does not prevent
    // a match.
    QTest::newRow("bank 0") << Index(5, true, 0) << 0 << true;
    QTest::newRow("bank 1") << Index(5, false, 1) << 0 << false;
    // Kind 1 goes by the user preset flag, so bank 3 matches here while bank 0 without the flag
    // does not.
    QTest::newRow("user preset") << Index(5, true, 3) << 1 << true;
    QTest::newRow("not a user preset") << Index(5, false, 0) << 1 << false;
    // Kind 2 accepts valid addresses, and these two rows mark the limit between bank 15 and bank
    // 16.
    QTest::newRow("bank 15 valid") << Index(254, false, 15) << 2 << true;
    QTest::newRow("bank 16 invalid") << Index(0, false, 16) << 2 << false;
    QTest::newRow("kind 3") << Index(0, false, 0) << 3 << false;
    QTest::newRow("kind -1") << Index(0, false, 0) << -1 << false;
}

void TestDeviceInputs::presetAddrMatches()
{
    QFETCH(Index, index);
    QFETCH(int, kind);
    QFETCH(bool, expected);
    QCOMPARE(Pxl::presetAddrMatches(index, kind), expected);
}

void TestDeviceInputs::delayInSeconds_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("expectedRate");
    // Distances travel at 331.3 m/s times the root of 293.15 / 273.15.
    const double c = 343.21462268256795;
    QTest::newRow("seconds") << "48000" << 2.5 << 0 << 2.5 << 48000.0;
    QTest::newRow("milliseconds") << "48000" << 2.5 << 1 << 0.0025 << 48000.0;
    // 1 m / 343.2146 m/s is about 2.914 ms. The 293.15 K in the speed of sound is the 20 degrees
    // that the result reports as its temperature.
    QTest::newRow("metres") << "48000" << 1.0 << 2 << 0.002913628773109936 << 48000.0;
    // 10 feet are 3.048 m, which are then divided by the speed of sound like any distance.
    QTest::newRow("feet") << "48000" << 10.0 << 3 << 3.048 / c << 48000.0;
    QTest::newRow("48 samples at 48 kHz") << "48000" << 48.0 << 4 << 0.001 << 48000.0;
    // Only samples depend on the rate: 48 / 96000 = 0.0005 s, half of the row above.
    QTest::newRow("48 samples at 96 kHz") << "96000" << 48.0 << 4 << 0.0005 << 96000.0;
    QTest::newRow("millimetres") << "48000" << 10.0 << 5 << 10.0 / (c * 1000.0) << 48000.0;
    // An unknown unit gives a delay of zero, but the sample rate is still filled in.
    QTest::newRow("unknown unit") << "48000" << 10.0 << 6 << 0.0 << 48000.0;
}

void TestDeviceInputs::delayInSeconds()
{
    QFETCH(QString, rate);
    QFETCH(double, value);
    QFETCH(int, unit);
    QFETCH(double, expected);
    QFETCH(double, expectedRate);
    const TestRepository repository;
    std::unique_ptr<Pxa::DPreset> preset(repository.createPreset(TestRepository::AmpPti));
    preset->item(Pxa::TIAddr::fromString(QStringLiteral("/device/samplerate")))->setValue(rate);
    const Pxa::TIAddr gain = Pxa::TIAddr::fromString(QStringLiteral("/device/input[0]/gain"));
    // The input gain merely serves as a place to hold the number. delayInSeconds() reads the value
    // at the address it is given, and the unit argument alone decides what it means.
    preset->item(gain)->setValue(value);
    const DelayInSeconds delay = Pxl::delayInSeconds(*preset, gain, unit);
    // Divisions and the root in the speed of sound leave rounding errors, so the result is
    // compared within 1e-12 s. On failure 17 digits are printed, enough to tell any two doubles
    // apart.
    QVERIFY2(std::abs(delay.seconds - expected) <= 1e-12, qPrintable(QString::number(delay.seconds, 'g', 17)));
    QCOMPARE(delay.temperature, 20.0);
    QCOMPARE(delay.sampleRate, expectedRate);
    QCOMPARE(presetSampleRate(preset.get()), expectedRate);
    // Without a preset the rate defaults to 48000, so it is the 96000 row that proves the rate is
    // read from the preset.
    QCOMPARE(presetSampleRate(nullptr), 48000.0);
}

// The moc file has to be included below because the Q_OBJECT class is defined in this source file;
// without it the class's meta-object code would be missing at link time.
HALCYRA_TEST_MAIN(TestDeviceInputs)
#include "tst_deviceinputs.moc"
