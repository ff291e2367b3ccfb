/*
 * Checks what the manager window does with device definitions, designer projects and crossover
 * presets on their way to an amplifier, up to the boxes that refuse or report an upload. Uploads
 * started from a device's own action run against an emulated amplifier behind m_link, while drops
 * run against a demo amplifier from m_devices. A recording prompter answers the questions and
 * keeps them for comparison. A test stores the result of makeWindow in m_window before it adds its
 * amplifier, because both helpers put the device into that window and wait for its row.
 */
#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

#include "common/dialogs/handlexoverduplicatesdialog.h"
#include "common/dialogs/promptuploaddialogs.h"
#include "common/utils/uiscaler.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/devices/mockdevice.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxl/db/dbmanager.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/registry/dcruniversal.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/upload/genericreset.h"
#include "support/crossoverddd.h"
#include "support/dspdefinitionfiles.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/inconsistentdevicefixture.h"
#include "support/managerwindowrig.h"
#include "support/outsidepresetfaults.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Identity = Pxa::DeviceIdentity;

namespace {

// Names this program's settings, which init and cleanup wipe around each test.
const QString uploadsAppName = QStringLiteral("halcyra-test-manageruploads");
// Upper bound for waits on device traffic. The waits end as soon as their condition holds, so a
// large value costs time only when a test fails.
constexpr int uploadsWaitMs = 10000;

// Looks the child up by object name and type and gives null if either does not fit; the callers
// use the result at once, so a renamed widget breaks them.
template<typename T>
T *uploadsChild(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestManagerUploads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void compatibilityRules_data();
    void compatibilityRules();
    void refusedDefinitionIsReportedAndClosed_data();
    void refusedDefinitionIsReportedAndClosed();
    void compatibleDefinitionGoesToTheUploader();
    void cancellingTheFileDialogShowsNothing();
    void designerProjectAsksAboutOldFirmware_data();
    void designerProjectAsksAboutOldFirmware();
    void designerProjectUploadTellsItsResult_data();
    void designerProjectUploadTellsItsResult();
    void droppedPresetsAskAboutDuplicates_data();
    void droppedPresetsAskAboutDuplicates();
    void droppedDefinitionIsCheckedWhole_data();
    void droppedDefinitionIsCheckedWhole();
    void valueBeyondItsFieldFailsTheUpload_data();
    void valueBeyondItsFieldFailsTheUpload();

private:
    // Gives back a window that is already shown. With designer set it also opens the working
    // designer project, which the project uploads need.
    std::unique_ptr<ZorManagerWindow> makeWindow(bool designer = false);
    // An emulated amplifier in the window's device table.
    bool addEmulatedAmp(quint32 uid, int type, quint8 vendor, quint16 model, const char *firmware,
                        quint32 options);
    QString writeDefinition(int type, int vendor, int model, qint64 requiredFeatures);
    // A demo type-176 amplifier "Amp <2>" in the window's device table;
    // its crossover preset list, null when it did not come.
    Pxa::PresetListSyncerAmp2 *addDemoAmp2();

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ZorManagerWindow> m_window;
    // Holds both ends, the emulated amplifier and the device object talking to it. There is one
    // link at a time, as addEmulatedAmp replaces it.
    std::unique_ptr<Emu::EmulatedDeviceLink> m_link;
    // Works on the registry through a plain pointer, so it is declared after the registry and
    // destroyed before it.
    std::unique_ptr<Pxa::BinaryConverter> m_converter;
    // Keeps the demo amplifiers alive while the window's device table refers to them.
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
    // Counts on through the whole run, so no two definitions share a file name.
    int m_files = 0;
};

void TestManagerUploads::initTestCase()
{
    useEmptyTestSettings(uploadsAppName);
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
    m_converter = std::make_unique<Pxa::BinaryConverter>(m_registry.get());
}

void TestManagerUploads::init()
{
    // The scale factor is static and would carry over from one test to the next.
    PxaGui::UiScaler::setScaleFactor(1.0);
    QSettings().clear();
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
}

void TestManagerUploads::cleanup()
{
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    // The window's device table refers to the devices of the link and the demo list, so the window
    // goes first and they follow.
    m_window.reset();
    m_link.reset();
    m_devices.clear();
    m_data.reset();
    QSettings().clear();
}

std::unique_ptr<ZorManagerWindow> TestManagerUploads::makeWindow(bool designer)
{
    ManagerServices services = loopbackManagerServices(m_registry.get(), m_silentPort->localPort());
    services.dataFolder = m_data->path();
    services.openDesignerProject = designer;
    auto window = std::make_unique<ZorManagerWindow>(services);
    window->show();
    return window;
}

// Fills the emulator's store, starts the link, sets up the device, reads its preset list and only
// then hands it to the window. True means that the overview shows exactly one row, so it fits one
// call per new window. The other returns mark a link that did not start or a list that did not
// arrive in time.
bool TestManagerUploads::addEmulatedAmp(quint32 uid, int type, quint8 vendor, quint16 model, const char *firmware,
                                        quint32 options)
{
    m_link = std::make_unique<Emu::EmulatedDeviceLink>(uid);
    Pxa::DeviceData data = device(quint16(type), firmware, vendor);
    // The options go into bytes 22 to 25 of the entry, lowest byte first: 0x105 is stored as 05 01
    // 00 00.
    for (int i = 0; i < 4; ++i)
        data.mutableFirstEntry()[22 + i] = char((options >> (8 * i)) & 0xFF);
    // The angle brackets show in the expected texts whether a name is escaped, as rich text needs,
    // or left plain, as in a window title.
    data.setName(QStringLiteral("Rack <A>"));
    // Without a model the element stays empty, so the amplifier has no stored identity and the
    // uploader asks to assign one.
    const QByteArray element = model == Identity::NoModel
        ? QByteArray()
        : Pxl::vendorBlockBytes(QStringLiteral("Rack Model"), model, std::nullopt, QString());
    m_link->emulated->setDeviceDataStore({QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize)}, {element});
    // Two named presets, so that the read below brings back a list with contents.
    QVector<Pxa::PresetInfoList::Entry> presets;
    for (quint8 i = 0; i < 2; ++i) {
        Pxa::PresetInfoList::Entry e;
        e.index = Pxa::PresetInfoList::Index(i, false, 0);
        e.name = i == 0 ? QStringLiteral("First") : QStringLiteral("Second");
        presets.append(e);
    }
    // Has to be set before the link starts and the syncer asks for the list.
    m_link->emulated->setReadData(0x03, InconsistentDevice::listBlock(presets));
    if (!m_link->start())
        return false;
    auto *syncer = new Pxa::PresetListSyncerUserBase(m_link->device);
    m_link->device->init(data, m_converter.get(), m_registry->presetPreprocessorForDeviceType(type), 1, {element},
                         syncer);
    // The spy stands before the request, so that an early answer is not missed.
    QSignalSpy read(syncer, &Pxa::PresetListSyncer::retrievedPresetList);
    syncer->retrievePresetList();
    if (!read.wait(uploadsWaitMs))
        return false;
    m_window->deviceManager()->addDevice(m_link->device);
    return QTest::qWaitFor([this] { return m_window->deviceOverviewModel()->rowCount() == 1; }, uploadsWaitMs);
}

// The row in the overview is awaited before the syncer is handed out, so the caller can drop onto
// the device at once. The cast gives null if the device has another kind of syncer.
Pxa::PresetListSyncerAmp2 *TestManagerUploads::addDemoAmp2()
{
    Pxa::MockDevice *amp = addDemoDevice(m_registry.get(), m_window->deviceManager(), m_devices, 176,
                                              QStringLiteral("Amp <2>"));
    if (!QTest::qWaitFor([this] { return m_window->deviceOverviewModel()->rowCount() == 1; }, uploadsWaitMs))
        return nullptr;
    return qobject_cast<Pxa::PresetListSyncerAmp2 *>(amp->presetListSyncer);
}

// On failure the reason goes to the log and the path stays empty, which the callers check before
// they use it.
QString TestManagerUploads::writeDefinition(int type, int vendor, int model, qint64 requiredFeatures)
{
    HalcyraTest::DspDefinitionSpec fixture;
    fixture.deviceType = type;
    fixture.vendor = vendor;
    fixture.modelId = model;
    fixture.modelName = QStringLiteral("Def <B>");
    fixture.requiredHwFeatures = requiredFeatures;
    // The counter is raised first, so the first file is upload1.ddd.
    const QString path = m_data->filePath(QStringLiteral("upload%1.ddd").arg(++m_files));
    QString error;
    if (!HalcyraTest::writeDspDefinition(*m_registry, path, fixture, &error)) {
        qWarning() << error;
        return QString();
    }
    return path;
}

void TestManagerUploads::compatibilityRules_data()
{
    QTest::addColumn<Identity>("ddd");
    QTest::addColumn<quint32>("required");
    QTest::addColumn<Identity>("device");
    QTest::addColumn<quint32>("features");
    QTest::addColumn<QStringList>("lines");

    // The identity is printed in hexadecimal as vendor, type and model: type 135 gives 0087 and
    // type 130 gives 0082. The names are escaped because the lines are rich text.
    const QStringList models{"<pre>Device Model: 0x04:0087:0007 (Amp &lt;1&gt;)</pre>",
                             "<pre>DDD Model:    0x04:0082:0007 (Def)</pre>"};
    QTest::newRow("same identity") << Identity(4, 141, {7}) << 0u << Identity(4, 141, {7}) << 0u << QStringList{};
    QTest::newRow("type 130 onto a generic device without model")
        << Identity(4, 130, {7}) << 0u << Identity(4, 135, {}) << 0u << QStringList{};
    // Here 0xFFFF stands for the missing model. Vendor 1 then accepts the definition of vendor 9,
    // while vendor 3 in the next row does not.
    QTest::newRow("vendor-1 device without model takes any vendor")
        << Identity(9, 141, {7}) << 0u << Identity(1, 141, {0xFFFF}) << 0u << QStringList{};
    QTest::newRow("vendor-3 device without model keeps its vendor")
        << Identity(9, 141, {7}) << 0u << Identity(3, 141, {0xFFFF}) << 0u
        << QStringList{"<pre>Device Model: 0x03:008d:ffff (Amp &lt;1&gt;)</pre>",
                       "<pre>DDD Model:    0x09:008d:0007 (Def)</pre>"};
    // Vendor and model both differ and still nothing is reported, which the type alone decides.
    QTest::newRow("type 176 takes any identity")
        << Identity(4, 176, {7}) << 0u << Identity(3, 176, {5}) << 0u << QStringList{};
    // The types are those of the second row, which passes. The difference is that this device has
    // a model, so the definition may no longer change its identity.
    QTest::newRow("type mismatch lists the two models")
        << Identity(4, 130, {7}) << 0u << Identity(4, 135, {7}) << 0u << models;
    // Missing is what is required but not present: 0x100 without 0x005 leaves 0x100, which is bit
    // 8. For type 141 this bit is reported as a DSP version.
    QTest::newRow("fourth DSP generation missing")
        << Identity(4, 141, {7}) << 0x100u << Identity(4, 141, {7}) << 0x005u
        << QStringList{"DDD requires DSP version 4"};
    // Required 0x102 against 0x002 leaves bit 8 here too, but for type 64 it is reported as a mask
    // of 32 binary digits. Bit 1 is present and so does not appear in it.
    QTest::newRow("other features missing")
        << Identity(4, 64, {7}) << 0x102u << Identity(4, 64, {7}) << 0x002u
        << QStringList{"Device lacks required hardware features. (00000000000000000000000100000000)"};
    // Both reasons are reported together, the two models first and the missing feature after them.
    QTest::newRow("both") << Identity(4, 130, {7}) << 0x100u << Identity(4, 135, {7}) << 0u
                          << (models + QStringList{"DDD requires DSP version 4"});
}

void TestManagerUploads::compatibilityRules()
{
    QFETCH(Identity, ddd);
    QFETCH(quint32, required);
    QFETCH(Identity, device);
    QFETCH(quint32, features);
    QFETCH(QStringList, lines);
    // Called on the class, so the rules are checked without a window or a device. Comparing the
    // whole list also fixes the order of the lines.
    QCOMPARE(ZorManagerWindow::dddIncompatibilities(ddd, QStringLiteral("Def"), required, device,
                                                    QStringLiteral("Amp <1>"), features),
             lines);
}

void TestManagerUploads::refusedDefinitionIsReportedAndClosed_data()
{
    QTest::addColumn<int>("dddType");
    QTest::addColumn<int>("required");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("lines");

    // 256 is bit 8. The test sets that bit in the amplifier's options, 0x105, yet expects the
    // refusal, so with this firmware the option bit alone is not enough.
    QTest::newRow("ZOR amplifier on 1.0.3.12 lacks bit 8")
        << 141 << 256 << 141 << "1.0.3.12"
        << "<ul><li>DDD requires DSP version 4</li></ul>";
    // Nothing is required and the vendor and model agree, which leaves the types as the reason:
    // 141 is 008d and 150 is 0096.
    QTest::newRow("other type")
        << 150 << 0 << 141 << "1.0.4.0"
        << "<ul><li><pre>Device Model: 0x04:008d:0007 (Rack Model)</pre></li><li><pre>DDD Model:    "
           "0x04:0096:0007 (Def &lt;B&gt;)</pre></li></ul>";
}

void TestManagerUploads::refusedDefinitionIsReportedAndClosed()
{
    QFETCH(int, dddType);
    QFETCH(int, required);
    QFETCH(int, deviceType);
    QFETCH(QString, firmware);
    QFETCH(QString, lines);

    m_window = makeWindow();
    // The row's type is added to the uid, so the two amplifiers have different ones: 141 and 150
    // above the same base.
    QVERIFY(addEmulatedAmp(0xD0D0100u + quint32(dddType), deviceType, 4, 7, qPrintable(firmware), 0x105));
    const QString path = writeDefinition(dddType, 4, 7, required);
    QVERIFY(!path.isEmpty());
    // Taken after the file was written and before the upload opens it, so a connection left over
    // by the refused definition would show up as a difference.
    const QStringList connections = QSqlDatabase::connectionNames();
    RecordingPrompterGuard prompter;
    prompter->fileAnswer = path;

    // Nothing is awaited after this: the file dialog, the check and the box are all expected to be
    // done when trigger returns.
    m_window->deviceOverviewModel()->actionOf(m_link->device, ManagerDeviceEntry::UploadDdd)->trigger();

    QCOMPARE(prompter->fileDialogs.size(), 1);
    // The caption is plain text and shows the name as it is, while the box text below is rich text
    // and has it escaped.
    QCOMPARE(prompter->fileDialogs.first().caption, QStringLiteral("Upload DDD to \"Rack <A>\""));
    QCOMPARE(prompter->fileDialogs.first().filter, QStringLiteral("Device Definition Data (*.ddd)"));
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("DDD incompatible with \"Rack <A>\""));
    // The line break and the tabs belong to the text and are compared with it.
    QCOMPARE(box.text, QStringLiteral("\n\t\t\t\t\t  <p>The selected DDD is not compatible with \"Rack &lt;A&gt;\":"
                                      "</p>\n\t\t\t\t\t  ")
                           + lines);
    QCOMPARE(box.format, Qt::RichText);
    // The definition is closed again.
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("manageruploads_refused_%1").arg(dddType));
}

void TestManagerUploads::compatibleDefinitionGoesToTheUploader()
{
    m_window = makeWindow();
    // A type 135 amplifier without a model and a type 130 definition are the unequal pair that the
    // rules let through, so the upload gets as far as the question about the identity.
    QVERIFY(addEmulatedAmp(0xD0D0200u, 135, 4, Identity::NoModel, "1.0.4.0", 0x105));
    const QString path = writeDefinition(130, 4, 7, 0);
    QVERIFY(!path.isEmpty());
    const QStringList connections = QSqlDatabase::connectionNames();
    RecordingPrompterGuard prompter;
    prompter->fileAnswer = path;
    prompter->answer = QMessageBox::Cancel;

    m_window->deviceOverviewModel()->actionOf(m_link->device, ManagerDeviceEntry::UploadDdd)->trigger();

    // The uploader's identity question; declined, the definition is closed.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Assigning Model Identity"));
    QCOMPARE(prompter->boxes.first().acceptText, QStringLiteral("Do it!"));
    QVERIFY(prompter->boxes.first().text.contains(QStringLiteral("<li>Def &lt;B&gt; (0x4)</li>")));
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
    // The chosen file is remembered although the upload was declined.
    QCOMPARE(QSettings().value(QStringLiteral("dddUploadFnam")).toString(), path);
}

void TestManagerUploads::cancellingTheFileDialogShowsNothing()
{
    m_window = makeWindow();
    QVERIFY(addEmulatedAmp(0xD0D0300u, 141, 4, 7, "1.0.4.0", 0x105));
    // No file answer is set, so the dialog returns without a choice.
    RecordingPrompterGuard prompter;
    m_window->deviceOverviewModel()->actionOf(m_link->device, ManagerDeviceEntry::UploadDdd)->trigger();
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->boxes.size(), 0);
}

// The columns give the one answer used for every box and the titles expected in order. Cancel at
// the firmware question ends the upload, while Ignore goes on to the vendor question, so its row
// lists two titles.
void TestManagerUploads::designerProjectAsksAboutOldFirmware_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("titles");

    const QString question = QStringLiteral("Firmware Update Recommended");
    // The working project has no vendor: the designer checks ask about it next.
    const QString vendor = QStringLiteral("Project Vendor Id NOT_SET");
    QTest::newRow("old firmware, cancelled") << "1.0.3.0" << int(QMessageBox::Cancel) << QStringList{question};
    QTest::newRow("old firmware, skipped") << "1.0.3.0" << int(QMessageBox::Ignore)
                                           << QStringList{question, vendor};
    // With this firmware the first question is left out, and Cancel answers the vendor question
    // instead.
    QTest::newRow("current firmware") << "1.0.4.0" << int(QMessageBox::Cancel) << QStringList{vendor};
}

void TestManagerUploads::designerProjectAsksAboutOldFirmware()
{
    QFETCH(QString, firmware);
    QFETCH(int, answer);
    QFETCH(QStringList, titles);

    m_window = makeWindow(true);
    QVERIFY(m_window->designerProject());
    QVERIFY(addEmulatedAmp(0xD0D0400u + quint32(firmware.size() * 7 + answer % 97), 141, 4, 7, qPrintable(firmware),
                           0x105));
    RecordingPrompterGuard prompter;
    // The answer column is a plain int, so it is turned back into a button here.
    prompter->answer = QMessageBox::StandardButton(answer);

    m_window->deviceOverviewModel()->actionOf(m_link->device, ManagerDeviceEntry::UploadDesignerProject)->trigger();

    // The boxes may come after trigger has returned, so their number is awaited before the titles
    // are compared.
    QTRY_COMPARE(prompter->boxes.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(prompter->boxes.at(i).title, titles.at(i));
    // Only the rows that start with the firmware question have a box whose buttons and wording can
    // be checked here.
    if (titles.first() == QLatin1String("Firmware Update Recommended")) {
        const RecordingPrompter::Box &box = prompter->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Ignore | QMessageBox::Cancel);
        QCOMPARE(box.buttonTexts.value(QMessageBox::Ok), QStringLiteral("Update Firmware Now (Recommended)"));
        QCOMPARE(box.buttonTexts.value(QMessageBox::Ignore), QStringLiteral("Skip the update - I know what I'm doing!"));
        QCOMPARE(box.text, QStringLiteral("The current firmware on \"Rack <A>\" doesn't support all features needed by "
                                          "our software. This means that uploading the project without firmware "
                                          "update may lead to malfunction. Therefore, we strongly recommend updating "
                                          "the firmware first."));
    }
}

void TestManagerUploads::designerProjectUploadTellsItsResult_data()
{
    QTest::addColumn<QList<int>>("refusedTypes"); // commands the device refuses
    QTest::addColumn<QString>("title");           // of the last box
    // An empty list refuses nothing, so the upload runs to its end.
    QTest::newRow("uploaded") << QList<int>{} << "Project Uploaded";
    QTest::newRow("refused") << QList<int>{6} << "Failed Uploading Project";
}

// The upload of the designer's project ends with a box, naming the device,
// whether it worked or not.
void TestManagerUploads::designerProjectUploadTellsItsResult()
{
    QFETCH(QList<int>, refusedTypes);
    QFETCH(QString, title);

    m_window = makeWindow(true);
    QVERIFY(m_window->designerProject());
    QVERIFY(addEmulatedAmp(0xD0D0500u + quint32(refusedTypes.size()), 141, 4, 7, "1.0.4.0", 0x105));
    // Set after the amplifier was read and added, so the refusal strikes the upload and not the
    // setup.
    m_link->emulated->setRefusedTypes(refusedTypes, 5);
    RecordingPrompterGuard prompter;
    prompter->answer = QMessageBox::Ok; // every question of the checks is answered yes

    m_window->deviceOverviewModel()->actionOf(m_link->device, ManagerDeviceEntry::UploadDesignerProject)->trigger();

    // The questions of the checks come first and are recorded too, so the wait looks at the last
    // box and not at their number.
    QTRY_VERIFY_WITH_TIMEOUT(!prompter->boxes.isEmpty() && prompter->boxes.last().title == title, uploadsWaitMs);
    QVERIFY2(prompter->boxes.last().text.contains(QLatin1String("Rack <A>")), qPrintable(prompter->describeBoxes()));
    // Counts the boxes of either outcome. Exactly one may appear: a refused upload must not report
    // success as well.
    int results = 0;
    for (const RecordingPrompter::Box &box : prompter->boxes)
        results += box.title == QLatin1String("Project Uploaded") || box.title == QLatin1String("Failed Uploading Project");
    QCOMPARE(results, 1);
    // The success text is fixed, whereas for a failure the title and the device's name are enough.
    if (title == QLatin1String("Project Uploaded")) {
        QCOMPARE(prompter->boxes.last().icon, QMessageBox::Information);
        QCOMPARE(prompter->boxes.last().text, QStringLiteral("The designer project has been uploaded to \"Rack <A>\"."));
    }
}

void TestManagerUploads::droppedPresetsAskAboutDuplicates_data()
{
    // The object name of the button to press in the duplicates dialog. The second column is the
    // number of presets sent again; above zero it makes the test wait for a new reading of the
    // list.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("sentAgain");

    QTest::newRow("re-upload") << "reuploadButton" << 2;
    QTest::newRow("cancel") << "cancelButton" << 0;
}

void TestManagerUploads::droppedPresetsAskAboutDuplicates()
{
    QFETCH(QString, button);
    QFETCH(int, sentAgain);

    m_window = makeWindow();
    Pxa::PresetListSyncerAmp2 *syncer = addDemoAmp2();
    QVERIFY(syncer);
    const QString path = HalcyraTest::writeCrossoverDdd(*m_registry, m_data->path(), QStringLiteral("xo"), 176, 4,
                                                        {QStringLiteral("p1"), QStringLiteral("p2")});
    QVERIFY(!path.isEmpty());
    // The opened store comes as an owning pointer; release hands it over to the shared pointer
    // that the mime data takes.
    QSharedPointer<Pxl::AbstractPresetDb> store(Pxl::DbManager::openReadOnly(m_registry.get(), path).release());
    QVERIFY(store);
    // The numbers pick the presets p1 and p2 from the store.
    Pxl::XoverPresetMimeData data(store, {0, 1});
    DeviceOverviewModel *model = m_window->deviceOverviewModel();
    // The same data is taken as a copy and refused as a move, since an upload leaves the source as
    // it is.
    QVERIFY(model->canDropMimeData(&data, Qt::CopyAction, 0, 0, QModelIndex()));
    QVERIFY(!model->canDropMimeData(&data, Qt::MoveAction, 0, 0, QModelIndex()));
    RecordingPrompterGuard prompter;

    // The first drop finds nothing on the device and sends both presets.
    QVERIFY(model->dropMimeData(&data, Qt::CopyAction, 0, 0, QModelIndex()));
    QTRY_COMPARE_WITH_TIMEOUT(syncer->xoverPresetInfoList().presetCount(), 2, uploadsWaitMs);
    QCOMPARE(prompter->boxes.size(), 0);

    // The second drop finds both: the dialog offers no skip.
    QStringList labels;
    bool skipVisible = true;
    int listed = 0;
    bool saved = false;
    // Takes the place of running the dialog modally: it shows the dialog, notes what it displays,
    // presses the row's button and returns the result code. The locals are captured by reference,
    // so the runner is of use only while this function runs.
    m_window->uploadDialogs()->setRunner([&](QDialog *dialog) -> int {
        dialog->show();
        // If the dialog never appears it counts as rejected, and labels stays empty, which fails
        // the check after the drop.
        if (!QTest::qWaitForWindowExposed(dialog))
            return QDialog::Rejected;
        labels.append(uploadsChild<QLabel>(dialog, "explanation")->text());
        skipVisible = uploadsChild<QPushButton>(dialog, "skipButton")->isVisible();
        listed = uploadsChild<QListView>(dialog, "duplicateList")->model()->rowCount();
        settleForScreenshot(dialog);
        saved = dialog->grab().save(screenshotPath(QStringLiteral("manageruploads_duplicates")));
        // The click closes the dialog at once, so the spy has to be there before it. A click that
        // does not finish the dialog leaves the spy empty and counts as rejected.
        QSignalSpy finished(dialog, &QDialog::finished);
        QTest::mouseClick(uploadsChild<QPushButton>(dialog, qPrintable(button)), Qt::LeftButton);
        return finished.isEmpty() ? int(QDialog::Rejected) : finished.first().first().toInt();
    });
    // Created before the drop, so that a list read again during the upload is not missed.
    QSignalSpy listRead(syncer, &Pxa::PresetListSyncerAmp2::retrievedXoverList);
    QVERIFY(model->dropMimeData(&data, Qt::CopyAction, 0, 0, QModelIndex()));
    QTRY_COMPARE(labels.size(), 1);
    QCOMPARE(labels.first(), QStringLiteral("This speaker library is already installed on \"Amp <2>\":"));
    // Both dropped presets are on the device already, so skipping the duplicates would leave
    // nothing to send.
    QVERIFY(!skipVisible);
    QCOMPARE(listed, 2);
    QVERIFY(saved);
    // After a cancel nothing is sent and no new list would arrive, so waiting for one would only
    // run into the time limit.
    if (sentAgain > 0)
        QVERIFY(listRead.wait(uploadsWaitMs));
    // Two in either row: uploading again replaces the presets, where adding them would give four.
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 2);
    QCOMPARE(prompter->boxes.size(), 0);
}

void TestManagerUploads::droppedDefinitionIsCheckedWhole_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("refusal"); // empty: opened
    // The empty tag leaves the definition unchanged, which proves that the file is accepted
    // without a fault and that the refusals below come from the edit.
    QTest::newRow("as written") << QByteArray() << QByteArray() << QString();
    for (const HalcyraTest::OutsidePresetFault &fault : HalcyraTest::outsidePresetFaults())
        QTest::newRow(fault.name) << fault.tag << fault.text << fault.refusal;
}

// A device definition dropped on the window is read as a preset file is:
// one preset its description refuses refuses the file with the file and the
// value named, and nothing of it reaches the amplifier.
void TestManagerUploads::droppedDefinitionIsCheckedWhole()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, text);
    QFETCH(QString, refusal);

    m_window = makeWindow();
    Pxa::PresetListSyncerAmp2 *syncer = addDemoAmp2();
    QVERIFY(syncer);
    // Applied to the preset's XML while the file is written. It puts the row's text into the named
    // element and leaves the XML alone when no tag is given.
    const auto edit = [&](const QByteArray &xml) {
        return tag.isEmpty() ? xml : HalcyraTest::withElementText(xml, tag, text);
    };
    const QString path = HalcyraTest::writeCrossoverDdd(*m_registry, m_data->path(), QStringLiteral("xo"), 176, 4,
                                                        {QStringLiteral("p1")}, QString(), QStringLiteral("kv.line.a"),
                                                        QStringLiteral("top"), {1, 2}, {}, edit);
    QVERIFY(!path.isEmpty());
    const QStringList connections = QSqlDatabase::connectionNames();
    RecordingPrompterGuard prompter;

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The event holds just a pointer to the mime data, which therefore stays in scope. It is
    // passed on through QObject because event is public there and protected in QWidget; the call
    // is virtual and still reaches the window.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Delivered to the window itself: the application's delivery of a drop
    // expects a drag the platform started.
    static_cast<QObject *>(m_window.get())->event(&drop);

    if (refusal.isEmpty()) {
        QCOMPARE(prompter->boxes.size(), 0);
    } else {
        QCOMPARE(prompter->boxes.size(), 1);
        const RecordingPrompter::Box &box = prompter->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("DDD Not Readable"));
        // The expected text is built with the function that words the refusal of preset files, so
        // both kinds of file have to report alike. The prefix names the preset inside the
        // definition.
        QCOMPARE(box.text, Pxa::unreadablePresetFileText(path, QStringLiteral("preset \"p1\": ") + refusal));
        // The refused file is closed again.
        QCOMPARE(QSqlDatabase::connectionNames(), connections);
    }
    // Holds for both outcomes: a definition that was accepted is merely opened, and nothing is
    // sent by the drop itself.
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 0);
}

// A value that no door let through (a stored project keeps what it holds)
// still cannot reach the amplifier cut to its field: the images are built
// before anything is sent, the upload fails with the value named and the
// amplifier's crossover list stays as it was.
void TestManagerUploads::valueBeyondItsFieldFailsTheUpload_data()
{
    QTest::addColumn<QByteArray>("threshold");
    QTest::addColumn<QString>("value"); // as the refusal names it
    // A 16-bit field without sign ends at 65535, so 1e9 is too large and -1 too small. The refusal
    // writes the number out, so 1e9 comes back as 1000000000.
    QTest::newRow("above 16 bits") << QByteArray("1e9") << "1000000000";
    QTest::newRow("below 0") << QByteArray("-1") << "-1";
}

void TestManagerUploads::valueBeyondItsFieldFailsTheUpload()
{
    QFETCH(QByteArray, threshold);
    QFETCH(QString, value);
    m_window = makeWindow();
    Pxa::PresetListSyncerAmp2 *syncer = addDemoAmp2();
    QVERIFY(syncer);
    // The value is put into the XML as the file is written, and the file is then opened as a
    // store, so the checks on a dropped file are not in the way.
    const QString path = HalcyraTest::writeCrossoverDdd(
        *m_registry, m_data->path(), QStringLiteral("xo"), 176, 4, {QStringLiteral("p1")}, QString(),
        QStringLiteral("kv.line.a"), QStringLiteral("top"), {1, 2}, {},
        [&](const QByteArray &xml) { return HalcyraTest::withElementText(xml, "powerthreshold", threshold); });
    QVERIFY(!path.isEmpty());
    QSharedPointer<Pxl::AbstractPresetDb> store(Pxl::DbManager::openReadOnly(m_registry.get(), path).release());
    QVERIFY(store);
    Pxl::XoverPresetMimeData data(store, {0});
    RecordingPrompterGuard prompter;

    // True says that the drop was taken, not that the upload worked; the failure arrives later in
    // a box.
    QVERIFY(m_window->deviceOverviewModel()->dropMimeData(&data, Qt::CopyAction, 0, 0, QModelIndex()));
    QTRY_VERIFY_WITH_TIMEOUT(!prompter->boxes.isEmpty(), uploadsWaitMs);
    // The wait above ends at the first box, so this makes sure that no second one came with it.
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Failed Uploading Project"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Uploading the preset \"p1\" to \"Amp <2>\" failed: Preset does not fit the image: %1 "
                            "does not fit the 16-bit field at byte 8 of DAXoverBin::tBandPeaklimiter")
                 .arg(value));
    // The list was empty before the drop and still is, so no part of the preset arrived.
    QCOMPARE(syncer->xoverPresetInfoList().presetCount(), 0);
}

// Supplies the program's main function for this class; the generated code for its Q_OBJECT macro
// follows.
HALCYRA_WIDGET_TEST_MAIN(TestManagerUploads)

#include "tst_manageruploads.moc"
