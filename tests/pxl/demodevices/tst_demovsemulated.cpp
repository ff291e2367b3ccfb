#include <QtTest>

#include <functional>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/v2devicecommandfactory.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/retrievedevicedatarequest.h"
#include "pxa/request/retrievepresetlistrequest.h"
#include "pxa/request/retrievepresetrequest.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxa;
using Index = PresetInfoList::Index;

// One scenario, run once against the UDP device emulator and once against a
// demo ZOR device: the answers must agree wherever both implement the
// command.
namespace {

// How a request ended, as text: "finished", "rejected <code>", "timed out", ...
QString outcomeText(const Outcome &o)
{
    // The reason is read only for a request that did not finish, and the error code only for a
    // rejection.
    if (o.finished)
        return QStringLiteral("finished");
    switch (o.reason) {
    case AbstractRequest::Rejected: return QStringLiteral("rejected %1").arg(o.errorCode);
    case AbstractRequest::TimedOut: return QStringLiteral("timed out");
    case AbstractRequest::ApplicationError: return QStringLiteral("failed");
    default: return QStringLiteral("aborted");
    }
}

// One step: starts a request on the device and gives what the test compares.
using Step = std::function<QString(Device *)>;

// Waits for an already sent request and returns its outcome, followed by the result text if there
// is one. The helpers call send() before this connects, so a finished signal emitted inside send()
// would lose the result; the end has to arrive through the event loop.
QString run(AbstractRequest *request, const std::function<QString()> &result = {})
{
    Outcome o;
    watch(request, o);
    QString text;
    QObject::connect(request, &AbstractRequest::finished, [&]() {
        // The result callback is optional and runs only on success, so a failed request reports
        // its outcome alone.
        if (result)
            text = result();
    });
    // Bounded wait for the end of the request (events are processed while waiting).
    if (!QTest::qWaitFor([&]() { return o.finished + o.failed > 0; }, 10000))
        return QStringLiteral("no end within 10 s");
    // An empty result adds no colon: reading a slot without an image gives plain "finished", the
    // same text as a successful store or erase.
    return outcomeText(o) + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
}

// Gives the first image as hex. value(0) yields an empty default instead of failing when no image
// came back, and run() then leaves the result part out.
QString readImage(Device *device, const Index &idx)
{
    auto *request = new RetrievePresetRequest(device, idx, 0, true);
    request->send();
    return run(request, [request]() { return QString::fromLatin1(request->images().value(0).toHex()); });
}

QString storeImage(Device *device, const Index &idx, const QByteArray &image)
{
    auto *request = new SubmitPresetRequest(device, {image}, idx);
    request->send();
    return run(request);
}

QString erase(Device *device, const Index &idx)
{
    // The slot is captured by value, so the lambda does not depend on when the request calls it.
    auto *request = new SimpleCommandRequest(device, [idx](AbstractDeviceCommandFactory *f) {
        return QList<DeviceCommand>{f->erasePreset(idx, 0)};
    });
    request->send();
    return run(request);
}

// Sends a command of a freely chosen type with eight zero payload bytes, which lets the test reach
// types that have no request class in use here.
QString rawCommand(Device *device, quint8 type)
{
    auto *request = new SimpleCommandRequest(device, [type](AbstractDeviceCommandFactory *f) {
        BasicHeader h;
        h.setType(type);
        h.setFlag(BasicHeader::EXP);
        h.appendPayload(QByteArray(8, '\0'));
        // The cast is unchecked, so this helper may only be used with devices whose factory is a
        // V2DeviceCommandFactory.
        return static_cast<V2DeviceCommandFactory *>(f)->commandsPerComponent(h);
    });
    request->send();
    return run(request);
}

QString readDeviceData(Device *device)
{
    auto *request = new RetrieveDeviceDataRequest(device);
    request->send();
    return run(request, [request]() {
        // The first entry is copied with an explicit size, so zero bytes do not cut it short, and
        // the first extension follows directly. sameAnswers() builds its reference hex in the same
        // order.
        return QString::fromLatin1(
            (QByteArray(request->deviceData().firstEntry(), DeviceData::EntrySize) + request->deviceDataExtensions().value(0))
                .toHex());
    });
}

// The device's preset list as "name@index" items in list order.
QString presetListText(Device *device)
{
    auto *request = new RetrievePresetListRequest(device);
    request->send();
    return run(request, [request]() {
        QStringList items;
        // An entry "Bass" at index 0 with the up flag set becomes "Bass@0u"; without the flag it
        // would be "Bass@0".
        for (const PresetInfoList::Entry &entry : request->list().entries())
            items.append(QStringLiteral("%1@%2%3").arg(entry.name).arg(entry.index.index).arg(entry.index.up ? "u" : ""));
        return items.join(QLatin1Char(' '));
    });
}

QString reorder(Device *device, const QByteArray &order, bool userPresets)
{
    auto *request = new SimpleCommandRequest(device, [order, userPresets](AbstractDeviceCommandFactory *f) {
        return f->reorderPresets(order, userPresets);
    });
    request->send();
    return run(request);
}

} // namespace

// Qt Test runs initTestCase() once before the other slots and calls sameAnswers() once for each
// row of sameAnswers_data(). The members are filled there and only read afterwards.
class TestDemoVsEmulated : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAnswers_data();
    void sameAnswers();
    void reorderChangesTheListOrder();

private:
    // Owned here; the tests pass the raw pointer to their device builders.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    QByteArray m_image;
    QByteArray m_otherImage;
};

// Builds image A and image B from different preset types and names, so that an answer from the
// wrong slot shows up as the wrong image.
void TestDemoVsEmulated::initTestCase()
{
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    std::unique_ptr<DPreset> preset(m_registry->createPreset(6500));
    preset->setValue(TIAddr{"device", "name"}, QStringLiteral("Stage"));
    m_image = m_registry->binaryConverter()->binaryFromPreset(*preset);
    std::unique_ptr<DPreset> user(m_registry->createPreset(6501));
    user->setValue(TIAddr{"device", "name"}, QStringLiteral("Hall"));
    m_otherImage = m_registry->binaryConverter()->binaryFromPreset(*user);
}

void TestDemoVsEmulated::sameAnswers_data()
{
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QStringList>("expected");
    // Steps: 0 read device data, 1 store image A at slot 2, 2 read slot 2,
    // 3 erase slot 2, 4 store user preset image B at user slot 2, 5 read user slot 2,
    // 6 read empty slot 9, 7 command type 8, 8 command type 17.
    const QString finished = QStringLiteral("finished");
    QTest::newRow("device data") << QList<int>{0} << QStringList{QStringLiteral("device data")};
    QTest::newRow("store and read back") << QList<int>{1, 2} << QStringList{finished, QStringLiteral("finished: image A")};
    // The read after the erase succeeds but carries no image, hence the third plain "finished".
    QTest::newRow("store, erase, read") << QList<int>{1, 3, 2}
                                        << QStringList{finished, finished, finished};
    // Both stores use index 2 and differ only in the up flag. Reading image A last shows that
    // storing B did not overwrite it.
    QTest::newRow("user slot apart") << QList<int>{1, 4, 5, 2}
                                 << QStringList{finished, finished, QStringLiteral("finished: image B"),
                                                QStringLiteral("finished: image A")};
    QTest::newRow("empty slot") << QList<int>{6} << QStringList{finished};
    QTest::newRow("unknown commands") << QList<int>{7, 8}
                                      << QStringList{QStringLiteral("rejected 1"), QStringLiteral("rejected 1")};
}

// Demo device and emulator are created anew for each row, so no stored preset carries over from
// one row to the next.
void TestDemoVsEmulated::sameAnswers()
{
    QFETCH(QList<int>, steps);
    QFETCH(QStringList, expected);

    Pxl::MockDeviceBuilder builder(m_registry.get());
    const std::unique_ptr<MockDevice> demoDevice = builder.build();
    demoDevice->setResponseDelay(1);

    Emu::EmulatedDeviceLink link(0x00C0FFEE);
    link.emulated->setPresetStore(true);
    // The emulator is told to refuse these two types with code 1, which matches the "rejected 1"
    // expected from the demo device.
    link.emulated->setRefusedTypes({8, 17}, 1);
    // The emulator serves the demo device's own data, so both can give the same answer. The two
    // leading zero bytes are not part of the text that readDeviceData() is expected to return.
    const DeviceData data = demoDevice->deviceData();
    link.emulated->setReadData(2, QByteArray(2, '\0') + QByteArray(data.firstEntry(), DeviceData::EntrySize)
                                      + demoDevice->deviceDataExtensions().value(0));
    QVERIFY(link.start());

    const QString hexA = QString::fromLatin1(m_image.toHex());
    const QString hexB = QString::fromLatin1(m_otherImage.toHex());
    const QString deviceDataHex =
        QString::fromLatin1((QByteArray(data.firstEntry(), DeviceData::EntrySize) + demoDevice->deviceDataExtensions().value(0)).toHex());
    auto perform = [&](Device *device) {
        QStringList answers;
        for (int step : steps) {
            QString a;
            switch (step) {
            case 0: a = readDeviceData(device); break;
            case 1: a = storeImage(device, Index(2, false, 0), m_image); break;
            case 2: a = readImage(device, Index(2, false, 0)); break;
            case 3: a = erase(device, Index(2, false, 0)); break;
            case 4: a = storeImage(device, Index(2, true, 0), m_otherImage); break;
            case 5: a = readImage(device, Index(2, true, 0)); break;
            case 6: a = readImage(device, Index(9, false, 0)); break;
            case 7: a = rawCommand(device, 8); break;
            case 8: a = rawCommand(device, 17); break;
            }
            // Long hex strings are swapped for the short names used in the rows. The device data
            // pattern includes "finished: ", so that whole answer shrinks to "device data";
            // answers without a match stay as they are.
            answers.append(a.replace(hexA, QStringLiteral("image A"))
                               .replace(hexB, QStringLiteral("image B"))
                               .replace(QStringLiteral("finished: ") + deviceDataHex, QStringLiteral("device data")));
        }
        return answers;
    };
    // ignoreMessage() has to be set before the warning appears and fails the test if it never
    // comes, so it is set only for rows that contain the step.
    if (steps.contains(7))
        QTest::ignoreMessage(QtWarningMsg, "Unsupported command of type 8");
    if (steps.contains(8))
        QTest::ignoreMessage(QtWarningMsg, "Unsupported command of type 17");
    const QStringList fromDemo = perform(demoDevice.get());
    const QStringList fromEmulated = perform(link.device);
    QCOMPARE(fromDemo, expected);
    QCOMPARE(fromEmulated, fromDemo);
}

void TestDemoVsEmulated::reorderChangesTheListOrder()
{
    // A second-generation amplifier with three user presets, as a demo device and
    // emulated; the command is the one the preset-list syncer sends.
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    const std::unique_ptr<MockDevice> demoDevice = builder.build();
    demoDevice->setResponseDelay(1);
    const QStringList names{QStringLiteral("Bass"), QStringLiteral("Voice"), QStringLiteral("Keys")};
    QList<QByteArray> records;
    // Gives both sides the same three user presets: the demo device by storing an image in user
    // slot i, the emulator by a list record built by hand.
    for (int i = 0; i < names.size(); ++i) {
        std::unique_ptr<DPreset> preset(m_registry->createPreset(4001));
        preset->setValue(TIAddr{"device", "name"}, names.at(i));
        const QByteArray image = m_registry->binaryConverter()->binaryFromPreset(*preset);
        QCOMPARE(storeImage(demoDevice.get(), Index(quint8(i), true, 0), image), QStringLiteral("finished"));
        // The name overwrites bytes from offset 9 on, "Voice" filling 9 to 13, and the record
        // keeps its 32 bytes. A name longer than 23 characters would make it grow.
        QByteArray record(32, '\0');
        record[0] = 1;
        record[2] = char(i);
        record.replace(9, names.at(i).size(), names.at(i).toLatin1());
        records.append(record);
    }
    Emu::EmulatedDeviceLink link(0x00C0FFEE);
    link.emulated->setPresetList(records);
    QVERIFY(link.start());

    const QString finished = QStringLiteral("finished");
    const QString refused = QStringLiteral("rejected 1");
    auto perform = [&](Device *device) {
        // Elements of a braced list are evaluated from left to right, so the commands go out in
        // the written order and each list read shows the effect of the reorder before it.
        return QStringList{
            presetListText(device),
            reorder(device, QByteArray::fromHex("020001"), true),
            presetListText(device),
            // Orders that do not name every user preset once are refused.
            reorder(device, QByteArray::fromHex("0100"), true),
            reorder(device, QByteArray::fromHex("010007"), true),
            reorder(device, QByteArray::fromHex("010100"), true),
            presetListText(device),
            reorder(device, QByteArray::fromHex("010200"), true),
            presetListText(device),
        };
    };
    // Order bytes name preset indexes, not current positions: 02 00 01 gives Keys, Bass, Voice,
    // and 01 02 00 then gives Voice, Keys, Bass. The index after each name stays the same, and the
    // list read after the three refusals is unchanged.
    const QStringList expected{
        QStringLiteral("finished: Bass@0u Voice@1u Keys@2u"),
        finished,
        QStringLiteral("finished: Keys@2u Bass@0u Voice@1u"),
        refused,
        refused,
        refused,
        QStringLiteral("finished: Keys@2u Bass@0u Voice@1u"),
        finished,
        QStringLiteral("finished: Voice@1u Keys@2u Bass@0u"),
    };
    // One warning for each refused order: 01 00 omits preset 2, 01 00 07 names an index that was
    // never stored, and 01 01 00 names preset 1 a second time.
    QTest::ignoreMessage(QtWarningMsg, "Preset order leaves out 1 stored presets");
    QTest::ignoreMessage(QtWarningMsg, "Preset order names no stored preset 7");
    QTest::ignoreMessage(QtWarningMsg, "Preset order names no stored preset 1");
    const QStringList fromDemo = perform(demoDevice.get());
    QCOMPARE(fromDemo, expected);
    QCOMPARE(perform(link.device), fromDemo);
}

// The Q_OBJECT class is defined in a .cpp file, so the generated .moc has to be included after it
// for its meta-object code to be compiled.
HALCYRA_TEST_MAIN(TestDemoVsEmulated)
#include "tst_demovsemulated.moc"
