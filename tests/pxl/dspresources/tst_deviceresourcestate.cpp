/*
 * Checks how DeviceResourceState reads eight 64-bit masks from the first device data element and
 * answers from them whether a channel may have gain, delay or EQ. Hand-built records reach it
 * through ElementDevice, either already in place when the state is constructed or later through
 * setElements, whose signal makes the state read again. The captured log lines and the changed
 * signal tell apart a record that was read, one that brought no new masks and a missing one.
 */
#include <QtTest>

#include <QLoggingCategory>
#include <stdexcept>

#include "pxa/devices/mockdevice.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/dspresources/deviceresourcestate.h"
#include "support/devicedatafixture.h"
#include "support/logcapture.h"
#include "support/testmain.h"

using Pxa::TIAddr;

namespace {

// A demo amplifier whose device data elements the test sets; setting
// them reports a device data change, as a device does after new data.
class ElementDevice : public Pxa::MockDevice
{
    Q_OBJECT
public:
    ElementDevice() : MockDevice(nullptr, nullptr) {}

    // Type 128 (0x80), this firmware, the name and the uid below all appear in deviceText, so they
    // have to change together with it.
    Pxa::DeviceData deviceData() const override { return device(128, "1.0.3.3"); }
    QVector<QByteArray> deviceDataExtensions() const override { return elements; }
    QString displayName() const override { return QStringLiteral("Amp"); }
    quint32 uniqueId() const override { return 0x2a; }
    Answer handleMockCommand(const Pxa::DeviceCommand &) override { return {}; }

    void setElements(const QVector<QByteArray> &e)
    {
        // Stored before the signal goes out, because the state reads the elements while handling
        // it.
        elements = e;
        emit deviceDataChanged(this);
    }

    // Public so that a test can fill it without a signal, before a state exists.
    QVector<QByteArray> elements;
};

QByteArray mask(quint64 bits)
{
    QByteArray bytes(8, '\0');
    // Lowest byte first: a mask of 1 becomes 01 followed by seven zero bytes.
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

// A resource record (type 5) with the eight masks, cut to length bytes; the
// length byte says length unless given.
QByteArray resourceRecord(const QVector<quint64> &masks, int length = 66, int lengthByte = -1)
{
    QByteArray record;
    record.append(char(5));
    // Any negative lengthByte means "use length"; 0 is passed through, as one test needs a record
    // that claims no length.
    record.append(char(lengthByte < 0 ? length : lengthByte));
    for (quint64 m : masks)
        record.append(mask(m));
    // Eight masks make 2 + 8 * 8 = 66 bytes, so 34 keeps the first four and 10 only mask 0.
    return record.left(length);
}

// A model-information record (type 4) of 50 bytes, which the walk passes over.
QByteArray modelRecord()
{
    QByteArray record(50, '\x11');
    record[0] = 4;
    // The walk adds this length to reach the next record, so it must equal the real size of 50.
    record[1] = 50;
    return record;
}

const char *const deviceText = "\"Amp\" (uid=0x2a, dti=0x80, fw=1.0.3.3)";

} // namespace

using Masks = Pxl::DeviceResourceState::Masks;
Q_DECLARE_METATYPE(Masks)

class TestDeviceResourceState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheResourceRecord_data();
    void readsTheResourceRecord();
    void channelQuestions_data();
    void channelQuestions();
    void followsTheDeviceData();
    void withoutARecordTheMasksStay_data();
    void withoutARecordTheMasksStay();
    void channelBeyondTheMask();
};

void TestDeviceResourceState::initTestCase()
{
    // The update line the tests compare is a debug message, so debug output of this category has
    // to be on.
    QLoggingCategory::setFilterRules(QStringLiteral("pxl.dspresources.debug=true"));
}

void TestDeviceResourceState::readsTheResourceRecord_data()
{
    QTest::addColumn<QVector<QByteArray>>("elements");
    QTest::addColumn<Masks>("masks");
    // The last mask has only bit 63 set, which shows that the top bit of the last eight bytes is
    // read too.
    const QVector<quint64> eight{1, 2, 3, 4, 5, 6, 7, 0x8000000000000000ull};
    QTest::newRow("full record") << QVector<QByteArray>{resourceRecord(eight)}
                                 << Masks{1, 2, 3, 4, 5, 6, 7, 0x8000000000000000ull};
    QTest::newRow("behind a model record") << QVector<QByteArray>{modelRecord() + resourceRecord(eight)}
                                           << Masks{1, 2, 3, 4, 5, 6, 7, 0x8000000000000000ull};
    // 34 bytes are the header and four masks; the four output masks then read as 0.
    QTest::newRow("length 34: input masks only") << QVector<QByteArray>{resourceRecord(eight, 34)}
                                                 << Masks{1, 2, 3, 4, 0, 0, 0, 0};
    // The length byte says 70, and the four 0xff bytes after the masks must not show up in any of
    // them.
    QTest::newRow("a longer record reads 66 bytes")
        << QVector<QByteArray>{resourceRecord(eight, 66, 70) + QByteArray(4, '\xff')} << Masks{1, 2, 3, 4, 5, 6, 7, 0x8000000000000000ull};
    // The second record holds four masks only, so the output masks of the first one remain.
    QTest::newRow("a later record overwrites")
        << QVector<QByteArray>{resourceRecord(eight) + resourceRecord({9, 9, 9, 9}, 34)}
        << Masks{9, 9, 9, 9, 5, 6, 7, 0x8000000000000000ull};
    QTest::newRow("only the first element counts")
        << QVector<QByteArray>{resourceRecord({1}, 10), resourceRecord(eight)} << Masks{1, 0, 0, 0, 0, 0, 0, 0};
}

void TestDeviceResourceState::readsTheResourceRecord()
{
    QFETCH(QVector<QByteArray>, elements);
    QFETCH(Masks, masks);
    ElementDevice amp;
    amp.elements = elements;
    // Capturing starts before the state is constructed, since the constructor already reads the
    // elements and logs.
    LogCapture log;
    Pxl::DeviceResourceState state(&amp);
    QCOMPARE(state.masks(), masks);
    QCOMPARE(log.lines(), QStringList{QStringLiteral("debug: Update ResourceState for %1 from dde").arg(deviceText)});
}

void TestDeviceResourceState::channelQuestions_data()
{
    QTest::addColumn<TIAddr>("channel");
    QTest::addColumn<bool>("gain");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<bool>("eq");
    // Input mask 1 (gain) 0b1000, 2 (delay) 0b0110, 3 (EQ) 0b1111; mask 0 all
    // set answers nothing. Output mask 1 0b01, 2 0b10, 3 bit 63.
    QTest::newRow("input 3") << TIAddr{"device", "input", 3} << true << false << true;
    // Bit 1 is clear in 0b1000 and set in 0b0110 and 0b1111: no gain, but delay and EQ.
    QTest::newRow("input 1") << TIAddr{"device", "input", 1} << false << true << true;
    QTest::newRow("input 0") << TIAddr{"device", "input", 0} << false << false << true;
    QTest::newRow("output 0") << TIAddr{"device", "output", 0} << true << false << false;
    QTest::newRow("output 1") << TIAddr{"device", "output", 1} << false << true << false;
    QTest::newRow("output 63") << TIAddr{"device", "output", 63} << false << false << true;
    QTest::newRow("input 63") << TIAddr{"device", "input", 63} << false << false << false;
    // The index of the amp-channel, 1, picks the bit, not the 0 of the amp; output mask 2 (0b10)
    // has it set.
    QTest::newRow("an amplifier channel counts as output")
        << TIAddr{"device", "amp", 0, "amp-channel", 1} << false << true << false;
}

void TestDeviceResourceState::channelQuestions()
{
    QFETCH(TIAddr, channel);
    QFETCH(bool, gain);
    QFETCH(bool, delay);
    QFETCH(bool, eq);
    ElementDevice amp;
    // Masks 0 and 4 are all ones, so an answer taken from either by mistake would turn an expected
    // false into true.
    amp.elements = {resourceRecord({~0ull, 0b1000, 0b0110, 0b1111, ~0ull, 0b01, 0b10, 0x8000000000000000ull})};
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Update ResourceState for %1 from dde").arg(deviceText)));
    const Pxl::DeviceResourceState state(&amp);
    QCOMPARE(state.gainAllowed(channel), gain);
    QCOMPARE(state.delayAllowed(channel), delay);
    QCOMPARE(state.eqAllowed(channel), eq);
}

void TestDeviceResourceState::followsTheDeviceData()
{
    ElementDevice amp;
    LogCapture log;
    Pxl::DeviceResourceState state(&amp);
    QSignalSpy changed(&state, &Pxl::DeviceResourceState::changed);
    // With no elements at construction the masks start as zeros, and a warning is logged.
    QCOMPARE(state.masks(), Masks{});

    amp.setElements({resourceRecord({0, 1, 1, 1, 0, 1, 1, 1})});
    QCOMPARE(changed.count(), 1);
    QVERIFY(state.gainAllowed(TIAddr{"device", "input", 0}));

    // The same masks again: nothing changed.
    amp.setElements({modelRecord() + resourceRecord({0, 1, 1, 1, 0, 1, 1, 1})});
    QCOMPARE(changed.count(), 1);

    // Mask 0 alone differs: stored and reported.
    amp.setElements({resourceRecord({1, 1, 1, 1, 0, 1, 1, 1})});
    QCOMPARE(changed.count(), 2);
    QCOMPARE(state.masks()[0], quint64(1));

    // Mask 1 drops to 0, so a permission given earlier is taken back.
    amp.setElements({resourceRecord({0, 0, 1, 1, 0, 1, 1, 1})});
    QCOMPARE(changed.count(), 3);
    QVERIFY(!state.gainAllowed(TIAddr{"device", "input", 0}));
    // One warning from the constructor and one line for each of the four setElements calls,
    // including the one that changed nothing.
    QCOMPARE(log.lines().size(), 5);
    QCOMPARE(log.lines().first(), QStringLiteral("warning: Device %1 has no resource dde").arg(deviceText));
}

void TestDeviceResourceState::withoutARecordTheMasksStay_data()
{
    QTest::addColumn<QVector<QByteArray>>("elements");
    QTest::newRow("no elements") << QVector<QByteArray>();
    QTest::newRow("empty element") << QVector<QByteArray>{QByteArray()};
    QTest::newRow("model record only") << QVector<QByteArray>{modelRecord()};
    // A length of 0 would never move the walk forward, so it has to end there without taking the
    // masks that follow.
    QTest::newRow("record of length 0") << QVector<QByteArray>{resourceRecord({5, 5}, 18, 0)};
    // The length byte claims 66 bytes but only 34 are present; not even the four complete masks
    // are taken.
    QTest::newRow("record past the end") << QVector<QByteArray>{resourceRecord({5, 5, 5, 5, 5}, 34, 66)};
    QTest::newRow("resource in the second element only")
        << QVector<QByteArray>{modelRecord(), resourceRecord({5, 5, 5, 5, 5, 5, 5, 5})};
}

void TestDeviceResourceState::withoutARecordTheMasksStay()
{
    QFETCH(QVector<QByteArray>, elements);
    ElementDevice amp;
    amp.elements = {resourceRecord({1, 2, 3, 4, 5, 6, 7, 8})};
    // Takes up the constructor's update line, so that the capture started below holds only what
    // setElements causes.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Update ResourceState for %1 from dde").arg(deviceText)));
    Pxl::DeviceResourceState state(&amp);
    QSignalSpy changed(&state, &Pxl::DeviceResourceState::changed);

    LogCapture log;
    amp.setElements(elements);
    QCOMPARE(log.lines(), QStringList{QStringLiteral("warning: Device %1 has no resource dde").arg(deviceText)});
    // A missing record is no reason to clear: the masks read last stay in force and no change is
    // reported.
    QCOMPARE(state.masks(), (Masks{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(changed.count(), 0);
}

void TestDeviceResourceState::channelBeyondTheMask()
{
    ElementDevice amp;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Device %1 has no resource dde").arg(deviceText)));
    const Pxl::DeviceResourceState state(&amp);
    // Index 63 is the last bit of a mask and gets an ordinary answer; from 64 on the question
    // throws instead of answering false.
    QVERIFY(!state.eqAllowed(TIAddr{"device", "output", 63}));
    QVERIFY_EXCEPTION_THROWN(state.eqAllowed(TIAddr{"device", "output", 64}), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(state.gainAllowed(TIAddr{"device", "input", 64}), std::out_of_range);
    // An address that names no channel throws in the same way.
    QVERIFY_EXCEPTION_THROWN(state.delayAllowed(TIAddr()), std::out_of_range);
}

HALCYRA_TEST_MAIN(TestDeviceResourceState)
#include "tst_deviceresourcestate.moc"
