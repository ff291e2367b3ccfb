// The scenario's preset library: the whole library (rows, cells, row
// actions, drag data, drop checks, the device profile of dropped presets and
// their downloads from an emulated device) and the library of one scenario
// device (filter by profile, active state, Load and Load and Sync by sync
// state, the new-preset row, incompatible presets).

#include <QAbstractItemModelTester>
#include <QFuture>
#include <QSignalSpy>
#include <QtTest>

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/metatypes.h"
#include "pxl/core/rowcommand.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/libraries/localpresetlibraryglobalmodel.h"
#include "pxl/libraries/localpresetlibrarymodel.h"
#include "pxl/libraries/localuserpresetmimedata.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "support/emulatedmanagerrig.h"
#include "support/fakepresetlibrarylink.h"
#include "support/presetlibraryfixture.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Pxl::LocalPresetLibraryGlobalModel;
using Pxl::LocalPresetLibraryModel;
using Index = Pxa::PresetInfoList::Index;

// Tests two item models over the presets of one scenario: LocalPresetLibraryGlobalModel for the
// whole library and LocalPresetLibraryModel for a single scenario device. scenarioWithAmplifier
// gives each test a fresh scenario with an amplifier, while the stubs below decide which device
// identities are known and what a drag claims to be. FakePresetLibraryLink stands between scenario
// and device and sets the mapping and sync state. Row commands are read as cell data and run by
// writing their id back through setData. The metatype declared here lets profiles travel through
// the QVariant columns of the data-driven tests.
Q_DECLARE_METATYPE(Pxl::PresetDeviceSpec)

namespace {

// Presets of a device of a chosen identity, or of the library.
class LibraryTestMimeData : public Pxl::UserPresetMimeData
{
    Q_OBJECT
public:
    // Both values are free, so a test can change one of them and see which one makes the model
    // refuse a drop.
    LibraryTestMimeData(const Pxa::DeviceIdentity &identity, bool local) : identity(identity), local(local) {}
    Pxa::DeviceIdentity identity;
    bool local;

    bool isLocal() const override { return local; }
    Pxa::DeviceIdentity sourceDevice() const override { return identity; }
    QString sourceText() const override { return QStringLiteral("test"); }
    QList<int> localPresetIds() const override { return {}; }
    // No device stands behind this data; it serves to test drop checks and the choice of a
    // profile, not a download.
    Pxa::PresetListSyncer *presetListSyncer() const override { return nullptr; }
    // One index, so that the drag is not empty.
    QList<Index> devicePresetIndexes() const override { return {Index(1, false, 0)}; }
};

// Knows the amplifier 0x04:00b0:0001 and a DSP of vendor 7, type 301.
class LibraryTestDspLibrary : public Pxl::ScenarioDspLibrary
{
public:
    // The two overrides without behaviour exist because the interface demands them; what the tests
    // rely on is knowsDefinition.
    FileCheck checkDefinitionFile(const QString &) override { return {}; }
    void setDevicesModel(Pxl::DevicesModel *) override {}
    // Also one DSP of vendor 7, type 301 (shown with model 0 from type 256 on).
    bool knowsDefinition(const QString &text) const override
    {
        // The text is vendor, type and model in hex: 0x04:00b0:0001 is vendor 4, type 176, model
        // 1, and 0x012d is type 301.
        return text == QLatin1String("0x04:00b0:0001") || text == QLatin1String("0x07:012d:0000");
    }
};

// Vendor 7 has two loudspeaker systems with DSP type 300 and one with 301.
class LibraryTestSpeakerLibrary : public Pxl::ScenarioSpeakerLibrary
{
public:
    QFuture<VerifyResult> verifyFile(const QString &) override { return QFuture<VerifyResult>(); }
    bool hasSystemWithDsp(quint8 vendor, int dspTypeId) const override
    {
        // Agrees with deviceSpecsFor below: the two types accepted here are those for which it
        // returns at least one system.
        return vendor == 7 && (dspTypeId == 300 || dspTypeId == 301);
    }
    // Type 300 gives two candidates and type 301 gives one, so the tests can have an ambiguous and
    // a unique answer from the same vendor. Model ids of the identity play no part.
    QVector<Pxl::PresetDeviceSpec> deviceSpecsFor(const Pxa::DeviceIdentity &identity) const override
    {
        const quint8 vendor = identity.vendor;
        const int dspTypeId = identity.deviceTypeId;
        if (vendor != 7)
            return {};
        if (dspTypeId == 300)
            return {system(QStringLiteral("S1")), system(QStringLiteral("S2"))};
        if (dspTypeId == 301)
            return {system(QStringLiteral("S3"))};
        return {};
    }
    // Static, so that the data tables can build the very profiles they expect. Two systems made
    // here differ in systemType alone.
    static Pxl::PresetDeviceSpec system(const QString &type)
    {
        Pxl::PresetDeviceSpec spec;
        spec.category = 1;
        spec.vendorId = 7;
        spec.systemType = type;
        return spec;
    }
};

Pxl::RowCommands libraryCommands(const QAbstractItemModel &model, int row, int column, int role)
{
    // A cell without commands gives an invalid QVariant, which value() turns into an empty list.
    return model.data(model.index(row, column), role).value<Pxl::RowCommands>();
}

// The row command with the id of the row's menu cell (column).
Pxl::RowCommand libraryCommand(const QAbstractItemModel &model, int row, int column, int id)
{
    for (const Pxl::RowCommand &command : libraryCommands(model, row, column, Pxl::EditorItemsRole)) {
        if (command.id == id)
            return command;
    }
    // An id that is not found gives a default-constructed command; the caller's own check of text
    // or flags has to notice it.
    return {};
}

// Chooses a row command as a view hands it back.
void libraryRun(QAbstractItemModel &model, int row, const Pxl::RowCommand &command)
{
    // Separators sit in the same list as the commands, so a wrong position in the list is caught
    // here before anything is run.
    QVERIFY(!command.isSeparator());
    // The command goes to column 0 of its row whatever column its menu was read from, and the id
    // alone names it.
    QVERIFY(model.setData(model.index(row, 0), command.id, Pxl::RunRowCommandRole));
}

} // namespace

// A slot with a partner ending in _data runs once per row of that partner's table, and each run
// builds its own scenario.
class TestLocalPresetLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void globalRowsCellsAndActions();
    void globalDropChecks_data();
    void globalDropChecks();
    void globalProfileOfDroppedPresets_data();
    void globalProfileOfDroppedPresets();
    void downloadsFromADevice_data();
    void downloadsFromADevice();
    void deviceLibraryFilterAndState();
    void loadAndSyncFollowTheSyncState();
    void newPresetRowAndDrag();
    void incompatiblePresetCannotBeLoaded();
    void deviceLibraryDrops();

private:
    // The stubs are passed as plain pointers and stay with the caller, so tests declare them
    // before the scenario and they are destroyed after it.
    std::unique_ptr<PresetLibraryFixture> scenarioWithAmplifier(Pxl::ScenarioDspLibrary *dsp = nullptr,
                                                                Pxl::ScenarioSpeakerLibrary *speakers = nullptr);
    // Used by the fixtures and rigs of all tests through a raw pointer, so it lives as long as the
    // test object.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestLocalPresetLibrary::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestLocalPresetLibrary"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

// Returns null when the scenario did not load or has no amplifier, so callers check the result
// before they ask for the first amplifier.
std::unique_ptr<PresetLibraryFixture> TestLocalPresetLibrary::scenarioWithAmplifier(Pxl::ScenarioDspLibrary *dsp,
                                                                                   Pxl::ScenarioSpeakerLibrary *speakers)
{
    // The amplifier's working preset is a default one, encoded as stored XML and placed into the
    // fixture's rows as SQL.
    std::unique_ptr<Pxa::DPreset> working = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    QStringList statements = PresetLibraryFixture::amplifier2Rows(Pxl::encodeStoredPresetXml(*working));
    // A preset without a device profile.
    statements << QStringLiteral("INSERT INTO preset (name, xml, device_spec_id) "
                                 "SELECT 'Loose', xml, NULL FROM preset WHERE id = 1;");
    // The statements run in order, and the one for 'Loose' copies the XML of preset 1, so it has
    // to come after the rows that create that preset.
    auto scenario = std::make_unique<PresetLibraryFixture>(m_registry.get(), statements, dsp, speakers);
    // isReady() is tested first; the manager is used only when it holds.
    if (!scenario->isReady() || scenario->manager->devicesModel()->amplifier2Objects().isEmpty())
        return nullptr;
    return scenario;
}

// Uses three presets that differ in their profile: Hall has the amplifier's, Club has one that no
// scenario device has, and Loose has none.
void TestLocalPresetLibrary::globalRowsCellsAndActions()
{
    const auto scenario = scenarioWithAmplifier();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    Pxl::PresetObject *hall = scenario->addPreset(QStringLiteral("Hall"), amplifier->presetDeviceSpec());
    Pxl::PresetObject *club = scenario->addPreset(QStringLiteral("Club"), PresetLibraryFixture::amplifierSpec(29, 273, 1));
    QVERIFY(hall && club);
    Pxl::PresetsSystemModel *presets = scenario->presets();

    FakePresetLibraryLink link;
    LocalPresetLibraryGlobalModel model(scenario->manager.get(), &link);
    // Checks the model's signals against its rows through the rename and the removal below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), presets->rowCount());
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Type"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

    const int hallRow = model.rowOfPreset(hall);
    const int clubRow = model.rowOfPreset(club);
    QVERIFY(hallRow >= 0 && clubRow >= 0);
    QCOMPARE(model.data(model.index(hallRow, 0)).toString(), QStringLiteral("Hall"));
    QCOMPARE(model.data(model.index(hallRow, 0), Pxl::EditorTypeRole).toString(),
             QStringLiteral("validated"));
    // The scenario has a device of Hall's profile, none of Club's.
    QVERIFY(!model.data(model.index(hallRow, 0), Qt::ForegroundRole).isValid());
    // Gray marks a preset that no device of the scenario could use.
    QCOMPARE(model.data(model.index(clubRow, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    // The tip spells the profile in hex: vendor 29 is 0x1d, type 273 is 0x0111, model 1.
    QCOMPARE(model.data(model.index(clubRow, 1), Qt::ToolTipRole).toString(),
             QStringLiteral("Unknown Amplifier (0x1d:0111:0001)"));
    QCOMPARE(model.data(model.index(clubRow, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.data(model.index(clubRow, 2), Pxl::EditorTypeRole).toString(),
             QStringLiteral("menu"));
    // A preset without profile: "?" as type, not dimmed.
    int looseRow = -1;
    // The fixture's SQL created Loose, so there is no object pointer for rowOfPreset and the row
    // is searched by name.
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.data(model.index(r, 0)).toString() == QLatin1String("Loose"))
            looseRow = r;
    }
    QVERIFY(looseRow >= 0);
    QCOMPARE(model.data(model.index(looseRow, 1)).toString(), QStringLiteral("?"));
    QVERIFY(!model.data(model.index(looseRow, 0), Qt::ForegroundRole).isValid());

    QCOMPARE(model.flags(model.index(hallRow, 0)) & Qt::ItemIsEditable, Qt::ItemIsEditable);
    QCOMPARE(model.flags(model.index(hallRow, 1)) & Qt::ItemIsEditable, Qt::NoItemFlags);
    // The role decides here, not the column: an edit on column 1 renames the preset though its
    // flags do not offer editing, while DisplayRole is refused even on column 0.
    QVERIFY(model.setData(model.index(hallRow, 1), QStringLiteral("Hall 2"), Qt::EditRole));
    QVERIFY(!model.setData(model.index(hallRow, 0), QStringLiteral("x"), Qt::DisplayRole));
    QCOMPARE(hall->name(), QStringLiteral("Hall 2"));

    const Pxl::RowCommands actions = libraryCommands(model, clubRow, 2, Pxl::EditorItemsRole);
    // The menu cell and the row's own role must give the same list, so a menu button and a context
    // menu cannot drift apart.
    QCOMPARE(libraryCommands(model, clubRow, 0, Pxl::RowCommandsRole), actions);
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0).text, QStringLiteral("Rename this Preset"));
    QVERIFY(actions.at(1).isSeparator());
    QCOMPARE(actions.at(2).text, QStringLiteral("Delete \"Club\""));
    QList<const Pxl::PresetObject *> renamed;
    // Rename changes nothing by itself; the model passes the preset on by signal, and the new name
    // comes in through setData.
    connect(&model, &LocalPresetLibraryGlobalModel::presetRenameRequested, this,
            [&renamed](const Pxl::PresetObject *preset) { renamed << preset; });
    libraryRun(model, clubRow, actions.at(0));
    QCOMPARE(renamed, (QList<const Pxl::PresetObject *>{club}));

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    const int before = model.rowCount();
    libraryRun(model, clubRow, actions.at(2));
    // Polled, as the row may go only once the event loop has run.
    QTRY_COMPARE(model.rowCount(), before - 1);
    QCOMPARE(model.rowCount(), presets->rowCount());
    // A preset that is no longer listed has row -1.
    QCOMPARE(model.rowOfPreset(club), -1);

    // Drag data: one entry per preset, in index order.
    const int hallNow = model.rowOfPreset(hall);
    // Club's removal may have moved rows up, so Hall is looked up again, and Loose's earlier row
    // is lowered by one unless it lies above Hall. Hall is passed with two of its cells to show
    // that it is still carried once.
    std::unique_ptr<QMimeData> drag(model.mimeData(
        {model.index(hallNow, 0), model.index(hallNow, 1), model.index(looseRow < hallNow ? looseRow : looseRow - 1, 0)}));
    auto *local = qobject_cast<Pxl::LocalUserPresetMimeData *>(drag.get());
    QVERIFY(local);
    QVERIFY(local->isLocal());
    QCOMPARE(local->sourceText(), QStringLiteral("Local(Hall 2,Loose)"));
    QCOMPARE(local->presets().size(), 2);
    // The source is Hall's profile, vendor 4, type 176, model 1; Loose has no profile to add.
    QCOMPARE(local->sourceDevice(), Pxa::DeviceIdentity(4, 176, {1}));
    // No format is offered, so the presets can be reached only by casting the object, within this
    // process.
    QVERIFY(local->formats().isEmpty());
}

// The first row is accepted, and most of the others change one thing about it: the origin, the
// action or the model ids.
void TestLocalPresetLibrary::globalDropChecks_data()
{
    QTest::addColumn<Pxa::DeviceIdentity>("identity");
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("accepted");
    const Pxa::DeviceIdentity amp(4, 176, {1});
    QTest::newRow("amplifier the DSP library knows") << amp << false << int(Qt::CopyAction) << true;
    QTest::newRow("local presets") << amp << true << int(Qt::CopyAction) << false;
    QTest::newRow("move") << amp << false << int(Qt::MoveAction) << false;
    QTest::newRow("no model ids") << Pxa::DeviceIdentity(4, 176, {}) << false << int(Qt::CopyAction) << false;
    QTest::newRow("unknown amplifier") << Pxa::DeviceIdentity(4, 176, {2}) << false << int(Qt::CopyAction) << false;
    // The DSP library knows model 1, but a second model id rules out that match.
    QTest::newRow("two model ids, known only to the DSP library")
        << Pxa::DeviceIdentity(4, 176, {1, 1}) << false << int(Qt::CopyAction) << false;
    // Two model ids are fine here because the speaker library, which goes by vendor and type, has
    // systems for 7/300.
    QTest::newRow("loudspeaker system") << Pxa::DeviceIdentity(7, 300, {1, 2}) << false << int(Qt::CopyAction)
                                        << true;
}

void TestLocalPresetLibrary::globalDropChecks()
{
    QFETCH(Pxa::DeviceIdentity, identity);
    QFETCH(bool, local);
    QFETCH(int, action);
    QFETCH(bool, accepted);
    LibraryTestDspLibrary dsp;
    LibraryTestSpeakerLibrary speakers;
    const auto scenario = scenarioWithAmplifier(&dsp, &speakers);
    QVERIFY(scenario);
    LocalPresetLibraryGlobalModel model(scenario->manager.get(), nullptr);
    LibraryTestMimeData data(identity, local);
    // Row and column -1 with an invalid parent is how Qt reports a drop that hits no particular
    // item.
    QCOMPARE(model.canDropMimeData(&data, Qt::DropAction(action), -1, -1, QModelIndex()), accepted);
    QMimeData plain;
    // Mime data of another class is turned down by the check and, independently, by the drop
    // itself.
    QVERIFY(!model.canDropMimeData(&plain, Qt::CopyAction, -1, -1, QModelIndex()));
    QVERIFY(!model.dropMimeData(&plain, Qt::CopyAction, -1, -1, QModelIndex()));
}

// Lists the profiles that fit an identity; a drop can go ahead without asking only when there is
// exactly one.
void TestLocalPresetLibrary::globalProfileOfDroppedPresets_data()
{
    QTest::addColumn<Pxa::DeviceIdentity>("identity");
    QTest::addColumn<QVector<Pxl::PresetDeviceSpec>>("candidates");
    QTest::newRow("amplifier") << Pxa::DeviceIdentity(4, 176, {1})
                               << QVector<Pxl::PresetDeviceSpec>{PresetLibraryFixture::amplifierSpec(4, 176, 1)};
    QTest::newRow("one loudspeaker system") << Pxa::DeviceIdentity(7, 301, {1, 2})
                                            << QVector<Pxl::PresetDeviceSpec>{LibraryTestSpeakerLibrary::system("S3")};
    // Both libraries know 7/301. With a single model id the DSP library answers first, so the
    // profile is an amplifier's with model 5 and not system S3.
    QTest::newRow("DSP library before speaker library")
        << Pxa::DeviceIdentity(7, 301, {5})
        << QVector<Pxl::PresetDeviceSpec>{PresetLibraryFixture::amplifierSpec(7, 301, 5)};
    // Two systems share DSP type 300, so the identity cannot tell which one the presets belong to.
    QTest::newRow("two loudspeaker systems")
        << Pxa::DeviceIdentity(7, 300, {1, 2})
        << QVector<Pxl::PresetDeviceSpec>{LibraryTestSpeakerLibrary::system("S1"), LibraryTestSpeakerLibrary::system("S2")};
    QTest::newRow("nothing fits") << Pxa::DeviceIdentity(9, 9, {9}) << QVector<Pxl::PresetDeviceSpec>{};
}

void TestLocalPresetLibrary::globalProfileOfDroppedPresets()
{
    QFETCH(Pxa::DeviceIdentity, identity);
    QFETCH(QVector<Pxl::PresetDeviceSpec>, candidates);
    LibraryTestDspLibrary dsp;
    LibraryTestSpeakerLibrary speakers;
    const auto scenario = scenarioWithAmplifier(&dsp, &speakers);
    QVERIFY(scenario);
    LocalPresetLibraryGlobalModel model(scenario->manager.get(), nullptr);
    LibraryTestMimeData data(identity, false);
    QCOMPARE(model.candidateSpecs(data), candidates);
    QSignalSpy failed(&model, &LocalPresetLibraryGlobalModel::presetSourceIdentificationFailed);
    QSignalSpy started(&model, &LocalPresetLibraryGlobalModel::downloadStarted);
    // The drop is taken in all cases, even for an unknown source; the failure is reported by
    // signal and not by the return value.
    QVERIFY(model.dropMimeData(&data, Qt::CopyAction, -1, -1, QModelIndex()));
    // None and several are handled alike: one failure signal and no download.
    if (candidates.size() != 1) {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(started.count(), 0);
    } else {
        QCOMPARE(failed.count(), 0);
    }
}

// Crosses the two models with an undisturbed and an interrupted download.
void TestLocalPresetLibrary::downloadsFromADevice_data()
{
    QTest::addColumn<bool>("deviceLibrary");
    QTest::addColumn<bool>("timeOut");
    QTest::newRow("whole library") << false << false;
    QTest::newRow("whole library, second read times out") << false << true;
    QTest::newRow("device library") << true << false;
    QTest::newRow("device library, second read times out") << true << true;
}

// Stores three presets on an emulated device, drags them into one of the two models and checks the
// signals, the number of presets stored and their profile.
void TestLocalPresetLibrary::downloadsFromADevice()
{
    QFETCH(bool, deviceLibrary);
    QFETCH(bool, timeOut);
    LibraryTestDspLibrary dsp;
    const auto scenario = scenarioWithAmplifier(&dsp);
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    Pxl::PresetsSystemModel *presets = scenario->presets();

    EmulatedManagerRig rig(m_registry.get(), 1, [](int, Pxa::DeviceData &, Emu::EmulatedDevice *d) {
        // Lets the emulated device keep submitted presets, which the download reads back.
        d->setPresetStore(true);
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    QList<Index> indexes;
    for (int n = 0; n < 3; ++n) {
        std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
        preset->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")), QStringLiteral("Pre %1").arg(n));
        // The presets go to 20, 21 and 22, named "Pre 0" to "Pre 2", so they can be told from the
        // scenario's own by their prefix.
        indexes << Index(quint8(20 + n), false, 0);
        Pxa::SubmitPresetRequest *store = device->presetListSyncer->submitPresetAt(preset.get(), indexes.last(), true);
        QSignalSpy stored(store, &Pxa::AbstractRequest::finished);
        // Awaited within the loop, where the preset handed to the request is still alive, and so
        // that the stores follow one another.
        QVERIFY(stored.wait(10000));
    }
    // Installed after the three stores, so the counter sees the download's reads alone.
    if (timeOut) {
        rig.onEmulated(2, [](Emu::EmulatedDevice *d) {
            // Shared with the lambda by value, because the refusal source is still called after
            // this function has returned.
            auto reads = std::make_shared<int>(0);
            d->setRefusalSource([reads](const QByteArray &command) {
                // The && in the return counts reads only: the first makes the counter 1 and is
                // answered, the second makes it 2 and gets -1, and other commands get 0 without
                // being counted.
                const bool read = quint8(command.at(0)) == 0x06 && (quint8(command.at(2)) & 0x04);
                // Reads from the second on are never answered.
                return read && ++*reads >= 2 ? -1 : 0;
            });
        });
    }

    // The device stands for the scenario's amplifier: its presets go under
    // the amplifier's profile, which its identity alone would not give.
    FakePresetLibraryLink link;
    // Both models get this link, and through it they find the scenario device that the emulated
    // one stands for.
    link.map(amplifier, device, 6);
    LocalPresetLibraryGlobalModel global(scenario->manager.get(), &link);
    LocalPresetLibraryModel local(presets, &link);
    local.setDevice(amplifier);
    QAbstractItemModel *model = deviceLibrary ? static_cast<QAbstractItemModel *>(&local) : &global;
    // The chosen model is held as a QAbstractItemModel, which lacks these signals, so they are
    // named as strings and looked up at run time.
    QSignalSpy started(model, SIGNAL(downloadStarted(QString)));
    QSignalSpy finished(model, SIGNAL(downloadFinished()));
    QSignalSpy failed(model, SIGNAL(downloadFailed(QString)));
    // Taken before the drop, as the scenario already has presets of its own.
    const int before = presets->userPresetCount();
    Pxl::DeviceUserPresetMimeData drag(device->presetListSyncer, indexes);
    QVERIFY(model->dropMimeData(&drag, Qt::CopyAction, -1, -1, QModelIndex()));
    // No waiting here: the start is signalled before dropMimeData returns.
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("Downloading Presets..."));
    if (!timeOut) {
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(presets->userPresetCount(), before + 3);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        // The device name is escaped because the message is HTML.
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("<h3>Failed Downloading Presets:</h3><p>Our request to \"%1\" timed out</p>")
                     .arg(device->displayName().toHtmlEscaped()));
        QCOMPARE(finished.count(), 0);
        // The first preset stays stored.
        QCOMPARE(presets->userPresetCount(), before + 1);
    }
    // Holds after a timeout too: what was stored before it has the right profile.
    for (Pxl::PresetObject *preset : presets->userPresets()) {
        if (preset->name().startsWith(QLatin1String("Pre ")))
            QCOMPARE(preset->deviceSpec()->spec(), amplifier->presetDeviceSpec());
    }
    // Checked once more at the end, so that a late or doubled failure signal shows up.
    QCOMPARE(failed.count(), timeOut ? 1 : 0);
}

void TestLocalPresetLibrary::deviceLibraryFilterAndState()
{
    const auto scenario = scenarioWithAmplifier();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    Pxl::PresetObject *hall = scenario->addPreset(QStringLiteral("Hall"), amplifier->presetDeviceSpec());
    Pxl::PresetObject *club = scenario->addPreset(QStringLiteral("Club"), amplifier->presetDeviceSpec());
    // Has the profile of another amplifier, so it must vanish once a device is set.
    QVERIFY(scenario->addPreset(QStringLiteral("Other"), PresetLibraryFixture::amplifierSpec(29, 273, 1)));
    QVERIFY(hall && club);

    LocalPresetLibraryModel model(scenario->presets(), nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Without a device the empty profile lists all but the virtual matrix
    // preset, and no cell has data.
    QCOMPARE(model.rowCount(), 4);
    QVERIFY(!model.data(model.index(0, 0)).isValid());

    model.setDevice(amplifier);
    // The filter model gets its own tester, so a wrong signal is blamed on the right one of the
    // two models.
    QAbstractItemModelTester filterTester(model.filterModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Hall and Club remain: Other has a different profile and Loose has none.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Hall"));
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("Club"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QString());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Loading into the scenario works without a link; syncing is what needs one.
    model.loadPreset(hall);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("active"));
    QCOMPARE(model.data(model.index(0, 2), Qt::ToolTipRole).toString(), QStringLiteral("Preset is currently active"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString());
    bool stateColumn = false;
    // Looks for a change limited to column 2, so a view is told to redraw the state of the rows
    // and not just finds it on the next read.
    for (const QList<QVariant> &change : changed)
        stateColumn = stateColumn || (change.at(0).toModelIndex().column() == 2 && change.at(1).toModelIndex().column() == 2);
    QVERIFY(stateColumn);

    // An edit of the device's working preset.
    amplifier->activePreset()->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")),
                                        QStringLiteral("Edited"));
    // Compares the edited working preset with the loaded one again; the star in the state column
    // is expected after this call.
    amplifier->refreshPresetModified();
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("active*"));
    QCOMPARE(model.data(model.index(0, 2), Qt::ToolTipRole).toString(),
             QStringLiteral("A modified version of the preset is currently active"));

    // Renaming a preset renames its commands.
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("Club 2")));
    // The command text contains the preset's name, so it must follow a rename; polled because the
    // update may arrive with the event loop.
    QTRY_COMPARE(libraryCommand(model, 1, 3, LocalPresetLibraryModel::LoadCommand).text,
                 QStringLiteral("Load \"Club 2\" to Scenario"));
    const Pxl::RowCommands actions = libraryCommands(model, 1, 0, Pxl::RowCommandsRole);
    QCOMPARE(libraryCommands(model, 1, 3, Pxl::EditorItemsRole), actions);
    // Load, Load and Sync, separator, Rename, separator, Delete: positions 2 and 4 are the equal
    // separators compared below.
    QCOMPARE(actions.size(), 6);
    QCOMPARE(actions.at(1).text, QStringLiteral("Load \"Club 2\" and Sync to Device"));
    QCOMPARE(actions.at(5).text, QStringLiteral("Delete \"Club 2\""));
    QCOMPARE(actions.at(2), actions.at(4));
    QList<const Pxl::PresetObject *> renamed;
    connect(&model, &LocalPresetLibraryModel::presetRenameRequested, this,
            [&renamed](const Pxl::PresetObject *preset) { renamed << preset; });
    libraryRun(model, 1, actions.at(3));
    QCOMPARE(renamed, (QList<const Pxl::PresetObject *>{club}));
    // Makes Club the amplifier's preset, so the deletion that follows removes a preset that is in
    // use.
    libraryRun(model, 1, actions.at(0));
    QCOMPARE(amplifier->localPreset(), club);
    libraryRun(model, 1, actions.at(5));
    QTRY_COMPARE(model.rowCount(), 1);
}

// Load and Sync needs a device to sync to: without a mapping it is hidden, mapped but out of sync
// it is shown disabled, and in sync it can be chosen.
void TestLocalPresetLibrary::loadAndSyncFollowTheSyncState()
{
    const auto scenario = scenarioWithAmplifier();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    Pxl::PresetObject *hall = scenario->addPreset(QStringLiteral("Hall"), amplifier->presetDeviceSpec());
    QVERIFY(hall);
    FakePresetLibraryLink link;
    LocalPresetLibraryModel model(scenario->presets(), &link);
    model.setDevice(amplifier);
    // Reads the command anew on each call, since its flags follow the state of the link at that
    // moment.
    auto loadAndSync = [&]() {
        return libraryCommand(model, 0, 3, LocalPresetLibraryModel::LoadAndSyncCommand);
    };
    const struct
    {
        const char *what;
        int state; // -1: not mapped
        bool visible;
        bool enabled;
    } cases[] = {{"unmapped", -1, false, false},
                 {"mapped, state unmapped", 0, false, false},
                 {"mapped, not in sync", 3, true, false},
                 {"in sync", 6, true, true}};
    // The order counts: the unmapped case comes first because nothing here removes a mapping, and
    // the last case leaves the state in which the command can be run.
    for (const auto &c : cases) {
        if (c.state >= 0) {
            // The first state maps the amplifier, and later ones only change the state of that
            // mapping.
            if (!link.mappedDevice(amplifier))
                link.map(amplifier, nullptr, c.state);
            else
                link.setState(amplifier, c.state);
        }
        QVERIFY2(loadAndSync().visible == c.visible, c.what);
        QVERIFY2(loadAndSync().enabled == c.enabled, c.what);
    }
    libraryRun(model, 0, loadAndSync());
    QCOMPARE(amplifier->localPreset(), hall);
    // One call does both steps: the preset is loaded into the scenario and the amplifier is passed
    // to the link once.
    QCOMPARE(link.synced, (QList<Pxl::DeviceObject *>{amplifier}));
}

// The new-preset row is an extra row behind the presets that stands for a preset not stored yet;
// giving it a name stores one.
void TestLocalPresetLibrary::newPresetRowAndDrag()
{
    const auto scenario = scenarioWithAmplifier();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    Pxl::PresetObject *hall = scenario->addPreset(QStringLiteral("Hall"), amplifier->presetDeviceSpec());
    QVERIFY(hall);
    LocalPresetLibraryModel model(scenario->presets(), nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDevice(amplifier);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex fresh = model.beginNewPreset();
    // Hall has row 0, so the new row comes directly after it.
    QCOMPARE(fresh.row(), 1);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.data(fresh).toString().startsWith(QLatin1String("Preset ")));
    // The suggested name contains the current time, so only its prefix and its length, 21
    // characters, can be compared.
    QCOMPARE(model.data(fresh).toString().size(), QStringLiteral("Preset 26-12-15 12:00").size());
    QCOMPARE(model.data(fresh, Pxl::EditorTypeRole).toString(), QStringLiteral("validated"));
    // There is nothing to load or delete yet, so the row has no menu.
    QVERIFY(!model.data(model.index(1, 3), Pxl::EditorItemsRole).isValid());
    // A second call returns the row that is already open and does not add another.
    QCOMPARE(model.beginNewPreset(), fresh);

    // A drag over the new-preset row carries the presets only.
    std::unique_ptr<QMimeData> drag(model.mimeData({model.index(0, 0), fresh}));
    auto *local = qobject_cast<Pxl::LocalUserPresetMimeData *>(drag.get());
    QVERIFY(local);
    QCOMPARE(local->presetObjects(), (QList<Pxl::PresetObject *>{hall}));

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^setData"));
    // Committing the name stores a preset under the amplifier's profile and makes it the
    // amplifier's current one.
    QVERIFY(model.setData(fresh, QStringLiteral("Stored")));
    Pxl::PresetObject *stored = amplifier->localPreset();
    QVERIFY(stored);
    QCOMPARE(stored->name(), QStringLiteral("Stored"));
    QCOMPARE(stored->deviceSpec()->spec(), amplifier->presetDeviceSpec());
    // Hall, Stored and the new-preset row, which stays open after a commit until it is cancelled.
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.isNewPresetShown());
    model.cancelNewPreset();
    QCOMPARE(model.rowCount(), 2);
    // Matches the prefix, so that "active" and "active*" both pass.
    QVERIFY(model.data(model.index(model.rowOfPreset(stored), 2)).toString().startsWith(QLatin1String("active")));
}

// A preset may fit the device's profile and still refer to a speaker definition that is not
// installed. It stays listed, marked red, but can be neither loaded nor synced.
void TestLocalPresetLibrary::incompatiblePresetCannotBeLoaded()
{
    const auto scenario = scenarioWithAmplifier();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    // A preset whose input names a speaker preset that nothing installed lists.
    std::unique_ptr<Pxa::DPreset> foreign = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    foreign->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")), QStringLiteral("Foreign"));
    Pxl::setSpeakerPresetRef(*foreign, Pxa::TIAddr::fromString(QStringLiteral("/device/input[0]/speaker-preset-ref")),
                             {QStringLiteral("P1"), QStringLiteral("C1"), QStringLiteral("L1")});
    foreign->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/input[1]/inputtype")), 9);
    QVERIFY(scenario->presets()->addPreset(*foreign, amplifier->presetDeviceSpec()) > 1);

    FakePresetLibraryLink link;
    // State 6 is the one in which Load and Sync is enabled for a sound preset, so the disabled
    // command below is due to the preset and not to the link.
    link.map(amplifier, nullptr, 6);
    LocalPresetLibraryModel model(scenario->presets(), &link);
    model.setDevice(amplifier);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Missing speaker definition"));
    QCOMPARE(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!libraryCommand(model, 0, 3, LocalPresetLibraryModel::LoadCommand).enabled);
    QVERIFY(!libraryCommand(model, 0, 3, LocalPresetLibraryModel::LoadAndSyncCommand).enabled);
    // Visibility follows the link, enabling also depends on the preset: the command is shown but
    // cannot be chosen.
    QVERIFY(libraryCommand(model, 0, 3, LocalPresetLibraryModel::LoadAndSyncCommand).visible);

    QSignalSpy refused(&model, &LocalPresetLibraryModel::loadingPresetFailed);
    // Calls the method directly, past the disabled command, to show that the model itself refuses.
    // ObjectRole hands out the preset behind a row.
    model.loadAndSyncPreset(qobject_cast<Pxl::PresetObject *>(
        model.data(model.index(0, 0), LocalPresetLibraryModel::ObjectRole).value<QObject *>()));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("Foreign"));
    // The signal gives the preset's name and then the reason, which is the tooltip's text with a
    // prefix.
    QCOMPARE(refused.at(0).at(1).toString(), QStringLiteral("PresetVerificationError: Missing speaker definition"));
    // The refusal comes before either step: nothing was synced, and the amplifier still has no
    // preset.
    QVERIFY(link.synced.isEmpty());
    QCOMPARE(amplifier->localPreset(), nullptr);
}

// The library of one device accepts presets from a device of the same identity only, by copy, and
// not from the local library.
void TestLocalPresetLibrary::deviceLibraryDrops()
{
    const auto scenario = scenarioWithAmplifier();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    LocalPresetLibraryModel model(scenario->presets(), nullptr);
    // The identity is derived from the amplifier's own profile, so the matching case does not
    // depend on numbers written out here.
    const Pxa::DeviceIdentity same = Pxl::deviceSpecIdentity(amplifier->presetDeviceSpec(), nullptr);
    LibraryTestMimeData fromSame(same, false);
    // Without a device nothing is taken.
    QVERIFY(!model.canDropMimeData(&fromSame, Qt::CopyAction, -1, -1, QModelIndex()));
    QVERIFY(!model.dropMimeData(&fromSame, Qt::CopyAction, -1, -1, QModelIndex()));
    model.setDevice(amplifier);
    // The same data that was refused a moment ago is accepted now, so the device was the missing
    // condition.
    QVERIFY(model.canDropMimeData(&fromSame, Qt::CopyAction, -1, -1, QModelIndex()));
    QVERIFY(!model.canDropMimeData(&fromSame, Qt::MoveAction, -1, -1, QModelIndex()));
    // Vendor and type agree and the model id alone differs, which is enough for a refusal.
    LibraryTestMimeData other(Pxa::DeviceIdentity(same.vendor, same.deviceTypeId, {2}), false);
    QVERIFY(!model.canDropMimeData(&other, Qt::CopyAction, -1, -1, QModelIndex()));
    // Has the matching identity, so the local origin alone is what gets it refused.
    LibraryTestMimeData local(same, true);
    QVERIFY(!model.canDropMimeData(&local, Qt::CopyAction, -1, -1, QModelIndex()));
}

// The .moc include after this covers the mime data stub as well as the test class, as both carry
// Q_OBJECT in this .cpp file.
HALCYRA_GUI_TEST_MAIN(TestLocalPresetLibrary)
#include "tst_localpresetlibrary.moc"
