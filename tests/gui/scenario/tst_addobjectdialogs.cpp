// The two dialogs that add objects to the scenario: found devices (emulated
// amplifiers on loopback, found by a real device manager) chosen in a table
// that preselects what can be added, and loudspeaker systems of an installed
// speaker definition.
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "common/models/devicestatusmodel.h"
#include "common/prompt/prompter.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsdid.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/definitions/speakersystemdescription.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/upload/genericreset.h"
#include "scenario/editors/addconnecteddevicesdialog.h"
#include "scenario/editors/addspeakersystemdialog.h"
#include "scenario/window/rescuepointhelper.h"
#include "scenario/window/systemprojectmanagementui.h"
#include "support/emulatedmanagerrig.h"
#include "support/hysdfiles.h"
#include "support/recordingprompter.h"
#include "support/scenariofiles.h"
#include "common/style/applicationstyle.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// A working scenario of the fixture file of version 17 with the virtual
// matrix as its only device, made over a configuration that the test gave
// its libraries first.
struct AddDialogScenario
{
    // Both pointers can be made in the initialiser list because registry is declared before
    // configuration, and members are initialised in that order. No database is opened here: a test
    // first hands its libraries to configuration and then calls open().
    AddDialogScenario()
        : registry(std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax"))))
        , configuration(std::make_unique<Pxl::ScenarioConfiguration>(registry.get(), QString(), QString()))
    {
        // The makers are shared by the whole process, so the set in force until now is kept in
        // before and put back by the destructor. Without that, the next test would start with this
        // one's makers.
        before = Pxl::ScenarioModelRegistry::setMakers(Pxl::ScenarioModelRegistry::withScenarioObjects({}));
    }
    // The handle is released by hand because members are destroyed only after the destructor's
    // body. Left to itself, the scenario would still be open when the makers change under it.
    ~AddDialogScenario()
    {
        scenario.reset();
        Pxl::ScenarioModelRegistry::setMakers(before);
    }

    // The further edits come after those that leave the virtual matrix alone.
    bool open(const QStringList &further = {})
    {
        // The database lies in the temporary folder and goes away with it, so no test sees the
        // rows of another.
        const QString path = folder.filePath(QStringLiteral("working.db"));
        // The order matters: the tables that tie rows to devices are emptied before the devices
        // themselves, and dsp comes last because a device row names its processor in dsp_id.
        // Device 1 is the one row of the device table that stays.
        QStringList edits{QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
                                QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                                QStringLiteral("DELETE FROM device_group_devices;"),
                                QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;")};
        edits += further;
        // On failure the reason is left in error, which the tests print through QVERIFY2, and
        // scenario stays null.
        if (!ScenarioFiles::makeScenarioFile(path, 17, edits, &error))
            return false;
        // The configuration is read as it stands now, so setLibraries() has to come before open().
        scenario = Pxl::ScenarioDbManager::openStateDatabase(*configuration, path);
        return scenario && scenario->loadState() == Pxl::ScenarioDbManager::Ready;
    }
    // Names come in the order of the device list, with duplicates kept. Two tests take this list
    // before a refused addition and compare it afterwards, which would also show a system that was
    // added and renamed or a device that was lost.
    QStringList deviceNames() const
    {
        QStringList names;
        for (Pxl::DeviceObject *device : scenario->devicesModel()->deviceObjects())
            names << device->name();
        return names;
    }

    // The declaration order carries the lifetimes: the folder is destroyed last, after the
    // database in it is closed, and the registry outlives the configuration that holds a plain
    // pointer to it.
    QTemporaryDir folder;
    QString error;
    std::unique_ptr<Pxl::DCRUniversal> registry;
    std::unique_ptr<Pxl::ScenarioConfiguration> configuration;
    Pxl::ScenarioModelRegistry::Makers before;
    Pxl::ScenarioDbManager::Handle scenario;
};

// selectedRows() follows the order of the selection, not of the table, so the numbers are sorted
// before a test compares them with a fixed list such as {0, 1}. Rows that are only partly selected
// are not reported.
QList<int> selectedDeviceRows(QTableView *table)
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Finds the box by its object name, so the dialog must keep a QDialogButtonBox called buttonBox
// with an Ok button in it. The result is used without a null check, and a renamed box would crash
// the test instead of failing it.
QPushButton *okButtonOf(QDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
}

// Exactly 40 characters, a length that newSystemNames() tests for. With "My " in front it has 43,
// which is enough to show the cut to 31.
const QString fortyCharacters = QStringLiteral("Line Array Element with a Long Name 1234");

} // namespace

// The tests share no scenario: each builds its own AddDialogScenario on the stack and fills it
// through the dialog or the devices model. What they do share is process-wide, namely the home
// folder in the environment and the installed prompter, and init() and cleanup() renew or drop
// these around each test.
class TestAddObjectDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase() runs once before the first test, init()
    // and cleanup() run around each test function and each of its data rows. A row therefore has a
    // home folder of its own.
    void initTestCase();
    void init();
    void cleanup();
    void connectedDevicesPreselectWhatCanBeAdded();
    // A slot with the ending _data fills the table for the test of the same name, which then runs
    // once for each row.
    void dialogsFitTheScreen_data();
    void dialogsFitTheScreen();
    void speakerSystemAddedUnderItsName();
    void failedAdditionShowsItsBox();
    void newSystemNames_data();
    void newSystemNames();
    void systemWithItsOwnProcessorPassesTheScenarioCheck_data();
    void systemWithItsOwnProcessorPassesTheScenarioCheck();
    void systemTheCheckWouldRefuseIsNotAdded();
    void inconsistentSystemIsMarkedAndTheRestOpens();
    void replacedDefinitionReachesTheScenarioSystems();

private:
    // The demo definition installed for the user, with a plain system (category
    // 2) beside its systems of their own processor, the line renamed. The
    // change edits the document before it is written.
    std::unique_ptr<Pxl::SpeakerLibraryModel>
    installedLibrary(Pxl::DCRUniversal *registry, const std::function<void(QJsonObject &)> &change = {});
    // Installs the library in the scenario's configuration and opens it;
    // false, with the scenario's error set, without a library.
    bool openWithLibrary(AddDialogScenario &s, Pxl::SpeakerLibraryModel *library);
    // Makes a recording prompter the one that answers boxes from now on.
    static RecordingPrompter *installRecordingPrompter()
    {
        // The prompter belongs to PxaGui::Prompter after the install; the returned pointer is only
        // for reading the recorded boxes and setting answers. It must not be used once cleanup()
        // has installed nullptr.
        auto *prompter = new RecordingPrompter;
        PxaGui::Prompter::install(std::unique_ptr<PxaGui::Prompter>(prompter));
        return prompter;
    }
    // Chooses the system in the dialog and presses Ok.
    static void addThroughDialog(AddSpeakerSystemDialog &dialog, Pxl::SpeakerLibraryModel *library,
                                 const QString &idSuffix);

    // Held by pointer so that init() can replace the folder for each test and cleanup() can delete
    // it at a known moment.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestAddObjectDialogs::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestAddObjectDialogs::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // QStandardPaths builds its folders from these variables, so they have to be set before
    // installedLibrary() asks for the data folder. The two XDG variables are set as well because
    // they take precedence over HOME; with HOME alone, a value from the developer's session would
    // lead the test into real user data.
    qputenv("HOME", m_home->filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("home/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home->filePath(QStringLiteral("home/.config")).toUtf8());
}

void TestAddObjectDialogs::cleanup()
{
    // Runs after a failed test too, so a recording prompter cannot answer boxes of the next test.
    // For tests that installed none, it changes nothing that they rely on.
    PxaGui::Prompter::install(nullptr);
    m_home.reset();
}

// Builds the definition as JSON, writes it below the user's data folder and makes the library over
// that folder. The result is null when the file cannot be written, so callers check it, either
// directly or through openWithLibrary().
std::unique_ptr<Pxl::SpeakerLibraryModel>
TestAddObjectDialogs::installedLibrary(Pxl::DCRUniversal *registry, const std::function<void(QJsonObject &)> &change)
{
    // This path lies inside m_home thanks to the variables set in init().
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The vendor folder is created but gets no definition, so what the library lists comes from
    // the user's folder.
    const QString vendor = m_home->filePath(QStringLiteral("vendor"));
    QDir().mkpath(vendor + QStringLiteral("/speaker_library"));
    QDir().mkpath(base + QStringLiteral("/speaker_library"));
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    QJsonArray systems = document.value(QStringLiteral("speaker_systems")).toArray();
    // QJson values are copies: a change to line or systems reaches the document only when it is
    // written back, as replace() and the insert of speaker_systems do below.
    QJsonObject line = systems.at(0).toObject();
    // The plain system starts as a copy of the line array, so it has whatever other entries a
    // system needs; only what makes it a different kind is changed below.
    QJsonObject plain = line;
    line.insert(QStringLiteral("name"), fortyCharacters);
    systems.replace(0, line);
    // The tilde stands for the id of the definition: "~.plain" in kv.demo is the system that the
    // tests add as kv.demo.plain. Lookups by the ending ".plain" rely on this.
    plain.insert(QStringLiteral("speaker_system_id"), QStringLiteral("~.plain"));
    // The angle brackets show that a name passes through the dialog as plain text. Read as markup,
    // "<Line>" would vanish from it.
    plain.insert(QStringLiteral("name"), QStringLiteral("Plain <Line>"));
    plain.insert(QStringLiteral("system_category"), 2);
    // Frame, processor type and filter sets belong to a system with a processor of its own, so the
    // plain one must not keep those it copied from the line.
    plain.remove(QStringLiteral("frame_ids"));
    plain.remove(QStringLiteral("dsp_type_id"));
    plain.remove(QStringLiteral("filterset_ids"));
    // Appended at the end, so the systems already in the definition keep their positions.
    systems.append(plain);
    document.insert(QStringLiteral("speaker_systems"), systems);
    // The change runs last and so sees the renamed line and the plain system as well. It could
    // even alter dsd_id, since the file name is taken from the document only afterwards.
    if (change)
        change(document);
    const QString file = base + QStringLiteral("/speaker_library/") + document.value(QStringLiteral("dsd_id")).toString();
    if (!HalcyraTest::writeDemoHysd(file, document))
        return nullptr;
    // The file has to be in place before the model is made: the tests read its rows without asking
    // for another load.
    return std::make_unique<Pxl::SpeakerLibraryModel>(QDir(base), registry, nullptr, vendor);
}

// Follows two amplifiers from discovery to the scenario: the emulated devices are found by the
// manager, the model gives each a status, the dialog preselects rows by it, and the mapper calls
// back into the devices model for each chosen row. The second opening then shows that the status
// of an added device keeps it out of the preselection.
void TestAddObjectDialogs::connectedDevicesPreselectWhatCanBeAdded()
{
    AddDialogScenario s;
    QVERIFY2(s.open(), qPrintable(s.error));
    // Generic second-generation amplifiers (vendor 4) as the scenario adds them.
    // Model 1 stands in each device's model information element.
    EmulatedManagerRig rig(s.registry.get(), 2, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *device) {
        // The vendor is set first because the QByteArray below copies the bytes of the entry. Set
        // later, it would not reach the device's store.
        data.setVendorId(4);
        device->setDeviceDataStore({QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize)},
                                   {Pxl::vendorBlockBytes(QStringLiteral("Amp %1").arg(n), 1, std::nullopt, QString())});
    });
    // Devices are found asynchronously, so the row count is only meaningful once both have been
    // seen.
    QVERIFY(rig.waitForDevices(2));
    Pxl::SystemConnectedDevicesModel model(rig.manager.get(), s.scenario.get(), s.configuration.get());
    QCOMPARE(model.rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        QCOMPARE(model.index(row, Pxl::SystemConnectedDevicesModel::StatusColumn).data().toString(),
                 QStringLiteral("Ready"));
    Pxl::DevicesModel *devices = s.scenario->devicesModel();
    Pxl::DeviceMapper::DeviceAdditions additions;
    // The mapper does not write to the scenario itself but calls this function with what it read
    // from the device. Only the pointer to the devices model is captured; it stays valid because s
    // is declared before the model and so outlives it.
    additions.addAmplifier = [devices](int type, quint32 uid, quint16 modelId, quint8 vendor, const QString &name,
                                       const Pxa::PresetInfoList::Index &index) {
        devices->addAmplifier2(type, uid, modelId, vendor, name, index);
    };
    model.mapper()->setDeviceAdditions(additions);

    QWidget window;
    AddConnectedDevicesDialog dialog(&model, &window);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Connected Devices to Scenario"));
    QCOMPARE(okButtonOf(&dialog)->text(), QStringLiteral("Add Selected Devices"));
    // Nothing is selected until showForAdding(), so Ok has to start disabled.
    QVERIFY(!okButtonOf(&dialog)->isEnabled());

    // Each trigger selects every device that can be added.
    dialog.showForAdding();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableView *table = dialog.devicesTable();
    QCOMPARE(selectedDeviceRows(table), (QList<int>{0, 1}));
    QVERIFY(okButtonOf(&dialog)->isEnabled());
    settleForScreenshot(&dialog);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("addconnecteddevicesdialog"));

    // A click toggles a row; without any row Ok is off.
    const int nameColumn = Pxl::SystemConnectedDevicesModel::NameColumn;
    // From the selection {0, 1}, a click on row 1 leaves {0}, one on row 0 leaves nothing, and a
    // further one brings row 0 back. An ordinary extended selection would instead keep just the
    // row that was clicked.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model.index(1, nameColumn)).center());
    QCOMPARE(selectedDeviceRows(table), QList<int>{0});
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model.index(0, nameColumn)).center());
    QVERIFY(!okButtonOf(&dialog)->isEnabled());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(model.index(0, nameColumn)).center());
    QVERIFY(okButtonOf(&dialog)->isEnabled());

    // The name is read from the table instead of expecting "Amp 1", because the order in which the
    // two devices are found is not fixed.
    const QString firstName = model.index(0, nameColumn).data().toString();
    // Besides keeping the log quiet this is a check: Qt Test fails the function if an announced
    // message does not arrive.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Adding ")));
    QTest::mouseClick(okButtonOf(&dialog), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(devices->amplifier2Objects().size(), 1);
    QCOMPARE(devices->amplifier2Objects().first()->name(), firstName);
    // The status may follow the new scenario object only after a turn of the event loop, so the
    // comparison is repeated until it holds or times out.
    QTRY_COMPARE(model.index(0, Pxl::SystemConnectedDevicesModel::StatusColumn).data().toString(),
                 QStringLiteral("Installed"));

    // The next trigger clears the old choice and offers only the other one.
    dialog.showForAdding();
    // Row 0 is now Installed and cannot be added a second time, which leaves row 1 alone.
    QCOMPARE(selectedDeviceRows(table), QList<int>{1});
    SAVE_SCREENSHOT(&dialog, QStringLiteral("addconnecteddevicesdialog_one_installed"));
    dialog.reject();
    QCOMPARE(devices->amplifier2Objects().size(), 1);
}

void TestAddObjectDialogs::speakerSystemAddedUnderItsName()
{
    AddDialogScenario s;
    std::unique_ptr<Pxl::SpeakerLibraryModel> library = installedLibrary(s.registry.get());
    QVERIFY(library);
    Pxl::ScenarioConfiguration::Libraries libraries;
    // One object fills both roles: the list of systems that the dialog shows and the definitions
    // that the scenario looks up when a system is added. Both are set before open().
    libraries.speakerLibraryModel = library.get();
    libraries.speakerDefinitions = library.get();
    s.configuration->setLibraries(libraries);
    QVERIFY2(s.open(), qPrintable(s.error));

    AddSpeakerSystemDialog dialog(library.get(), s.scenario->devicesModel());
    QSignalSpy install(&dialog, &AddSpeakerSystemDialog::installDefinitionsRequested);
    QSignalSpy manage(&dialog, &AddSpeakerSystemDialog::manageDefinitionsRequested);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Speaker System"));
    QListView *list = dialog.systemLibraryList();
    QVERIFY(library->rowCount() >= 3);
    QVERIFY(!okButtonOf(&dialog)->isEnabled());
    // The row is searched by the ending of the id, since the order of the library's rows is not
    // something the test should depend on.
    int plainRow = -1;
    for (int row = 0; row < library->rowCount(); ++row) {
        if (library->systemAt(row).systemId.endsWith(QLatin1String(".plain")))
            plainRow = row;
    }
    QVERIFY(plainRow >= 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(library->index(plainRow)).center());
    QVERIFY(okButtonOf(&dialog)->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("addspeakersystemdialog"));

    // The two buttons only emit a request and leave the dialog open. The signal carries the dialog
    // itself, so whoever handles it can use it as the parent of a further window.
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("importDsdButton")), Qt::LeftButton);
    QCOMPARE(install.count(), 1);
    QCOMPARE(install.first().first().value<QWidget *>(), &dialog);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("manageDsdButton")), Qt::LeftButton);
    QCOMPARE(manage.count(), 1);

    // Installing definitions meanwhile resets the list: choose again.
    const QString other = m_home->filePath(QStringLiteral("kv.other"));
    QJsonObject otherDocument = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    otherDocument.insert(QStringLiteral("dsd_id"), QStringLiteral("kv.other"));
    QVERIFY(HalcyraTest::writeDemoHysd(other, otherDocument));
    // The spy is made just before the import, so its count of 1 belongs to that import alone.
    QSignalSpy reset(library.get(), &QAbstractItemModel::modelReset);
    QVERIFY(library->importDsd(other, DsdId::Dsd(QStringLiteral("kv.other"))));
    QCOMPARE(reset.count(), 1);
    // A model reset drops the selection of the view. Ok has to follow, or it would act on a choice
    // that no longer exists.
    QVERIFY(!okButtonOf(&dialog)->isEnabled());
    QVERIFY(dialog.isVisible());

    // A double click adds the system.
    const QPoint cell = list->visualRect(library->index(plainRow)).center();
    // The single click comes first because an item view accepts a double click only on the item
    // that was pressed before. It also selects the row again after the reset.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The name is "My " plus the system's name, uncut because the plain system has category 2.
    // Comparing with a list of one also shows that the click and double click together added it
    // only once.
    QCOMPARE(s.deviceNames().filter(QStringLiteral("Plain")), QStringList{QStringLiteral("My Plain <Line>")});
}

void TestAddObjectDialogs::failedAdditionShowsItsBox()
{
    AddDialogScenario s;
    // The line array's frame loses its connections: no cabinet may hang below it.
    std::unique_ptr<Pxl::SpeakerLibraryModel> library =
        installedLibrary(s.registry.get(), [](QJsonObject &document) {
            // Array, frame and document are separate copies, so each level is written back into
            // the one above it.
            QJsonArray frames = document.value(QStringLiteral("frames")).toArray();
            QJsonObject frame = frames.at(0).toObject();
            frame.remove(QStringLiteral("connections"));
            frames.replace(0, frame);
            document.insert(QStringLiteral("frames"), frames);
        });
    QVERIFY(library);
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibraryModel = library.get();
    libraries.speakerDefinitions = library.get();
    s.configuration->setLibraries(libraries);
    QVERIFY2(s.open(), qPrintable(s.error));
    // Installed before the addition, so that the error box is recorded. A real modal box would
    // wait for a user and stop the test.
    RecordingPrompter *prompter = installRecordingPrompter();

    AddSpeakerSystemDialog dialog(library.get(), s.scenario->devicesModel());
    dialog.show();
    int lineRow = -1;
    for (int row = 0; row < library->rowCount(); ++row) {
        if (library->systemAt(row).systemId.endsWith(QLatin1String(".line")))
            lineRow = row;
    }
    QVERIFY(lineRow >= 0);
    // Makes sure that the row is the line array of category 3, the kind that hangs from a frame;
    // another kind would not run into the removed connections.
    QCOMPARE(library->systemAt(lineRow).category, 3);
    dialog.systemLibraryList()->setCurrentIndex(library->index(lineRow));
    // Taken just before Ok, so the comparison at the end also catches a frame or a cabinet left
    // behind by the half-done addition.
    const QStringList before = s.deviceNames();
    // Its addition fails: one box, nothing added.
    QTest::ignoreMessage(QtCriticalMsg, "Add op failed: Found inconsistent project data: Geometry kv.demo.frame has "
                                        "no allowed connection in kv.demo.line");
    QTest::mouseClick(okButtonOf(&dialog), Qt::LeftButton);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Failed to add Speaker System..."));
    QCOMPARE(prompter->boxes.first().text, QStringLiteral("An error occurred when trying to add the Speaker System."));
    // Accepted says only that Ok was pressed, not that a system was added. The box is what tells
    // the user of the failure.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(s.deviceNames(), before);
}

// The columns and rows show two rules: the prefix "My " goes before the name in each case, and
// categories 3 and 4 are further adapted to what a device can store.
void TestAddObjectDialogs::newSystemNames_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << 0 << "Top" << "My Top";
    // An empty name does not give a bare "My " but a visible placeholder.
    QTest::newRow("no name") << 1 << "" << "My -- unknown --";
    // "My " and 40 characters, cut to 31 for a device.
    QTest::newRow("category 3, 40 characters") << 3 << fortyCharacters << "My Line Array Element with a Lo";
    // The euro sign is U+20AC, above Latin-1's last code U+00FF, so a single question mark takes
    // its place.
    QTest::newRow("category 4, outside Latin-1") << 4 << QStringLiteral("Zone €") << "My Zone ?";
    // The QString around the sum gives the row a value of the column's type; with QStringBuilder
    // switched on, the bare sum would be a builder type instead.
    QTest::newRow("category 2 keeps its length") << 2 << fortyCharacters << QString("My " + fortyCharacters);
    QTest::newRow("category 3 short") << 3 << "Line" << "My Line";
}

void TestAddObjectDialogs::newSystemNames()
{
    QFETCH(int, category);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    Pxl::SpeakerSystemDescription system;
    system.category = category;
    system.name = name;
    const QString made = AddSpeakerSystemDialog::newSystemName(system);
    QCOMPARE(made, expected);
    // Checks the length apart from the text: 3 + 40 = 43 characters, of which the last 12 are
    // dropped.
    if (category == 3 && name.size() == 40)
        QCOMPARE(made.size(), 31);
}

bool TestAddObjectDialogs::openWithLibrary(AddDialogScenario &s, Pxl::SpeakerLibraryModel *library)
{
    // Lets callers pass the result of installedLibrary() unchecked: a null library ends up as a
    // readable error in their QVERIFY2.
    if (!library) {
        s.error = QStringLiteral("the speaker library was not installed");
        return false;
    }
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibraryModel = library;
    libraries.speakerDefinitions = library;
    s.configuration->setLibraries(libraries);
    // Without the fixture's listeners (its area is unfinished) and its preset
    // of a system no definition installs, so that the scenario check answers
    // for the loudspeaker systems alone.
    return s.open({QStringLiteral("DELETE FROM preset WHERE id <> 1;"),
                   QStringLiteral("UPDATE auto_eq SET listener_object_id = NULL;"),
                   QStringLiteral("DELETE FROM listener_object_average;"),
                   QStringLiteral("DELETE FROM listener_object_geometry;"),
                   QStringLiteral("DELETE FROM listener_object;")});
}

// Needs a dialog that is already shown, because the click goes to the cell's place on the
// viewport. A QVERIFY that fails here marks the test as failed but returns only from this helper,
// so the caller still runs on to its own checks.
void TestAddObjectDialogs::addThroughDialog(AddSpeakerSystemDialog &dialog, Pxl::SpeakerLibraryModel *library,
                                            const QString &idSuffix)
{
    int row = -1;
    for (int r = 0; r < library->rowCount(); ++r) {
        if (library->systemAt(r).systemId.endsWith(idSuffix))
            row = r;
    }
    QVERIFY(row >= 0);
    QListView *list = dialog.systemLibraryList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(library->index(row)).center());
    QVERIFY(okButtonOf(&dialog)->isEnabled());
    // The addition is finished when the click returns, so callers compare boxes and device names
    // right away.
    QTest::mouseClick(okButtonOf(&dialog), Qt::LeftButton);
}

void TestAddObjectDialogs::systemWithItsOwnProcessorPassesTheScenarioCheck_data()
{
    QTest::addColumn<QString>("idSuffix");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("name");
    // The processor of the cluster is its own, so its name follows the device rules as well; "My
    // Cluster" is short enough to stay whole.
    QTest::newRow("cluster") << ".cluster" << 4 << "My Cluster";
    // The line array hangs its default boxes from its frame, one below the other.
    QTest::newRow("line array") << ".line" << 3 << "My Line Array Element with a Lo";
}

// A system with a processor of its own, added from its definition through the
// dialog, is one that the scenario's own check accepts: the state stays
// readable, and so does a file saved from it.
void TestAddObjectDialogs::systemWithItsOwnProcessorPassesTheScenarioCheck()
{
    // The system goes through the check twice: in the working scenario right after the addition,
    // and in a file saved from it and opened again. The second pass would show rows that are
    // consistent in memory but are not stored that way.
    QFETCH(QString, idSuffix);
    QFETCH(int, category);
    QFETCH(QString, name);
    AddDialogScenario s;
    std::unique_ptr<Pxl::SpeakerLibraryModel> library = installedLibrary(s.registry.get());
    QVERIFY2(openWithLibrary(s, library.get()), qPrintable(s.error));
    RecordingPrompter *prompter = installRecordingPrompter();

    AddSpeakerSystemDialog dialog(library.get(), s.scenario->devicesModel());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // replace() changes the string in place, so it works on a copy: idSuffix is still needed with
    // its dot below. The picture of ".cluster" becomes addspeakersystemdialog_cluster.
    SAVE_SCREENSHOT(&dialog, QStringLiteral("addspeakersystemdialog") + QString(idSuffix).replace('.', '_'));
    addThroughDialog(dialog, library.get(), idSuffix);
    QCOMPARE(prompter->boxes.size(), 0);
    // filter() matches parts of names, so the comparison with exactly one full name also rules out
    // a second system such as a numbered copy.
    QCOMPARE(s.deviceNames().filter(name), QStringList{name});

    const QList<Pxl::LoudspeakerSystemObject *> systems = s.scenario->devicesModel()->loudspeakerSystems();
    QCOMPARE(systems.size(), 1);
    QCOMPARE(systems.first()->systemCategory(), category);
    QVERIFY(systems.first()->isConsistent());
    // The cast to int lets a failed comparison print the number of the state.
    QCOMPARE(int(s.scenario->checkScenario()), int(Pxl::FileState::Ok));
    const QString saved = s.folder.filePath(QStringLiteral("system.hyp"));
    QVERIFY(s.scenario->saveTo(saved));
    const Pxl::ScenarioDbManager::Handle file = s.scenario->openReadOnly(saved);
    QVERIFY(file);
    QCOMPARE(int(file->checkScenario()), int(Pxl::FileState::Ok));
}

// A definition installed before its systems were checked (here a cluster on
// the DSP type of a second-generation amplifier) cannot put a system into the
// scenario that its check would refuse: the addition is refused with its box.
void TestAddObjectDialogs::systemTheCheckWouldRefuseIsNotAdded()
{
    AddDialogScenario s;
    std::unique_ptr<Pxl::SpeakerLibraryModel> library =
        installedLibrary(s.registry.get(), [](QJsonObject &document) {
            QJsonArray systems = document.value(QStringLiteral("speaker_systems")).toArray();
            for (int i = 0; i < systems.size(); ++i) {
                QJsonObject system = systems.at(i).toObject();
                // Only systems that have a processor type get the new one. The plain system has
                // none and must stay without, or it would change its kind.
                if (system.contains(QStringLiteral("dsp_type_id")))
                    system.insert(QStringLiteral("dsp_type_id"), 176);
                systems.replace(i, system);
            }
            document.insert(QStringLiteral("speaker_systems"), systems);
        });
    QVERIFY2(openWithLibrary(s, library.get()), qPrintable(s.error));
    RecordingPrompter *prompter = installRecordingPrompter();

    AddSpeakerSystemDialog dialog(library.get(), s.scenario->devicesModel());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList before = s.deviceNames();
    SAVE_SCREENSHOT(&dialog, QStringLiteral("addspeakersystemdialog_refused_type"));
    // Announced before the click because the message is written while the addition runs. It names
    // both the system and the type, so a refusal for another reason would fail the test.
    QTest::ignoreMessage(QtCriticalMsg, "Failed to add Speaker System: kv.demo.cluster has the DSP type 176 that no "
                                        "loudspeaker system carries");
    addThroughDialog(dialog, library.get(), QStringLiteral(".cluster"));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Failed to add Speaker System..."));
    // The refusal comes before anything is kept: the device list is the same and the scenario
    // still passes its check.
    QCOMPARE(s.deviceNames(), before);
    QCOMPARE(int(s.scenario->checkScenario()), int(Pxl::FileState::Ok));
}

// One loudspeaker system whose stored rows do not fit its definition (its
// processor of a type no system carries) is marked where the scenario's device
// list shows warnings; the file still opens through the Open flow with every
// other object, and the same state kept as a rescue point is readable and
// restored by this version.
void TestAddObjectDialogs::inconsistentSystemIsMarkedAndTheRestOpens()
{
    AddDialogScenario s;
    std::unique_ptr<Pxl::SpeakerLibraryModel> library = installedLibrary(s.registry.get());
    QVERIFY2(openWithLibrary(s, library.get()), qPrintable(s.error));
    Pxl::DevicesModel *devices = s.scenario->devicesModel();
    // addLoudspeakerSystem() returns the id of the new device, so a value above 0 means success.
    // Two clusters are added so that one can be spoiled while the other serves as its sound
    // counterpart.
    QVERIFY(devices->addLoudspeakerSystem(QStringLiteral("kv.demo.cluster"), QStringLiteral("Left")) > 0);
    QVERIFY(devices->addLoudspeakerSystem(QStringLiteral("kv.demo.cluster"), QStringLiteral("Right")) > 0);
    QVERIFY(devices->addLoudspeakerSystem(QStringLiteral("kv.demo.plain"), QStringLiteral("Fill")) > 0);
    s.scenario->scenario()->setValue(QStringLiteral("name"), QStringLiteral("Hall"));
    const QString saved = s.folder.filePath(QStringLiteral("hall.hyp"));
    QVERIFY(s.scenario->saveTo(saved));
    // Empties the working scenario, so the systems found after the opening below can only come
    // from the file.
    s.scenario->clearProject();
    // The shell edits the saved file behind the scenario's back. The inner SELECT picks the
    // processor of Left alone, and changes() prints the number of rows touched; the 1 expected
    // below proves that the edit found exactly its target.
    const QString spoil = ScenarioFiles::shell(
        saved,
        QStringLiteral("UPDATE dsp SET device_type_id = 176 WHERE id = (SELECT dsp_id FROM device WHERE name = "
                       "'Left'); SELECT changes();"),
        false);
    QCOMPARE(spoil.trimmed(), QStringLiteral("1"));
    const QString rescuePoint = s.folder.filePath(QStringLiteral("orv-2026-12-16T01_02_03"));
    // Copied after the edit and before the file is opened, so project file and rescue point hold
    // the same state.
    QVERIFY(QFile::copy(saved, rescuePoint));

    RecordingPrompter *prompter = installRecordingPrompter();
    QWidget window;
    SystemProjectManagementUI projects(s.scenario.get(), &window);
    // Sorted, because the order in which the systems are loaded is not part of the test.
    const auto loaded = [&]() {
        QStringList names;
        for (Pxl::LoudspeakerSystemObject *system : s.scenario->devicesModel()->loudspeakerSystems())
            names << system->name();
        names.sort();
        return names;
    };
    // Builds a fresh status model on each call, so the result reflects the scenario at that
    // moment. The status row is used as the device row, which holds because both follow the same
    // devices model.
    const auto markedRows = [&]() {
        Pxl::DeviceStatusModel status(s.scenario->devicesModel());
        QStringList marked;
        for (int row = 0; row < status.rowCount(); ++row) {
            if (status.index(row, Pxl::DeviceStatusModel::StatusColumn).data(Qt::DecorationRole).isValid())
                marked << s.scenario->devicesModel()->deviceObjectAt(row)->name();
        }
        return marked;
    };
    // Collects the texts of the warnings, the second part of each pair. An unknown name gives the
    // same empty list as a device without warnings, so the test also checks that the systems are
    // loaded.
    const auto markOf = [&](const QString &name) {
        QStringList texts;
        for (Pxl::DeviceObject *device : s.scenario->devicesModel()->deviceObjects()) {
            if (device->name() == name) {
                for (const Pxl::DeviceObject::Warning &warning : device->warnings())
                    texts << warning.second;
            }
        }
        return texts;
    };
    const QString mark =
        QStringLiteral("The stored Speaker System does not fit its speaker definition.<br/>Remove it and add it again.");

    projects.openProjectFile(saved, false);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    // The project is named after its file, hall.hyp, and not after the stored name "Hall", which
    // the rescue point shows further down.
    QCOMPARE(projects.projectName(), QStringLiteral("hall"));
    QCOMPARE(loaded(), (QStringList{QStringLiteral("Fill"), QStringLiteral("Left"), QStringLiteral("Right")}));
    QCOMPARE(markedRows(), QStringList{QStringLiteral("Left")});
    // Its processor's type does not fit, nor does the preset stored for it.
    const QStringList leftMarks = markOf(QStringLiteral("Left"));
    QCOMPARE(leftMarks.size(), 2);
    QCOMPARE(leftMarks.first(), mark);
    QVERIFY2(leftMarks.last().startsWith(QStringLiteral("The stored preset of this Speaker System cannot be read")),
             qPrintable(leftMarks.last()));
    // Right has the same definition as Left but untouched rows, so the mark follows the stored
    // system and not its definition.
    QVERIFY(markOf(QStringLiteral("Right")).isEmpty());
    // Asks for a usable state and not for Ok, since one marked system must not keep the file from
    // being worked with.
    QVERIFY(Pxl::ScenarioDbManager::isUsableState(s.scenario->checkScenario()));

    // The same state as a rescue point: understood, named, and restored
    // over an empty scenario (whose changes the user discards).
    s.scenario->clearProject();
    QVERIFY(loaded().isEmpty());
    // One answer is prepared for one box. Restoring replaces the current project, so the user is
    // asked about its changes first.
    prompter->answers = {QMessageBox::Discard};
    RescuePointHelper rescue(s.scenario.get(), &projects, &window);
    const RescuePointsModel::Helper::Inspection inspection = rescue.inspect(rescuePoint);
    // inspect() only reads the file: state and name are known before anything in the working
    // scenario is replaced.
    QCOMPARE(inspection.state, int(RescuePointsModel::Understood));
    QCOMPARE(inspection.name, QStringLiteral("Hall"));
    rescue.restore(rescuePoint);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Save current project?"));
    QCOMPARE(loaded(), (QStringList{QStringLiteral("Fill"), QStringLiteral("Left"), QStringLiteral("Right")}));
    QCOMPARE(markedRows(), QStringList{QStringLiteral("Left")});
}

// A new file of an installed definition reaches the systems of the open
// scenario: a beam-steering system whose stored filters the new definition
// would write differently no longer fits it.
void TestAddObjectDialogs::replacedDefinitionReachesTheScenarioSystems()
{
    AddDialogScenario s;
    std::unique_ptr<Pxl::SpeakerLibraryModel> library = installedLibrary(s.registry.get());
    QVERIFY2(openWithLibrary(s, library.get()), qPrintable(s.error));
    const int id = s.scenario->devicesModel()->addLoudspeakerSystem(QStringLiteral("kv.demo.cluster"),
                                                                    QStringLiteral("Main"));
    QVERIFY(id > 0);
    // The id is turned into a row and the row into an object. The cast gives null for any other
    // kind of system, which the next check catches.
    auto *beam = qobject_cast<Pxl::BeamLoudspeakerSystemObject *>(
        s.scenario->devicesModel()->deviceObjectAt(s.scenario->devicesModel()->rowOfId(id)));
    QVERIFY(beam);
    QVERIFY(beam->isPresetDsdCompatible());
    // Created after the starting state is confirmed, so the spy counts only what the import
    // causes.
    QSignalSpy fits(beam, &Pxl::BeamLoudspeakerSystemObject::presetDsdCompatibilityChanged);

    // Version 4 of the definition has the cluster's setup select another
    // filter set than the one the system's preset was written with.
    QJsonObject document = HalcyraTest::definitionSourceObject(QStringLiteral("kv.demo"));
    document.insert(QStringLiteral("version"), 4);
    QJsonArray filtersets = document.value(QStringLiteral("filtersets")).toArray();
    // A copy of the first filter set in which only id and name differ, so the mismatch comes from
    // which set the setup selects.
    QJsonObject alternative = filtersets.at(0).toObject();
    alternative.insert(QStringLiteral("filterset_id"), QStringLiteral("~.alt"));
    alternative.insert(QStringLiteral("name"), QStringLiteral("Alternative"));
    filtersets.append(alternative);
    document.insert(QStringLiteral("filtersets"), filtersets);
    QJsonArray systems = document.value(QStringLiteral("speaker_systems")).toArray();
    // Position 1 holds the cluster in the source document. Its setup, the list of setups and the
    // system are copies, each written back in turn below.
    QJsonObject cluster = systems.at(1).toObject();
    QJsonArray setups = cluster.value(QStringLiteral("setups")).toArray();
    QJsonObject pair = setups.at(0).toObject();
    pair.insert(QStringLiteral("filterset"), QStringLiteral("~.alt"));
    setups.replace(0, pair);
    cluster.insert(QStringLiteral("setups"), setups);
    // The system has to list each filter set that its setups use, so the new one is named here
    // beside the old.
    cluster.insert(QStringLiteral("filterset_ids"), QJsonArray{QStringLiteral("~.std"), QStringLiteral("~.alt")});
    systems.replace(1, cluster);
    document.insert(QStringLiteral("speaker_systems"), systems);
    const QString newer = s.folder.filePath(QStringLiteral("kv.demo-v4.hysd"));
    QVERIFY(HalcyraTest::writeDemoHysd(newer, document));
    QVERIFY(library->importDsd(newer, DsdId::Dsd(QStringLiteral("kv.demo"))));
    // The news passes from the library to the system possibly through the event loop, hence the
    // repeated comparison. The signal has to come once, with false, and the getter must agree with
    // it.
    QTRY_COMPARE(fits.count(), 1);
    QCOMPARE(fits.first().first().toBool(), false);
    QVERIFY(!beam->isPresetDsdCompatible());
}

void TestAddObjectDialogs::dialogsFitTheScreen_data()
{
    // These two texts come back in the column window, where the test compares with "speaker
    // system" and takes the other branch for anything else.
    HalcyraTest::addWindowScreenRows({"speaker system", "connected devices"});
}

// Both dialogs, over the scenario tool's window with its style, fit a laptop
// screen of 1366 x 768 at 125 % with their buttons on the screen (and a full
// HD screen at 100 %): the speaker system's over an installed definition, the
// connected devices' over two amplifiers found on the network.
void TestAddObjectDialogs::dialogsFitTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    AddDialogScenario s;
    std::unique_ptr<Pxl::SpeakerLibraryModel> library = installedLibrary(s.registry.get());
    QVERIFY(library);
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibraryModel = library.get();
    libraries.speakerDefinitions = library.get();
    s.configuration->setLibraries(libraries);
    QVERIFY2(s.open(), qPrintable(s.error));
    QWidget scenarioWindow;
    // A style sheet on the parent applies to its child dialogs too, so their sizes are measured as
    // they are in the program.
    scenarioWindow.setStyleSheet(loadApplicationStyle(&scenarioWindow));
    // Declared outside the branch and in this order so that they are destroyed in reverse: first
    // the dialog, then the model it shows, then the manager below that. The dialog is also gone
    // before its parent window, which therefore does not delete it a second time.
    std::unique_ptr<EmulatedManagerRig> found;
    std::unique_ptr<Pxl::SystemConnectedDevicesModel> connected;
    std::unique_ptr<QDialog> dialog;
    if (window == "speaker system") {
        dialog = std::make_unique<AddSpeakerSystemDialog>(library.get(), s.scenario->devicesModel(), &scenarioWindow);
    } else {
        found = std::make_unique<EmulatedManagerRig>(
            s.registry.get(), 2, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *device) {
                data.setVendorId(4);
                device->setDeviceDataStore(
                    {QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize)},
                    {Pxl::vendorBlockBytes(QStringLiteral("Amp %1").arg(n), 1, std::nullopt, QString())});
            });
        QVERIFY(found->waitForDevices(2));
        connected = std::make_unique<Pxl::SystemConnectedDevicesModel>(found->manager.get(), s.scenario.get(),
                                                                       s.configuration.get());
        dialog = std::make_unique<AddConnectedDevicesDialog>(connected.get(), &scenarioWindow);
    }
    // Modality can only be changed while a window is hidden, so this comes before show().
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    row.verifyOnScreen(dialog.get(), window == "speaker system" ? QStringLiteral("addspeakersystemdialog")
                                                                : QStringLiteral("addconnecteddevicesdialog"),
                       HalcyraTest::Texts::LabelsAndTableTitles);
}

// Provides main() for the test. The moc file has to be included after it because the class with
// Q_OBJECT is declared in a source file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestAddObjectDialogs)
#include "tst_addobjectdialogs.moc"
