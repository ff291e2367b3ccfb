// Both command factories against byte layouts worked out by hand.
#include <QtTest>
#include <functional>
#include <memory>

#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/v1commandheader.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "support/testmain.h"

using namespace Pxa;

using Build = std::function<QList<DeviceCommand>(AbstractDeviceCommandFactory &)>;
// Lets a builder function be stored as a column of a Qt Test data table, which keeps its cells as
// QVariant.
Q_DECLARE_METATYPE(Build)
using Bytes = QList<QByteArray>;

// The callers split the hex text into adjacent literals, one for each field; the compiler joins
// them, so the gaps have no effect on the bytes.
static QByteArray h(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Block data with a recognisable pattern: 1, 14, 27 and so on modulo 256. As 13 is odd, the values
// repeat only after 256 bytes, so shifted or cut data does not compare equal.
static QByteArray image(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 13 + 1);
    return b;
}

// 32 bytes counting from 0xA0 to 0xBF, so that a misplaced byte in the expected message can be
// recognised by its value.
static QByteArray descriptor()
{
    QByteArray d(32, '\0');
    for (int i = 0; i < 32; ++i)
        d[i] = char(0xA0 + i);
    return d;
}

// Each byte holds its own offset. The length of 68 is 0x44, which is the value found in the
// version 1 submitDeviceData row.
static QByteArray entry68()
{
    QByteArray e(68, '\0');
    for (int i = 0; i < 68; ++i)
        e[i] = char(i);
    return e;
}

// Adapts an operation that returns a single command to the common Build type by wrapping the
// result in a list. A template, because each lambda has a type of its own.
template<typename F>
static Build one(F f)
{
    return [f](AbstractDeviceCommandFactory &x) { return QList<DeviceCommand>{f(x)}; };
}

// The counterpart of one() for operations that return a list already. The factory is passed as its
// abstract base, so one builder form serves both protocol versions.
template<typename F>
static Build list(F f)
{
    return [f](AbstractDeviceCommandFactory &x) { return f(x); };
}

using Idx = PresetInfoList::Index;

// Each data function supplies rows of a builder, a component count, the expected header bytes for
// each command and the expected block. The matching test function makes a factory, runs the
// builder and compares.
class TestFactories : public QObject
{
    Q_OBJECT
private slots:
    void v2Operations_data();
    void v2Operations();
    void v1Operations_data();
    void v1Operations();
    void v2SequenceNumbersRunOn();
    void creation();
    void v1UnimplementedOperations();
    void connectionInfoAndExpansionChange();
};

// Block data is not part of the wire column: operations with a block send only its length in the
// header message and carry the data in the command's payload. Numbers are little-endian
// throughout.
void TestFactories::v2Operations_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("components");
    QTest::addColumn<Bytes>("wire");
    QTest::addColumn<QByteArray>("block");

    // Header: type, 01, flags, uid 0, seq (first 0x0010), component, action 0.
    QTest::newRow("retrievePreset each") << list([](auto &f) { return f.retrievePreset(5, std::nullopt, 1); }) << 3
        << Bytes{h("0601060000000000" "1000" "0000" "01000500"), h("0601060000000000" "1100" "0100" "01000500"),
                 h("0601060000000000" "1200" "0200" "01000500")}
        << QByteArray();
    // A given component yields one message to it, although three exist. Without one, as in the row
    // before, each component gets a message with its own sequence number, 0x10 to 0x12.
    QTest::newRow("retrievePreset one") << list([](auto &f) { return f.retrievePreset(5, quint8(1), 0); }) << 3
        << Bytes{h("0601060000000000" "1000" "0100" "00000500")} << QByteArray();
    // The length comes first in the payload: 1000 is 0x03E8, written E8 03 00 00. The preset bytes
    // follow, with 01 for the true flag, 07 and 02.
    QTest::newRow("submitPreset") << one([](auto &f) { return f.submitPreset(Idx(7, true, 2), image(1000), 0); }) << 1
        << Bytes{h("0601120000000000" "1000" "0000" "E8030000" "01000702")} << image(1000);
    // Nothing to transfer, so there is no length word and the preset bytes start the payload
    // directly. The last argument, 2, becomes the component byte.
    QTest::newRow("erasePreset") << one([](auto &f) { return f.erasePreset(Idx(7, false, 3), 2); }) << 1
        << Bytes{h("0501020000000000" "1000" "0200" "00000703")} << QByteArray();
    // Goes to component 0xFF; the second argument moves into the first payload byte instead. The
    // flag in the index changes the second byte: 0x0A here, 0x08 in the next row where it is
    // false.
    QTest::newRow("recallPreset") << one([](auto &f) { return f.recallPreset(Idx(5, true, 2), 0); }) << 1
        << Bytes{h("0401020000000000" "1000" "FF00" "000A05000200")} << QByteArray();
    QTest::newRow("recallPreset factory slot") << one([](auto &f) { return f.recallPreset(Idx(9, false, 0), 1); }) << 1
        << Bytes{h("0401020000000000" "1000" "FF00" "010809000000")} << QByteArray();
    // With true, only the second argument is sent and the 68-byte entry is left out. The next row
    // passes false and has the entry in front of the extra data.
    QTest::newRow("submitDeviceData short")
        << list([](auto &f) { return f.submitDeviceData(entry68(), h("ABCD"), true, 1); }) << 2
        << Bytes{h("0201020000000000" "1000" "0100" "0100ABCD")} << QByteArray();
    QTest::newRow("submitDeviceData full")
        << list([](auto &f) { return f.submitDeviceData(entry68(), h("AB"), false, 0); }) << 2
        << Bytes{h("0201020000000000" "1000" "0000" "0000") + entry68() + h("AB")} << QByteArray();
    QTest::newRow("retrieveDeviceData") << list([](auto &f) { return f.retrieveDeviceData(); }) << 2
        << Bytes{h("0201060000000000" "1000" "0000" "00000000"), h("0201060000000000" "1100" "0100" "00000000")}
        << QByteArray();
    // The flag selects the first payload byte, 05 for true and 01 for false. The new order follows
    // the four-byte word directly, not as a block.
    QTest::newRow("reorderPresets category") << list([](auto &f) { return f.reorderPresets(h("030102"), true); }) << 2
        << Bytes{h("0301020000000000" "1000" "FF00" "05000000030102")} << QByteArray();
    QTest::newRow("reorderPresets") << list([](auto &f) { return f.reorderPresets(h("01"), false); }) << 1
        << Bytes{h("0301020000000000" "1000" "FF00" "0100000001")} << QByteArray();
    QTest::newRow("retrieveActivePresetId") << one([](auto &f) { return f.retrieveActivePresetId(); }) << 2
        << Bytes{h("0401060000000000" "1000" "0000" "00000000")} << QByteArray();
    // The argument does not go out as it is but is mapped to a word: 1 gives 0x0108, 2 gives
    // 0x0100, 4 gives 0x0120 and 8 gives 0x0300. Each value needs its own row, as none follows
    // from another.
    QTest::newRow("retrieveDataBlock 1") << list([](auto &f) { return f.retrieveDataBlock(1); }) << 1
        << Bytes{h("0301060000000000" "1000" "0000" "08010000")} << QByteArray();
    QTest::newRow("retrieveDataBlock 2") << list([](auto &f) { return f.retrieveDataBlock(2); }) << 1
        << Bytes{h("0301060000000000" "1000" "0000" "00010000")} << QByteArray();
    QTest::newRow("retrieveDataBlock 4") << list([](auto &f) { return f.retrieveDataBlock(4); }) << 1
        << Bytes{h("0301060000000000" "1000" "0000" "20010000")} << QByteArray();
    QTest::newRow("retrieveDataBlock 8") << list([](auto &f) { return f.retrieveDataBlock(8); }) << 1
        << Bytes{h("0301060000000000" "1000" "0000" "00030000")} << QByteArray();
    // One message to component 0xFF is enough for three components, whereas version 1 needs a
    // message for each.
    QTest::newRow("resetFlash 0x0F") << list([](auto &f) { return f.resetFlash(0x0F); }) << 3
        << Bytes{h("0701020000000000" "1000" "FF00" "07010000")} << QByteArray();
    // 5000 is 0x1388 and appears as 88 13; 50 is 0x32 and fills the last four bytes as a
    // little-endian word.
    QTest::newRow("connectionPulse") << one([](auto &f) { return f.connectionPulse(5000, 50, true); }) << 1
        << Bytes{h("0901020000000000" "1000" "FF00" "0001881332000000")} << QByteArray();
    // The flag changes two places at once: true addresses component 0xFE with a leading 01, false
    // addresses 0xFF with zeros.
    QTest::newRow("reboot into bootloader") << one([](auto &f) { return f.reboot(true); }) << 1
        << Bytes{h("0C01020000000000" "1000" "FE00" "01000000")} << QByteArray();
    QTest::newRow("reboot installs the firmware") << one([](auto &f) { return f.reboot(false); }) << 1
        << Bytes{h("0C01020000000000" "1000" "FF00" "00000000")} << QByteArray();
    // 0xFF as the component expands to one command for each, all with the same 600-byte block
    // (0x0258). The true flag gives the 01 after the length; the next row has 00 for false.
    QTest::newRow("uploadFirmware all") << list([](auto &f) { return f.uploadFirmware(image(600), true, 0xFF); }) << 2
        << Bytes{h("0B01120000000000" "1000" "0000" "58020000" "01000000"),
                 h("0B01120000000000" "1100" "0100" "58020000" "01000000")}
        << image(600);
    QTest::newRow("uploadFirmware one") << list([](auto &f) { return f.uploadFirmware(image(3), false, 1); }) << 2
        << Bytes{h("0B01120000000000" "1000" "0100" "03000000" "00000000")} << image(3);
    QTest::newRow("rebootDevice") << one([](auto &f) { return f.rebootDevice(); }) << 1
        << Bytes{h("0C01020000000000" "1000" "FF00" "02000000")} << QByteArray();
    QTest::newRow("retrieveCusConList") << list([](auto &f) { return f.retrieveCusConList(); }) << 1
        << Bytes{h("0301060000000000" "1000" "0000" "02000000")} << QByteArray();
    // The two bytes after the length and the 32-byte descriptor travel in the header message; the
    // third argument is the block, and its 5 bytes give the length word.
    QTest::newRow("submitCusConDefinition")
        << one([](auto &f) { return f.submitCusConDefinition(0, descriptor(), image(5)); }) << 1
        << Bytes{h("0D01120000000000" "1000" "FE00" "05000000" "0000") + descriptor()} << image(5);
    // The name fills a field of 25 bytes: 10 characters and 15 zeros. With the nine zero bytes in
    // front this gives 34 bytes, the same as two bytes plus a 32-byte descriptor in the submit
    // rows.
    QTest::newRow("retrieveCusConDefinition")
        << one([](auto &f) { return f.retrieveCusConDefinition("Stage Left"); }) << 1
        << Bytes{h("0D01060000000000" "1000" "FE00" "000000000000000000") + QByteArray("Stage Left")
                 + QByteArray(15, '\0')}
        << QByteArray();
    // The name comes in as UTF-8 but goes out as Latin-1: the two bytes C3 BC become the single
    // byte FC. That leaves five characters and 20 zeros in the 25-byte field.
    QTest::newRow("retrieveCusConValues latin1")
        << one([](auto &f) { return f.retrieveCusConValues(QString::fromUtf8("B\xC3\xBChne").toUtf8()); }) << 1
        << Bytes{h("1001060000000000" "1000" "FE00" "000000000000000000") + h("42FC686E65") + QByteArray(20, '\0')}
        << QByteArray();
    QTest::newRow("submitCusConValues") << one([](auto &f) { return f.submitCusConValues(descriptor(), image(2)); }) << 1
        << Bytes{h("1001120000000000" "1000" "FE00" "02000000" "0100") + descriptor()} << image(2);
    // Longer names are cut to 23 characters, A to W, so the 25-byte field still ends in two zeros.
    QTest::newRow("eraseCusCon long name")
        << one([](auto &f) { return f.eraseCusCon("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"); }) << 1
        << Bytes{h("0F01020000000000" "1000" "FF00" "000000000000000000") + QByteArray("ABCDEFGHIJKLMNOPQRSTUVW")
                 + h("0000")}
        << QByteArray();
    QTest::newRow("identify") << one([](auto &f) { return f.identify(255); }) << 2
        << Bytes{h("1101020000000000" "1000" "FF00" "00000000")} << QByteArray();
    QTest::newRow("channelTest") << one([](auto &f) { return f.channelTest(3, 4); }) << 1
        << Bytes{h("1201020000000000" "1000" "FF00" "00000304")} << QByteArray();
    // The name is put in front of the data and counts towards the length: 4 + 10 = 14, or 0x0E.
    QTest::newRow("uploadPresetLibrary")
        << list([](auto &f) { return f.uploadPresetLibrary(1, image(10), "LEAD"); }) << 2
        << Bytes{h("0301120000000000" "1000" "0100" "0E000000" "48000000")} << QByteArray("LEAD") + image(10);
    QTest::newRow("uploadPresetLibrary all")
        << list([](auto &f) { return f.uploadPresetLibrary(0xFF, image(1), "LEAD"); }) << 2
        << Bytes{h("0301120000000000" "1000" "0000" "05000000" "48000000"),
                 h("0301120000000000" "1100" "0100" "05000000" "48000000")}
        << QByteArray("LEAD") + image(1);
    QTest::newRow("returnToEncoderSetting") << one([](auto &f) { return f.returnToEncoderSetting(); }) << 1
        << Bytes{h("0401020000000000" "1000" "FF00" "0400FFFF")} << QByteArray();
    // With no components there is nobody to ask, so the list is empty. The block column does not
    // matter here, since no command is compared with it.
    QTest::newRow("no components") << list([](auto &f) { return f.retrieveDeviceData(); }) << 0 << Bytes{}
                                   << QByteArray();
}

// Runs one row against a version 2 factory whose counter starts at 0x10. The unique id stays 0 in
// the expected bytes, because the factory does not fill it in.
void TestFactories::v2Operations()
{
    QFETCH(Build, build);
    QFETCH(int, components);
    QFETCH(Bytes, wire);
    QFETCH(QByteArray, block);
    const ConnectionInfo to(QHostAddress("127.0.0.2"));
    // The creating function returns a raw pointer that the caller owns.
    std::unique_ptr<AbstractDeviceCommandFactory> f(createDeviceCommandFactory(1, to, components, 0x10));
    const QList<DeviceCommand> cmds = build(*f);
    Bytes got;
    for (const DeviceCommand &c : cmds) {
        got.append(c.header->toByteArray());
        // The same block is expected in each command, also when one operation was expanded to
        // several components.
        QCOMPARE(c.payload, block);
        QCOMPARE(c.connectionInfo, to);
        QCOMPARE(c.timeout, 500);
        QCOMPARE(c.blockTimeout, 500);
        QCOMPARE(c.header->protocolVersionIndex(), 1);
    }
    // Comparing the whole list also catches missing, surplus or reordered commands.
    QCOMPARE(got, wire);
}

// Messages for one of several components carry the four-byte prefix DB DA, component, 00 in front
// of the 12-byte message. Without the prefix the message is the same.
void TestFactories::v1Operations_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<int>("components");
    QTest::addColumn<Bytes>("wire");
    QTest::addColumn<QByteArray>("block");

    // type, status, P4..P7, value, sequence number (counter at 0x0100).
    QTest::newRow("retrievePreset each") << list([](auto &f) { return f.retrievePreset(5, std::nullopt, 1); }) << 3
        << Bytes{h("DBDA0000" "01000500" "00FFFF05" "0000" "0001"), h("DBDA0100" "01000500" "00FFFF05" "0000" "0001"),
                 h("DBDA0200" "01000500" "00FFFF05" "0000" "0001")}
        << QByteArray();
    // With a single component there is no prefix, even though component 3 was asked for; the
    // number is dropped.
    QTest::newRow("retrievePreset single component") << list([](auto &f) { return f.retrievePreset(5, quint8(3), 1); })
        << 1 << Bytes{h("01000500" "00FFFF05" "0000" "0001")} << QByteArray();
    // The block length sits in the 16-bit value field: 1000 is written E8 03.
    QTest::newRow("submitPreset") << one([](auto &f) { return f.submitPreset(Idx(7, true, 2), image(1000), 0); }) << 1
        << Bytes{h("01000400" "00FFFF07" "E803" "0001")} << image(1000);
    QTest::newRow("erasePreset") << one([](auto &f) { return f.erasePreset(Idx(9, false, 0), 1); }) << 2
        << Bytes{h("DBDA0100" "32000000" "FFFFFF09" "0000" "0001")} << QByteArray();
    // Preset 4 ends up in the last parameter byte. The second argument, 3, appears nowhere in the
    // message, unlike in version 2.
    QTest::newRow("recallPreset") << one([](auto &f) { return f.recallPreset(Idx(4, true, 1), 3); }) << 2
        << Bytes{h("DBDAFF00" "2F000000" "FFFFFF04" "0100" "0001")} << QByteArray();
    // The extra data, the flag and component 7 have no effect here: both components get the
    // 68-byte entry as a block, with its length 0x44 in the value field.
    QTest::newRow("submitDeviceData") << list([](auto &f) { return f.submitDeviceData(entry68(), "x", true, 7); }) << 2
        << Bytes{h("DBDA0000" "2D000400" "FFFFFFFF" "4400" "0001"), h("DBDA0100" "2D000400" "FFFFFFFF" "4400" "0001")}
        << entry68();
    // One message without a prefix, even with two components, where version 2 sends one for each.
    QTest::newRow("retrieveDeviceData") << list([](auto &f) { return f.retrieveDeviceData(); }) << 2
        << Bytes{h("2D000500" "FFFFFFFF" "0000" "0001")} << QByteArray();
    // The order goes out as a block with its length 3 in the value field; the true flag becomes
    // the first parameter byte.
    QTest::newRow("reorderPresets") << list([](auto &f) { return f.reorderPresets(h("030102"), true); }) << 1
        << Bytes{h("2E000400" "01FFFFFF" "0300" "0001")} << h("030102");
    QTest::newRow("retrieveActivePresetId") << one([](auto &f) { return f.retrieveActivePresetId(); }) << 2
        << Bytes{h("DBDA0000" "2F000100" "FFFFFFFF" "0000" "0001")} << QByteArray();
    QTest::newRow("retrieveDataBlock") << list([](auto &f) { return f.retrieveDataBlock(8); }) << 1
        << Bytes{h("2E000500" "FFFFFFFF" "0000" "0001")} << QByteArray();
    // Components are addressed from the highest to the lowest, ending with 0. The order is part of
    // the expectation, as the lists are compared element by element.
    QTest::newRow("resetFlash descending") << list([](auto &f) { return f.resetFlash(0x0F); }) << 3
        << Bytes{h("DBDA0200" "31000000" "FFFFFFFF" "0000" "0001"), h("DBDA0100" "31000000" "FFFFFFFF" "0000" "0001"),
                 h("DBDA0000" "31000000" "FFFFFFFF" "0000" "0001")}
        << QByteArray();
    // The two numbers are placed apart: 50 (0x32) in the parameter bytes and 5000 (0x1388) in the
    // value field.
    QTest::newRow("connectionPulse") << one([](auto &f) { return f.connectionPulse(5000, 50, true); }) << 2
        << Bytes{h("DBDAFF00" "34000000" "32000000" "8813" "0001")} << QByteArray();
    QTest::newRow("reboot") << one([](auto &f) { return f.reboot(true); }) << 2
        << Bytes{h("00000000" "FFFFFFFF" "07B0" "0001")} << QByteArray();
}

void TestFactories::v1Operations()
{
    QFETCH(Build, build);
    QFETCH(int, components);
    QFETCH(Bytes, wire);
    QFETCH(QByteArray, block);
    const ConnectionInfo to(QHostAddress("127.0.0.2"));
    std::unique_ptr<AbstractDeviceCommandFactory> f(createDeviceCommandFactory(0, to, components, 0x77));
    QCOMPARE(f->protocolVersion(), 0);
    // The version 1 counter is shared by the whole process and not kept in the factory, so it is
    // set before each row. The 0x77 given to the factory does not show up in the messages.
    V1CommandHeader::setNextSequenceNumber(0x0100);
    const QList<DeviceCommand> cmds = build(*f);
    Bytes got;
    for (const DeviceCommand &c : cmds) {
        got.append(c.header->toByteArray());
        QCOMPARE(c.payload, block);
        QCOMPARE(c.timeout, 500);
    }
    QCOMPARE(got, wire);
    // One message, one number, however many commands it became.
    QCOMPARE(V1CommandHeader::peekSequenceNumber(), quint16(0x0101));
}

// Each version 2 factory counts for itself. Factory a uses 0 for identify() and then 1 and 2 for
// its two components, while b still starts at 0.
void TestFactories::v2SequenceNumbersRunOn()
{
    V2DeviceCommandFactory a(ConnectionInfo(QHostAddress("127.0.0.2")), 2, 0);
    V2DeviceCommandFactory b(ConnectionInfo(QHostAddress("127.0.0.3")), 1, 0);
    QCOMPARE(a.identify(0).seqNumber(), 0);
    QCOMPARE(a.retrieveDeviceData().last().seqNumber(), 2);
    QCOMPARE(b.identify(0).seqNumber(), 0);
    // The counter is 16 bits wide, so 0xFFFF is followed by 0.
    V2DeviceCommandFactory wrap(ConnectionInfo(), 1, 0xFFFF);
    QCOMPARE(wrap.identify(0).seqNumber(), 0xFFFF);
    QCOMPARE(wrap.identify(0).seqNumber(), 0);
}

// Only index 1 gives a version 2 factory. The others tried here, 0, 2 and the negative -1, fall
// back to version 1 instead of returning null.
void TestFactories::creation()
{
    const ConnectionInfo to = ConnectionInfo::fromSerialLocation("/dev/ttyUSB1");
    std::unique_ptr<AbstractDeviceCommandFactory> v2(createDeviceCommandFactory(1, to, 2, 5));
    QVERIFY(dynamic_cast<V2DeviceCommandFactory *>(v2.get()));
    QCOMPARE(v2->connectionInfo(), to);
    QCOMPARE(v2->identify(0).seqNumber(), 5);
    for (int index : {0, 2, -1}) {
        std::unique_ptr<AbstractDeviceCommandFactory> v1(createDeviceCommandFactory(index, to, 1, 5));
        QCOMPARE(v1->protocolVersion(), 0);
    }
}

// Operations that version 1 does not have log a critical message and return an empty result: a
// default command without a header, or an empty list. Callers have to check the header before
// using such a command.
void TestFactories::v1UnimplementedOperations()
{
    std::unique_ptr<AbstractDeviceCommandFactory> f(createDeviceCommandFactory(0, QHostAddress("127.0.0.2"), 2, 0));
    QTest::ignoreMessage(QtCriticalMsg, "Unimplemented protocol message for 0");
    const DeviceCommand c = f->retrieveCusConDefinition("x");
    QVERIFY(!c.header);
    QCOMPARE(c.timeout, 0);
    QVERIFY(c.connectionInfo.address.isNull());
    // One ignoreMessage() covers one message, so it is repeated before each call.
    QTest::ignoreMessage(QtCriticalMsg, "Unimplemented protocol message for 0");
    QVERIFY(f->uploadFirmware(image(3), true, 0xFF).isEmpty());
    QTest::ignoreMessage(QtCriticalMsg, "Unimplemented protocol message for 0");
    QVERIFY(!f->identify(255).header);
}

// Changed settings apply to later commands only. A command built before keeps the address it was
// made with.
void TestFactories::connectionInfoAndExpansionChange()
{
    V2DeviceCommandFactory f(ConnectionInfo(QHostAddress("127.0.0.2")), 1, 0);
    const DeviceCommand before = f.identify(0);
    f.setConnectionInfo(ConnectionInfo(QHostAddress("127.0.0.9")));
    f.setComponentCount(3);
    QCOMPARE(before.connectionInfo.address, QHostAddress("127.0.0.2"));
    QCOMPARE(f.identify(0).connectionInfo.address, QHostAddress("127.0.0.9"));
    QCOMPARE(f.retrieveDeviceData().size(), 3);
}

HALCYRA_TEST_MAIN(TestFactories)
#include "tst_factories.moc"
