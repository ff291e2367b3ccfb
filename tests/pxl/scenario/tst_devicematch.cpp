// Found devices against scenario device objects: identity texts and the model
// ids a beam-steering system requires.
#include <QtTest>

#include "support/persistentrig.h"
#include "pxl/scenario/devicematch.h"
#include "pxl/scenario/deviceobject.h"
#include "support/requestfakes.h"
#include "support/testmain.h"

namespace {

// A model-information record (type 4, 50 bytes) with the model id at 26.
QByteArray matchModelElement(quint16 modelId)
{
    QByteArray e(50, '\0');
    e[0] = 4;
    e[1] = 50;
    // The id is stored low byte first: 0x0102 puts 02 at 26 and 01 at 27.
    e[26] = char(modelId & 0xFF);
    e[27] = char(modelId >> 8);
    return e;
}

// Device data of vendor 4 and the device type, claiming one entry per
// element (or the claimed count), with the elements' model ids; 0xFFFF
// stands for an element without a model record.
void matchSetDevice(FakeDevice &device, quint16 deviceType, const QVector<quint16> &modelIds, int claimed = -1)
{
    // Bytes not set below stay zero. The device type goes in low byte first, so 0x1901 becomes 01
    // at 0 and 19 at 1.
    QByteArray entry(68, '\0');
    entry[0] = char(deviceType & 0xFF);
    entry[1] = char(deviceType >> 8);
    // A negative count means the true number of elements. A claimed 3 over two elements makes the
    // data incomplete, which is how the test gets a device without model ids.
    entry[27] = char(claimed < 0 ? modelIds.size() : claimed);
    entry[65] = 4;
    // Both the entry and the element list are replaced, so nothing from an earlier call on the
    // same device can be left over.
    device.data = Pxa::DeviceData();
    device.data.append(entry);
    device.elements.clear();
    for (quint16 id : modelIds)
        device.elements.append(id == 0xFFFF ? QByteArray(4, '\0') : matchModelElement(id));
}

// A device object with fixed required model ids.
class MatchObject : public Pxl::DeviceObject
{
public:
    using DeviceObject::DeviceObject;
    // Empty until a test fills it after loading. Empty means no model ids are demanded and the
    // identity text alone decides.
    QVector<quint16> required;
    QVector<quint16> requiredModelIds() override { return required; }
};

// Makes a MatchObject for every row, whatever its category. The static_cast in matches() relies on
// this.
class MatchDevices : public PersistentRig::Devices
{
public:
    using Devices::Devices;

protected:
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override
    {
        return new MatchObject(this, row);
    }
};

} // namespace

class TestDeviceMatch : public QObject
{
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QVector<quint16>>("required");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QVector<quint16>>("deviceModels");
        QTest::addColumn<int>("claimed");
        QTest::addColumn<bool>("expected");
        const QVector<quint16> none;
        // Row 0: DSP 0x04:001f:0003; row 1: without DSP; row 2: DSP 0x04:1901:0000
        // (a type of 256 or more shows model 0 in its identity text).
        QTest::newRow("same identity") << 0 << none << 0x1f << QVector<quint16>{3} << -1 << true;
        // Only the first component's model enters the identity, so 3, 7, 7 still reads as model 3.
        QTest::newRow("further components ignored") << 0 << none << 0x1f << QVector<quint16>{3, 7, 7} << -1 << true;
        QTest::newRow("other model") << 0 << none << 0x1f << QVector<quint16>{4} << -1 << false;
        QTest::newRow("other device type") << 0 << none << 0x20 << QVector<quint16>{3} << -1 << false;
        // The device is complete and has a real identity, while the object without a DSP has only
        // the unknown text, so the two differ.
        QTest::newRow("complete, object without DSP") << 1 << none << 0x1f << QVector<quint16>{3} << -1 << false;
        // Incomplete device data: no model ids, identity unknown; it matches no
        // object, not even one without a DSP, whose identity is unknown too.
        QTest::newRow("incomplete, object with DSP") << 2 << none << 0x1901 << QVector<quint16>{1, 1} << 3 << false;
        QTest::newRow("incomplete, object without DSP") << 1 << none << 0x1901 << QVector<quint16>{1, 1} << 3 << false;
        // Models 5 and 6 play no part: a type of 0x1901 shows model 0 in its identity, and the
        // empty list asks for no further comparison.
        QTest::newRow("extended, no ids required") << 2 << none << 0x1901 << QVector<quint16>{5, 6} << -1 << true;
        const QVector<quint16> beam{1, 1, 2};
        QTest::newRow("required ids equal") << 2 << beam << 0x1901 << QVector<quint16>{1, 1, 2} << -1 << true;
        // The ids are compared by position: the same three ids in another order fail, as do one
        // more or one fewer below.
        QTest::newRow("required ids reordered") << 2 << beam << 0x1901 << QVector<quint16>{1, 2, 1} << -1 << false;
        QTest::newRow("required ids longer") << 2 << beam << 0x1901 << QVector<quint16>{1, 1, 2, 2} << -1 << false;
        QTest::newRow("required ids shorter") << 2 << beam << 0x1901 << QVector<quint16>{1, 1} << -1 << false;
        // An element without a model record still takes its place in the device's list as 0xFFFF,
        // so a required 0xFFFF can match it.
        QTest::newRow("element without model record") << 2 << QVector<quint16>{1, 0xFFFF} << 0x1901
                                                      << QVector<quint16>{1, 0xFFFF} << -1 << true;
    }
    void matches()
    {
        QFETCH(int, row);
        QFETCH(QVector<quint16>, required);
        QFETCH(int, deviceType);
        QFETCH(QVector<quint16>, deviceModels);
        QFETCH(int, claimed);
        QFETCH(bool, expected);
        PersistentRig::Rig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        QVERIFY(rig.exec(QStringLiteral("CREATE TABLE dsp (id INTEGER PRIMARY KEY, device_type_id INTEGER NOT NULL, "
                                        "model_id INTEGER NOT NULL DEFAULT 0xffff, "
                                        "vendor_id INTEGER NOT NULL DEFAULT 0xff);")));
        // Types are decimal here: 31 is 0x1f and 6401 is 0x1901 (25 * 256 + 1), the values the
        // data rows use.
        QVERIFY(rig.exec(QStringLiteral("INSERT INTO dsp VALUES (7, 31, 3, 4), (8, 6401, 0, 4);")));
        // The row column of the test data counts these devices from 0, so row 1 is the group whose
        // DSP is NULL.
        QVERIFY(rig.exec(QStringLiteral("INSERT INTO device VALUES (1, 0, 'Amp', 7), (2, 3, 'Group', NULL), "
                                        "(3, 1, 'Beam', 8);")));
        MatchDevices devices(rig.manager.get());
        // The objects are made from the database here, so the rows must be inserted before this
        // call.
        devices.resetFromDb();
        auto *object = static_cast<MatchObject *>(devices.deviceObjectAt(row));
        QVERIFY(object);
        object->required = required;
        FakeDevice device(nullptr, Pxa::ConnectionInfo(QHostAddress(QStringLiteral("127.0.0.1"))));
        // Only the rows with a false count expect this message. QtTest fails a test whose expected
        // message never comes, so it must not be announced for complete data.
        if (claimed >= 0)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^DDEs incomplete")));
        matchSetDevice(device, quint16(deviceType), deviceModels, claimed);
        QCOMPARE(Pxl::deviceMatchesObject(&device, object), expected);
        // A null on either side never matches, even in the rows where the pair itself does.
        QVERIFY(!Pxl::deviceMatchesObject(nullptr, object));
        QVERIFY(!Pxl::deviceMatchesObject(&device, nullptr));
    }

    void modelIdStrings()
    {
        PersistentRig::Rig rig;
        QVERIFY2(rig.ok, qPrintable(rig.error));
        QVERIFY(rig.exec(QStringLiteral("CREATE TABLE dsp (id INTEGER PRIMARY KEY, device_type_id INTEGER NOT NULL, "
                                        "model_id INTEGER NOT NULL DEFAULT 0xffff, "
                                        "vendor_id INTEGER NOT NULL DEFAULT 0xff);")));
        // Only the id and type are given, so model and vendor fall to the column defaults.
        QVERIFY(rig.exec(QStringLiteral("INSERT INTO dsp (id, device_type_id) VALUES (7, 31);")));
        QVERIFY(rig.exec(QStringLiteral("INSERT INTO device VALUES (1, 0, 'Amp', 7), (2, 3, 'Group', NULL);")));
        PersistentRig::Devices devices(rig.manager.get());
        devices.resetFromDb();
        // The defaults of a DSP row: vendor 0xff, model 0xffff.
        QCOMPARE(devices.deviceObjectAt(0)->modelIdString(), QStringLiteral("0xff:001f:ffff"));
        // Without a DSP every part of the identity is replaced by question marks, at the same
        // widths as a real one.
        QCOMPARE(devices.deviceObjectAt(1)->modelIdString(), QStringLiteral("0x??:????:????"));
        QVERIFY(devices.deviceObjectAt(0)->requiredModelIds().isEmpty());
    }
};

HALCYRA_TEST_MAIN(TestDeviceMatch)
#include "tst_devicematch.moc"
