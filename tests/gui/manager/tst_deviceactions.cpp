/*
 * Drives the manager's device menu actions and failure reports from Qt Test and checks two ends:
 * the commands an emulated amplifier has recorded, and the message boxes a recording prompter has
 * caught. Cases that need a device call startDevice, which builds emulator, device manager,
 * overview model and actions and returns once the device is in step. The case then sets the
 * prompter's answer, triggers an action or emits a signal, and looks at commands and boxes. The
 * emulator runs in a thread of its own, so its state is reached through run. To show that nothing
 * was sent, a case first calls flushLink and then looks for the command. cleanup takes the setup
 * down after each case, so that no state but the registry is carried on.
 */
#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "manager/actions/managerdeviceactions.h"
#include "manager/monitoring/monitoringwindows.h"
#include "manager/monitoring/simplemonitoringwindow.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/overview/managerdeviceentry.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/request/simplecommandrequest.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/metatypes.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/sync/syncmanagerbase.h"
#include "support/devicedatafixture.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/udpemulator.h"
#include "support/widgettestmain.h"

namespace DeviceActionsTest {

using Emu::EmulatedDevice;
using Emu::UdpEmulator;
using Reason = Pxa::AbstractRequest::FailureReason;

namespace {

// Passed to addDevice together with the device number 2; the tests find the device again by that
// number, not by this value.
constexpr quint32 Uid = 0xD1000002u;
// Command types, compared with byte 0 of a recorded command in commandsOf. DeviceDataType serves
// reads as well as writes, so a test that counts it has to tell the two apart by payload.
constexpr int EraseType = 0x07;
constexpr int DeviceDataType = 0x02;
constexpr int PresetListType = 0x03;
constexpr int RecallType = 0x04;
constexpr int PulseType = 0x09;
constexpr int RebootType = 0x0C;
constexpr int IdentifyType = 0x11;
// The default device name. The expected box texts below spell it out, so a change here has to be
// made in those rows too.
const QString Name = QStringLiteral("Stage Left");

// Takes ints so that values such as 0xFF can be listed without a narrowing error; the cast keeps
// the low eight bits. For example, bytes({4, 0, 0xFF, 0xFF}) gives the four bytes 04 00 FF FF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The PIN command as the device takes it: set-device-data mode 1, then the
// 14-byte entry of type 0x0E0A with its flags.
QByteArray pinPayload(int flags)
{
    // Five bytes plus eleven zeros make 16: two for the mode and 14 for the entry. The entry type
    // is written low byte first, and its second byte, 0x0E, equals the entry's length of 14. For
    // flags 10 the payload is 01 00 0A 0E 0A followed by zeros.
    return bytes({1, 0, 0x0A, 0x0E, flags}) + QByteArray(11, '\0');
}

} // namespace

} // namespace DeviceActionsTest

// Lets test data columns and QFETCH carry the button type. The macro specialises a Qt template and
// has to stand at global scope, which is why the namespace is closed before it and opened again
// after it.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace DeviceActionsTest {

// The manager's device actions against an emulated second-generation amplifier
// on 127.0.0.2, found by a real device manager and listed by the overview: each
// action goes from the entry's menu action to the device, and each failure to
// its box.
class TestDeviceActions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first case and cleanup after each case and each
    // data row, including those that failed.
    void initTestCase();
    void cleanup();

    // Qt Test pairs the slots by name: the one ending in _data fills a table, and its partner then
    // runs once for each row. Renaming one of a pair means renaming the other.
    void actionsReachTheDevice_data();
    void actionsReachTheDevice();
    void presetRecallReachesTheDevice();
    void returnToEncoderSettingReachesTheDevice_data();
    void returnToEncoderSettingReachesTheDevice();
    void questionsNotConfirmedSendNothing_data();
    void questionsNotConfirmedSendNothing();
    void rejectedRequestsShowTheirBox_data();
    void rejectedRequestsShowTheirBox();
    void failureReportsByReason_data();
    void failureReportsByReason();
    void requestFailureReportsByReason_data();
    void requestFailureReportsByReason();
    void syncFailureKinds_data();
    void syncFailureKinds();
    void runningRequestDisablesConflictingActions_data();
    void runningRequestDisablesConflictingActions();
    void resetToGenericFollowsFirmware_data();
    void resetToGenericFollowsFirmware();
    void resetToGenericWritesIdentityBlocks();
    void rowClickFollowsSyncAvailability_data();
    void rowClickFollowsSyncAvailability();
    void deviceNameIsEscapedInRichQuestion();
    void refreshAndFirmwareModeOfAnIpDevice();
    void dialogEntriesOpenTheirDialogs_data();
    void dialogEntriesOpenTheirDialogs();
    void monitorEntryShowsOneWindowPerDevice();

private:
    // Starts the emulated amplifier and waits until the overview lists it in step.
    Pxa::Device *startDevice(const char *firmware = "1.0.4.5", bool uiLocked = false, const QString &name = Name,
                             quint16 type = 176);
    // Returns whole commands with their 12-byte header, in the order in which the device recorded
    // them, counted from the start of the device and not from the last call.
    QList<QByteArray> commandsOf(int type) const;
    // The same commands with the header cut off; a command that has nothing after its header
    // yields an empty entry.
    QList<QByteArray> payloadsOf(int type) const;
    // Every command of the type, to every component, with the payload.
    bool received(int type, int component, const QByteArray &payload) const;
    // Sends an identify and waits for it on the device: whatever the program
    // queued before it has arrived by then.
    void flushLink(Pxa::Device *device);
    // The index is a ManagerDeviceEntry enumerator. Triggering a disabled QAction does nothing, so
    // a case that expects an effect also depends on the entry being enabled.
    QAction *action(Pxa::Device *device, int index) const { return m_model->actionOf(device, index); }

    // The one object that outlives a case: initTestCase creates it, and each startDevice hands its
    // raw pointer to the manager and to the model.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<LinkTimingGuard> m_timing;
    // Null until startDevice has run; commandsOf and what builds on it dereference it without a
    // check.
    std::unique_ptr<UdpEmulator> m_emu;
    std::unique_ptr<Pxl::DeviceManager> m_manager;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window, as startDevice sets that as its parent. After cleanup the pointer dangles
    // until the next startDevice assigns it, so it must not be used in between.
    DeviceOverviewModel *m_model = nullptr;
    // A child of m_window as well, with the same lifetime as the model it shows.
    QTableView *m_table = nullptr;
    ManagerDeviceActions *m_actions = nullptr;
    // Holds the guard, hence the double step (*m_prompter)->answer in the cases: the star reaches
    // the guard, and the arrow of the guard reaches the prompter.
    std::unique_ptr<RecordingPrompterGuard> m_prompter;
};

void TestDeviceActions::initTestCase()
{
    // Turns off debug output in all logging categories. Warnings still pass, which
    // refreshAndFirmwareModeOfAnIpDevice needs for the warning it expects.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    Pxl::registerMetaTypes();
    // Registering the pointer types lets queued signals and variants carry them.
    qRegisterMetaType<Pxa::Device *>();
    qRegisterMetaType<const ManagerDeviceEntry *>();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Also runs when startDevice gave up halfway or was not called at all, so each member may be null
// here. The order is close to the reverse of the one in startDevice, as later objects hold raw
// pointers to earlier ones.
void TestDeviceActions::cleanup()
{
    m_prompter.reset();
    // Deletes the model and the table too. The model was built with a raw pointer to the manager,
    // so the window has to go before the manager does.
    m_window.reset();
    // Null after failureReportsByReason, which works without a device, and after a startDevice
    // that failed before creating the manager.
    if (m_manager)
        m_manager->onAboutToQuit();
    m_manager.reset();
    // The emulator is dropped after the manager, so its port is served for as long as the manager
    // can still send to it.
    m_emu.reset();
    m_timing.reset();
}

// Returns nullptr at the first step that fails, and the caller checks this with QVERIFY(device).
// The check macros of Qt Test cannot be used in here, since on failure they return without a
// value.
Pxa::Device *TestDeviceActions::startDevice(const char *firmware, bool uiLocked, const QString &name, quint16 type)
{
    // Created before the emulator and the manager and dropped last in cleanup, so the timing holds
    // for the whole life of both.
    m_timing = std::make_unique<LinkTimingGuard>(Emu::EmulatedDeviceLink::quickTiming());
    m_emu = std::make_unique<UdpEmulator>();
    if (!m_emu->runInOwnThread())
        return nullptr;
    // Built here on the test thread; the lambda below captures it by reference and copies its
    // first entry into the answer of the emulated device.
    Pxa::DeviceData data = device(type, firmware, 1);
    data.setName(name);
    data.setFlag(Pxa::DeviceData::UiLocked, uiLocked);
    // Carries the outcome out of the lambda, which cannot return from startDevice itself. It is
    // read right after run, so this relies on run having finished the lambda by then.
    bool added = false;
    m_emu->run([&] {
        // The number 2 is what device(2) looks up in the rest of the tests.
        EmulatedDevice *d = m_emu->addDevice(2, Uid);
        if (!d)
            return;
        // Two zero bytes come first, then the raw entry with type, firmware, name and lock flag.
        // This answer is how those values reach the manager, so they have to be set in data before
        // this point.
        d->setAnswerPayload(DeviceDataType,
                            QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
        d->setReadData(0x03, QByteArray(4, '\0'));
        added = true;
    });
    if (!added)
        return nullptr;
    // Uses the port of the running emulator, so the emulator has to be up before the manager is
    // created.
    m_manager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, m_emu->port());
    m_window = std::make_unique<QWidget>();
    m_model = new DeviceOverviewModel(m_manager.get(), m_registry.get(), nullptr, m_window.get());
    // Makes the window the owner, so that m_window.reset() in cleanup deletes the model.
    m_model->setParent(m_window.get());
    m_table = new QTableView(m_window.get());
    m_table->setModel(m_model);
    m_actions = new ManagerDeviceActions(m_manager.get(), m_model, m_window.get());
    m_actions->connectSignals(m_table);
    // Installed before polling starts, so a box that comes up while the device is being found is
    // recorded as well and shows in the box counts of the cases.
    m_prompter = std::make_unique<RecordingPrompterGuard>();
    // The addresses to look at are set before polling starts, so the search is limited neither by
    // chance nor by what else is on the network.
    m_manager->ipExchanger()->setWatchlist(m_emu->addresses());
    m_manager->initIpPolling();
    // Runs the event loop while waiting, which the discovery needs to make progress. The 20
    // seconds are an upper limit: the wait ends as soon as the row appears.
    if (!QTest::qWaitFor([&] { return m_model->rowCount() == 1; }, 20000))
        return nullptr;
    Pxa::Device *found = m_model->deviceAt(0);
    // A listed device may still be reading its data. Waiting for InSync lets the start-up reads
    // finish, so that they do not mix with the commands a case counts later.
    Pxl::SyncManagerBase *sync = m_manager->syncManager(found);
    if (!sync || !QTest::qWaitFor([&] { return sync->combinedSyncState() == Pxl::AbstractSyncManager::InSync; },
                                  20000))
        return nullptr;
    return found;
}

// Copies the matching commands inside run, because the emulator thread may add to the list at any
// time. The result is a snapshot, so waiting cases have to call this again on every try.
QList<QByteArray> TestDeviceActions::commandsOf(int type) const
{
    QList<QByteArray> found;
    m_emu->run([&] {
        for (const QByteArray &c : m_emu->device(2)->commands()) {
            // Commands shorter than the 12-byte header are left out, which lets callers read byte
            // 10 and cut at byte 12 without a check of their own. The cast to quint8 matters for
            // values from 0x80 up, which a signed char would turn negative.
            if (c.size() >= 12 && quint8(c.at(0)) == type)
                found.append(c);
        }
    });
    return found;
}

// Keeps the order of arrival; resetToGenericWritesIdentityBlocks compares positions in this list
// to prove which block was written first.
QList<QByteArray> TestDeviceActions::payloadsOf(int type) const
{
    QList<QByteArray> payloads;
    for (const QByteArray &c : commandsOf(type))
        payloads.append(c.mid(12));
    return payloads;
}

// Searches everything recorded since the device started and compares the whole payload, so a
// longer or shorter command does not match. A hit does not tell when the command came; cases that
// care check for its absence first.
bool TestDeviceActions::received(int type, int component, const QByteArray &payload) const
{
    for (const QByteArray &c : commandsOf(type)) {
        // Byte 10 of the header is the component. The casts make 0xFF compare as 255 and not as
        // -1.
        if (quint8(c.at(10)) == component && c.mid(12) == payload)
            return true;
    }
    return false;
}

// Makes a check for absence meaningful: without it, a command that is still on its way would look
// like one that was not sent.
void TestDeviceActions::flushLink(Pxa::Device *device)
{
    // Read before sending, since earlier identifies are still in the record. The wait is for
    // exactly one more, so no other identify may be under way during the call.
    const int before = commandsOf(IdentifyType).size();
    auto *request = new Pxa::SimpleCommandRequest(device, [](Pxa::AbstractDeviceCommandFactory *factory) {
        return QList<Pxa::DeviceCommand>{factory->identify(255)};
    });
    request->send();
    QTRY_COMPARE_WITH_TIMEOUT(commandsOf(IdentifyType).size(), before + 1, 10000);
}

void TestDeviceActions::actionsReachTheDevice_data()
{
    // The values of each row must follow in the order of the columns and have exactly their types,
    // which Qt Test checks at run time. That is why enumerators are cast to int.
    QTest::addColumn<int>("actionIndex");
    QTest::addColumn<bool>("uiLocked");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("component");
    QTest::addColumn<QByteArray>("payload");

    // Erase selections: bits 0-2 in the first byte, bit 3 as the second.
    QTest::newRow("erase flash: selection 0")
        << int(ManagerDeviceEntry::EraseFlash) << false << QMessageBox::Yes << EraseType << 0xFF << bytes({0, 0, 0, 0});
    // Selection 8 has just bit 3 set, so the low bits give 0 and the second byte is 1.
    QTest::newRow("reset flash: selection 8")
        << int(ManagerDeviceEntry::ResetFlash) << false << QMessageBox::Yes << EraseType << 0xFF << bytes({0, 1, 0, 0});
    // Selection 10 is 8 + 2: the low bits give 2 in the first byte, and bit 3 gives 1 in the
    // second.
    QTest::newRow("reset audio state: selection 10") << int(ManagerDeviceEntry::ResetAudioState) << false
                                                     << QMessageBox::Ok << EraseType << 0xFF << bytes({2, 1, 0, 0});
    // Selection 12 is 8 + 4, which splits into 4 and 1 in the same way.
    QTest::newRow("erase custom controllers: selection 12") << int(ManagerDeviceEntry::EraseCustomControllers) << false
                                                            << QMessageBox::Ok << EraseType << 0xFF
                                                            << bytes({4, 1, 0, 0});
    // NoButton marks an action that asks no question; the test derives the expected number of
    // boxes from it.
    QTest::newRow("identify: component 255") << int(ManagerDeviceEntry::Identify) << false << QMessageBox::NoButton
                                             << IdentifyType << 0xFF << bytes({0, 0, 0, 0});
    QTest::newRow("reboot") << int(ManagerDeviceEntry::Reboot) << false << QMessageBox::NoButton << RebootType << 0xFF
                            << bytes({2, 0, 0, 0});
    QTest::newRow("remove PIN: flags 3") << int(ManagerDeviceEntry::RemovePin) << false << QMessageBox::Ok
                                         << DeviceDataType << 0xFF << pinPayload(3);
    // The two lock rows run the same action and differ in the state the device reports. Unlocked
    // leads to flags 10, which is 8 + 2, and locked leads to flags 2, so the bit of value 8 is
    // what locks.
    QTest::newRow("lock an unlocked screen: flags 10") << int(ManagerDeviceEntry::LockScreen) << false
                                                       << QMessageBox::NoButton << DeviceDataType << 0xFF
                                                       << pinPayload(10);
    QTest::newRow("unlock a locked screen: flags 2") << int(ManagerDeviceEntry::LockScreen) << true
                                                     << QMessageBox::NoButton << DeviceDataType << 0xFF << pinPayload(2);
}

void TestDeviceActions::actionsReachTheDevice()
{
    QFETCH(int, actionIndex);
    QFETCH(bool, uiLocked);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, type);
    QFETCH(int, component);
    QFETCH(QByteArray, payload);

    Pxa::Device *device = startDevice("1.0.4.5", uiLocked);
    QVERIFY(device);
    // Start-up traffic is in the record too, and device data reads share a type with the PIN
    // command. This makes sure that the match below comes from the action.
    QVERIFY(!received(type, component, payload));
    (*m_prompter)->answer = answer;
    // The question is asked and answered within trigger, so the answer has to be set before this
    // call.
    action(device, actionIndex)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(received(type, component, payload), 10000);
    // Successful requests are silent.
    QTRY_VERIFY_WITH_TIMEOUT(!m_actions->isBusy(device), 10000);
    // Counts the confirmation alone. A failure report would add a box: erase flash expects 1, and
    // a refused request would make it 2.
    const int questions = answer == QMessageBox::NoButton ? 0 : 1;
    QCOMPARE((*m_prompter)->boxes.size(), questions);
}

void TestDeviceActions::presetRecallReachesTheDevice()
{
    Pxa::Device *device = startDevice();
    QVERIFY(device);
    // No unsaved changes: no question.
    emit m_model->presetRecallRequested(device, Pxa::PresetInfoList::Index(3, false, 0));
    // Index(3, false, 0) arrives as 8, 3 in the second and third byte. With true as the second
    // argument the second byte grows by 2, so Index(5, true, 0) further down arrives as 10, 5.
    QTRY_VERIFY_WITH_TIMEOUT(received(RecallType, 0xFF, bytes({0, 8, 3, 0, 0, 0})), 10000);
    QVERIFY((*m_prompter)->boxes.isEmpty());

    // Unsaved changes: the discard question; Cancel sends nothing, Discard recalls.
    device->presetListSyncer->markActivePresetDirty();
    emit m_model->presetRecallRequested(device, Pxa::PresetInfoList::Index(5, true, 0));
    // No wait is needed, because the signal is handled before emit returns. The prompter still has
    // its initial answer here, which counts as not confirmed.
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    // A copy, so it stays valid when later boxes are added to the list.
    const RecordingPrompter::Box question = (*m_prompter)->boxes.first();
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.title, QStringLiteral("Discard Changes to Current Preseet?"));
    QCOMPARE(question.text,
             QStringLiteral("Switching Preset will irrevocably discard the unsaved changes made to the current preset."));
    QCOMPARE(question.acceptText, QStringLiteral("Switch Preset and Discard Changes"));
    QCOMPARE(question.parent.data(), m_window.get());
    // Pushes out whatever was queued, so that the absence of the recall on the next line is
    // certain and not just a matter of timing.
    flushLink(device);
    QVERIFY(!received(RecallType, 0xFF, bytes({0, 10, 5, 0, 0, 0})));

    (*m_prompter)->answer = QMessageBox::Ok;
    emit m_model->presetRecallRequested(device, Pxa::PresetInfoList::Index(5, true, 0));
    QTRY_VERIFY_WITH_TIMEOUT(received(RecallType, 0xFF, bytes({0, 10, 5, 0, 0, 0})), 10000);
}

void TestDeviceActions::returnToEncoderSettingReachesTheDevice_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("userPresets");
    // The column decides what the test expects: with true a question and a recall, with false
    // neither of them, even after the preset was marked dirty and the answer is Ok.
    QTest::newRow("beam steering: user presets over an encoder setting") << 273 << true;
    QTest::newRow("second-generation amplifier: no encoder setting") << 176 << false;
}

void TestDeviceActions::returnToEncoderSettingReachesTheDevice()
{
    QFETCH(int, type);
    QFETCH(bool, userPresets);
    Pxa::Device *device = startDevice("1.0.4.5", false, Name, quint16(type));
    QVERIFY(device);
    // Four bytes, while a recall of a preset has six, so received cannot take one for the other.
    const QByteArray payload = bytes({4, 0, 0xFF, 0xFF});
    QAction *back = action(device, ManagerDeviceEntry::ReturnToEncoderSetting);

    // Unsaved changes: Cancel in the discard question sends nothing.
    device->presetListSyncer->markActivePresetDirty();
    (*m_prompter)->answer = QMessageBox::Cancel;
    back->trigger();
    // The preset is dirty in both rows. For type 176 the entry has no effect at all, so there is
    // no discard question either.
    QCOMPARE((*m_prompter)->boxes.size(), userPresets ? 1 : 0);
    if (userPresets) {
        const RecordingPrompter::Box question = (*m_prompter)->boxes.first();
        QCOMPARE(question.title, QStringLiteral("Discard Changes to Current Preseet?"));
        QCOMPARE(question.text,
                 QStringLiteral("Returning to encoder setting discards all changes made to the current preset."));
        QCOMPARE(question.acceptText, QStringLiteral("Return to Encoder and Discard Changes"));
    }
    flushLink(device);
    QVERIFY(!received(RecallType, 0xFF, payload));

    (*m_prompter)->answer = QMessageBox::Ok;
    back->trigger();
    if (userPresets) {
        QTRY_VERIFY_WITH_TIMEOUT(received(RecallType, 0xFF, payload), 10000);
    } else {
        // Nothing can be waited for in this row. The flush sets a definite point after which the
        // recall would have to be in the record.
        flushLink(device);
        QVERIFY(!received(RecallType, 0xFF, payload));
        QVERIFY((*m_prompter)->boxes.isEmpty());
    }
}

void TestDeviceActions::questionsNotConfirmedSendNothing_data()
{
    QTest::addColumn<int>("actionIndex");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("acceptText");

    // Two styles of question are covered. Yes/No boxes have no accept text and are confirmed with
    // Yes; the others list Cancel as their one standard button, name the accepting button by text,
    // and are confirmed with Ok.
    const int yesNo = int(QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("erase flash, No") << int(ManagerDeviceEntry::EraseFlash) << QMessageBox::No << EraseType
                                     << int(QMessageBox::Question) << "Erase Flash" << "Erase all data on Stage Left?"
                                     << yesNo << QString();
    // Cancel is not among the buttons of a Yes/No box; it stands for closing the box. The action
    // must therefore go ahead on Yes and not merely stop on No.
    QTest::newRow("reset flash, closed") << int(ManagerDeviceEntry::ResetFlash) << QMessageBox::Cancel << EraseType
                                         << int(QMessageBox::Question) << "Reset Flash"
                                         << "Erase all user settings on Stage Left?" << yesNo << QString();
    QTest::newRow("reset audio state, Cancel")
        << int(ManagerDeviceEntry::ResetAudioState) << QMessageBox::Cancel << EraseType << int(QMessageBox::Question)
        << "Reset Audio State" << "Resetting audio state on Stage Left will lose all changes not saved to a preset."
        << int(QMessageBox::Cancel) << "Perform Reset";
    // The markup in this text makes it rich text, unlike the other questions, so the device name
    // has to be escaped in it; deviceNameIsEscapedInRichQuestion checks that.
    QTest::newRow("erase custom controllers, Cancel")
        << int(ManagerDeviceEntry::EraseCustomControllers) << QMessageBox::Cancel << EraseType
        << int(QMessageBox::Question) << "Erase Custom Controllers"
        << "Erase all Custom Controllers on Stage Left? This may leave the Custom Controllers in an incomplete state "
           "on other devices. Also, don't forget to <b>turn off all input signals</b>, as sudden changes in output "
           "level may occur."
        << int(QMessageBox::Cancel) << "Erase Them!";
    QTest::newRow("remove PIN, Cancel") << int(ManagerDeviceEntry::RemovePin) << QMessageBox::Cancel << DeviceDataType
                                        << int(QMessageBox::Question) << "Remove PIN Protection on \"Stage Left\"?"
                                        << "Make the device touchscreen accessible without any PIN on \"Stage Left\"."
                                        << int(QMessageBox::Cancel) << "Remove PIN";
    // The one question here with a warning icon. The name of type 135 is taken from the program,
    // so the row does not depend on how that type is called.
    QTest::newRow("reset to generic, No")
        << int(ManagerDeviceEntry::ResetToGeneric) << QMessageBox::No << EraseType << int(QMessageBox::Warning)
        << "Reset Device to Generic"
        << QStringLiteral("Erase all data on \"Stage Left\" and reset its type and model information to \"%1\"?")
               .arg(Pxl::deviceTypeName(135))
        << yesNo << QString();
}

void TestDeviceActions::questionsNotConfirmedSendNothing()
{
    QFETCH(int, actionIndex);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, type);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, buttons);
    QFETCH(QString, acceptText);

    Pxa::Device *device = startDevice();
    QVERIFY(device);
    // Device data reads share the type of the PIN command: only writes count.
    auto writes = [&] {
        // For types other than device data each command counts. For device data a payload of up to
        // 4 bytes is taken as a read and skipped, while a PIN command with its 16 bytes is
        // counted.
        int n = 0;
        for (const QByteArray &p : payloadsOf(type))
            n += type != DeviceDataType || p.size() > 4;
        return n;
    };
    // A count to compare with later, rather than an expected zero, as start-up may already have
    // produced commands of this type.
    const int before = writes();
    (*m_prompter)->answer = answer;
    action(device, actionIndex)->trigger();
    // Exactly one box: the question itself, with no report or second question after the refusal.
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    const RecordingPrompter::Box box = (*m_prompter)->boxes.first();
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.buttons), buttons);
    QCOMPARE(box.acceptText, acceptText);
    QCOMPARE(box.parent.data(), m_window.get());
    // No request was created, so the device must not be marked busy, which would leave its entries
    // disabled.
    QVERIFY(!m_actions->isBusy(device));
    // The identify sent here has a type that none of the rows count, so it does not disturb the
    // comparison.
    flushLink(device);
    QCOMPARE(writes(), before);
}

void TestDeviceActions::rejectedRequestsShowTheirBox_data()
{
    QTest::addColumn<int>("actionIndex");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("refusedType");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");

    // The device refuses with code 3 in all rows. Most reports print it as a number, those for the
    // reset to generic print the same code as BUSY, and the PIN and lock reports leave it out.
    const int ok = int(QMessageBox::Ok);
    const int close = int(QMessageBox::Close);
    QTest::newRow("erase flash") << int(ManagerDeviceEntry::EraseFlash) << QMessageBox::Yes << EraseType
                                 << int(QMessageBox::Warning) << "Error Erasing Flash"
                                 << "\"Stage Left\" rejected our request to erase the flash memory. (Error 3)" << ok;
    // Shares title and text with erase flash, so the box does not tell which of the two entries
    // was chosen.
    QTest::newRow("reset flash") << int(ManagerDeviceEntry::ResetFlash) << QMessageBox::Yes << EraseType
                                 << int(QMessageBox::Warning) << "Error Erasing Flash"
                                 << "\"Stage Left\" rejected our request to erase the flash memory. (Error 3)" << ok;
    QTest::newRow("erase custom controllers")
        << int(ManagerDeviceEntry::EraseCustomControllers) << QMessageBox::Ok << EraseType << int(QMessageBox::Warning)
        << "Error Erasing Custom Controllers"
        << "\"Stage Left\" rejected our request to erase the Custom Controllers. (Error 3)" << ok;
    QTest::newRow("reset audio state") << int(ManagerDeviceEntry::ResetAudioState) << QMessageBox::Ok << EraseType
                                       << int(QMessageBox::Warning) << "Error Resetting Audio State"
                                       << "\"Stage Left\" rejected our request to reset the audio state. (Error 3)"
                                       << ok;
    QTest::newRow("reset to generic: the code by name")
        << int(ManagerDeviceEntry::ResetToGeneric) << QMessageBox::Yes << EraseType << int(QMessageBox::Warning)
        << "Error Resetting Device To Generic"
        << "\"Stage Left\" rejected our request to erase the flash memory. (BUSY) Model information was left "
           "unchanged."
        << ok;
    // The erase goes through; the device refuses the model information that follows.
    QTest::newRow("reset to generic: model information")
        << int(ManagerDeviceEntry::ResetToGeneric) << QMessageBox::Yes << DeviceDataType << int(QMessageBox::Warning)
        << "Error Resetting Device To Generic"
        << "\"Stage Left\" rejected our request to reset the model information. (BUSY)" << ok;
    QTest::newRow("reboot") << int(ManagerDeviceEntry::Reboot) << QMessageBox::NoButton << RebootType
                            << int(QMessageBox::Critical) << "Failed Triggering Reboot"
                            << "\"Stage Left\" rejected our request to reboot. (Error 3)" << ok;
    QTest::newRow("identify") << int(ManagerDeviceEntry::Identify) << QMessageBox::NoButton << IdentifyType
                              << int(QMessageBox::Warning) << "Identify Device Failed"
                              << "\"Stage Left\" rejected our request to identify itself. (Error 3)" << close;
    QTest::newRow("remove PIN") << int(ManagerDeviceEntry::RemovePin) << QMessageBox::Ok << DeviceDataType
                                << int(QMessageBox::Critical) << "Remove PIN Protection failed on \"Stage Left\""
                                << "Failed to unset the PIN on \"Stage Left\":\nRequest rejected by device." << close;
    QTest::newRow("lock") << int(ManagerDeviceEntry::LockScreen) << QMessageBox::NoButton << DeviceDataType
                          << int(QMessageBox::Critical) << "Toggle UI Lock Failed on \"Stage Left\""
                          << "Failed to lock the device UI on \"Stage Left\":\nRequest rejected by device." << close;
}

void TestDeviceActions::rejectedRequestsShowTheirBox()
{
    QFETCH(int, actionIndex);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, refusedType);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, buttons);

    Pxa::Device *device = startDevice();
    QVERIFY(device);
    // Set after startDevice, because refusing device data from the beginning would also hit the
    // reads that bring the device in step.
    m_emu->run([&] { m_emu->device(2)->setRefusedTypes({refusedType}, 3); });
    (*m_prompter)->answer = answer;
    const int questions = answer == QMessageBox::NoButton ? 0 : 1;
    action(device, actionIndex)->trigger();
    // The confirmation question, if there is one, comes first and the report follows when the
    // refusal arrives, so the total is one more than the questions and the report is the last box.
    QTRY_COMPARE_WITH_TIMEOUT((*m_prompter)->boxes.size(), questions + 1, 10000);
    const RecordingPrompter::Box box = (*m_prompter)->boxes.last();
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.buttons), buttons);
    QCOMPARE(box.parent.data(), m_window.get());
    // A failed request has to release the device just as a finished one does, or its entries would
    // stay disabled.
    QTRY_VERIFY_WITH_TIMEOUT(!m_actions->isBusy(device), 10000);
}

void TestDeviceActions::failureReportsByReason_data()
{
    QTest::addColumn<QString>("report");
    // The values of FailureReason as the row names show them: 0 aborted, 1 rejected, 2 timed out,
    // 3 error. Reports of an abort or an error may print the value as technical reason, so
    // renumbering the enum would change texts.
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");

    const int ok = int(QMessageBox::Ok);
    const int close = int(QMessageBox::Close);
    const int warning = int(QMessageBox::Warning);
    const int critical = int(QMessageBox::Critical);
    QTest::newRow("erase flash, rejected") << "eraseFlash" << 1 << warning << "Error Erasing Flash"
                                           << "\"Amp <%2>\" rejected our request to erase the flash memory. (Error 7)"
                                           << ok;
    QTest::newRow("erase flash, timed out")
        << "eraseFlash" << 2 << warning << "Timeout Erasing Flash"
        << "We couldn't get an answer from \"Amp <%2>\" to our request to erase the flash memory." << ok;
    QTest::newRow("erase flash, aborted")
        << "eraseFlash" << 0 << critical << "Error Erasing Flash"
        << "Something went wrong while trying to erase flash on Amp <%2>. (technical reason #0). " << ok;
    QTest::newRow("erase flash, error") << "eraseFlash" << 3 << critical << "Error Erasing Flash"
                                        << "Something went wrong while trying to erase flash on Amp <%2>. (technical "
                                           "reason #3). "
                                        << ok;
    QTest::newRow("custom controllers, timed out")
        << "eraseCustomControllers" << 2 << warning << "Timeout Erasing Custom Controllers"
        << "We couldn't get an answer from \"Amp <%2>\" to our request to erase all Custom Controllers." << ok;
    QTest::newRow("custom controllers, aborted")
        << "eraseCustomControllers" << 0 << critical << "Error Erasing Custom Controllers"
        << "Something went wrong while trying to erase all Custom Controllers on Amp <%2>. (technical reason #0). "
        << ok;
    QTest::newRow("audio state, timed out")
        << "resetAudioState" << 2 << warning << "Timeout Resetting Audio State"
        << "We couldn't get an answer from \"Amp <%2>\" to our request to reset the audio state." << ok;
    QTest::newRow("audio state, error")
        << "resetAudioState" << 3 << critical << "Error Resetting Audio State"
        << "Something went wrong while trying to reset the audio state on Amp <%2>. (technical reason #3). " << ok;
    // The same code 7 that erase flash prints as a number appears by name in this report.
    QTest::newRow("generic, rejected: the code's name")
        << "resetToGeneric" << 1 << warning << "Error Resetting Device To Generic"
        << "\"Amp <%2>\" rejected our request to erase the flash memory. (SYNC_LOST) Model information was left "
           "unchanged."
        << ok;
    QTest::newRow("generic, timed out")
        << "resetToGeneric" << 2 << warning << "Timeout Resetting Device To Generic"
        << "We couldn't get an answer from \"Amp <%2>\" to our request to erase the flash memory. Model information "
           "was left unchanged."
        << ok;
    QTest::newRow("generic, aborted") << "resetToGeneric" << 0 << critical << "Error Resetting Device To Generic"
                                      << "Something went wrong while trying to erase flash on Amp <%2>. (technical "
                                         "reason #0). Model information was left unchanged."
                                      << ok;
    // The PIN and lock reports word the reason itself after a line break and show no code, and
    // they are critical even for a timeout.
    QTest::newRow("remove PIN, timed out") << "removePin" << 2 << critical << "Remove PIN Protection failed on \"Amp <%2>\""
                                           << "Failed to unset the PIN on \"Amp <%2>\":\nRequest timed out." << close;
    QTest::newRow("remove PIN, aborted") << "removePin" << 0 << critical << "Remove PIN Protection failed on \"Amp <%2>\""
                                         << "Failed to unset the PIN on \"Amp <%2>\":\nThe request has been aborted."
                                         << close;
    QTest::newRow("unlock, timed out") << "unlock" << 2 << critical << "Toggle UI Lock Failed on \"Amp <%2>\""
                                       << "Failed to unlock the device UI on \"Amp <%2>\":\nRequest timed out." << close;
    QTest::newRow("lock, error") << "lock" << 3 << critical << "Toggle UI Lock Failed on \"Amp <%2>\""
                                 << "Failed to lock the device UI on \"Amp <%2>\":\nError processing request." << close;
}

// The reports of the maintenance requests with what they kept of the device;
// a name with markup and a placeholder of its own stays as it is in these
// plain texts.
void TestDeviceActions::failureReportsByReason()
{
    QFETCH(QString, report);
    QFETCH(int, reason);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, buttons);

    // A guard of its own, since startDevice is not called here and m_prompter stays null.
    RecordingPrompterGuard prompter;
    QWidget window;
    DeviceOverviewModel *none = nullptr;
    // Neither a manager nor a model is needed: the reports work from the name, code and reason
    // they are given, so they can still be shown after the device is gone.
    ManagerDeviceActions actions(nullptr, none, &window);
    // Chained calls of arg would break on this name. Filling it into "%1 (Error %2)" gives "Amp
    // <%2> (Error %2)", and filling in 7 next replaces both places, so the name would come out as
    // "Amp <7>".
    const QString name = QStringLiteral("Amp <%2>");
    // Given to each report that accepts a code, but expected in the text just for reason 1; with
    // the other reasons it must not show up.
    const Pxa::DeviceErrorCode code(7);
    // The last branch takes both lock and unlock and passes on which one it is, so a new report
    // name needs a branch of its own before it.
    if (report == QLatin1String("eraseFlash"))
        actions.showEraseFlashFailure(name, code, reason);
    else if (report == QLatin1String("eraseCustomControllers"))
        actions.showEraseCustomControllersFailure(name, code, reason);
    else if (report == QLatin1String("resetAudioState"))
        actions.showResetAudioStateFailure(name, code, reason);
    else if (report == QLatin1String("resetToGeneric"))
        actions.showResetToGenericFailure(name, code, reason);
    else if (report == QLatin1String("removePin"))
        actions.showRemovePinFailure(name, reason);
    else
        actions.showToggleLockFailure(name, report == QLatin1String("unlock"), reason);
    QCOMPARE(prompter->boxes.size(), 1);
    const RecordingPrompter::Box box = prompter->boxes.first();
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.buttons), buttons);
    // The parent is the window given to the constructor, here the local one and not m_window.
    QCOMPARE(box.parent.data(), &window);
}

void TestDeviceActions::requestFailureReportsByReason_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");

    const int ok = int(QMessageBox::Ok);
    const int close = int(QMessageBox::Close);
    const int warning = int(QMessageBox::Warning);
    const int critical = int(QMessageBox::Critical);
    QTest::newRow("identify, timed out") << "identify" << 2 << warning << "Identify Device Timeout"
                                         << "We couldn't get an answer from \"Stage Left\" to our request to identify "
                                            "itself."
                                         << close;
    QTest::newRow("identify, aborted") << "identify" << 0 << critical << "Identify Device Failed"
                                       << "Something strange happened while trying to identify \"Stage Left\". It "
                                          "probably didn't work (technical reason #0). Please contact our support team."
                                       << close;
    QTest::newRow("reboot, timed out") << "reboot" << 2 << warning << "Reboot Command Timed Out"
                                       << "Received no answer from \"Stage Left\" to our request to reboot." << ok;
    QTest::newRow("reboot, aborted") << "reboot" << 0 << critical << "Application Error while Triggering Reboot"
                                     << "An unexpected error occurred. Our request to reboot \"Stage Left\" probably "
                                        "didn't have any effect (technical reason #0). "
                                     << ok;
    // The request of the test has no error code, and the report then shows 65535, which is 0xFFFF.
    QTest::newRow("recall, rejected without code")
        << "recall" << 1 << warning << "Preset Recall Failed"
        << "\"Stage Left\" rejected our request to recall the preset. (Error 65535)" << ok;
    QTest::newRow("recall, timed out") << "recall" << 2 << warning << "Preset Recall Failed"
                                       << "We couldn't get an answer from \"Stage Left\" to our preset recall request."
                                       << ok;
    QTest::newRow("recall, error") << "recall" << 3 << critical << "Preset Recall Failed"
                                   << "Oops! Looks like there is an application error. The preset recall on \"Stage "
                                      "Left\" probably didn't work (technical reason #3). Please contact support."
                                   << ok;
    QTest::newRow("input, timed out") << "input" << 2 << warning << "Input Switch Failed"
                                      << "We couldn't get an answer from \"Stage Left\" to our request to switch the "
                                         "input."
                                      << ok;
    QTest::newRow("input, aborted") << "input" << 0 << critical << "Input Switch Failed"
                                    << "The input switch on \"Stage Left\" failed for a technical reason (technical "
                                       "reason #0). Please contact our support team."
                                    << ok;
}

// The reports that read the device from the failed request.
void TestDeviceActions::requestFailureReportsByReason()
{
    QFETCH(QString, report);
    QFETCH(int, reason);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, buttons);

    Pxa::Device *device = startDevice();
    QVERIFY(device);
    // A request that was never sent: it has no error code.
    Pxa::SimpleCommandRequest request(device, [](Pxa::AbstractDeviceCommandFactory *) {
        return QList<Pxa::DeviceCommand>();
    });
    // Test data holds the reason as int, so it is turned back into the enum here.
    const auto why = Reason(reason);
    // Three reports are called directly. The input report is reached through the signal of the
    // model, so that row also covers the connection between model and actions.
    if (report == QLatin1String("identify"))
        m_actions->showIdentifyFailure(&request, why);
    else if (report == QLatin1String("reboot"))
        m_actions->showRebootFailure(&request, why);
    else if (report == QLatin1String("recall"))
        m_actions->showPresetRecallFailure(&request, why);
    else
        emit m_model->setInputFailed(&request, why);
    // The reports appear within the call, so the request on the stack is still alive while they
    // read the device from it.
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    const RecordingPrompter::Box box = (*m_prompter)->boxes.first();
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.buttons), buttons);
    QCOMPARE(box.parent.data(), m_window.get());
}

void TestDeviceActions::syncFailureKinds_data()
{
    // The number in each row name is the SyncFail value that the test casts back. Kinds 3 to 5
    // leave the reason out of the text, while the other kinds with a box put it into words.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("0 select input, timed out") << 0 << 2 << "Failed Selecting Input"
                                               << "An error occurred when trying to select input: Request timed out.";
    QTest::newRow("1 set name, rejected") << 1 << 1 << "Failed Setting Name"
                                          << "An error occurred when trying to set name: Request rejected by device.";
    QTest::newRow("2 master gain, error") << 2 << 3 << "Failed Sending Master Gain"
                                          << "An error occurred when trying to send Master Gain: Error processing "
                                             "request.";
    QTest::newRow("3 user preset: the device") << 3 << 2 << "Failed Uploading User Preset"
                                               << "The preset could not be uploaded to Stage Left.";
    QTest::newRow("4 imported preset") << 4 << 1 << "Failed Uploading Imported Preset"
                                       << "The preset could not be uploaded to Stage Left.";
    QTest::newRow("5 base preset") << 5 << 0 << "Failed Uploading Imported Preset"
                                   << "The base preset could not be obtained from \"Stage Left\".";
    QTest::newRow("6 recall, aborted") << 6 << 0 << "Failed Recalling Preset"
                                       << "An error occurred when trying to recall preset: The request has been "
                                          "aborted.";
    QTest::newRow("7 new preset") << 7 << 2 << "Failed Recalling New Preset"
                                  << "An error occurred when trying to recall the new preset: Request timed out.";
    // An empty title stands for no box at all: a kind without a text of its own is passed over
    // silently.
    QTest::newRow("8 unknown: nothing") << 8 << 2 << QString() << QString();
}

void TestDeviceActions::syncFailureKinds()
{
    QFETCH(int, kind);
    QFETCH(int, reason);
    QFETCH(QString, title);
    QFETCH(QString, text);

    Pxa::Device *device = startDevice();
    QVERIFY(device);
    // Emitted in place of the manager, which reaches each kind without having to provoke the
    // failure on the device.
    emit m_manager->syncFailed(device, Pxl::SyncFail(kind), Reason(reason));
    if (title.isEmpty()) {
        QVERIFY((*m_prompter)->boxes.isEmpty());
        return;
    }
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    const RecordingPrompter::Box box = (*m_prompter)->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Unlike the reports of the menu actions, this box has no parent window.
    QVERIFY(!box.parent);
}

void TestDeviceActions::runningRequestDisablesConflictingActions_data()
{
    QTest::addColumn<bool>("refused");
    // Both ways in which a request can end, since the entries have to come back after either of
    // them.
    QTest::newRow("finished") << false;
    QTest::newRow("failed") << true;
}

void TestDeviceActions::runningRequestDisablesConflictingActions()
{
    QFETCH(bool, refused);
    Pxa::Device *device = startDevice();
    QVERIFY(device);
    if (refused)
        m_emu->run([&] { m_emu->device(2)->setRefusedTypes({EraseType}, 3); });
    const QList<int> conflicting{ManagerDeviceEntry::Identify,       ManagerDeviceEntry::Reboot,
                                 ManagerDeviceEntry::EraseFlash,     ManagerDeviceEntry::ResetFlash,
                                 ManagerDeviceEntry::ResetAudioState, ManagerDeviceEntry::EraseCustomControllers,
                                 ManagerDeviceEntry::ResetToGeneric, ManagerDeviceEntry::RemovePin,
                                 ManagerDeviceEntry::LockScreen,     ManagerDeviceEntry::ReturnToEncoderSetting};
    // The state before the request is recorded and not assumed to be enabled: an entry that this
    // device does not offer has to be disabled again afterwards and must not be switched on by the
    // end of the request.
    QList<bool> wanted;
    for (int index : conflicting)
        wanted.append(action(device, index)->isEnabled());
    // Without this, a disabled entry would make the trigger below do nothing.
    QVERIFY(action(device, ManagerDeviceEntry::EraseFlash)->isEnabled());

    (*m_prompter)->answer = QMessageBox::Yes;
    action(device, ManagerDeviceEntry::EraseFlash)->trigger();
    // From here to the next wait the event loop does not run, so the end of the request cannot be
    // handled in between and the checks see the busy state.
    QVERIFY(m_actions->isBusy(device));
    for (int index : conflicting)
        QVERIFY2(!action(device, index)->isEnabled(), qPrintable(QString::number(index)));
    // Showing information does not conflict with a running request, so blocking has to be limited
    // to the listed entries.
    QVERIFY(action(device, ManagerDeviceEntry::DeviceInfo)->isEnabled());
    // The overview refreshing the entry meanwhile does not bring them back.
    m_model->onDeviceDataChanged(device);
    // A refresh works out the enabled state anew, so it has to take the running request into
    // account as well.
    QVERIFY(!action(device, ManagerDeviceEntry::EraseFlash)->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!m_actions->isBusy(device), 10000);
    QList<bool> after;
    for (int index : conflicting)
        after.append(action(device, index)->isEnabled());
    QCOMPARE(after, wanted);
    // One box for the question, and a second one with the failure report if the device refused.
    QCOMPARE((*m_prompter)->boxes.size(), refused ? 2 : 1);
}

void TestDeviceActions::resetToGenericFollowsFirmware_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("supported");
    QTest::newRow("1.0.3.11") << "1.0.3.11" << false;
    QTest::newRow("1.0.3.12") << "1.0.3.12" << true;
    QTest::newRow("1.0.4.0") << "1.0.4.0" << false;
    QTest::newRow("1.0.4.4") << "1.0.4.4" << false;
    QTest::newRow("1.0.4.5") << "1.0.4.5" << true;
}

void TestDeviceActions::resetToGenericFollowsFirmware()
{
    QFETCH(QString, firmware);
    QFETCH(bool, supported);
    // The temporary byte array lives until the end of this statement, which is long enough because
    // startDevice uses the pointer only during the call.
    Pxa::Device *device = startDevice(firmware.toLatin1().constData());
    QVERIFY(device);
    // Checked directly as well as through the box, so a wrong decision can be told apart from a
    // wrong text.
    QCOMPARE(ManagerDeviceActions::supportsGenericReset(device), supported);
    (*m_prompter)->answer = QMessageBox::No;
    action(device, ManagerDeviceEntry::ResetToGeneric)->trigger();
    // One box either way: the question if the firmware supports the reset, and the hint to update
    // if it does not.
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    const RecordingPrompter::Box box = (*m_prompter)->boxes.first();
    if (supported) {
        QCOMPARE(box.title, QStringLiteral("Reset Device to Generic"));
    } else {
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Firmware Update Needed"));
        QCOMPARE(box.text,
                 QStringLiteral("The firmware currently installed on \"Stage Left\" does not support this feature."));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

void TestDeviceActions::resetToGenericWritesIdentityBlocks()
{
    Pxa::Device *device = startDevice();
    QVERIFY(device);
    // Copied before the reset is triggered, so the expected block is built from the values the
    // device had beforehand.
    QByteArray entry(device->deviceData().firstEntry(), Pxa::DeviceData::EntrySize);
    (*m_prompter)->answer = QMessageBox::Yes;
    action(device, ManagerDeviceEntry::ResetToGeneric)->trigger();

    // The model information cleared: name and second text empty, model id
    // 0xFFFF, no optional value.
    QByteArray vendorBlock = bytes({1, 0, 0x04, 50}) + QByteArray(24, '\0') + bytes({0xFF, 0xFF, 0, 0, 0, 0})
        + QByteArray(18, '\0');
    // Then the generic type 135 (0x0087) with the device's vendor 1, the
    // hardware options (bytes 22-25) and the word at 8 copied from its entry.
    QByteArray extension = bytes({1, 0, 0x02, 18}) + entry.mid(22, 4) + bytes({0x87, 0x00}) + entry.mid(8, 2)
        + bytes({1}) + QByteArray(7, '\0');
    // Both blocks are two mode bytes plus an entry whose second byte is its length: 4 + 24 + 6 +
    // 18 = 52 is 2 + 50, and 4 + 4 + 2 + 2 + 1 + 7 = 20 is 2 + 18. The extension is written last,
    // so once it is there the erase and the first block can be checked without waiting.
    QTRY_VERIFY_WITH_TIMEOUT(payloadsOf(DeviceDataType).contains(extension), 10000);
    const QList<QByteArray> erases = payloadsOf(EraseType);
    QCOMPARE(erases.size(), 1);
    QCOMPARE(erases.first(), bytes({0, 0, 0, 0}));
    const QList<QByteArray> writes = payloadsOf(DeviceDataType);
    // indexOf gives -1 for a block that is not in the list, and -1 would pass the order check on
    // the next line, so presence is checked first.
    QVERIFY(writes.indexOf(vendorBlock) >= 0);
    QVERIFY(writes.indexOf(vendorBlock) < writes.indexOf(extension));
    QTRY_VERIFY_WITH_TIMEOUT(!m_actions->isBusy(device), 10000);
    // Only the question: the erase and both writes together count as one action and succeed
    // without a report.
    QCOMPARE((*m_prompter)->boxes.size(), 1);
}

void TestDeviceActions::rowClickFollowsSyncAvailability_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("takesOver");
    QTest::addColumn<int>("questions");
    // Only an agreed take-over sends a forced pulse. Retrying needs no consent, and with No the
    // click has no effect.
    QTest::newRow("may take over, agreed") << int(DeviceOverviewModel::MayTakeOver) << QMessageBox::Ok << true << 1;
    QTest::newRow("may take over, declined")
        << int(DeviceOverviewModel::MayTakeOver) << QMessageBox::Cancel << false << 1;
    QTest::newRow("may retry") << int(DeviceOverviewModel::MayRetry) << QMessageBox::NoButton << false << 0;
    QTest::newRow("no") << int(DeviceOverviewModel::No) << QMessageBox::NoButton << false << 0;
}

// The click reads the row's sync availability and sync manager; a small
// model carries them so that every case is reached with the real manager.
void TestDeviceActions::rowClickFollowsSyncAvailability()
{
    QFETCH(int, available);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, takesOver);
    QFETCH(int, questions);

    Pxa::Device *device = startDevice();
    QVERIFY(device);
    Pxl::SyncManagerBase *sync = m_manager->syncManager(device);
    QStandardItemModel rows(1, 1);
    // The value is stored with its enum type, as a reader asking for SyncAvailable would not
    // necessarily accept a plain int.
    rows.setData(rows.index(0, 0), QVariant::fromValue(DeviceOverviewModel::SyncAvailable(available)),
                 DeviceOverviewModel::SyncAvailableRole);
    // Stored as a QObject pointer, the type named explicitly, so that the variant holds the base
    // type and not SyncManagerBase.
    rows.setData(rows.index(0, 0), QVariant::fromValue<QObject *>(sync), DeviceOverviewModel::SyncManagerRole);
    // The overview's own row of a device in step offers nothing.
    QCOMPARE(m_model->index(0, 0).data(DeviceOverviewModel::SyncAvailableRole).value<DeviceOverviewModel::SyncAvailable>(),
             DeviceOverviewModel::No);
    // The preset list counts as out of step: a resync reads it again.
    const int presetList = Pxl::AbstractSyncManager::PresetList;
    // A resync reads demanded categories, so with an undemanded one the wait for InSync below
    // would prove nothing.
    QVERIFY(sync->isCategoryDemanded(presetList));
    // Changes the state on the manager's side alone; the device is not involved, so a return to
    // InSync has to come from a new read.
    sync->setCategorySyncState(presetList, Pxl::AbstractSyncManager::OutOfSync);
    const int listReads = commandsOf(PresetListType).size();

    auto forcedPulses = [&] {
        // Other pulses are recorded under the same type. Those counted here have 1 as their second
        // payload byte, and the size check keeps at(1) within the payload.
        int n = 0;
        for (const QByteArray &p : payloadsOf(PulseType))
            n += p.size() > 1 && p.at(1) == 1;
        return n;
    };
    const int pulsesBefore = forcedPulses();
    (*m_prompter)->answer = answer;
    // Called directly with an index of the small model, as the table of the window shows the real
    // one.
    m_actions->onDeviceTableClicked(rows.index(0, 0));
    QCOMPARE((*m_prompter)->boxes.size(), questions);
    if (questions) {
        QCOMPARE((*m_prompter)->boxes.first().title, QStringLiteral("Take Over Connection to \"Stage Left\""));
        QCOMPARE((*m_prompter)->boxes.first().parent.data(), m_window.get());
    }
    if (takesOver)
        QTRY_COMPARE_WITH_TIMEOUT(forcedPulses(), pulsesBefore + 1, 10000);
    // A retry and an agreed take-over both end in a resync, which shows in the restored state and
    // in new reads of the preset list. The reads are compared with greater than, since reading the
    // list may take more than one command.
    if (available == DeviceOverviewModel::MayRetry || takesOver) {
        QTRY_COMPARE_WITH_TIMEOUT(sync->categorySyncState(presetList), Pxl::AbstractSyncManager::InSync, 10000);
        QVERIFY(commandsOf(PresetListType).size() > listReads);
    } else {
        // Here nothing may have happened, so the link is flushed before state, reads and pulses
        // are compared with their earlier values.
        flushLink(device);
        QCOMPARE(sync->categorySyncState(presetList), Pxl::AbstractSyncManager::OutOfSync);
        QCOMPARE(commandsOf(PresetListType).size(), listReads);
        QCOMPARE(forcedPulses(), pulsesBefore);
    }
}

void TestDeviceActions::deviceNameIsEscapedInRichQuestion()
{
    // A device that calls itself by a name with markup.
    Pxa::Device *device = startDevice("1.0.4.5", false, QStringLiteral("<i>Amp</i> & Co"));
    QVERIFY(device);
    // The name itself is kept unescaped; the escaping belongs to the one text that is shown as
    // rich text.
    QCOMPARE(device->displayName(), QStringLiteral("<i>Amp</i> & Co"));

    (*m_prompter)->answer = QMessageBox::Cancel;
    action(device, ManagerDeviceEntry::EraseCustomControllers)->trigger();
    QCOMPARE((*m_prompter)->boxes.size(), 1);
    // Each special character turns into its entity, so < becomes &lt; and & becomes &amp;. The
    // check stops after the name, as the rest of the question is compared in
    // questionsNotConfirmedSendNothing.
    QVERIFY((*m_prompter)->boxes.first().text.startsWith(
        QStringLiteral("Erase all Custom Controllers on &lt;i&gt;Amp&lt;/i&gt; &amp; Co? ")));
}

void TestDeviceActions::refreshAndFirmwareModeOfAnIpDevice()
{
    Pxa::Device *device = startDevice();
    QVERIFY(device);
    // Over the network the switch to firmware upload mode has no port to use.
    QTest::ignoreMessage(QtWarningMsg, "switch to fwu: Device is offline.");
    // The expected warning is the check here: Qt Test fails a case in which an announced message
    // does not arrive.
    action(device, ManagerDeviceEntry::SwitchToFirmwareUpload)->trigger();

    // A forced resync reads every demanded category again, even in step.
    Pxl::SyncManagerBase *sync = m_manager->syncManager(device);
    // Created before the trigger, so that state changes that happen within the trigger are caught
    // too.
    QSignalSpy states(sync, &Pxl::AbstractSyncManager::linkStateChanged);
    action(device, ManagerDeviceEntry::ForceResync)->trigger();
    // The device is in step to begin with, so waiting for InSync alone would pass even if nothing
    // happened. This asks for a sign that the resync began: it is running now, or the link state
    // has already changed.
    QVERIFY(sync->combinedSyncState() == Pxl::AbstractSyncManager::Syncing || !states.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(sync->combinedSyncState(), Pxl::AbstractSyncManager::InSync, 10000);
    QVERIFY((*m_prompter)->boxes.isEmpty());
}

void TestDeviceActions::dialogEntriesOpenTheirDialogs_data()
{
    QTest::addColumn<int>("entry");
    // Compared with the class name from the meta-object, which includes the namespace, as in the
    // last row.
    QTest::addColumn<QString>("dialogClass");
    QTest::newRow("device info") << int(ManagerDeviceEntry::DeviceInfo) << "DeviceInfoDialog";
    QTest::newRow("model info") << int(ManagerDeviceEntry::EditModelInfo) << "ModelInfoDialog";
    QTest::newRow("vendor data") << int(ManagerDeviceEntry::SendVendorData) << "VendorDataDialog";
    QTest::newRow("vendor id") << int(ManagerDeviceEntry::ChangeVendorId) << "VendorIdDialog";
    QTest::newRow("PIN") << int(ManagerDeviceEntry::SetPin) << "Ovu::SetPasswordDialog";
}

// Each dialog entry runs its dialog modally with the window as parent; the
// user closes it with Escape and nothing reaches the device.
void TestDeviceActions::dialogEntriesOpenTheirDialogs()
{
    QFETCH(int, entry);
    QFETCH(QString, dialogClass);
    Pxa::Device *device = startDevice();
    QVERIFY(device);
    QAction *menuAction = action(device, entry);
    QVERIFY(menuAction);
    QVERIFY(menuAction->isVisible());
    const int erasesBefore = commandsOf(EraseType).size();

    // Stays empty if no modal dialog is found, which makes the comparison at the end fail.
    QString seenClass;
    QWidget *seenParent = nullptr;
    // Has to be armed before the trigger, which does not return while the dialog is open. The
    // timer then fires in the dialog's own event loop, and the captured locals are still alive
    // because the function is waiting in trigger.
    QTimer::singleShot(0, this, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seenClass = QString::fromLatin1(modal->metaObject()->className());
        seenParent = modal->parentWidget();
        // The row name becomes part of the picture's name with its spaces replaced, so "device
        // info" gives deviceactions_device_info.
        SAVE_SCREENSHOT(modal, QStringLiteral("deviceactions_") + QString(QTest::currentDataTag()).replace(' ', '_'));
        // Closes the dialog and thereby ends its event loop; without it the trigger would not
        // return and the test would hang.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    menuAction->trigger();
    QCOMPARE(seenClass, dialogClass);
    QCOMPARE(seenParent, m_window.get());
    QCOMPARE(commandsOf(EraseType).size(), erasesBefore);
}

void TestDeviceActions::monitorEntryShowsOneWindowPerDevice()
{
    Pxa::Device *device = startDevice();
    QVERIFY(device);
    action(device, ManagerDeviceEntry::Monitor)->trigger();
    SimpleMonitoringWindow *window = m_actions->monitoringWindows()->window(device);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->parentWidget(), m_window.get());
    // Closing only hides the window. The pointer is used again below, so the window must not
    // delete itself on close.
    window->close();
    action(device, ManagerDeviceEntry::Monitor)->trigger();
    // The same pointer shows that the second trigger brought back the existing window and did not
    // create another one for the device.
    QCOMPARE(m_actions->monitoringWindows()->window(device), window);
    QVERIFY(window->isVisible());
}

} // namespace DeviceActionsTest

using DeviceActionsTest::TestDeviceActions;

// Supplies the main function for the class, which the using declaration above makes known outside
// its namespace. The .moc file included next contains the meta-object code that Q_OBJECT needs for
// a class declared in a .cpp file; without it the program would not link.
HALCYRA_WIDGET_TEST_MAIN(TestDeviceActions)
#include "tst_deviceactions.moc"
