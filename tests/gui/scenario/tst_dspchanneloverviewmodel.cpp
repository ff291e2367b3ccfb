// The list of every DSP channel with an EQ over a scenario of two
// first-generation amplifiers and a second-generation one, with the real
// device mapper: rows per device with inputs before outputs, channels
// without EQ left out, sync states, the rows a state change signals, and
// rows whose device left the scenario.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/amplifierobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "scenario/editors/dspchanneloverviewmodel.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

#include "../../pxl/mapping/mappingrig.h"

namespace {

// A first-generation amplifier (type 141) with three inputs and two outputs,
// each with one EQ but the second output.
QStringList amplifier1Rows(Pxl::DCRUniversal &registry, int deviceId, const QString &name)
{
    std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(6501));
    Pxa::TreeItem *device = preset->deviceItem();
    device->setChildCount(QStringLiteral("input"), 3);
    device->setChildCount(QStringLiteral("output"), 2);
    for (const auto &channel : {qMakePair(QStringLiteral("input"), 0), qMakePair(QStringLiteral("input"), 1),
                                qMakePair(QStringLiteral("input"), 2), qMakePair(QStringLiteral("output"), 0)})
        device->child(channel.first, channel.second)->setChildCount(QStringLiteral("eq"), 1);
    return {QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset) "
                           "VALUES (%1, 141, 4, 1, X'%2');")
                .arg(deviceId + 100)
                .arg(QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex())),
            QStringLiteral("INSERT INTO device VALUES (%1, 0, '%2', %3);").arg(deviceId).arg(name).arg(deviceId + 100)};
}

QStringList shownRows(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 0).data().toString();
    return rows;
}

} // namespace

class TestDspChannelOverviewModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noDspDevicesNoRows();
    void channelsWithEqOfEveryDevice();
};

void TestDspChannelOverviewModel::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestDspChannelOverviewModel"));
    Pxl::registerMetaTypes();
}

void TestDspChannelOverviewModel::noDspDevicesNoRows()
{
    MappingRig rig;
    QVERIFY(rig.open({}));
    Pxl::SystemConnectedDevicesModel connected(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    DspChannelOverviewModel model(rig.scenario.get(), &connected);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.device(0));
    QCOMPARE(model.channelAddress(0), Pxa::TIAddr());
    DspChannelOverviewModel without(nullptr, nullptr);
    QCOMPARE(without.rowCount(), 0);
}

void TestDspChannelOverviewModel::channelsWithEqOfEveryDevice()
{
    MappingRig rig;
    QStringList rows = amplifier1Rows(*rig.registry, 4, QStringLiteral("Left"));
    rows << amplifier1Rows(*rig.registry, 5, QStringLiteral("Right"));
    rows << rig.amp2Rows(6, QStringLiteral("Centre"), 0);
    QVERIFY(rig.open(rows));
    Pxl::SystemConnectedDevicesModel connected(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::DevicesModel *devices = rig.scenario->devicesModel();
    QCOMPARE(devices->amplifierObjects().size(), 2);
    Pxl::AmplifierObject *left = devices->amplifierObjects().at(0);
    Pxl::AmplifierObject *right = devices->amplifierObjects().at(1);
    Pxl::DeviceObject *centre = devices->deviceObjectAt(devices->rowOfId(6));
    // The second-generation amplifier's second input gets an EQ.
    centre->activePreset()->deviceItem()->child(QStringLiteral("input"), 1)->setChildCount(QStringLiteral("eq"), 1);

    DspChannelOverviewModel model(rig.scenario.get(), &connected);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList shown = shownRows(model);
    QCOMPARE(shown.mid(0, 8), (QStringList{"Left: In 1", "Left: In 2", "Left: In 3", "Left: Out 1", "Right: In 1",
                                           "Right: In 2", "Right: In 3", "Right: Out 1"}));
    // The second-generation amplifier's input with EQ follows.
    QCOMPARE(shown.size(), 9);
    QVERIFY2(shown.at(8).startsWith(QLatin1String("Centre: ")), qPrintable(shown.at(8)));
    QCOMPARE(model.channelAddress(8), (Pxa::TIAddr{"device", "input", 1}));

    QCOMPARE(model.index(3, 0).data(DspChannelOverviewModel::DeviceRole).value<Pxl::DeviceObject *>(),
             static_cast<Pxl::DeviceObject *>(left));
    QCOMPARE(model.index(3, 0).data(DspChannelOverviewModel::ChannelRole).value<Pxa::TIAddr>(),
             (Pxa::TIAddr{"device", "output", 0}));
    QCOMPARE(model.channelAddress(6), (Pxa::TIAddr{"device", "input", 2}));
    QCOMPARE(model.device(8), centre);
    QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 0).data(DspChannelOverviewModel::SyncStateRole).value<Pxl::Orv::SyncState>(),
                 Pxl::Orv::Unmapped);

    // A state change of a first-generation amplifier's mapped device signals
    // exactly that amplifier's rows with the state role; the other kinds are
    // read afresh and signal nothing.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Pxl::AbstractMappedDevice *rightMapped = connected.mapper()->mappedDevice(right);
    QVERIFY(rightMapped);
    rightMapped->setState(Pxl::Orv::Offline);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(4, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(7, 0));
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{DspChannelOverviewModel::SyncStateRole});
    QCOMPARE(model.index(4, 0).data(DspChannelOverviewModel::SyncStateRole).value<Pxl::Orv::SyncState>(),
             Pxl::Orv::Offline);
    QCOMPARE(model.index(3, 0).data(DspChannelOverviewModel::SyncStateRole).value<Pxl::Orv::SyncState>(),
             Pxl::Orv::Unmapped);
    Pxl::AbstractMappedDevice *centreMapped = connected.mapper()->mappedDevice(centre);
    QVERIFY(centreMapped);
    centreMapped->setState(Pxl::Orv::Offline);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.index(8, 0).data(DspChannelOverviewModel::SyncStateRole).value<Pxl::Orv::SyncState>(),
             Pxl::Orv::Offline);

    // A device removed from the scenario keeps its rows, which read as
    // nothing, until the next rebuild.
    const int before = model.rowCount();
    left->removeFromDb();
    QTRY_VERIFY(!model.device(0));
    QCOMPARE(model.rowCount(), before);
    QVERIFY(!model.index(0, 0).data().isValid());
    QVERIFY(!model.index(0, 0).data(DspChannelOverviewModel::ChannelRole).isValid());
    QCOMPARE(model.channelAddress(0), (Pxa::TIAddr{"device", "input", 0}));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.rebuild();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), before - 4);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Right: In 1"));
    // The old connections went with the rebuild: Right's rows moved up.
    changed.clear();
    rightMapped->setState(Pxl::Orv::Unmapped);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(3, 0));
}

HALCYRA_WIDGET_TEST_MAIN(TestDspChannelOverviewModel)
#include "tst_dspchanneloverviewmodel.moc"
