/*
 * Exercises the facades that present crossover presets as a three-level tree model: one is fed by
 * an amplifier's sync manager and a speaker library, the other by the library alone. The tests put
 * presets on a demo amplifier or install a made-up definition, then read the tree back with
 * presetIds and compare the ids in order. Amplifier data arrives asynchronously and is polled for,
 * while library changes are expected in the model as soon as the call returns. The demo amplifiers
 * all borrow the registry built in initTestCase.
 */
#include <QtTest>
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

#include "pxa/devices/presetlistsyncer.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/definitions/dsdddfacadebuiltinlib.h"
#include "pxl/definitions/dsdddfacadesma2.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "support/amp2rigs.h"
#include "support/requestoutcome.h"
#include "support/testmain.h"
#include "support/xoverpresetfixture.h"

using namespace Pxl;
using Key = Pxa::XoverPresetInfoList::Key;
using Index = Pxa::PresetInfoList::Index;

namespace {

// Walks the tree depth first, so the result shows the order of the rows as well as their content.
// Only third-level rows contribute an id, and an empty model gives an empty list.
QStringList presetIds(const QAbstractItemModel &model)
{
    QStringList result;
    for (int p = 0; p < model.rowCount(); ++p) {
        const QModelIndex line = model.index(p, 0);
        for (int s = 0; s < model.rowCount(line); ++s) {
            const QModelIndex speaker = model.index(s, 0, line);
            for (int e = 0; e < model.rowCount(speaker); ++e)
                result << model.index(e, 0, speaker).data(XoverPresetListModel::PresetIdRole).toString();
        }
    }
    return result;
}

} // namespace

class TestDefinitionFacades : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sma2FacadeFollowsTheAmplifier();
    void sma2FacadeMergesTheInstalledLibrary();
    void sma2FacadeOutlivesItsAmplifier();
    void builtInLibFollowsTheLibrary();

private:
    SpeakerLibrary::Definition definition(const QString &id, const QSharedPointer<MemoryPresetDb> &store);
    void storeOnDevice(DemoAmp2 &rig, const QString &presetId, const Index &slot);

    // The rigs receive this as a raw pointer. They are locals of the test functions, so the
    // registry outlives them.
    std::unique_ptr<DCRUniversal> m_registry;
};

void TestDefinitionFacades::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    m_registry = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Builds a definition with two presets: P1 of speaker S in m.L, tied to store row 0, and Q of
// speaker T in m.K, tied to row 1. The caller decides what the store really holds, and may pass a
// null store.
SpeakerLibrary::Definition TestDefinitionFacades::definition(const QString &id,
                                                             const QSharedPointer<MemoryPresetDb> &store)
{
    SpeakerLibrary::Definition d;
    d.id = id;
    d.xoverPresetInfoList = xoverList({xoverInfo("m.L", "S", "P1", storeRow(0)), xoverInfo("m.K", "T", "Q", storeRow(1))});
    d.xoverPresetIndex = QSharedPointer<XoverPresetIndex>::create();
    d.presetStore = store;
    // The key joins line id and speaker id. Only T gets a picture, and its odd size of 4 by 3 lets
    // a test recognise it.
    d.speakerPictures.insert(QStringLiteral("m.K.T"), QImage(4, 3, QImage::Format_RGB32));
    return d;
}

// Writes straight through the device's own list syncer, past the sync manager, so a manager that
// has already read its list must be told to read it again.
void TestDefinitionFacades::storeOnDevice(DemoAmp2 &rig, const QString &presetId, const Index &slot)
{
    const auto preset = crossoverPreset(*m_registry, QStringLiteral("m.L"), QStringLiteral("S"), presetId);
    Outcome o;
    watch(rig.device->presetListSyncer->submitPresetAt(preset.get(), slot, false), o);
    // Waits for either outcome and then insists on success, so a refused submit fails at once
    // instead of running into the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(o.finished + o.failed, 1, 5000);
    QCOMPARE(o.finished, 1);
}

void TestDefinitionFacades::sma2FacadeFollowsTheAmplifier()
{
    DemoAmp2 rig(m_registry.get(), nullptr);
    QVERIFY(rig.inStep());
    storeOnDevice(rig, QStringLiteral("P1"), Index(1, false, 0));

    SpeakerLibrary library;
    const auto facade = makeSma2Facade(rig.manager.get(), &library);
    QVERIFY(facade);
    QCOMPARE(facade->kind(), DsdDddFacade::Sma2);
    QCOMPARE(facade->fileName(), rig.device->displayName());
    QCOMPARE(facade->vendorId(), rig.device->deviceData().vendorId());
    XoverPresetListModel *model = facade->xoverPresetListModel();
    // Attached while the model is still waiting for the amplifier's list, so the later load,
    // reload and erase all run under its consistency checks.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The spy starts before the list is demanded so that the first load counts too. The test makes
    // the list change three times: first load, reload with P2, erasure of P1. The final check asks
    // for at least three because further signals do no harm.
    QSignalSpy changed(rig.manager.get(), &SyncManagerAmp2::xoverPresetInfoListChanged);
    rig.manager->addCategoryDemand({AbstractSyncManager::XoverPresetList});
    QTRY_COMPARE_WITH_TIMEOUT(presetIds(*model), QStringList{"P1"}, 5000);
    // A key is written preset, speaker, line, the reverse of the path through the tree.
    const QModelIndex p1 = model->indexForKey(Key{"P1", "S", "m.L"});
    QCOMPARE(p1.data(XoverPresetListModel::InPrimaryListRole).toBool(), true);
    QCOMPARE(p1.data(XoverPresetListModel::LabelRole).toString(), QStringLiteral("Preset P1"));
    QCOMPARE(model->presetSlotOf(Key{"P1", "S", "m.L"}), (std::optional<Index>{Index(1, false, 0)}));
    QCOMPARE(facade->xoverPresetInfo(Key{"P1", "S", "m.L"}).channelCategories, (QVector<int>{1, 2}));
    // A preset on the device alone has no store.
    QVERIFY(!facade->presetOf(p1));

    storeOnDevice(rig, QStringLiteral("P2"), Index(2, false, 0));
    // P2 went in behind the manager's back; this makes it read the list again.
    rig.manager->reloadXoverPresetList();
    QTRY_COMPARE_WITH_TIMEOUT(presetIds(*model), (QStringList{"P1", "P2"}), 5000);

    // The callback and the shrunken list are awaited one after the other, since the callback alone
    // does not show that the model has followed.
    bool erased = false;
    rig.manager->eraseXoverPresets({Index(1, false, 0)}, [&erased] { erased = true; }, {});
    QTRY_VERIFY_WITH_TIMEOUT(erased, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(presetIds(*model), QStringList{"P2"}, 5000);
    QVERIFY(changed.count() >= 3);
}

void TestDefinitionFacades::sma2FacadeMergesTheInstalledLibrary()
{
    DemoAmp2 rig(m_registry.get(), nullptr);
    QVERIFY(rig.inStep());
    storeOnDevice(rig, QStringLiteral("P1"), Index(1, false, 0));
    rig.manager->addCategoryDemand({AbstractSyncManager::XoverPresetList});
    // The list is complete before the facade exists. The facade must therefore pick up data
    // already present, which is why the tree is compared below without polling.
    QTRY_COMPARE_WITH_TIMEOUT(rig.manager->syncer()->xoverPresetInfoList().presetCount(), 1, 5000);

    SpeakerLibrary library;
    const auto store = QSharedPointer<MemoryPresetDb>::create();
    // Row 1 matches the storeRow(1) that definition() gives Q. Row 0, named by P1, stays empty.
    store->put(1, crossoverPreset(*m_registry, QStringLiteral("m.K"), QStringLiteral("T"), QStringLiteral("Q")));
    library.installDefinition(definition(QStringLiteral("vendor.speakers"), store));
    const auto facade = makeSma2Facade(rig.manager.get(), &library);
    XoverPresetListModel *model = facade->xoverPresetListModel();
    // The device's presets first, then the library's.
    QCOMPARE(presetIds(*model), (QStringList{"P1", "Q"}));
    // P1 is both on the device and in the definition. It appears once and is flagged as being in
    // the library, yet librarySource reports no source for it.
    const QModelIndex p1 = model->indexForKey(Key{"P1", "S", "m.L"});
    QCOMPARE(p1.data(XoverPresetListModel::InLibraryRole).toBool(), true);
    QVERIFY(!model->librarySource(Key{"P1", "S", "m.L"}).found);
    const auto q = model->librarySource(Key{"Q", "T", "m.K"});
    QVERIFY(q.found);
    QCOMPARE(q.definitionId, QStringLiteral("vendor.speakers"));
    QCOMPARE(q.presetIndex, 1);
    const QModelIndex qIndex = model->indexForKey(Key{"Q", "T", "m.K"});
    // Follows Q from the tree to its definition and on to store row 1, and expects the very preset
    // put there.
    QCOMPARE(facade->presetOf(qIndex), store->presetAt(1));
    QCOMPARE(facade->speakerInfo(qIndex).name, QStringLiteral("Speaker T"));
    QCOMPARE(facade->speakerInfo(qIndex).picture.size(), QSize(4, 3));
    QVERIFY(facade->speakerInfo(p1).picture.isNull());
    QCOMPARE(facade->presetLibrary(), &library);

    // Removing the definition must cause exactly one reset, within the call. Model indexes taken
    // earlier end with that reset, so the checks after it look up by key or walk the tree afresh.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    library.removeDefinition(QStringLiteral("vendor.speakers"));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(presetIds(*model), QStringList{"P1"});
    QVERIFY(!model->librarySource(Key{"Q", "T", "m.K"}).found);
}

// Destroys first the amplifier and then the library under a living facade. From then on it must
// answer with fallbacks (an empty name, vendor 255, no library), and both update calls must cope
// with the missing sources and leave the model empty.
void TestDefinitionFacades::sma2FacadeOutlivesItsAmplifier()
{
    QVERIFY(!makeSma2Facade(nullptr, nullptr));
    auto rig = std::make_unique<DemoAmp2>(m_registry.get(), nullptr);
    QVERIFY(rig->inStep());
    auto library = std::make_unique<SpeakerLibrary>();
    const auto facade = makeSma2Facade(rig->manager.get(), library.get());
    rig.reset();
    library.reset();
    QCOMPARE(facade->fileName(), QString());
    QCOMPARE(int(facade->vendorId()), 255);
    QVERIFY(!facade->presetLibrary());
    facade->updateDeviceList();
    facade->updateLibraryLists();
    QCOMPARE(facade->xoverPresetListModel()->rowCount(), 0);
}

void TestDefinitionFacades::builtInLibFollowsTheLibrary()
{
    SpeakerLibrary library;
    const auto facade = makeBuiltInLibFacade(&library);
    QCOMPARE(facade->kind(), DsdDddFacade::BuiltInLib);
    QCOMPARE(facade->fileName(), QStringLiteral("Local Library"));
    // Whatever the library holds.
    QCOMPARE(int(facade->vendorId()), 4);
    QCOMPARE(facade->xoverPresetListModel()->rowCount(), 0);
    library.installDefinition(definition(QStringLiteral("a"), QSharedPointer<MemoryPresetDb>::create()));
    // A definition without a preset store brings no list.
    library.installDefinition(definition(QStringLiteral("b"), {}));
    QCOMPARE(presetIds(*facade->xoverPresetListModel()), (QStringList{"P1", "Q"}));
    // Both definitions list the same presets, but only "a" has a store, so the first preset has
    // one source rather than two.
    QCOMPARE(facade->xoverPresetListModel()->sourcesOf({0, 0, 0}).size(), 1);
    library.clear();
    QCOMPARE(facade->xoverPresetListModel()->rowCount(), 0);
}

HALCYRA_TEST_MAIN(TestDefinitionFacades)
#include "tst_definitionfacades.moc"
