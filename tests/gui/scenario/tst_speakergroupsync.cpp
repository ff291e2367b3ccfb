// The member list of a speaker group and the dialog that syncs one setting
// to all members, over a group of three beam systems and a passive system of
// the beam test library: gains as right-aligned texts, OK only after a pick
// of a member that has a value, Cancel, a member leaving while the dialog is
// open, and item models checked by QAbstractItemModelTester.
#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "scenario/editors/speakergroupmemberlistmodel.h"
#include "scenario/editors/speakergroupsyncparamdialog.h"
#include "scenario/editors/speakergroupsyncparammodel.h"
#include "speakergrouprig.h"
#include "support/beamfakelibrary.h"
#include "support/scenariofiles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// The same gain is named in two ways here: init() writes and gainOf() reads it at this address in
// the active preset, while the dialog is opened with the string "in.gain". The tests depend on
// both reaching one value.
const Pxa::TIAddr syncGain = Pxa::inputAddress(0).child(QStringLiteral("gain"));

} // namespace

// The tests change gains and remove members, so init() builds a new database file, library,
// configuration and manager for each of them and cleanup() takes them down. The registry and the
// object makers are set up once for the whole class.
class TestSpeakerGroupSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void memberList();
    void gainsSyncedFromThePick();
    void memberWithoutValueCannotBePicked();
    void cancelChangesNothing();
    void memberLeavingShrinksTheTable();

private:
    // Gives null if the object found is not a loudspeaker system. The callers dereference the
    // result unchecked, so pass the ids that init() inserts as members: 4, 5, 6 or 8.
    Pxl::LoudspeakerSystemObject *system(int id) const;
    // Called for the beam systems 4, 5 and 6, whose presets init() fills. The passive system 8 has
    // no gain to read.
    double gainOf(int id) const { return system(id)->activePreset()->value(syncGain).toDouble(); }
    QPushButton *okButton(SpeakerGroupSyncParamDialog &dialog) const
    {
        return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
    }
    // Clicks column 0 of the given row. A failing check inside returns from this helper but not
    // from its caller, which goes on to its own checks.
    void pickRow(SpeakerGroupSyncParamDialog &dialog, int row);

    // Declared first and therefore destroyed last: the configurations hold a raw pointer to it.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    // The configuration holds a raw pointer to this library, so cleanup() releases the
    // configuration first.
    std::unique_ptr<HalcyraTest::BeamFakeLibrary> m_library;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The makers that were installed before this class, put back by cleanupTestCase() because
    // setMakers() replaces them for the whole process.
    Pxl::ScenarioModelRegistry::Makers m_before;
    Pxl::ScenarioDbManager::Handle m_manager;
    // Not owned. It comes from the devices model of m_manager and must not be used once that
    // handle is reset.
    Pxl::SpeakerGroupObject *m_group = nullptr;
};

void TestSpeakerGroupSync::initTestCase()
{
    // The expected texts such as " -3.0 dB" have a decimal point, which the locale of the machine
    // could turn into a comma.
    QLocale::setDefault(QLocale::c());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    m_before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
}

void TestSpeakerGroupSync::cleanupTestCase()
{
    Pxl::ScenarioModelRegistry::setMakers(m_before);
}

// The group "Selection" (device 7) of the beam systems S4, S5, S6 with input
// gains 0, -3 and -6 dB, and the passive system S8.
void TestSpeakerGroupSync::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_library = std::make_unique<HalcyraTest::BeamFakeLibrary>();
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), QString(), QString());
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibraryModel = m_library.get();
    m_configuration->setLibraries(libraries);

    // One encoded preset serves all three beam systems, so they start out equal until their gains
    // are set below. The output count has to be set before encoding to be part of the XML.
    std::unique_ptr<Pxa::DPreset> preset(m_registry->createPreset(252));
    preset->deviceItem()->setChildCount(QStringLiteral("output"), 2);
    const QByteArray xml = Pxl::encodeStoredPresetXml(*preset);
    // Rows that refer to devices are deleted before the devices themselves, and group 7 is
    // inserted before the member rows appended below. Device 1 stays.
    QStringList rows{QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
                     QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                     QStringLiteral("DELETE FROM device_group_devices;"),
                     QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
                     QStringLiteral("INSERT INTO device VALUES (7, 3, 'Selection', NULL);")};
    // All four calls get the same XML; the flag alone makes system 8 the passive one.
    rows << HalcyraTest::groupMemberRows(4, true, xml) << HalcyraTest::groupMemberRows(5, true, xml) << HalcyraTest::groupMemberRows(6, true, xml)
         << HalcyraTest::groupMemberRows(8, false, xml);
    const QString path = m_folder->filePath(QStringLiteral("group.db"));
    QString error;
    QVERIFY2(ScenarioFiles::makeScenarioFile(path, 17, rows, &error), qPrintable(error));
    m_manager = Pxl::ScenarioDbManager::openStateDatabase(*m_configuration, path);
    // The handle is tested first, so a failed open ends the test here instead of dereferencing
    // null.
    QVERIFY(m_manager && m_manager->loadState() == Pxl::ScenarioDbManager::Ready);
    m_group = m_manager->devicesModel()->selectionGroup();
    QVERIFY(m_group);
    // Confirms the members before system() is dereferenced for three of them.
    QCOMPARE(m_group->members().size(), 4);
    // Three different gains show whose value was copied, and whether a value changed at all.
    system(4)->activePreset()->setValue(syncGain, 0.0);
    system(5)->activePreset()->setValue(syncGain, -3.0);
    system(6)->activePreset()->setValue(syncGain, -6.0);
}

void TestSpeakerGroupSync::cleanup()
{
    // Taken down from user to used: the group pointer goes before its manager, the manager before
    // the configuration, the configuration before the library it points to, and the folder with
    // the database file last.
    m_group = nullptr;
    m_manager.reset();
    m_configuration.reset();
    m_library.reset();
    m_folder.reset();
}

Pxl::LoudspeakerSystemObject *TestSpeakerGroupSync::system(int id) const
{
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    return qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
}

void TestSpeakerGroupSync::pickRow(SpeakerGroupSyncParamDialog &dialog, int row)
{
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("deviceTable"));
    QVERIFY(table);
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // table. The dialog must already be shown, or the rows may have no final layout. A real click
    // also respects the item flags, which a selection set by code might bypass.
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestSpeakerGroupSync::memberList()
{
    SpeakerGroupMemberListModel model(nullptr);
    // Watches the model through all changes below and reports broken model rules as test failures.
    // Declared after the model, it is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.setSpeakerGroup(m_group);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("S4"));
    // Without a mapper no member is associated with a device.
    QVERIFY(!model.index(0).data(SpeakerGroupMemberListModel::SyncStateRole).isValid());
    // The model has to follow the group without another setSpeakerGroup(). With S5 gone the rows
    // are S4, S6, S8, so S6 moves up to row 1.
    QVERIFY(m_group->removeMember(system(5)));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(1).data().toString(), QStringLiteral("S6"));
    model.setSpeakerGroup(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void TestSpeakerGroupSync::gainsSyncedFromThePick()
{
    // With member gains of 0, -3 and -6 dB the group has no valid gain of its own.
    QVERIFY(!m_group->value(QStringLiteral("calc.in.gain")).isValid());
    SpeakerGroupSyncParamDialog dialog(m_group, QStringLiteral("in.gain"));
    QAbstractItemModelTester tester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sync Gain in Speaker Group..."));
    QCOMPARE(okButton(dialog)->text(), QStringLiteral("Sync Gain in Group"));
    SpeakerGroupSyncParamModel *model = dialog.model();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Gain"));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Device"));
    // The numbers are padded to five characters, so that the right-aligned column lines up: "
    // 0.0" and " -3.0".
    const QStringList texts{QStringLiteral("  0.0 dB"), QStringLiteral(" -3.0 dB"), QStringLiteral(" -6.0 dB")};
    // Stops before row 3, the passive system, which has no gain.
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model->index(row, 1).data().toString(), texts[row]);
        QCOMPARE(model->index(row, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    }
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!okButton(dialog)->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("speakergroupsync_gain_no_pick"));
    // Row 1 is S5 with -3 dB. Being neither the first nor the last row, it shows that the pick
    // decides and not a default row.
    pickRow(dialog, 1);
    QVERIFY(okButton(dialog)->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("speakergroupsync_gain_picked"));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // S4 rises from...
    for (int id : {4, 5, 6})
        QCOMPARE(gainOf(id), -3.0);
}

void TestSpeakerGroupSync::memberWithoutValueCannotBePicked()
{
    SpeakerGroupSyncParamDialog dialog(m_group, QStringLiteral("in.gain"));
    SpeakerGroupSyncParamModel *model = dialog.model();
    QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("S8"));
    QCOMPARE(model->index(3, 1).data().toString(), QStringLiteral("-"));
    // pickRow() clicks column 0, so the device name must be disabled too, not just the "-" beside
    // it.
    QCOMPARE(model->flags(model->index(3, 0)), Qt::NoItemFlags);
    QCOMPARE(model->flags(model->index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The click lands on a disabled row and selects nothing, so OK stays off.
    pickRow(dialog, 3);
    QVERIFY(!okButton(dialog)->isEnabled());
    // Even accepted by other means, nothing is written.
    dialog.accept();
    QCOMPARE(gainOf(4), 0.0);
    QCOMPARE(gainOf(5), -3.0);
    QCOMPARE(gainOf(6), -6.0);
    // The EQ of a member without preset reads "-" as well.
    SpeakerGroupSyncParamModel eqs(m_group, QStringLiteral("in.eq"));
    QCOMPARE(eqs.index(3, 1).data().toString(), QStringLiteral("-"));
    QVERIFY(!eqs.hasValue(3));
    QVERIFY(eqs.hasValue(0));
    // The EQ column is aligned left, unlike the gains.
    QCOMPARE(eqs.index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
}

void TestSpeakerGroupSync::cancelChangesNothing()
{
    SpeakerGroupSyncParamDialog dialog(m_group, QStringLiteral("in.gain"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Row 2 is S6 with -6 dB. Had Cancel written the pick, S4 and S5 would both read -6 below; S6
    // would look the same either way and is not checked.
    pickRow(dialog, 2);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(gainOf(4), 0.0);
    QCOMPARE(gainOf(5), -3.0);
}

void TestSpeakerGroupSync::memberLeavingShrinksTheTable()
{
    SpeakerGroupSyncParamDialog dialog(m_group, QStringLiteral("mbrs.ls.pos_z"));
    QCOMPARE(dialog.model()->rowCount(), 4);
    // Lengths have two decimals and are padded to six characters, "  4.00", against five for
    // gains.
    QCOMPARE(dialog.model()->index(0, 1).data().toString(), QStringLiteral("  4.00 m"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Picks S5, which stays in the group when S4 leaves, so the pick is lost through the reset and
    // not because its member is gone.
    pickRow(dialog, 1);
    QVERIFY(okButton(dialog)->isEnabled());
    // S5 moves up from row 1 to row 0. A pick kept by row number would now mean S6 and sync the
    // wrong value, so OK must go off until the user picks again.
    QVERIFY(m_group->removeMember(system(4)));
    QCOMPARE(dialog.model()->rowCount(), 3);
    QCOMPARE(dialog.model()->index(0, 0).data().toString(), QStringLiteral("S5"));
    // The reset dropped the pick.
    QVERIFY(!okButton(dialog)->isEnabled());
}

HALCYRA_WIDGET_TEST_MAIN(TestSpeakerGroupSync)
#include "tst_speakergroupsync.moc"
