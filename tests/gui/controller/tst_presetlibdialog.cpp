/*
 * Opens the preset library dialog for mock and emulated amplifiers and checks its texts, its
 * result code, the message boxes and the library version left on the device. An update installs
 * the configured default library, while an upload takes a file the prompter returns.
 * initTestCase() creates the registry and the installed libraries once; init() and cleanup() give
 * each test a fresh configuration, device manager and parent window. addAmp() needs these, so it
 * can run only inside a test. RecordingPrompterGuard collects the boxes and file dialogs that
 * would otherwise wait for a user.
 */
#include <QDialogButtonBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUdpSocket>
#include <QtTest/QtTest>

#include <algorithm>
#include <memory>

#include "common/modules/firmwaregoodcheck.h"
#include "common/style/applicationstyle.h"
#include "controller/presetlib/amp2presetlibuploaddialog.h"
#include "controller/window/klconwindowfactory.h"
#include "pxa/devices/presetlibversion.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/identity/deviceidentity.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsdpresetlibfacade.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/xovpresetlibdescription.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/amp2rigs.h"
#include "support/presetlibfiles.h"
#include "support/recordingprompter.h"
#include "support/refusingamplifier.h"
#include "common/style/applicationstyle.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

using Ovu::Sui::Amp2PresetLibUploadDialog;
using Index = Pxa::PresetInfoList::Index;

namespace {

// The default library must hold presets for this model. updateRefusals() and fileRefusals() use
// model 3 as one that does not match.
constexpr quint16 PresetLibDialogModel = 9;

// The model record of one component, as the device data element holds it.
QByteArray presetLibDialogModelRecord(quint16 modelId)
{
    QByteArray record(50, '\0');
    record[0] = char(4);
    record[1] = char(50);
    record[26] = char(modelId & 0xFF);
    // The model id is stored low byte first: 9 becomes 09 00, and 300 would become 2C 01.
    record[27] = char(modelId >> 8);
    return record;
}

// The preset list a device sends, empty, announcing the library version.
QByteArray presetLibDialogVersionedList(quint8 version)
{
    // The version is the sixth byte of an eight-byte list: version 3 gives 40 00 ff 00 04 03 00
    // 00. fromHex() skips the spaces.
    return QByteArray::fromHex("40 00 ff 00 04") + QByteArray(1, char(version)) + QByteArray(2, '\0');
}

// Answers the firmware question as the manager's helper does, recording it.
class PresetLibDialogFirmwareCheck : public QObject, public FirmwareGoodCheck
{
public:
    // The reply given when the predicate fails. False stands for a user who declines the firmware
    // update.
    bool answer = false;
    QStringList messages;
    // Gets one entry per call, whereas messages grows only when the predicate fails. Comparing the
    // two shows whether the question was really put.
    QList<bool> predicateResults;

    // A device that meets the predicate passes without a question. Otherwise the text is kept for
    // the test and the preset answer is returned.
    bool ensureFirmwareGood(Pxa::Device *device, const std::function<bool(const Pxa::Device *)> &predicate,
                            const QString &message, bool ignoreAllowed) override
    {
        Q_UNUSED(ignoreAllowed);
        const bool good = predicate(device);
        predicateResults.append(good);
        if (good)
            return true;
        messages.append(message);
        return answer;
    }
};

// Gives null for a dialog that is gone as well as for a missing child, so a test can also use it
// to check that a widget is absent. Callers that go on to use the result need the child to exist.
template <typename T>
T *presetLibDialogChild(QWidget *dialog, const char *name)
{
    return dialog ? dialog->findChild<T *>(QLatin1String(name)) : nullptr;
}

} // namespace

class TestPresetLibDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase() once, and init() and cleanup() around each test and each data
    // row. The functions with the suffix _data supply rows and are not tests themselves.
    void initTestCase();
    void init();
    void cleanup();
    void updateShowsTheChangesAndUploadsTheLibrary();
    void updateFitsTheScreen_data();
    void updateFitsTheScreen();
    void invalidLibraryOnTheDeviceShowsNoChanges();
    void ignoreAndCancelUploadNothing();
    void uploadFromAFileRemembersThePath();
    void updateRefusals();
    void fileRefusals_data();
    void fileRefusals();
    void buildFailureClosesTheDialog();
    void refusedUploadEndsWithItsBox();
    void firmwareWithoutVersionsIsOfferedAnUpdate();
    void phasesReadAsTheyShould();
    void emulatedAmplifierWithoutVersionsStillUploads();
    void emulatedAmplifierListsTheChanges();

private:
    // These are not slots, so Qt Test does not run them as tests.
    Pxa::MockDevice *addAmp(quint8 libraryVersion, quint16 modelId = PresetLibDialogModel, bool refusing = false);
    Pxl::SyncManagerAmp2 *managerOf(Pxa::Device *device) const;
    std::unique_ptr<KlConWindowFactory> makeFactory(QObject *firmwareCheck = nullptr);
    QString writePlib(const HalcyraTest::PresetLibSpec &spec);
    bool waitForUpload(QWidget *dialog) const;

    QTemporaryDir m_dir;
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    // Stays bound for the whole run, so no other program can take the port whose number the device
    // managers get.
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<Pxl::SpeakerLibrary> m_installed;
    // Path of the default library file, filled in by initTestCase(), so that a test can also
    // upload this library as a file.
    QString m_defaultLibrary;
    std::unique_ptr<Pxl::ScenarioConfiguration> m_configuration;
    std::unique_ptr<QWidget> m_managerWindow;
    std::unique_ptr<Pxl::DeviceManager> m_deviceManager;
    // Owns the amplifiers. The raw pointers from addAmp() are valid until cleanup() empties the
    // vector.
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_devices;
    // Counts over the whole run and is not reset between tests, so the files written to the shared
    // directory get different names.
    int m_files = 0;
};

void TestPresetLibDialog::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(m_dir.isValid());
    useEmptyTestSettings(QStringLiteral("test_gui_presetlibdialog"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
    initApplicationStyle(QString());
    m_silentPort = std::make_unique<QUdpSocket>();
    // Port 0 lets the system choose a free port, which localPort() reports afterwards in init().
    QVERIFY(m_silentPort->bind(QHostAddress(QHostAddress::LocalHost), 0));

    // The installed definitions: one with crossover presets, and the preset
    // library the program carries (version 5 with its change log).
    HalcyraTest::PresetLibSpec spec;
    // Version 3 is described as well, so that a device holding version 3 shows whether its own
    // entry is left out of the changes. The markup in the entry for version 4 shows whether change
    // lines are displayed literally.
    spec.id = QStringLiteral("kv.default");
    spec.descriptions = {{3, {"Old things"}}, {4, {"Tops <b>louder</b> & clearer", "New sub"}}, {5, {"Fixes"}}};
    m_installed = HalcyraTest::installedPresetLibraries(*m_registry, m_dir.path(), {"p1", "p2"}, spec, &m_defaultLibrary);
    QVERIFY(m_installed);
}

void TestPresetLibDialog::init()
{
    // Made anew for each test because updateRefusals() replaces the libraries in it. The registry
    // and the installed definitions are borrowed and outlive it.
    m_configuration = std::make_unique<Pxl::ScenarioConfiguration>(m_registry.get(), m_dir.path(), m_dir.path());
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibrary = m_installed.get();
    libraries.presetLibFacade =
        QSharedPointer<Pxl::DsdPresetLibFacade>::create(m_installed.get(), QStringLiteral("kv.default"));
    m_configuration->setLibraries(libraries);
    m_managerWindow = std::make_unique<QWidget>();
    m_deviceManager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress(QHostAddress::LocalHost),
                                                           nullptr, m_silentPort->localPort());
}

void TestPresetLibDialog::cleanup()
{
    // The order of the following steps matters. The window, parent of the dialogs, goes while the
    // device manager they work with still exists. The device manager goes before the amplifiers,
    // since it was given raw pointers to them, and the configuration goes last because dialogs
    // were opened with it.
    m_deviceManager->onAboutToQuit();
    m_managerWindow.reset();
    m_deviceManager.reset();
    m_devices.clear();
    m_configuration.reset();
}

QString TestPresetLibDialog::writePlib(const HalcyraTest::PresetLibSpec &spec)
{
    const QString path = m_dir.filePath(QStringLiteral("library%1.plib").arg(++m_files));
    // A file that cannot be written ends the whole run, so callers can use the returned path
    // without a check.
    if (!HalcyraTest::writePresetLibFile(path, spec))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Builds an amplifier with the given library version and model, hands it to the device manager and
// waits until its preset list has been read. Returns null when the identity or the list version
// fails to arrive within five seconds, so tests verify the pointer before using it.
Pxa::MockDevice *TestPresetLibDialog::addAmp(quint8 libraryVersion, quint16 modelId, bool refusing)
{
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setVendorId(4);
    builder.setFirmwareVersion(1, 2, 0, 0);
    // The angle brackets in the name show where a dialog must escape it, as in the intro, and
    // where it must appear unchanged, as in plain text boxes.
    builder.setName(QStringLiteral("Stage <Left>"));
    std::unique_ptr<Pxa::MockDevice> device = builder.build();
    if (refusing) {
        auto refusingAmp = std::make_unique<RefusingAmplifier>(device->deviceData(), m_registry.get(),
                                                               Pxl::MockDeviceBuilder::takeUniqueId());
        // The live preset is copied from the first device, so that device may be replaced only
        // after this line.
        refusingAmp->setLivePreset(*static_cast<Pxl::Amp2MockDevice *>(device.get())->livePreset());
        device = std::move(refusingAmp);
    }
    device->setResponseDelay(1);
    // The mock keeps its library version here and reports it in the preset list, so it has to be
    // set before the list is retrieved. The static_cast is unchecked: both the built device and
    // its refusing replacement must be an Amp2MockDevice.
    static_cast<Pxl::Amp2MockDevice *>(device.get())->setBrandSelection(libraryVersion);
    device->createSubmitDeviceDataRequest(Pxa::DeviceData(), presetLibDialogModelRecord(modelId), true, 255);
    Pxa::MockDevice *raw = device.get();
    // The submitted model record takes effect later, because the mock answers with a delay.
    // Registering the device before its identity has the model would let the dialog look for
    // presets of the wrong model.
    if (!QTest::qWaitFor([raw, modelId] { return Pxa::deviceIdentityOf(raw).modelIds == QVector<quint16>{modelId}; },
                         5000))
        return nullptr;
    m_devices.push_back(std::move(device));
    m_deviceManager->addDevice(raw);
    // The library version comes with the preset list.
    raw->presetListSyncer->retrievePresetList();
    if (!QTest::qWaitFor([raw] { return raw->presetListSyncer->listVersion().has_value(); }, 5000))
        return nullptr;
    return raw;
}

Pxl::SyncManagerAmp2 *TestPresetLibDialog::managerOf(Pxa::Device *device) const
{
    // Null if the device has no sync manager or one of another type.
    return qobject_cast<Pxl::SyncManagerAmp2 *>(m_deviceManager->syncManager(device));
}

std::unique_ptr<KlConWindowFactory> TestPresetLibDialog::makeFactory(QObject *firmwareCheck)
{
    // The factory borrows what it is given here. A firmware check therefore has to outlive it,
    // which a test gets by declaring the check first.
    auto factory = std::make_unique<KlConWindowFactory>(m_registry.get(), nullptr, nullptr, nullptr,
                                                        m_deviceManager.get(), firmwareCheck, m_managerWindow.get());
    factory->setScenarioConfiguration(m_configuration.get());
    return factory;
}

// The Upload button is the box's Ok button and becomes usable once the dialog is ready. The lambda
// keeps the raw button pointer, so the dialog must exist and stay open during the wait of at most
// ten seconds.
bool TestPresetLibDialog::waitForUpload(QWidget *dialog) const
{
    QPushButton *ok = presetLibDialogChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    return QTest::qWaitFor([ok] { return ok->isEnabled(); }, 10000);
}

void TestPresetLibDialog::updateShowsTheChangesAndUploadsTheLibrary()
{
    RecordingPrompterGuard prompter;
    Pxa::MockDevice *amp = addAmp(3);
    QVERIFY(amp);
    // The low byte is the library version and the high byte is 1 for a device that announces
    // versions: version 3 gives 0x0103, 255 gives 0x01FF, and a device without versions gives 0.
    QCOMPARE(Pxa::presetLibVersionWord(amp->presetListSyncer), quint16(0x0103));
    const auto factory = makeFactory();
    QVERIFY(factory->needsPresetLibUpdate(amp));

    // The dialog deletes itself on closing, so it is held in a QPointer, which turns null at that
    // moment and lets the test wait for it.
    QPointer<QWidget> dialog = factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get());
    QVERIFY2(dialog, qPrintable(prompter->describeBoxes()));
    QVERIFY(qobject_cast<Amp2PresetLibUploadDialog *>(dialog.data()));
    QCOMPARE(dialog->objectName(), QStringLiteral("Ovu__Sui__Amp2PresetLibUploadDialog"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Preset Library Upload..."));
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(dialog->isVisible());

    const QString intro = presetLibDialogChild<QLabel>(dialog, "introLabel")->text();
    // The name must arrive escaped, since the label shows HTML and would otherwise take <Left> for
    // a tag.
    QVERIFY2(intro.contains(QStringLiteral("<p><b>Stage &lt;Left&gt;</b>.</p>")), qPrintable(intro));
    QVERIFY(intro.contains(QStringLiteral("<li>Version on device: 3</li>")));
    QVERIFY(intro.contains(QStringLiteral("<li>Version to be installed: 5</li>")));
    QVERIFY(intro.endsWith(QStringLiteral("<p>With the following changes:</p>")));
    QTextBrowser *changelog = presetLibDialogChild<QTextBrowser>(dialog, "changelog");
    QVERIFY(changelog->isVisible());
    // Versions 4 and 5, the lines as the file wrote them (no markup of theirs).
    QCOMPARE(changelog->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"Version 4", "Tops <b>louder</b> & clearer", "New sub", "Version 5", "Fixes"}));
    QVERIFY(presetLibDialogChild<QPushButton>(dialog, "ignoreButton"));
    QPushButton *upload = presetLibDialogChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
    QCOMPARE(upload->text(), QStringLiteral("Upload"));
    QVERIFY(waitForUpload(dialog));
    SAVE_SCREENSHOT(dialog, QStringLiteral("presetlibdialog_update_changes"));

    // The string form of the signal is needed because the pointer is a QWidget, which has no
    // finished() to refer to. The spy has to exist before the click.
    QSignalSpy finished(dialog.data(), SIGNAL(finished(int)));
    QTest::mouseClick(upload, Qt::LeftButton);
    // Checked without returning to the event loop: the click itself must show the progress page
    // and lock the buttons, so that no second click can reach them during the upload.
    QCOMPARE(presetLibDialogChild<QStackedWidget>(dialog, "stack")->currentIndex(), 1);
    QVERIFY(!presetLibDialogChild<QDialogButtonBox>(dialog, "buttonBox")->isEnabled());
    SAVE_SCREENSHOT(dialog, QStringLiteral("presetlibdialog_update_uploading"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
    // The result codes are 1 for a finished upload, 0 for Cancel or a refused upload, and 2 for
    // Ignore.
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    // The dialog is deleted from the event loop after finished(), so the null pointer has to be
    // waited for.
    QTRY_VERIFY(!dialog);

    // The device took the library's version and lists its three presets in
    // the reserved bank with up 1.
    QCOMPARE(int(static_cast<Pxl::Amp2MockDevice *>(amp)->brandSelection()), 5);
    QCOMPARE(amp->presetListSyncer->listVersion(), std::optional<quint8>(5));
    QVector<Index> listed;
    // The list may also hold presets outside the library, so entries in banks below 16 are
    // skipped.
    for (const auto &entry : amp->presetListSyncer->presetList().entries())
        if (entry.index.bank >= 16)
            listed.append(entry.index);
    // The comparison is about which presets exist, not about the order in which the device lists
    // them.
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, (QVector<Index>{Index(1, true, 16), Index(2, true, 16), Index(3, true, 16)}));
    QVERIFY(!factory->needsPresetLibUpdate(amp));
}

void TestPresetLibDialog::invalidLibraryOnTheDeviceShowsNoChanges()
{
    RecordingPrompterGuard prompter;
    // 255 stands for an invalid library, not for a very new one. Compared as a plain number it
    // would exceed 5 and no update would be offered, yet needsPresetLibUpdate() must be true.
    Pxa::MockDevice *amp = addAmp(255);
    QVERIFY(amp);
    QCOMPARE(Pxa::presetLibVersionWord(amp->presetListSyncer), quint16(0x01FF));
    const auto factory = makeFactory();
    QVERIFY(factory->needsPresetLibUpdate(amp));
    QPointer<QWidget> dialog = factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get());
    QVERIFY(dialog);
    const QString intro = presetLibDialogChild<QLabel>(dialog, "introLabel")->text();
    QVERIFY(intro.contains(QStringLiteral("<li>Version on device: invalid</li>")));
    QVERIFY(!intro.contains(QStringLiteral("With the following changes")));
    QVERIFY(!presetLibDialogChild<QTextBrowser>(dialog, "changelog")->isVisible());
    QVERIFY(waitForUpload(dialog));
    SAVE_SCREENSHOT(dialog, QStringLiteral("presetlibdialog_update_invalid"));
    dialog->close();
    QTRY_VERIFY(!dialog);

    // The same or a newer library on the device: no changes, Upload offered.
    for (quint8 version : {quint8(5), quint8(7)}) {
        static_cast<Pxl::Amp2MockDevice *>(amp)->setBrandSelection(version);
        // Changing the mock does not change the list already read. The reload fetches the new
        // version, and the next line waits for it before the factory is asked.
        managerOf(amp)->reloadPresetList();
        QTRY_COMPARE(amp->presetListSyncer->listVersion(), std::optional<quint8>(version));
        QVERIFY(!factory->needsPresetLibUpdate(amp));
        dialog = factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get());
        QVERIFY(dialog);
        QVERIFY(!presetLibDialogChild<QTextBrowser>(dialog, "changelog")->isVisible());
        QVERIFY(!presetLibDialogChild<QLabel>(dialog, "introLabel")->text().contains("With the following changes"));
        QVERIFY(waitForUpload(dialog));
        dialog->close();
        QTRY_VERIFY(!dialog);
    }
}

void TestPresetLibDialog::ignoreAndCancelUploadNothing()
{
    RecordingPrompterGuard prompter;
    Pxa::MockDevice *amp = addAmp(3);
    QVERIFY(amp);
    const auto factory = makeFactory();
    // "ignoreButton" is an object name, while "cancel" is only a marker for the standard button of
    // the box, which is looked up by role below.
    for (const char *button : {"ignoreButton", "cancel"}) {
        QPointer<QWidget> dialog = factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get());
        QVERIFY(dialog);
        QSignalSpy finished(dialog.data(), SIGNAL(finished(int)));
        QSignalSpy accepted(dialog.data(), SIGNAL(accepted()));
        QPushButton *pushed = qstrcmp(button, "cancel") == 0
            ? presetLibDialogChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)
            : presetLibDialogChild<QPushButton>(dialog, button);
        QTest::mouseClick(pushed, Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        // Ignore ends with 2 and not with 1, since QDialog emits accepted() for result 1 only.
        // Code listening to accepted() therefore does not take an ignored update for an installed
        // one.
        QCOMPARE(finished.at(0).at(0).toInt(), qstrcmp(button, "cancel") == 0 ? 0 : 2);
        QCOMPARE(accepted.count(), 0);
        QTRY_VERIFY(!dialog);
    }
    // Still the version the amplifier started with, so neither button wrote to the device.
    QCOMPARE(int(static_cast<Pxl::Amp2MockDevice *>(amp)->brandSelection()), 3);
    QVERIFY(prompter->boxes.isEmpty());
}

void TestPresetLibDialog::uploadFromAFileRemembersThePath()
{
    RecordingPrompterGuard prompter;
    Pxa::MockDevice *amp = addAmp(255);
    QVERIFY(amp);
    const auto factory = makeFactory();
    // Without a stored path the file dialog must start on the desktop, which is checked below. A
    // path left from an earlier test would change that.
    QSettings().remove(QStringLiteral("presetLibFnam"));

    // Cancelled: nothing opens, nothing is said.
    QVERIFY(!factory->openPresetLibSingleDeviceUpload(amp, m_managerWindow.get()));
    QCOMPARE(prompter->fileDialogs.size(), 1);
    QCOMPARE(prompter->fileDialogs.at(0).caption, QStringLiteral("Upload Preset Lib to \"Stage <Left>\""));
    QCOMPARE(prompter->fileDialogs.at(0).filter, QStringLiteral("Preset Library (*.plib)"));
    QCOMPARE(prompter->fileDialogs.at(0).directory,
             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QVERIFY(prompter->boxes.isEmpty());

    HalcyraTest::PresetLibSpec spec;
    // Version 2 is lower than the default library's 5, so the checks below show that the file's
    // version is displayed and installed, and not the default one.
    spec.version = 2;
    spec.presetCount = 2;
    spec.descriptions = {{2, {"Second"}}};
    const QString path = writePlib(spec);
    prompter->fileAnswer = path;
    QPointer<QWidget> dialog = factory->openPresetLibSingleDeviceUpload(amp, m_managerWindow.get());
    QVERIFY2(dialog, qPrintable(prompter->describeBoxes()));
    // The path is remembered as soon as the dialog opens, before an upload has started.
    QCOMPARE(QSettings().value(QStringLiteral("presetLibFnam")).toString(), path);
    // Ignoring makes sense for a proposed update only; a file the user has just picked gets no
    // such button.
    QVERIFY(!presetLibDialogChild<QPushButton>(dialog, "ignoreButton"));
    QVERIFY(presetLibDialogChild<QLabel>(dialog, "introLabel")->text().contains("Version to be installed: 2"));
    QVERIFY(waitForUpload(dialog));
    SAVE_SCREENSHOT(dialog, QStringLiteral("presetlibdialog_upload_file"));
    QSignalSpy finished(dialog.data(), SIGNAL(finished(int)));
    QTest::mouseClick(presetLibDialogChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QCOMPARE(amp->presetListSyncer->listVersion(), std::optional<quint8>(2));

    // The next question starts at the last file.
    prompter->fileAnswer.clear();
    QVERIFY(!factory->openPresetLibSingleDeviceUpload(amp, m_managerWindow.get()));
    QCOMPARE(prompter->fileDialogs.last().directory, path);
}

// Goes through three refusals of an update with one prompter. The boxes add up and are compared at
// the end, so the order of the calls must match the order of the expected texts.
void TestPresetLibDialog::updateRefusals()
{
    RecordingPrompterGuard prompter;
    Pxa::MockDevice *amp = addAmp(3);
    Pxa::MockDevice *otherModel = addAmp(3, 3);
    QVERIFY(amp && otherModel);
    const auto factory = makeFactory();

    // No library for the device's model.
    QVERIFY(!factory->openPresetLibSingleDeviceUpdate(otherModel, m_managerWindow.get()));
    // A default library whose presets need a definition that is not installed.
    Pxl::SpeakerLibrary *installed = m_installed.get();
    // The facade below gets a raw pointer to this local object, so the object has to outlive it.
    // Declared before libraries, it is destroyed after them, and the configuration lets go of the
    // facade when empty libraries are set further down.
    Pxl::SpeakerLibrary demanding(m_registry.get(), nullptr);
    {
        HalcyraTest::PresetLibSpec spec;
        spec.id = QStringLiteral("kv.demanding");
        QJsonObject description = Pxl::xovPresetLibJson(*installed);
        // A well-formed signature of 28 bytes that belongs to none of the installed definitions,
        // which makes the library demand something that is not there.
        description.insert(QStringLiteral("ddd_signatures"), QJsonArray{QString::fromLatin1(QByteArray(28, 'x').toBase64())});
        spec.xovPresetLib = description;
        demanding.loadDsd(writePlib(spec));
    }
    Pxl::ScenarioConfiguration::Libraries libraries;
    libraries.speakerLibrary = installed;
    libraries.presetLibFacade = QSharedPointer<Pxl::DsdPresetLibFacade>::create(&demanding, QStringLiteral("kv.demanding"));
    m_configuration->setLibraries(libraries);
    QVERIFY(!factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get()));
    // No default library at all.
    m_configuration->setLibraries(Pxl::ScenarioConfiguration::Libraries());
    // Has to be announced before the call. Qt Test also fails the test if the expected warning
    // does not appear.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("No preset lib available for ") + amp->toString()));
    QVERIFY(!factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get()));
    // Without a default library there is nothing to update to, and asking must not open a box: the
    // count below stays at three.
    QVERIFY(!factory->needsPresetLibUpdate(amp));

    QCOMPARE(prompter->boxes.size(), 3);
    const QStringList expected{
        "Error Updating Preset Library: This software version does not contain presets for this type of device.",
        "Error Updating Preset Library: Installing the default Preset Library is not possible as long as one of the "
        "HYSDs in this application is overridden by a user-defined version.",
        "Operation not supported: No preset lib available for this type of device."};
    // describeBoxes() gives one line per box here, so splitting at line ends yields the boxes in
    // the order they appeared.
    QCOMPARE(prompter->describeBoxes().split(QLatin1Char('\n')), expected);
    for (const auto &box : prompter->boxes) {
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.parent.data(), m_managerWindow.get());
    }
}

// The box column holds the start of the expected text. %1 stands for the file path, which is known
// only when the test has chosen or written the file.
void TestPresetLibDialog::fileRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");

    // The reason is the real one: the file is there, but no archive.
    QTest::newRow("not a library") << "garbage"
                                   << "Error Opening Preset Library: The selected project file \"%1\" could not be "
                                      "read as a preset library:\nConfigurationError: Couldn't parse \"%1\": not a "
                                      "zip archive";
    QTest::newRow("not validated") << "stale"
                                   << "Error Opening Preset Library: Preset libraries could not be validated.";
    QTest::newRow("inconsistent") << "inconsistent"
                                  << "Error Opening Preset Library: The set of speaker presets required in this "
                                     "preset lib is not consistent with the HYSDs currently installed for this "
                                     "application.";
    QTest::newRow("other model") << "other model"
                                 << "Error Uploading Preset Library: The selected preset library does not contain "
                                    "presets for this type of device.";
}

void TestPresetLibDialog::fileRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    RecordingPrompterGuard prompter;
    Pxa::MockDevice *amp = addAmp(3);
    QVERIFY(amp);
    const auto factory = makeFactory();

    HalcyraTest::PresetLibSpec spec;
    QString path;
    if (kind == QLatin1String("garbage")) {
        path = m_dir.filePath(QStringLiteral("garbage.plib"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile goes out of scope with this block, which flushes and closes it before the
        // factory opens the path.
        file.write("no zip at all");
    } else {
        if (kind == QLatin1String("stale"))
            spec.documentVersion = 7;
        if (kind == QLatin1String("inconsistent")) {
            // Starts from the installed description and changes nothing but the signatures, so the
            // refusal can have no other cause.
            QJsonObject description = Pxl::xovPresetLibJson(*m_installed);
            description.insert(QStringLiteral("ddd_signatures"), QJsonArray());
            description.insert(QStringLiteral("ddd_signatures"),
                               QJsonArray{QString::fromLatin1(QByteArray(28, 'y').toBase64())});
            spec.xovPresetLib = description;
        }
        if (kind == QLatin1String("other model"))
            spec.modelIds = {3, 4};
        path = writePlib(spec);
    }
    prompter->fileAnswer = path;
    QVERIFY(!factory->openPresetLibSingleDeviceUpload(amp, m_managerWindow.get()));
    QCOMPARE(prompter->boxes.size(), 1);
    // arg() puts the path in for both %1 of the first row. The other texts have no placeholder,
    // and arg() would print a warning for them.
    const QString expected = box.contains(QLatin1String("%1")) ? box.arg(path) : box;
    // Only the beginning is compared, so a box may carry further detail after the expected text.
    QVERIFY2(prompter->describeBoxes().startsWith(expected), qPrintable(prompter->describeBoxes()));
    // Plain text keeps characters in a path or in an error message from being read as markup.
    QCOMPARE(prompter->boxes.at(0).format, Qt::PlainText);
    QCOMPARE(prompter->boxes.at(0).icon, QMessageBox::Critical);
}

void TestPresetLibDialog::buildFailureClosesTheDialog()
{
    RecordingPrompterGuard prompter;
    Pxa::MockDevice *amp = addAmp(3);
    QVERIFY(amp);
    // The description names a preset that the installed definition lacks,
    // under the installed signature: the checks pass, the build fails.
    HalcyraTest::PresetLibSpec spec;
    spec.id = QStringLiteral("kv.missing");
    QJsonObject description = Pxl::xovPresetLibJson(*m_installed);
    // toObject() and toArray() return copies, so changing the component alone has no effect on the
    // description. The changed parts are put back from the inside out: component into line, line
    // into manufacturer, manufacturer into description.
    QJsonObject manufacturer = description.value("manufacturers").toArray().at(0).toObject();
    QJsonObject line = manufacturer.value("product_lines").toArray().at(0).toObject();
    QJsonObject component = line.value("components").toArray().at(0).toObject();
    // The installed definition has p1 and p2, so p7 is the one that cannot be found and is named
    // in the message.
    component.insert("preset_ids", QJsonArray{"p1", "p7"});
    line.insert("components", QJsonArray{component});
    manufacturer.insert("product_lines", QJsonArray{line});
    description.insert("manufacturers", QJsonArray{manufacturer});
    spec.xovPresetLib = description;
    const auto factory = makeFactory();
    prompter->fileAnswer = writePlib(spec);
    QPointer<QWidget> dialog = factory->openPresetLibSingleDeviceUpload(amp, m_managerWindow.get());
    QVERIFY2(dialog, qPrintable(prompter->describeBoxes()));
    // The dialog still becomes ready, because the missing preset is noticed only when the upload
    // is built after the click.
    QVERIFY(waitForUpload(dialog));
    const QString message = QStringLiteral("Inconsistent preset lib: Preset kv.line.a.top.p7 is missing");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    QTest::mouseClick(presetLibDialogChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    // Compared right after the click without waiting, so the build must fail and report within the
    // click itself.
    QCOMPARE(prompter->describeBoxes(), QStringLiteral("Failed Uploading Preset Library: ") + message);
    QTRY_VERIFY(!dialog);
    // Nothing reached the device; it still has its first version.
    QCOMPARE(int(static_cast<Pxl::Amp2MockDevice *>(amp)->brandSelection()), 3);
}

void TestPresetLibDialog::refusedUploadEndsWithItsBox()
{
    RecordingPrompterGuard prompter;
    Pxa::MockDevice *amp = addAmp(3, PresetLibDialogModel, true);
    QVERIFY(amp);
    // The flash reset, the upload's first step, is refused.
    static_cast<RefusingAmplifier *>(amp)->refuseType(0x07, 5);
    const auto factory = makeFactory();
    QPointer<QWidget> dialog = factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get());
    QVERIFY(dialog);
    QVERIFY(waitForUpload(dialog));
    QSignalSpy finished(dialog.data(), SIGNAL(finished(int)));
    QTest::mouseClick(presetLibDialogChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    // A refused upload ends the dialog with the same result as Cancel, so only the box tells the
    // two apart.
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(prompter->describeBoxes(),
             QStringLiteral("Failed Uploading Preset Library: A request was rejected by \"Stage <Left>\"."));
}

void TestPresetLibDialog::firmwareWithoutVersionsIsOfferedAnUpdate()
{
    RecordingPrompterGuard prompter;
    Pxa::MockDevice *amp = addAmp(3);
    QVERIFY(amp);
    // Declared before the factory that borrows it, so it is destroyed after it.
    PresetLibDialogFirmwareCheck check;
    const auto factory = makeFactory(&check);
    // A device that announces its library version passes the check.
    QPointer<QWidget> dialog = factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get());
    QVERIFY(dialog);
    // The predicate ran exactly once and held, so the false answer of the check was not used and
    // the dialog could open.
    QCOMPARE(check.predicateResults, QList<bool>{true});
    dialog->close();
    QTRY_VERIFY(!dialog);

    // The intro of a firmware without versions warns and still offers Upload.
    const QString warning = Amp2PresetLibUploadDialog::introHtml(0x0003, 5, QStringLiteral("x"));
    QCOMPARE(warning, QStringLiteral("<h2>Warning</h2><p>Device firmware doesn't support preset lib versioning. "
                                     "Please update the firmware before installing a preset library.</p>"));
}

void TestPresetLibDialog::phasesReadAsTheyShould()
{
    // The position in the list is the phase number. Phases 0 and 1 share a text, as do 3 and 4;
    // phase 5 gives dots, and phase 6 an empty text.
    const QStringList texts{"Preparing...", "Preparing...", "Uploading...", "Finalizing...", "Finalizing...", "...",
                            ""};
    for (int phase = 0; phase < texts.size(); ++phase)
        QCOMPARE(Amp2PresetLibUploadDialog::phaseText(phase), texts.at(phase));
}

void TestPresetLibDialog::emulatedAmplifierWithoutVersionsStillUploads()
{
    RecordingPrompterGuard prompter;
    // The preset list comes without a library version: the firmware does
    // not know library versions.
    EmulatedAmp2 rig(m_registry.get(), nullptr);
    QVERIFY(rig.inStep());
    // QByteArray copies the entry, so the change on the next line leaves the device's own data
    // untouched.
    QByteArray entry(rig.link.device->deviceData().firstEntry(), Pxa::DeviceData::EntrySize);
    entry[65] = char(4);
    // The emulated device must have its new answer before the device data are read again. The
    // identity with the model then arrives through the normal request, and the test waits for it.
    rig.link.emulated->setAnswerPayload(0x02, QByteArray(2, '\0') + entry
                                                  + presetLibDialogModelRecord(PresetLibDialogModel));
    rig.link.device->retrieveDeviceData();
    QTRY_COMPARE(Pxa::deviceIdentityOf(rig.link.device), Pxa::DeviceIdentity(4, 176, {PresetLibDialogModel}));
    rig.manager->reloadPresetList();
    QTRY_VERIFY(rig.link.device->presetListSyncer->presetList().entries().isEmpty());
    // Zero means that no version was announced at all, unlike 0x0100, which would be an announced
    // version 0.
    QCOMPARE(Pxa::presetLibVersionWord(rig.link.device->presetListSyncer), quint16(0));

    PresetLibDialogFirmwareCheck check;
    // Declining the firmware update ends the update before any dialog.
    QVERIFY(!Amp2PresetLibUploadDialog::openForUpdate(rig.manager.get(), m_configuration.get(), &check,
                                                      m_managerWindow.get()));
    QCOMPARE(check.messages,
             QStringList{"A firmware update is needed in order to update the preset library."});

    prompter->fileAnswer = m_defaultLibrary;
    // Uploading a file takes no firmware check, so it opens with a warning where the update was
    // stopped. The dialog comes straight from its class and not from the factory, so the test owns
    // it and has to show it itself.
    std::unique_ptr<Amp2PresetLibUploadDialog> dialog(
        Amp2PresetLibUploadDialog::openForFileUpload(rig.manager.get(), m_configuration.get(), m_managerWindow.get()));
    QVERIFY2(dialog, qPrintable(prompter->describeBoxes()));
    dialog->show();
    QVERIFY(presetLibDialogChild<QLabel>(dialog.get(), "introLabel")->text().startsWith("<h2>Warning</h2>"));
    QVERIFY(!presetLibDialogChild<QTextBrowser>(dialog.get(), "changelog")->isVisible());
    QVERIFY(waitForUpload(dialog.get()));
    SAVE_SCREENSHOT(dialog.get(), QStringLiteral("presetlibdialog_no_versions"));
    QSignalSpy finished(dialog.get(), SIGNAL(finished(int)));
    QTest::mouseClick(presetLibDialogChild<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    // The library word, then a manufacturer table without entries (the
    // library names no presets of other definitions).
    QCOMPARE(rig.link.emulated->writtenData(0x03), QByteArray::fromHex("040500000100"));
    QVERIFY(prompter->boxes.isEmpty());
}

void TestPresetLibDialog::emulatedAmplifierListsTheChanges()
{
    RecordingPrompterGuard prompter;
    EmulatedAmp2 rig(m_registry.get(), nullptr, [](Emu::EmulatedDevice &device) {
        // The preset list (kind 8: no status bits in the first byte) announces
        // library version 3; other reads keep the empty answer.
        device.setReadDataSource(0x03, [](const QByteArray &command) -> std::optional<QByteArray> {
            // The size test comes first because at(13) needs at least 14 bytes; a shorter command
            // falls through to nullopt and keeps the emulator's own answer.
            if (command.size() > 13 && quint8(command.at(12)) == 0 && (quint8(command.at(13)) & 0x02))
                return presetLibDialogVersionedList(3);
            return std::nullopt;
        });
    });
    QVERIFY(rig.inStep());
    QByteArray entry(rig.link.device->deviceData().firstEntry(), Pxa::DeviceData::EntrySize);
    entry[65] = char(4);
    rig.link.emulated->setAnswerPayload(0x02, QByteArray(2, '\0') + entry
                                                  + presetLibDialogModelRecord(PresetLibDialogModel));
    rig.link.device->retrieveDeviceData();
    QTRY_COMPARE(Pxa::deviceIdentityOf(rig.link.device), Pxa::DeviceIdentity(4, 176, {PresetLibDialogModel}));
    rig.manager->reloadPresetList();
    // The word goes from unread to versioned once the reload has come through. Opening the dialog
    // earlier could show the warning in place of the changes.
    QTRY_COMPARE(Pxa::presetLibVersionWord(rig.link.device->presetListSyncer), quint16(0x0103));

    // No firmware check is passed, and the dialog still opens for this device, which announces its
    // versions.
    std::unique_ptr<Amp2PresetLibUploadDialog> dialog(Amp2PresetLibUploadDialog::openForUpdate(
        rig.manager.get(), m_configuration.get(), nullptr, m_managerWindow.get()));
    QVERIFY2(dialog, qPrintable(prompter->describeBoxes()));
    dialog->show();
    const QString intro = presetLibDialogChild<QLabel>(dialog.get(), "introLabel")->text();
    QVERIFY(intro.contains(QStringLiteral("<li>Version on device: 3</li>")));
    QVERIFY(intro.endsWith(QStringLiteral("<p>With the following changes:</p>")));
    // The device has version 3 and the library 5, so there are two headings, for versions 4 and 5.
    // No change line contains the word.
    QCOMPARE(presetLibDialogChild<QTextBrowser>(dialog.get(), "changelog")->toPlainText().count("Version "), 2);
    QVERIFY(waitForUpload(dialog.get()));
    SAVE_SCREENSHOT(dialog.get(), QStringLiteral("presetlibdialog_emulated_changes"));
    QSignalSpy finished(dialog.get(), SIGNAL(finished(int)));
    QTest::mouseClick(presetLibDialogChild<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
}

void TestPresetLibDialog::updateFitsTheScreen_data()
{
    // The second name must match the text compared in updateFitsTheScreen() exactly. With any
    // other spelling the row would test the update dialog instead of the upload from a file.
    HalcyraTest::addWindowScreenRows({"preset library update", "preset library from a file"});
}

// The update, with its change log, and the upload of a library file, over
// the manager window with its style, fit a laptop screen of 1366 x 768 at
// 125 % with their buttons on the screen (and a full HD screen at 100 %).
void TestPresetLibDialog::updateFitsTheScreen()
{
    QFETCH(QString, window);
    const HalcyraTest::ScreenFitRow row;
    RecordingPrompterGuard prompter;
    // A dialog inherits the style sheet of its parent, so the window has to be styled for the
    // dialog to be measured at its real size.
    m_managerWindow->setStyleSheet(loadApplicationStyle(m_managerWindow.get()));
    Pxa::MockDevice *amp = addAmp(3);
    QVERIFY(amp);
    const auto factory = makeFactory();
    const bool fromFile = window == QLatin1String("preset library from a file");
    // The upload asks for a file while opening, so the answer must be ready first; an empty one
    // counts as cancelled and gives no dialog.
    if (fromFile) {
        HalcyraTest::PresetLibSpec spec;
        spec.version = 2;
        spec.presetCount = 2;
        spec.descriptions = {{2, {"Second"}}};
        prompter->fileAnswer = writePlib(spec);
    }
    QPointer<QWidget> dialog = fromFile ? factory->openPresetLibSingleDeviceUpload(amp, m_managerWindow.get())
                                        : factory->openPresetLibSingleDeviceUpdate(amp, m_managerWindow.get());
    QVERIFY2(dialog, qPrintable(prompter->describeBoxes()));
    // The geometry is final only after the window has been shown, so the wait comes before the
    // measuring.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    row.verifyOnScreen(dialog, fromFile ? QStringLiteral("presetlibdialog_upload_file") : QStringLiteral("presetlibdialog_update"),
                       HalcyraTest::Texts::LabelsAndTableTitles);
    dialog->close();
}

// Creates the program's main function. The moc output is included below it because the Q_OBJECT
// classes are declared in this .cpp file.
HALCYRA_WIDGET_TEST_MAIN(TestPresetLibDialog)
#include "tst_presetlibdialog.moc"
