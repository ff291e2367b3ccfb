/*
 * Checks how a device is matched against the speaker library: the name shown for it, the preset
 * device specs drawn from cluster setups, the system that uses a component, and whether a preset
 * library update is offered. initTestCase writes a demo definition with three systems and loads it
 * into m_library, which the tests then only read. Naming is tested on fake devices assembled from
 * raw bytes. The update test writes a definition for each row and asks a mock amplifier for its
 * preset list, because no update is offered before the device has reported a version.
 */
#include <QtTest>

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

#include "pxa/devices/presetlibversion.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/core/devicetypes.h"
#include "pxl/definitions/devicespecs.h"
#include "pxl/definitions/devicetypeexpert.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/geometry/clustersetupelement.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "support/hysdfiles.h"
#include "support/linktimingguard.h"
#include "support/requestfakes.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"

using namespace Pxl;

namespace {

// Must remain a type without a registered name, which initTestCase verifies. The name then has to
// come from the device's elements, the library or the identity text, where the type shows as 01a0.
constexpr int deviceSpecsExtendedType = 0x1A0;

// A device data element holding one model-information record.
QByteArray deviceSpecsModelElement(const QString &name, quint16 modelId)
{
    // The record is 50 bytes long, a number repeated in byte 1. Bytes not written below stay zero.
    QByteArray record(50, '\0');
    record[0] = char(4);
    record[1] = char(50);
    // At most 24 characters are kept. They fill bytes 2 to 25 and so stop just short of the model
    // id at 26. Replacing as many bytes as are inserted keeps the record at its length.
    const QByteArray latin = name.toLatin1().left(24);
    record.replace(2, latin.size(), latin);
    // Low byte first: model id 7 is stored as 07 00.
    record[26] = char(modelId & 0xFF);
    record[27] = char(modelId >> 8);
    return record;
}

struct DeviceSpecsElement
{
    QString name;
    quint16 modelId;
};

// A device of the type and vendor with one element per entry; the device
// data claims as many elements as it has.
std::unique_ptr<FakeDevice> deviceSpecsDevice(int type, quint8 vendor, const QVector<DeviceSpecsElement> &elements)
{
    auto device = std::make_unique<FakeDevice>(nullptr, Pxa::ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.1"))));
    QByteArray entry(Pxa::DeviceData::EntrySize, '\0');
    // The type is stored low byte first, so 0x1A0 becomes A0 01. The element count at 27 and the
    // vendor at 65 take one byte each.
    entry[0] = char(type & 0xFF);
    entry[1] = char(type >> 8);
    entry[27] = char(elements.size());
    entry[65] = char(vendor);
    device->data.append(entry);
    for (const DeviceSpecsElement &e : elements)
        device->elements.append(deviceSpecsModelElement(e.name, e.modelId));
    return device;
}

// Position and direction are zero throughout; the specs expected later accordingly have mount
// angles of 0.0.
QJsonObject deviceSpecsSetup(const QString &id, const QStringList &components)
{
    QJsonArray elements;
    for (const QString &c : components)
        elements.append(QJsonObject{{"component_id", c},
                                    {"position", QJsonArray{0, 0, 0}},
                                    {"direction", QJsonArray{0, 0, 0}}});
    return QJsonObject{{"setup_id", id}, {"name", id}, {"filterset", "~.std"}, {"elements", elements}};
}

} // namespace

// Lets QVector<DeviceSpecsElement> serve as a test data column. It has to stand at global scope
// and ahead of the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(QVector<DeviceSpecsElement>)

class TestDeviceSpecs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void devicesAreNamed_data();
    void devicesAreNamed();
    void expertOutlivesItsLibrary();
    void specsComeFromSetupsOfDspSystems();
    void unknownComponentsAddNoModelId();
    void amplifierSpecTakesTheFirstModel();
    void componentIsFoundInSetupsFirst();
    void updateIsOfferedForOlderOrMissingLibraries_data();
    void updateIsOfferedForOlderOrMissingLibraries();

private:
    // Holds specs.hysd, which expertOutlivesItsLibrary loads a second time. As the first member it
    // is destroyed last, after the library read from it.
    QTemporaryDir m_dir;
    std::unique_ptr<DCRUniversal> m_registry;
    std::unique_ptr<SpeakerLibrary> m_library;
};

void TestDeviceSpecs::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(m_dir.isValid());
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
    // The naming rows rest on these three facts: the extended type and 200 have no registered
    // name, and 176 has one.
    QVERIFY(deviceTypeName(deviceSpecsExtendedType).isEmpty());
    QVERIFY(deviceTypeName(200).isEmpty());
    QVERIFY(!deviceTypeName(176).isEmpty());

    // Systems in id order: "kv.demo.cluster" (category 4, no name, two setups
    // of two boxes), "kv.demo.line" (category 3) and "kv.demo.stack"
    // (category 4, one box).
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    QJsonArray systems = document.value("speaker_systems").toArray();
    QJsonObject line = systems.at(0).toObject();
    line.insert("dsp_type_id", deviceSpecsExtendedType);
    QJsonObject cluster = systems.at(1).toObject();
    cluster.insert("name", "");
    cluster.insert("dsp_type_id", deviceSpecsExtendedType);
    cluster.insert("setups", QJsonArray{deviceSpecsSetup("pair", {"~.box", "~.box"}), deviceSpecsSetup("twin", {"~.box", "~.box"})});
    // Copied after the cluster was edited, so it takes over the extended type and the category;
    // only id, name and setups change.
    QJsonObject stack = cluster;
    stack.insert("speaker_system_id", "~.stack");
    stack.insert("name", "Stack");
    stack.insert("setups", QJsonArray{deviceSpecsSetup("single", {"~.box"})});
    document.insert("speaker_systems", QJsonArray{line, cluster, stack});
    const QString path = m_dir.filePath("specs.hysd");
    QVERIFY(HalcyraTest::writeDemoHysd(path, document));
    m_library = std::make_unique<SpeakerLibrary>();
    m_library->loadDsd(path);
    // Written as line, cluster, stack, but kept sorted by id. Tests that expect the first match
    // depend on this order.
    QCOMPARE(m_library->speakerSystems().keys(),
             (QStringList{"kv.demo.cluster", "kv.demo.line", "kv.demo.stack"}));
}

// The rows follow the sources of a name. Element names that agree come first, then the registered
// type name or, for extended types, the library. If these give nothing, the identity text is used
// when asked for, and otherwise "unknown".
void TestDeviceSpecs::devicesAreNamed_data()
{
    QTest::addColumn<bool>("hasDevice");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<DeviceSpecsElement>>("elements");
    QTest::addColumn<bool>("withLibrary");
    QTest::addColumn<bool>("withIdentityText");
    QTest::addColumn<QString>("name");

    const QString amp = deviceTypeName(176);
    QTest::newRow("no device") << false << 176 << QVector<DeviceSpecsElement>() << true << true << "?";
    // The element's own name wins even though model 7 would also match the stack.
    QTest::newRow("one entry") << true << deviceSpecsExtendedType << QVector<DeviceSpecsElement>{{"Top", 7}} << true << true << "Top";
    QTest::newRow("three alike") << true << 176 << QVector<DeviceSpecsElement>{{"Sub", 1}, {"Sub", 1}, {"Sub", 1}} << true
                                 << false << "Sub (x3)";
    // The element has no name, so its model list {7} is looked up. It fits the single box of the
    // stack.
    QTest::newRow("system of the setup") << true << deviceSpecsExtendedType << QVector<DeviceSpecsElement>{{"", 7}} << true << false
                                         << "Stack";
    // The names differ, so the models {7, 7} decide. They match the cluster, whose name is empty;
    // the placeholder for that is not the same as the "unknown" given when no setup matches.
    QTest::newRow("system without name") << true << deviceSpecsExtendedType << QVector<DeviceSpecsElement>{{"A", 7}, {"B", 7}}
                                         << true << false << "-- unknown --";
    // The identity reads vendor, type, model. For an extended type the model part is 0000,
    // although the first element reports 7.
    QTest::newRow("no library") << true << deviceSpecsExtendedType << QVector<DeviceSpecsElement>{{"A", 7}, {"B", 7}} << false << true
                                << "0x04:01a0:0000";
    // No setup has the models 7 and 8 together, and the identity text is switched off.
    QTest::newRow("no setup matches") << true << deviceSpecsExtendedType << QVector<DeviceSpecsElement>{{"A", 7}, {"B", 8}} << true
                                      << false << "unknown";
    // The library is asked for extended types only.
    QTest::newRow("registered type") << true << 176 << QVector<DeviceSpecsElement>{{"A", 7}, {"B", 7}} << true << true
                                     << amp;
    // Below the extended types the identity shows the first model id.
    QTest::newRow("unregistered type, identity") << true << 200 << QVector<DeviceSpecsElement>{{"A", 7}, {"B", 7}} << true
                                                 << true << "0x04:00c8:0007";
}

void TestDeviceSpecs::devicesAreNamed()
{
    QFETCH(bool, hasDevice);
    QFETCH(int, type);
    QFETCH(QVector<DeviceSpecsElement>, elements);
    QFETCH(bool, withLibrary);
    QFETCH(bool, withIdentityText);
    QFETCH(QString, name);
    const auto device = hasDevice ? deviceSpecsDevice(type, 4, elements) : nullptr;
    QCOMPARE(deviceDisplayName(device.get(), withLibrary ? m_library.get() : nullptr, withIdentityText), name);
    const Orv::DeviceTypeExpert expert(withLibrary ? m_library.get() : nullptr);
    // Calling through the base class checks that the expert's answer also reaches callers that
    // know only the interface, and that it equals the free function's.
    const Pxl::DeviceTypeExpert &asInterface = expert;
    QCOMPARE(asInterface.deviceName(device.get(), withIdentityText), name);
}

// The expert must notice that its library is gone instead of using a stale pointer. The element
// has no name, so "Stack" can only come from the library, and afterwards the result equals that of
// an expert made without one.
void TestDeviceSpecs::expertOutlivesItsLibrary()
{
    auto library = std::make_unique<SpeakerLibrary>();
    library->loadDsd(m_dir.filePath("specs.hysd"));
    const Orv::DeviceTypeExpert expert(library.get());
    const auto device = deviceSpecsDevice(deviceSpecsExtendedType, 4, {{"", 7}});
    QCOMPARE(expert.deviceName(device.get(), true), QStringLiteral("Stack"));
    library.reset();
    QCOMPARE(expert.deviceName(device.get(), true), QStringLiteral("0x04:01a0:0000"));
}

void TestDeviceSpecs::specsComeFromSetupsOfDspSystems()
{
    // Two setups of one system with the same model ids give two profiles in
    // setup order.
    const auto specs = presetDeviceSpecsFor(Pxa::DeviceIdentity(4, deviceSpecsExtendedType, {7, 7}), *m_library);
    QCOMPARE(specs.size(), size_t(2));
    // Category 1 marks a spec drawn from a cluster setup; amplifierDeviceSpec gives 0. The model
    // id is 0 because the extended type stands for a whole list of models, described here by the
    // components.
    PresetDeviceSpec pair;
    pair.category = 1;
    pair.vendorId = 4;
    pair.deviceTypeId = deviceSpecsExtendedType;
    pair.modelId = 0;
    pair.systemType = QStringLiteral("kv.demo.cluster");
    pair.clusterSetup = QStringLiteral("pair");
    pair.components = {{QStringLiteral("kv.demo.box"), 0.0}, {QStringLiteral("kv.demo.box"), 0.0}};
    QCOMPARE(specs.at(0), pair);
    PresetDeviceSpec twin = pair;
    twin.clusterSetup = QStringLiteral("twin");
    QCOMPARE(specs.at(1), twin);
    QVERIFY(specs.at(0) != specs.at(1));
    // Angles are compared exactly: a difference of 1e-9 already makes two specs unequal.
    PresetDeviceSpec angled = pair;
    angled.components[1].mountAngle = 1e-9;
    QVERIFY(angled != pair);

    // Another vendor, model list or type finds nothing; the category 3 line
    // system of the same type never yields a profile.
    QVERIFY(presetDeviceSpecsFor(Pxa::DeviceIdentity(5, deviceSpecsExtendedType, {7, 7}), *m_library).empty());
    // The whole model list has to match. Three boxes do not find a setup of two.
    QVERIFY(presetDeviceSpecsFor(Pxa::DeviceIdentity(4, deviceSpecsExtendedType, {7, 7, 7}), *m_library).empty());
    QVERIFY(presetDeviceSpecsFor(Pxa::DeviceIdentity(4, 176, {7}), *m_library).empty());
    const auto single = presetDeviceSpecsFor(Pxa::DeviceIdentity(4, deviceSpecsExtendedType, {7}), *m_library);
    QCOMPARE(single.size(), size_t(1));
    QCOMPARE(single.front().systemType, QStringLiteral("kv.demo.stack"));
}

// A component the library does not know is skipped without leaving a gap or a zero. Known ones
// keep their repetitions: box, unknown, box gives {7, 7}.
void TestDeviceSpecs::unknownComponentsAddNoModelId()
{
    ClusterSetupElement box;
    box.componentId = QStringLiteral("kv.demo.box");
    ClusterSetupElement unknown;
    unknown.componentId = QStringLiteral("kv.other.box");
    QCOMPARE(setupModelIds({box, unknown, box}, *m_library), (QVector<quint16>{7, 7}));
    QVERIFY(setupModelIds({unknown}, *m_library).isEmpty());
}

void TestDeviceSpecs::amplifierSpecTakesTheFirstModel()
{
    const PresetDeviceSpec spec = amplifierDeviceSpec(Pxa::DeviceIdentity(4, 176, {9, 3}));
    QCOMPARE(spec.category, 0);
    QCOMPARE(int(spec.vendorId), 4);
    QCOMPARE(spec.deviceTypeId, 176);
    QCOMPARE(int(spec.modelId), 9);
    QVERIFY(spec.systemType.isEmpty() && spec.clusterSetup.isEmpty() && spec.components.isEmpty());
    // With no model reported the id is 0xFFFF, which keeps it apart from a real model id of 0.
    QCOMPARE(int(amplifierDeviceSpec(Pxa::DeviceIdentity(4, 176, {})).modelId), 0xFFFF);
}

void TestDeviceSpecs::componentIsFoundInSetupsFirst()
{
    // The box stands in the cluster's setups and among the line's
    // components; the cluster's id sorts first.
    const auto found = systemUsingComponent(QStringLiteral("kv.demo.box"), *m_library);
    QVERIFY(found);
    QCOMPARE(found->system.systemId, QStringLiteral("kv.demo.cluster"));
    QVERIFY(found->setup);
    // The box is in both of the cluster's setups; the first one in setup order is returned.
    QCOMPARE(found->setup->setupId, QStringLiteral("pair"));
    QVERIFY(!systemUsingComponent(QStringLiteral("kv.other.box"), *m_library));
}

// The update is offered only if the device's version is lower than the definition's, or if the
// device reports 255, which stands for no library.
void TestDeviceSpecs::updateIsOfferedForOlderOrMissingLibraries_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("onDevice");
    QTest::addColumn<int>("definitionVersion");
    QTest::addColumn<bool>("available");

    QTest::newRow("same version") << 4 << 3 << 3 << false;
    QTest::newRow("older on the device") << 4 << 2 << 3 << true;
    QTest::newRow("newer on the device") << 4 << 4 << 3 << false;
    QTest::newRow("no library on the device") << 4 << 255 << 3 << true;
    // Only the low byte reaches a device: 300 goes as 44.
    QTest::newRow("version 300, device at 44") << 4 << 44 << 300 << false;
    // 300 is 0x12C, and its low byte 0x2C is 44. The device at 43 is therefore one version behind,
    // although 43 and 300 are far apart.
    QTest::newRow("version 300, device at 43") << 4 << 43 << 300 << true;
    // Version 2 against 3 would be offered to vendor 4; only the vendor differs from the second
    // row.
    QTest::newRow("another vendor") << 5 << 2 << 3 << false;
}

void TestDeviceSpecs::updateIsOfferedForOlderOrMissingLibraries()
{
    QFETCH(int, vendor);
    QFETCH(int, onDevice);
    QFETCH(int, definitionVersion);
    QFETCH(bool, available);

    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    document.insert("version", definitionVersion);
    // Rows with the same version write the same file again, which is harmless because each row
    // loads it anew into its own library.
    const QString path = m_dir.filePath(QStringLiteral("v%1.hysd").arg(definitionVersion));
    QVERIFY(HalcyraTest::writeDemoHysd(path, document));
    SpeakerLibrary installed;
    installed.loadDsd(path);
    const DsdPresetLibFacade facade(&installed, QStringLiteral("kv.demo"));
    // This id is not the one in the loaded file, so the facade has no definition to offer an
    // update from.
    const DsdPresetLibFacade none(&installed, QStringLiteral("generic.preset_lib"));

    // Declared before the device and so destroyed after it: the shortened timings hold for the
    // device's whole life.
    LinkTimingGuard timing{Pxa::LinkTiming::shrunk(10)};
    MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setVendorId(quint8(vendor));
    builder.setFirmwareVersion(1, 2, 0, 0);
    const std::unique_ptr<Pxa::MockDevice> device = builder.build();
    device->setResponseDelay(1);
    // Nothing reported yet: no update.
    QVERIFY(!presetLibUpdateAvailable(device.get(), &facade));
    // Sets the version the mock will report. The cast relies on type 176 being built as an
    // Amp2MockDevice, so the two must be changed together.
    static_cast<Amp2MockDevice *>(device.get())->setBrandSelection(quint8(onDevice));
    Outcome o;
    // The version becomes known only through this retrieval, so the comparisons below have to wait
    // for it.
    watch(device->presetListSyncer->retrievePresetList(), o);
    QTRY_COMPARE_WITH_TIMEOUT(o.finished, 1, 5000);
    QCOMPARE(device->presetListSyncer->listVersion(), std::optional<quint8>(quint8(onDevice)));
    // The high byte is 1 once a version is known and the low byte is the version: 44 gives 0x012C,
    // and 255 gives 0x01FF. Without a syncer the word is 0.
    QCOMPARE(Pxa::presetLibVersionWord(device->presetListSyncer), quint16(0x0100 | onDevice));
    QCOMPARE(Pxa::presetLibVersionWord(nullptr), quint16(0));
    QCOMPARE(presetLibUpdateAvailable(device.get(), &facade), available);
    // With no definition, no facade or no device the answer is no, whatever version was reported.
    QVERIFY(!presetLibUpdateAvailable(device.get(), &none));
    QVERIFY(!presetLibUpdateAvailable(device.get(), nullptr));
    QVERIFY(!presetLibUpdateAvailable(nullptr, &facade));
}

HALCYRA_TEST_MAIN(TestDeviceSpecs)
#include "tst_devicespecs.moc"
