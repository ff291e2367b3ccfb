// Uploads of a read-only preset library to emulated type-273 amplifiers on
// loopback: reset, one preset write per entry, the encoder-preset mapping
// with the library version; failures per device, the report signal, the
// status and progress columns and the refusal of a second start.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "pxa/request/retrievepresetmappingrequest.h"
#include "pxl/devicemanager/devicelibuploadmodel.h"
#include "pxl/libraries/readonlylib.h"
#include "pxl/core/metatypes.h"
#include "support/emulatedmanagerrig.h"
#include "support/encoderlibrarydevice.h"
#include "support/founddevicestable.h"
#include "support/presetlibraryfixture.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Pxl::DeviceLibUploadModel;

// Drives DeviceLibUploadModel against emulated devices and compares two views of an upload: what
// the model's cells, roles and signal report, and what the emulated device counted and stored. The
// two upload slots build a rig, a table of its devices and a model on that table, in this order,
// then hand the model its entries with setPresets and start a row with setData. Progress comes
// through the event loop, so results are awaited with QTRY macros or signal spies. The registry
// built in initTestCase is shared, so that slot has to run first.
class TestDeviceLibUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void uploadToTwoDevicesWithOneRejection();
    void emptyListGoesStraightToTheMapping();
    void headersAndIdleRows();

private:
    // Lent as a raw pointer to the fixture and the rigs, which are locals of the test slots, so it
    // must outlive them.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

// Qt Test calls a slot of this name once, ahead of the test slots, which is why they can use
// m_registry unchecked.
void TestDeviceLibUpload::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestDeviceLibUpload"));
    Pxl::registerMetaTypes();
    // The ":/" prefix is a Qt resource path, so the directory is read from resources linked into
    // the test and not from the disk.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

// Row 0 of the model is device 2, which takes everything; row 1 is device 3, which refuses.
// Running both at once shows that one device's failure leaves the other's upload alone.
void TestDeviceLibUpload::uploadToTwoDevicesWithOneRejection()
{
    PresetLibraryFixture scenario(m_registry.get());
    QVERIFY(scenario.isReady());
    const Pxl::PresetDeviceSpec spec = PresetLibraryFixture::amplifierSpec(29, 273, 1);
    // Four presets go in, and four preset writes are expected on the good device at the end.
    for (const char *name : {"A01", "A02 Talk", "B01", "C01"})
        QVERIFY(scenario.addPreset(QString::fromLatin1(name), spec));
    const Pxl::ReadOnlyLib lib(scenario.presets());
    const QVector<Pxl::ReadOnlyLibUploadEntry> list = lib.uploadList(1);

    // Declared ahead of the rig because its setup lambda assigns them by reference; they are read
    // again after the uploads to see what arrived.
    std::shared_ptr<EncoderLibraryDeviceState> good;
    std::shared_ptr<EncoderLibraryDeviceState> refusing;
    EmulatedManagerRig rig(m_registry.get(), 2, [&](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        makeEncoderAmplifier(data, d, 1);
        if (n == 2)
            good = serveEncoderLibrary(d);
        else
            refusing = serveEncoderLibrary(d, 3);
    });
    QVERIFY(rig.waitForDevices(2));
    QCOMPARE(Pxa::deviceIdentityOf(rig.device(2)), Pxa::DeviceIdentity(29, 273, {1}));
    // The order of this list sets the row numbers: device 2 becomes row 0, device 3 becomes row 1.
    FoundDevicesTable devices({rig.device(2), rig.device(3)});
    DeviceLibUploadModel model(&devices);
    // Watches the model's signals from here on, so a breach of the item model rules during an
    // upload fails the test too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("Ready"));
    // No valid library on the devices yet.
    QTRY_COMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("invalid"));
    // Where the cell reads "invalid", the role still gives the raw number, 255.
    QCOMPARE(model.data(model.index(0, 2), DeviceLibUploadModel::VersionRole).toInt(), 255);
    QCOMPARE(model.uploadStatus(0), DeviceLibUploadModel::NoUpload);

    // Version 12 comes back twice below: as the text "12" in the version column and as the byte
    // 0x0c in the mapping header.
    model.setPresets(list, 12);
    QSignalSpy finished(&model, &DeviceLibUploadModel::libUploadFinished);
    // An expected message that does not arrive fails the test, so these two lines also check that
    // the refusing device logs both reason 1 and reason 0.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Upload failed for .*Amp 3.*: reason= 1$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Upload failed for .*Amp 3.*: reason= 0$"));
    // Both rows are started before the end of either is awaited, so the uploads overlap.
    QVERIFY(model.setData(model.index(0, 0), true, 320));
    QVERIFY(model.setData(model.index(1, 0), true, 320));
    QCOMPARE(model.uploadStatus(0), DeviceLibUploadModel::InProgress);
    QVERIFY(model.isUploading());
    const double progress = model.data(model.index(0, 3), DeviceLibUploadModel::ProgressRole).toDouble();
    // The upper bound is about 0.952, so an upload that has just begun must not look complete; the
    // tiny addend allows for floating-point rounding.
    QVERIFY(progress >= 0.0 && progress < 20.0 / 21.0 + 1e-9);
    // A second start while the first runs is refused.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Library upload already running for"));
    QVERIFY(!model.setData(model.index(0, 0), true, 320));

    QTRY_VERIFY_WITH_TIMEOUT(!model.isUploading(), 20000);
    // The signal comes once per device, for the failed upload as well as for the good one.
    QCOMPARE(finished.count(), 2);
    QCOMPARE(model.uploadStatus(0), DeviceLibUploadModel::Success);
    QCOMPARE(model.uploadStatus(1), DeviceLibUploadModel::Failed);
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("Success"));
    QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("Failed"));
    // A failed upload reports -1, which lies outside the range of a running one.
    QCOMPARE(model.data(model.index(1, 3), DeviceLibUploadModel::ProgressRole).toInt(), -1);
    QCOMPARE(model.data(model.index(1, 0), DeviceLibUploadModel::StatusRole).value<DeviceLibUploadModel::UploadStatus>(),
             DeviceLibUploadModel::Failed);

    // The preset lists read after the uploads announce the new version on
    // the device that took the mapping only.
    QTRY_COMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("12"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("invalid"));

    const QByteArray expected = Pxl::encoderMappingBytes(list);
    QCOMPARE(rig.readEmulated<int>(2, [&](Emu::EmulatedDevice *) { return good->resets; }), 1);
    QCOMPARE(rig.readEmulated<int>(2, [&](Emu::EmulatedDevice *) { return good->presetWrites; }), 4);
    QCOMPARE(rig.readEmulated<int>(2, [&](Emu::EmulatedDevice *) { return good->mappingWrites; }), 1);
    // The second byte is the library version: 0x0c is 12.
    QCOMPARE(rig.readEmulated<QByteArray>(2, [&](Emu::EmulatedDevice *) { return good->mappingHeader; }),
             QByteArray::fromHex("040c0000"));
    QCOMPARE(rig.readEmulated<QByteArray>(2, [&](Emu::EmulatedDevice *) { return good->mappingRecords; }), expected);
    // The failing device gets no mapping.
    QCOMPARE(rig.readEmulated<int>(3, [&](Emu::EmulatedDevice *) { return refusing->mappingWrites; }), 0);

    // The mapping read back agrees with the scenario's.
    auto *read = new Pxa::RetrievePresetMappingRequest(rig.device(2));
    QVector<QByteArray> records;
    // The spy and the handler are both connected before send(), so the answer cannot be missed.
    QSignalSpy readDone(read, &Pxa::AbstractRequest::finished);
    connect(read, &Pxa::AbstractRequest::finished, this, [&]() { records = read->mapping(); });
    read->send();
    QVERIFY(readDone.wait(10000));
    // The mapping has a fixed size: 675 records although four presets were uploaded.
    QCOMPARE(records.size(), 675);
    QCOMPARE(Pxl::encoderMappingBytes(Pxl::encoderMappingFromRecords(records)), expected);
}

// With no entries there is nothing to write but the mapping, which still has to carry the version
// and overwrite the full table.
void TestDeviceLibUpload::emptyListGoesStraightToTheMapping()
{
    std::shared_ptr<EncoderLibraryDeviceState> state;
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        makeEncoderAmplifier(data, d, 1);
        state = serveEncoderLibrary(d, 0, false);
    });
    QVERIFY(rig.waitForDevices(1));
    FoundDevicesTable devices({rig.device(2)});
    DeviceLibUploadModel model(&devices);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("no info"));
    QVERIFY(!model.data(model.index(0, 2), DeviceLibUploadModel::VersionRole).isValid());
    // 300 & 0xFF is 44, or 0x2c, which is the second byte of the header expected below.
    model.setPresets({}, 300 & 0xFF);
    QSignalSpy finished(&model, &DeviceLibUploadModel::libUploadFinished);
    // Another column, an empty value and the edit role start the upload just as column 0 does in
    // the test above.
    QVERIFY(model.setData(model.index(0, 2), QVariant(), Qt::EditRole));
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(model.uploadStatus(0), DeviceLibUploadModel::Success);
    QCOMPARE(rig.readEmulated<QByteArray>(2, [&](Emu::EmulatedDevice *) { return state->mappingHeader; }),
             QByteArray::fromHex("042c0000"));
    // Without presets the 675 records are still sent, all with the same filler, 675 * 6 = 4050
    // bytes.
    QCOMPARE(rig.readEmulated<QByteArray>(2, [&](Emu::EmulatedDevice *) { return state->mappingRecords; }),
             QByteArray::fromHex("ffff00000000").repeated(675));
}

void TestDeviceLibUpload::headersAndIdleRows()
{
    FoundDevicesTable devices;
    DeviceLibUploadModel model(&devices);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // "Name" stands at both ends: sections 0 and 4 share their title and tip.
    const QStringList names{"Name", "Type", "Version", "Status", "Name"};
    const QStringList tips{"Name of device", "Type or model of device", "Currently installed library version",
                           "Connection status", "Name of device"};
    for (int section = 0; section < names.size(); ++section) {
        QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), names.at(section));
        QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::ToolTipRole).toString(), tips.at(section));
    }
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.isUploading());
    // The table is empty, so row 0 does not exist: its status falls back to NoUpload and a start
    // is refused.
    QCOMPARE(model.uploadStatus(0), DeviceLibUploadModel::NoUpload);
    QVERIFY(!model.setData(model.index(0, 0), true, 320));
}

// The .moc file included after this holds the meta-object code of the Q_OBJECT class above; a
// class defined in a .cpp file needs it to link.
HALCYRA_GUI_TEST_MAIN(TestDeviceLibUpload)
#include "tst_devicelibupload.moc"
