// The scenario's preset library shown in the user preset tables, driven as
// a user would: a device's library with its row actions in the context menu
// (Load marks the preset active) and user presets of an emulated device
// dropped into the whole library and into a device's library.

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "common/views/styleduserpresetdecorations.h"
#include "common/views/userpresettableview.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/request/submitpresetrequest.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/libraries/localpresetlibraryglobalmodel.h"
#include "pxl/libraries/localpresetlibrarymodel.h"
#include "pxl/userpresets/userpresetmimedata.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/devicespecobject.h"
#include "support/emulatedmanagerrig.h"
#include "support/encoderlibrarydevice.h"
#include "support/fakepresetlibrarylink.h"
#include "support/presetlibraryfixture.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"
#include "support/viewdrops.h"

using Index = Pxa::PresetInfoList::Index;

namespace {

// A preset table that takes drops, whose context menu is recorded instead of
// shown (the row's entries only, after the table's own, and whether each is
// enabled); the entry at the place choice says is chosen, as the user would
// while the menu is open.
class LibraryViewsTable : public UserPresetTableView
{
public:
    LibraryViewsTable() { setDragDropMode(QAbstractItemView::DragDrop); }

    QStringList menuTexts;
    QList<bool> menuEnabled;
    // Position among the recorded entries, counted from 0 without separators and hidden actions.
    // -1 means that nothing is chosen.
    int choice = -1;

protected:
    void execContextMenu(QMenu *menu, const QPoint &) override
    {
        // Emptied for each menu, so the lists describe the latest one only.
        menuTexts.clear();
        menuEnabled.clear();
        QList<QAction *> entries;
        for (QAction *action : menu->actions()) {
            // The table's own actions are in the same menu and are left out, so the positions
            // depend only on what the row offers.
            if (actions().contains(action))
                continue;
            if (!action->isSeparator() && action->isVisible()) {
                // The two lists and the local one grow together, so one position means the same
                // entry in all three.
                menuTexts << action->text();
                menuEnabled << action->isEnabled();
                entries << action;
            }
        }
        // A disabled entry is not triggered, just as a click on it would do nothing. A position
        // beyond the end is ignored too, so a test should check the effect of its choice.
        if (choice >= 0 && choice < entries.size() && entries.at(choice)->isEnabled())
            entries.at(choice)->trigger();
        // A choice holds for one menu only. The next right-click triggers nothing unless the test
        // sets it again.
        choice = -1;
    }
};

// Knows every amplifier.
class LibraryViewsDspLibrary : public Pxl::ScenarioDspLibrary
{
public:
    FileCheck checkDefinitionFile(const QString &) override { return {}; }
    void setDevicesModel(Pxl::DevicesModel *) override {}
    bool knowsDefinition(const QString &) const override { return true; }
};

// Clicks the row with the left button first, so it is selected and current, and then sends the
// context menu event itself. A right click simulated by QTest does not produce that event for a
// widget.
void libraryViewsRightClick(QTableView *table, int row)
{
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // The event carries the place twice, in viewport coordinates to find the row and in global
    // ones for where the menu would open.
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), table->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(table->viewport(), &event);
}

} // namespace

class TestPresetLibraryViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loadFromTheContextMenu();
    void dropsFromADevice();

private:
    // Returns null when the scenario or its amplifier is missing. The dsp library is passed on as
    // a plain pointer, so the caller has to keep it alive longer than the fixture.
    std::unique_ptr<PresetLibraryFixture> scenarioWithAmplifier(Pxl::ScenarioDspLibrary *dsp = nullptr);
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestPresetLibraryViews::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestPresetLibraryViews"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

std::unique_ptr<PresetLibraryFixture> TestPresetLibraryViews::scenarioWithAmplifier(Pxl::ScenarioDspLibrary *dsp)
{
    std::unique_ptr<Pxa::DPreset> working = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
    auto scenario = std::make_unique<PresetLibraryFixture>(
        m_registry.get(), PresetLibraryFixture::amplifier2Rows(Pxl::encodeStoredPresetXml(*working)), dsp);
    if (!scenario->isReady() || scenario->manager->devicesModel()->amplifier2Objects().isEmpty())
        return nullptr;
    return scenario;
}

void TestPresetLibraryViews::loadFromTheContextMenu()
{
    const auto scenario = scenarioWithAmplifier();
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    // Two presets get the amplifier's profile and "Other" a different one. The device's library
    // must list only the first two, while the whole library has all of them.
    QVERIFY(scenario->addPreset(QStringLiteral("Hall"), amplifier->presetDeviceSpec()));
    Pxl::PresetObject *club = scenario->addPreset(QStringLiteral("Club"), amplifier->presetDeviceSpec());
    QVERIFY(scenario->addPreset(QStringLiteral("Other"), PresetLibraryFixture::amplifierSpec(29, 273, 1)));
    QVERIFY(club);

    FakePresetLibraryLink link;
    // Both models ask this one link about the device, so a state set here or later through
    // setState() holds for both tables. No device object is needed, as nothing is downloaded in
    // this test.
    link.map(amplifier, nullptr, 3);
    const auto decorations = std::make_shared<PxaGui::StyledUserPresetListDecorations>();
    Pxl::LocalPresetLibraryGlobalModel global(scenario->manager.get(), &link);
    global.setDecorations(decorations);
    Pxl::LocalPresetLibraryModel local(scenario->presets(), &link);
    local.setDecorations(decorations);
    // Narrows the model to the amplifier's profile. "Hall" becomes row 0 and "Club" row 1, the
    // order in which they were added, and the row numbers below rely on it.
    local.setDevice(amplifier);

    // Declared after the models, so the window and its tables are destroyed while the models they
    // show still exist.
    QWidget window;
    window.setObjectName(QStringLiteral("presetLibraryViews"));
    auto *layout = new QHBoxLayout(&window);
    auto *globalTable = new LibraryViewsTable;
    globalTable->setObjectName(QStringLiteral("presetLibraryTable"));
    globalTable->setModel(&global);
    auto *localTable = new LibraryViewsTable;
    localTable->setObjectName(QStringLiteral("devicePresetLibraryTable"));
    localTable->setModel(&local);
    localTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(globalTable);
    layout->addWidget(localTable);
    window.resize(900, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(local.rowCount(), 2);
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("presetlibraryviews_start"));

    // The device is mapped but not in sync: Load and Sync is offered, not enabled.
    localTable->choice = 0;
    // Row 1 is "Club", and choice 0 picks its plain Load entry.
    libraryViewsRightClick(localTable, 1);
    QCOMPARE(localTable->menuTexts,
             (QStringList{"Load \"Club\" to Scenario", "Load \"Club\" and Sync to Device", "Rename this Preset",
                          "Delete \"Club\""}));
    // Only the second entry is disabled, because the link does not report the device as in sync.
    // The texts are there in either case.
    QCOMPARE(localTable->menuEnabled, (QList<bool>{true, false, true, true}));
    // Loading makes the preset the amplifier's local one, and column 2 of its row then reads
    // "active".
    QCOMPARE(amplifier->localPreset(), club);
    QCOMPARE(local.data(local.index(1, 2)).toString(), QStringLiteral("active"));

    // After this change of state the entry that also syncs becomes available. The menu is built
    // anew for each right-click, so the change shows at the next one.
    link.setState(amplifier, 6);
    localTable->choice = 1;
    libraryViewsRightClick(localTable, 0);
    QVERIFY(localTable->menuEnabled.at(1));
    // Exactly one sync for the amplifier: the plain Load before must not have caused one.
    QCOMPARE(link.synced, (QList<Pxl::DeviceObject *>{amplifier}));
    QCOMPARE(local.data(local.index(0, 2)).toString(), QStringLiteral("active"));
    // The mark has moved from "Club" to "Hall", so at most one of the two rows is active.
    QCOMPARE(local.data(local.index(1, 2)).toString(), QString());
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("presetlibraryviews_loaded"));
}

void TestPresetLibraryViews::dropsFromADevice()
{
    // Declared before the scenario, which keeps a pointer to it, so it is destroyed after it.
    LibraryViewsDspLibrary dsp;
    const auto scenario = scenarioWithAmplifier(&dsp);
    QVERIFY(scenario);
    Pxl::Amplifier2Object *amplifier = scenario->manager->devicesModel()->amplifier2Objects().value(0);
    const Pxa::DeviceIdentity identity = Pxl::deviceSpecIdentity(amplifier->presetDeviceSpec(), nullptr);
    // The rig below uses modelIds.first(). With exactly one model id that is the whole identity,
    // and the comparison with the device further down can succeed.
    QCOMPARE(identity.modelIds.size(), 1);

    // A device of the scenario amplifier's identity that stores three presets.
    EmulatedManagerRig rig(m_registry.get(), 1, [&](int, Pxa::DeviceData &data, Emu::EmulatedDevice *d) {
        makeEmulatedIdentity(data, d, identity.vendor, identity.deviceTypeId, identity.modelIds.first());
        d->setPresetStore(true);
    });
    QVERIFY(rig.waitForDevices(1));
    Pxa::Device *device = rig.device(2);
    // Confirms what the rest depends on: the downloaded presets are filed under the amplifier's
    // profile only if the device has the same identity.
    QCOMPARE(Pxa::deviceIdentityOf(device), identity);
    QList<Index> indexes;
    for (int n = 0; n < 3; ++n) {
        std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(*m_registry);
        preset->setValue(Pxa::TIAddr::fromString(QStringLiteral("/device/name")), QStringLiteral("Pre %1").arg(n));
        // The presets go to the indexes 20, 21 and 22 and are named "Pre 0" to "Pre 2". Each one
        // is stored completely before the next is sent, and stays alive until its request has
        // finished.
        indexes << Index(quint8(20 + n), false, 0);
        QSignalSpy stored(device->presetListSyncer->submitPresetAt(preset.get(), indexes.last(), true),
                          &Pxa::AbstractRequest::finished);
        QVERIFY(stored.wait(10000));
    }

    FakePresetLibraryLink link;
    // Unlike in the other test the amplifier is mapped to a real emulated device, because the
    // presets have to be read from it.
    link.map(amplifier, device, 6);
    Pxl::LocalPresetLibraryGlobalModel global(scenario->manager.get(), &link);
    Pxl::LocalPresetLibraryModel local(scenario->presets(), &link);
    local.setDevice(amplifier);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *globalTable = new LibraryViewsTable;
    globalTable->setModel(&global);
    auto *localTable = new LibraryViewsTable;
    localTable->setModel(&local);
    layout->addWidget(globalTable);
    layout->addWidget(localTable);
    window.resize(900, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The checks below compare with this number, so they hold whatever presets the fixture itself
    // brings along.
    const int before = scenario->presets()->userPresetCount();
    QSignalSpy globalDone(&global, &Pxl::LocalPresetLibraryGlobalModel::downloadFinished);
    // The first two presets go to the whole library and the third, taken by mid(2), to the
    // device's library. No preset is dropped twice.
    Pxl::DeviceUserPresetMimeData first(device->presetListSyncer, indexes.mid(0, 2));
    QVERIFY(HalcyraTest::dropOnView(globalTable, &first));
    // The second drop starts only after the first download has ended, so the counts of before + 2
    // and then before + 3 are certain.
    QVERIFY(globalDone.wait(20000));
    QCOMPARE(scenario->presets()->userPresetCount(), before + 2);

    QSignalSpy localDone(&local, &Pxl::LocalPresetLibraryModel::downloadFinished);
    Pxl::DeviceUserPresetMimeData second(device->presetListSyncer, indexes.mid(2));
    QVERIFY(HalcyraTest::dropOnView(localTable, &second));
    QVERIFY(localDone.wait(20000));
    QCOMPARE(scenario->presets()->userPresetCount(), before + 3);
    // Every downloaded preset is stored under the amplifier's profile, so the
    // device's library lists all three.
    QCOMPARE(local.rowCount(), 3);
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("presetlibraryviews_dropped"));
    // Checked after both downloads: each model reports only the drop made on its own table,
    // although both work on the same presets.
    QCOMPARE(globalDone.count(), 1);
    QCOMPARE(localDone.count(), 1);
}

HALCYRA_WIDGET_TEST_MAIN(TestPresetLibraryViews)
#include "tst_presetlibraryviews.moc"
