/*
 * Drives one custom controller through the manager window with simulated mouse and key input, and
 * after the steps reads back what the devices store. init() builds the window over two in-process
 * mock amplifiers and one amplifier emulated over UDP, and cleanup() takes all of it apart. The
 * test function is one chain: the creator's design, the syncer, the controller ids and the saved
 * file left by one stage feed the next, so its stages cannot be reordered. The emulated amplifier
 * lives in the emulator's thread, so its state is reached through the emulator's run(), while the
 * mock amplifiers are read directly. Changes reach the devices asynchronously, which is why the
 * checks mostly poll with a timeout.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QState>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <qwt_plot_canvas.h>

#include <memory>
#include <optional>
#include <vector>

#include "common/editors/delay192editor.h"
#include "common/plots/eqgui.h"
#include "common/plots/eqmarker.h"
#include "common/utils/uiscaler.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "cuscon/controls/ctldelay.h"
#include "common/plots/eqmodelrowfilter.h"
#include "common/models/eqtablemodel.h"
#include "pxa/dsp/biquadparam.h"
#include "cuscon/controls/ctleq.h"
#include "cuscon/controls/ctlgain.h"
#include "cuscon/controls/ctlmute.h"
#include "cuscon/controls/tabwidget.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "cuscon/runtime/cusconmainwindow.h"
#include "cuscon/submission/cuscondefinitionsubmitdialog.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "manager/window/managercusconactions.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/livecmd.h"
#include "pxa/preset/dpreset.h"
#include "pxl/cuscon/cusconfile.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/amp2rigs.h"
#include "support/devicedatafixture.h"
#include "support/emulatedcusconstore.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/managerwindowrig.h"
#include "support/popupmenus.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/udpemulator.h"
#include "support/widgettestmain.h"

namespace ManagerCusConFlowTest {

using Pxl::Cus::DeviceSyncer;
using Pxl::Cus::OverviewModel;

namespace {

// Given to the emulated amplifier in init(), then used as the key to find it in the device manager
// and expected among the connections of the designed controls.
constexpr quint32 EmulatedUid = 0xD0000002u;
// Outputs 0 to 3 of an amplifier are routed by routedChannels() and checked later for the mute.
constexpr int ChannelCount = 4;
// Controls in the order they are designed.
enum Ctl { GainCtl = 0, MuteCtl = 1, DelayCtl = 2, EqCtl = 3 };

// Each of the four inputs feeds its own output: every channel is in use.
void routedChannels(Pxa::DPreset &preset)
{
    // Output n takes input n, so output 2 gets an input-ref of 2.
    for (int n = 0; n < ChannelCount; ++n)
        preset.setValue(Pxl::outputAddr(n).child(QStringLiteral("input-ref")), n);
}

// Searches the whole subtree below parent for an object of type T with this object name. It gives
// null when nothing matches, so the names passed here have to stay equal to the object names set
// in the windows.
template<typename T> T *child(const QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Keeps the order of the controls, so comparing the result with a string list checks their
// sequence as well as their names.
QStringList controlNames(const Pxa::CusConDefinition &definition)
{
    QStringList names;
    for (const Pxa::CusConCtlDefinition &control : definition.controls())
        names << QString::fromUtf8(control.name);
    return names;
}

} // namespace

// A custom controller's life in the manager window, driven as a user drives
// it, over two demo amplifiers and one emulated amplifier on loopback:
// designed in the creator, installed through the submission dialog, listed in
// the table, operated in its runtime window, saved to a file, erased, loaded
// from the file and installed again, and replaced by a changed design.
class TestManagerCusConFlow : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test function, and init() and cleanup() around each
    // test function.
    void initTestCase();
    void init();
    void cleanup();
    void designOperateSaveEraseLoadAndReplace();

private:
    // The order is fixed: first demo amplifier, second demo amplifier, emulated amplifier.
    QList<Pxa::Device *> devices() const;
    Pxa::Device *emulatedDevice() const;
    // The controllers that each demo amplifier and the emulated one store, by name.
    QList<QByteArray> storedOnDemo(int n) const;
    QList<QByteArray> storedOnEmulated() const;
    // An empty optional means that the device does not store the controller at all, as opposed to
    // storing it with other values.
    std::optional<Pxa::CusConValues> demoValues(int n, const QByteArray &id) const;
    std::optional<Pxa::CusConValues> emulatedValues(const QByteArray &id) const;
    std::optional<Pxa::CusConDefinition> emulatedDefinition(const QByteArray &id) const;
    // Stricter than the mere presence of id: a further controller on one of the devices makes it
    // false. noDeviceHolds() in contrast ignores other controllers.
    bool everyDeviceHoldsOnly(const QByteArray &id) const;
    bool noDeviceHolds(const QByteArray &id) const;
    // Waits until every device has the control's value (from the controller).
    bool valueReachedEveryDevice(DeviceSyncer *syncer, int ctl) const;

    // In the creator: a control of the type and name over every channel offered.
    void addConnectedControl(CusConCreatorWindow *creator, int type, const QString &name);
    // Runs the submission dialog from the button to its end and closes it.
    void installThrough(CusConCreatorWindow *creator, QPushButton *button, const QStringList &states);
    QTableView *cusConTable() const;
    void showCusConTable();
    // Null when no push button appears in the row's menu cell within five seconds.
    QPushButton *rowMenuButton(int row) const;

    // Set up once for the whole run and lent by init() to the window's services, the mock builder
    // and the emulated store.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
    std::unique_ptr<LinkTimingGuard> m_timing;
    std::unique_ptr<Emu::UdpEmulator> m_emulator;
    // Filled and changed in the emulator's thread, so the test reads it inside m_emulator->run().
    std::shared_ptr<EmulatedCusConStore> m_store;
    // Serves as the window's data folder and also receives the file that the test saves; the
    // directory is deleted with this object.
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ZorManagerWindow> m_window;
    // Owns the demo amplifiers. The device manager gets bare pointers to them, so the window has
    // to be destroyed before this vector is cleared.
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_amps;
    // Object names of the submission dialog's states in the order they were entered;
    // installThrough() empties it before each run of the dialog.
    QStringList m_states;
};

void TestManagerCusConFlow::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestManagerCusConFlow"));
    // If this check fails, QtTest runs no test function, so init() can use the registry without
    // testing it.
    QVERIFY(setUpManagerWindowTests(m_registry, m_silentPort));
}

// The order of the steps counts: the emulator must be running before the window is given its port,
// and the amplifiers can join only once the window has a device manager.
void TestManagerCusConFlow::init()
{
    PxaGui::UiScaler::setScaleFactor(1.0);
    QSettings().clear();
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());

    // The emulated amplifier "Amp E" on 127.0.0.2 runs the routed preset and
    // keeps the controllers it is given.
    // Nothing is lost on the way: a busy machine must neither make the device
    // resend nor count it as gone while the test thread waits for a processor.
    m_timing = std::make_unique<LinkTimingGuard>(Emu::EmulatedDeviceLink::steadyTiming());
    m_emulator = std::make_unique<Emu::UdpEmulator>();
    QVERIFY(m_emulator->runInOwnThread());
    // The preset is turned into its binary form here, before the emulator's thread is involved,
    // and handed over below as read data.
    const QByteArray image =
        m_registry->binaryConverter()->binaryFromPreset(*shapedAmp2Preset(*m_registry, routedChannels));
    bool added = false;
    // The lambda writes to locals of init() by reference and they are read straight afterwards, so
    // this relies on run() returning after the lambda has finished. A QVERIFY inside would leave
    // just the lambda, hence the flag that is checked outside.
    m_emulator->run([&] {
        // The 2 is the number under which the mute check later asks the emulator for this device
        // again.
        Emu::EmulatedDevice *d = m_emulator->addDevice(2, EmulatedUid);
        if (!d)
            return;
        Pxa::DeviceData data = ::device(176, "1.2.0.0");
        data.setName(QStringLiteral("Amp E"));
        // The answer is two zero bytes followed by one device entry of EntrySize bytes, which
        // carries the name set above. QByteArray copies those bytes, so data may go out of scope
        // with the lambda.
        d->setAnswerPayload(0x02, QByteArray(2, '\0') + QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize));
        d->setReadData(0x03, QByteArray(4, '\0'));
        d->setReadData(0x06, image);
        // The store is shared between the emulated device and the test, which later looks into it
        // to see what was really installed.
        m_store = EmulatedCusConStore::attach(d, *m_registry, *m_registry->binaryConverter());
        added = true;
    });
    QVERIFY(added);

    ManagerServices services = loopbackManagerServices(m_registry.get(), m_emulator->port());
    services.dataFolder = m_data->path();
    m_window = std::make_unique<ZorManagerWindow>(services);
    m_window->deviceManager()->ipExchanger()->setWatchlist(m_emulator->addresses());

    // The demo amplifiers "Amp A" and "Amp B" run the same routing.
    Pxl::MockDeviceBuilder builder(m_registry.get());
    // The same device type number as in the emulated amplifier's data above.
    builder.setDeviceTypeId(176);
    for (const QString &name : {QStringLiteral("Amp A"), QStringLiteral("Amp B")}) {
        builder.setName(name);
        // One builder makes both amplifiers; just the name changes between the two calls.
        m_amps.push_back(builder.build());
        m_amps.back()->setResponseDelay(1);
        static_cast<Pxl::Amp2MockDevice *>(m_amps.back().get())
            ->setLivePreset(*shapedAmp2Preset(*m_registry, routedChannels));
        m_window->deviceManager()->addDevice(m_amps.back().get());
    }
    // Two rows come from the amplifiers added above, the third appears when the manager has found
    // the emulated one over the network, hence the long timeout.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->deviceOverviewModel()->rowCount(), 3, 30000);
    // The list is built once for the loop, so this has to follow the wait for three rows: an
    // emulated device that was still null at that moment would stay null through its whole wait.
    for (Pxa::Device *d : devices())
        QTRY_VERIFY_WITH_TIMEOUT(d && d->isOnline(), 10000);
}

// Takes things apart in dependency order. The window goes first because its device manager holds
// bare pointers to the demo amplifiers and talks to the emulator, then the amplifiers, the
// emulator and its store. The timing guard stays in force until both ends of the link are gone.
// m_window is still null if init() stopped before creating it, hence the test.
void TestManagerCusConFlow::cleanup()
{
    if (m_window)
        m_window->deviceManager()->onAboutToQuit();
    m_window.reset();
    m_amps.clear();
    m_emulator.reset();
    m_store.reset();
    m_timing.reset();
    m_data.reset();
    QSettings().clear();
}

Pxa::Device *TestManagerCusConFlow::emulatedDevice() const
{
    // Gives null while the manager has no device under this uid.
    return m_window->deviceManager()->devices().value(EmulatedUid);
}

QList<Pxa::Device *> TestManagerCusConFlow::devices() const
{
    return {m_amps.at(0).get(), m_amps.at(1).get(), emulatedDevice()};
}

// The demo amplifiers were built in the test thread, so their store is read directly. The
// static_cast makes no check at run time: it relies on the device type set in init() giving an
// Amp2MockDevice.
QList<QByteArray> TestManagerCusConFlow::storedOnDemo(int n) const
{
    QList<QByteArray> ids;
    for (const auto &e : static_cast<Pxl::Amp2MockDevice *>(m_amps.at(size_t(n)).get())->cusCons().entries())
        ids << e.first;
    return ids;
}

// The ids are copied into a local list within the emulator's thread, so nothing refers to the
// store once run() is back.
QList<QByteArray> TestManagerCusConFlow::storedOnEmulated() const
{
    QList<QByteArray> ids;
    m_emulator->run([&] {
        for (const auto &e : m_store->entries)
            ids << e.first;
    });
    return ids;
}

std::optional<Pxa::CusConValues> TestManagerCusConFlow::demoValues(int n, const QByteArray &id) const
{
    const auto &entries = static_cast<Pxl::Amp2MockDevice *>(m_amps.at(size_t(n)).get())->cusCons().entries();
    const auto it = entries.find(id);
    if (it == entries.end())
        return std::nullopt;
    // An entry maps the id to a pair of definition and values; this is the values half, and the
    // end of the test reads the definition half.
    return it->second.second;
}

// The pointer from find() is used just inside the lambda, where the store cannot change underneath
// it. The values are copied out there, and an unknown id leaves the optional empty.
std::optional<Pxa::CusConValues> TestManagerCusConFlow::emulatedValues(const QByteArray &id) const
{
    std::optional<Pxa::CusConValues> values;
    m_emulator->run([&] {
        if (const EmulatedCusConStore::Entry *entry = m_store->find(id))
            values = entry->values;
    });
    return values;
}

std::optional<Pxa::CusConDefinition> TestManagerCusConFlow::emulatedDefinition(const QByteArray &id) const
{
    std::optional<Pxa::CusConDefinition> definition;
    m_emulator->run([&] {
        if (const EmulatedCusConStore::Entry *entry = m_store->find(id))
            definition = entry->definition;
    });
    return definition;
}

bool TestManagerCusConFlow::everyDeviceHoldsOnly(const QByteArray &id) const
{
    // Whole lists are compared, so a device passes with exactly one entry. While a replacement is
    // under way, a device holding both the old and the new id does not equal the list with the new
    // one, and neither does an empty device.
    const QList<QByteArray> only{id};
    return storedOnDemo(0) == only && storedOnDemo(1) == only && storedOnEmulated() == only;
}

bool TestManagerCusConFlow::noDeviceHolds(const QByteArray &id) const
{
    return !storedOnDemo(0).contains(id) && !storedOnDemo(1).contains(id)
        && !storedOnEmulated().contains(id);
}

// Polls for up to 20 seconds. A round succeeds when the syncer reports its values in step and both
// demo amplifiers and the emulated one store the same value for the control. Being in step is not
// enough by itself, since the point is to compare with what the devices really keep.
bool TestManagerCusConFlow::valueReachedEveryDevice(DeviceSyncer *syncer, int ctl) const
{
    const QByteArray id = syncer->id();
    QString missing;
    const bool reached = QTest::qWaitFor(
        [&] {
            if (syncer->valueState() != Pxl::Cus::InSync) {
                missing = QStringLiteral("the controller's values are not in step (state %1)").arg(int(syncer->valueState()));
                return false;
            }
            // Read again in each round, so the devices are compared with the controller's present
            // value and not with one from the start of the wait.
            const QVariant wanted = syncer->values().ctlValues.value(ctl).value;
            const std::optional<Pxa::CusConValues> a = demoValues(0, id);
            const std::optional<Pxa::CusConValues> b = demoValues(1, id);
            const std::optional<Pxa::CusConValues> e = emulatedValues(id);
            const auto holds = [&](const std::optional<Pxa::CusConValues> &v) {
                // A device without the controller counts as lacking the value. value() instead of
                // at() lets a list that is still too short yield a default entry to compare, where
                // at() would assert.
                return v && v->ctlValues.value(ctl).value == wanted;
            };
            QStringList lacking;
            if (!holds(a))
                lacking << QStringLiteral("demo 1");
            if (!holds(b))
                lacking << QStringLiteral("demo 2");
            if (!holds(e))
                lacking << QStringLiteral("emulated");
            // Rewritten in each round, so after a timeout it describes the last one. If the second
            // demo amplifier and the emulated one lag behind a value of 5, it reads "demo 2,
            // emulated lack the value 5".
            missing = QStringLiteral("%1 lack the value %2").arg(lacking.join(QStringLiteral(", ")), wanted.toString());
            return lacking.isEmpty();
        },
        20000);
    // The caller's QVERIFY can report just that the function returned false; this line tells which
    // control and which devices were behind.
    if (!reached)
        qWarning("control %d: %s", ctl, qPrintable(missing));
    return reached;
}

// Has to return void, because the QtTest macros inside leave the function with a plain return. The
// creator must already be visible to take the clicks and keys.
void TestManagerCusConFlow::addConnectedControl(CusConCreatorWindow *creator, int type, const QString &name)
{
    // The control type is used directly as the index in the box, so the order of the box's entries
    // has to match the numbering of the types.
    child<QComboBox>(creator, "controlTypeBox")->setCurrentIndex(type);
    auto *edit = child<QLineEdit>(creator, "controlNameEdit");
    // Typing then replaces whatever name the field holds instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, name);
    QTest::mouseClick(child<QPushButton>(creator, "addControlButton"), Qt::LeftButton);
    // The new control is selected and its editor page shows the channels.
    auto *stack = child<QStackedWidget>(creator, "controlDefinitionStack");
    // Looked up after the click and from the current page, because the page shown depends on the
    // control just added and another page may have a button of the same name.
    auto *addAll = stack->currentWidget()->findChild<QPushButton *>(QStringLiteral("addAllButton"));
    QVERIFY(addAll);
    QTRY_VERIFY_WITH_TIMEOUT(addAll->isEnabled(), 10000);
    // The emulated amplifier's channels are offered once its preset has been
    // read, which on a loaded machine may come after the demo ones'.
    auto *channels = stack->currentWidget()->findChild<QTableView *>(QStringLiteral("channelsTable"));
    QVERIFY(channels);
    // Looks through the text of all cells, so the check does not depend on the column in which the
    // device name stands.
    const auto offersAmpE = [channels] {
        const QAbstractItemModel *model = channels->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                if (model->index(row, column).data().toString().contains(QLatin1String("Amp E")))
                    return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(offersAmpE(), 10000);
    // Clicked after the wait above, so that the emulated amplifier's channels are on offer too.
    // Without them the later check that the controls connect all three devices would fail.
    QTest::mouseClick(addAll, Qt::LeftButton);
}

// The list of states has to name each one entered, from the first to "done", in order: an
// additional, repeated or missing state fails the comparison. The states are recorded by the
// connections made at the start of the test function.
void TestManagerCusConFlow::installThrough(CusConCreatorWindow *creator, QPushButton *button,
                                           const QStringList &states)
{
    CusConDefinitionSubmitDialog *dialog = creator->submitDialog();
    // Emptied before the click, since the click already leads into "query", the first state
    // expected.
    m_states.clear();
    QTRY_VERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(dialog->currentStateName(), QStringLiteral("query"));
    QTest::mouseClick(child<QPushButton>(dialog, "qpOkButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->currentStateName(), QStringLiteral("done"), 20000);
    // Joined into one string, so that a mismatch prints both sequences in full.
    QCOMPARE(m_states.join(QLatin1Char(' ')), states.join(QLatin1Char(' ')));
    QTest::mouseClick(child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
    // Closing the dialog is expected to hide the creator as well. Waiting for it here keeps the
    // next stage from taking the still open creator for the one it has just asked for.
    QTRY_VERIFY(!creator->isVisible());
}

QTableView *TestManagerCusConFlow::cusConTable() const
{
    return m_window->findChild<QTableView *>(QStringLiteral("cusconTableView"));
}

void TestManagerCusConFlow::showCusConTable()
{
    auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tableTabs"));
    QVERIFY(tabs);
    QWidget *tab = m_window->findChild<QWidget *>(QStringLiteral("cusConTab"));
    // The click position is derived from the page's own index, so the test does not depend on
    // where the tab stands in the bar.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(tab)).center());
    QCOMPARE(tabs->currentWidget(), tab);
}

// The buttons are widgets set on cells of the table and may appear later than the row itself,
// hence the wait before the widget is taken.
QPushButton *TestManagerCusConFlow::rowMenuButton(int row) const
{
    QTableView *table = cusConTable();
    const QModelIndex index = table->model()->index(row, OverviewModel::MenuColumn);
    if (!QTest::qWaitFor([&] { return table->indexWidget(index); }, 5000))
        return nullptr;
    return qobject_cast<QPushButton *>(table->indexWidget(index));
}

void TestManagerCusConFlow::designOperateSaveEraseLoadAndReplace()
{
    // Stands in for the user at file dialogs and message boxes and records them. The answer has to
    // be set before the action that asks, as the stages below do.
    RecordingPrompterGuard prompter;
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    showCusConTable();
    CusConCreatorWindow *creator = m_window->customControllerActions()->creator();
    // Connected once to the creator's one dialog, so all three installations of this test are
    // recorded in m_states.
    for (QState *state : creator->submitDialog()->findChildren<QState *>())
        connect(state, &QState::entered, this, [this, state] { m_states << state->objectName(); });
    auto *createButton = m_window->findChild<QPushButton *>(QStringLiteral("cusConCreateButton"));
    QVERIFY(createButton);

    // Design: gain, mute, delay and EQ over the channels of all three amplifiers.
    QVERIFY(pickFromButtonMenu(createButton, QStringLiteral("New Controller")));
    QTRY_VERIFY(creator->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(creator));
    // The pointer is used again after loading from the file, so it must be the same field
    // throughout the test; the same holds for the design model below.
    auto *name = child<QLineEdit>(creator, "controllerNameEdit");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Stage"));
    addConnectedControl(creator, Pxa::Gain, QStringLiteral("Level"));
    addConnectedControl(creator, Pxa::Mute, QStringLiteral("Silence"));
    addConnectedControl(creator, Pxa::Delay, QStringLiteral("Wait"));
    addConnectedControl(creator, Pxa::EqParametric, QStringLiteral("Tone"));
    const Pxl::Cus::DefinitionModel *design = creator->definitionModel();
    QCOMPARE(design->rowCount(), 4);
    const std::unique_ptr<Pxa::CusConDefinition> designed = design->definition(QStringLiteral("Stage"), Qt::green);
    for (int ctl = 0; ctl < 4; ++ctl) {
        // A set, because a control connects several channels and the uid of their device would
        // otherwise appear repeatedly.
        QSet<quint32> connected;
        for (const Pxa::CusConConnection &c : designed->controls().at(ctl).connections)
            connected.insert(c.deviceUniqueId);
        // Written in hexadecimal for the failure message, where the emulated amplifier shows as
        // d0000002.
        QStringList uids;
        for (quint32 uid : connected)
            uids << QString::number(uid, 16);
        QVERIFY2(connected == (QSet<quint32>{m_amps.at(0)->uniqueId(), m_amps.at(1)->uniqueId(), EmulatedUid}),
                 qPrintable(QStringLiteral("control %1 connects %2").arg(ctl).arg(uids.join(QLatin1Char(' ')))));
    }
    const QString deviceList = child<QLineEdit>(creator, "devicesListEdit")->text();
    for (Pxa::Device *d : devices())
        QVERIFY2(deviceList.contains(d->displayName()), qPrintable(deviceList));
    QPushButton *ok = child<QPushButton>(creator, "okButton");
    QTRY_VERIFY(ok->isEnabled());
    QCOMPARE(ok->text(), QStringLiteral("Create Controller"));
    SAVE_SCREENSHOT(creator, QStringLiteral("manager_cuscon_flow_creator"));

    // Install on the three amplifiers; the table lists it once, ready.
    installThrough(creator, ok, {"query", "installing", "submittingValues", "done"});
    OverviewModel *overview = m_window->cusConOverviewModel();
    QTRY_COMPARE(overview->rowCount(), 1);
    DeviceSyncer *syncer = overview->entry(0)->controller();
    QVERIFY(syncer);
    // Kept as a copy, because the id is still needed after the erase, when the syncer is no longer
    // used.
    const QByteArray firstId = syncer->id();
    QCOMPARE(overview->index(0, OverviewModel::NameColumn).data().toString(), QStringLiteral("Stage"));
    QTRY_COMPARE_WITH_TIMEOUT(syncer->definitionState(), Pxl::Cus::Complete, 10000);
    QCOMPARE(overview->index(0, OverviewModel::StatusColumn).data().toString(), QStringLiteral("Ready (3 Device(s))"));
    QVERIFY(everyDeviceHoldsOnly(firstId));
    QCOMPARE(emulatedDefinition(firstId)->controls().size(), 4);
    const QModelIndex toggle = overview->index(0, OverviewModel::ControllerColumn);
    // The widget may exist before the table has laid it out. Waiting until its centre lies inside
    // the cell makes sure that the screenshot and the click find it in its place.
    QTRY_VERIFY(cusConTable()->indexWidget(toggle)
                && cusConTable()->visualRect(toggle).contains(cusConTable()->indexWidget(toggle)->geometry().center()));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("manager_cuscon_flow_table"));

    // The runtime window from the row's button: each change reaches every device.
    QTest::mouseClick(qobject_cast<QPushButton *>(cusConTable()->indexWidget(toggle)), Qt::LeftButton);
    // A QPointer becomes null when the window is destroyed, which is how the test later sees that
    // erasing the controller closed it.
    QPointer<CusConMainWindow> runtime = m_window->customControllerActions()->runtimeWindow(syncer);
    QVERIFY(runtime);
    QVERIFY(QTest::qWaitForWindowExposed(runtime.data()));
    CusConUI::TabWidget *panel = runtime->panel();
    QTRY_VERIFY(panel->control(EqCtl));
    QTRY_VERIFY_WITH_TIMEOUT(panel->controlsEnabled(), 10000);
    // The values must be in step before the first change; otherwise a value still arriving from a
    // device could pass for the effect of the key press below.
    QTRY_COMPARE_WITH_TIMEOUT(syncer->valueState(), Pxl::Cus::InSync, 10000);

    auto *gain = qobject_cast<CusConUI::CtlGain *>(panel->control(GainCtl));
    QVERIFY(gain);
    QTRY_VERIFY(gain->slider()->isEnabled());
    // Just a difference from this value is expected, so the check does not depend on the size of
    // the slider's page step.
    const QVariant gainBefore = syncer->values().ctlValues.at(GainCtl).value;
    gain->slider()->setFocus();
    QTest::keyClick(gain->slider(), Qt::Key_PageUp);
    QTRY_VERIFY(syncer->values().ctlValues.at(GainCtl).value != gainBefore);
    QVERIFY(valueReachedEveryDevice(syncer, GainCtl));

    auto *delay = qobject_cast<CusConUI::CtlDelay *>(panel->control(DelayCtl));
    QVERIFY(delay);
    PxaGui::Delay192Editor *delayEditor = delay->editor();
    // The editor itself converts 10.0 from the unit it shows, so the expected raw value fits
    // whichever unit is set. The check for more than zero rules out a comparison that a delay of
    // zero would meet.
    const quint32 wait = delayEditor->fromShown(10.0, delayEditor->unit());
    QVERIFY(wait > 0);
    delayEditor->valueBox()->selectAll();
    QTest::keyClicks(delayEditor->valueBox(), QStringLiteral("10"));
    // The delay is looked for after Return, which ends the typed entry; the digits by themselves
    // may pass through an intermediate value such as 1.
    QTest::keyClick(delayEditor->valueBox(), Qt::Key_Return);
    QTRY_COMPARE(syncer->values().ctlValues.at(DelayCtl).value.toUInt(), wait);
    QVERIFY(valueReachedEveryDevice(syncer, DelayCtl));

    // Mute lives in the devices' presets: the demo amplifiers mute their
    // outputs, the emulated one is sent the muted outputs.
    auto *mute = qobject_cast<CusConUI::CtlMute *>(panel->control(MuteCtl));
    QVERIFY(mute);
    QTRY_VERIFY(mute->button()->isEnabled());
    QTest::mouseClick(mute->button(), Qt::LeftButton);
    QTRY_COMPARE(syncer->values().ctlValues.at(MuteCtl).value, QVariant::fromValue(Pxa::Muted));
    for (const auto &amp : m_amps) {
        for (int n = 0; n < ChannelCount; ++n)
            QTRY_VERIFY(static_cast<Pxl::Amp2MockDevice *>(amp.get())
                            ->livePreset()
                            ->value(Pxl::outputAddr(n).child(QStringLiteral("mute")))
                            .toBool());
    }
    // The manager's side of the emulated amplifier: its live preset is the state from which the
    // expected records below are built.
    auto *emulatedSync =
        qobject_cast<Pxl::SyncManagerAmp2 *>(m_window->deviceManager()->syncManager(emulatedDevice()));
    QVERIFY(emulatedSync);
    // Copies the received payloads in the emulator's thread and searches them in the test thread.
    // It looks for the record anywhere in a payload, so other data may stand before or after it.
    const auto sentToEmulated = [this](const QByteArray &record) {
        QList<QByteArray> payloads;
        m_emulator->run([&] { payloads = m_emulator->device(2)->payloadsOfType(0x01, 16); });
        for (const QByteArray &payload : payloads) {
            if (payload.contains(record))
                return true;
        }
        return false;
    };
    for (int n = 0; n < ChannelCount; ++n) {
        const Pxa::TIAddr output = Pxl::outputAddr(n).child(QStringLiteral("mute"));
        // Must come before the next wait: the expected record is built from this preset and would
        // otherwise describe an output that is not muted yet.
        QTRY_VERIFY(emulatedSync->livePreset()->value(output).toBool());
        QTRY_VERIFY(sentToEmulated(Pxa::liveValueRecord(output, *emulatedSync->livePreset(), false).bytes));
    }

    // The EQ on its own page: the first band's marker dragged up and to the right.
    QTabBar *pages = panel->tabBar();
    // The EQ is expected on the second page, index 1; the gain, mute and delay were used before on
    // the page shown first.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
    QCOMPARE(panel->currentIndex(), 1);
    auto *eq = qobject_cast<CusConUI::CtlEq *>(panel->control(EqCtl));
    QVERIFY(eq);
    EqGui *plot = eq->plot();
    QTRY_VERIFY(!plot->markers().isEmpty() && plot->markers().first()->isVisible());
    EqMarker *marker = plot->markers().first();
    const QVariant eqBefore = syncer->values().ctlValues.at(EqCtl).value;
    // The mouse events go to the native window and Qt passes them on to the widget under the
    // pointer, so positions on the plot's canvas have to be converted to window coordinates first.
    QWindow *screen = runtime->windowHandle();
    const auto at = [plot, &runtime](const QPoint &canvasPoint) {
        return plot->canvas()->mapTo(runtime.data(), canvasPoint);
    };
    const QPoint from = marker->position();
    // The y axis of widget coordinates points down, so -30 moves up. From a marker at (100, 80)
    // the drag passes (115, 65) and ends at (130, 50).
    const QPoint to = from + QPoint(30, -30);
    // Starts away from the marker, so that the next move really enters it. The button is pressed
    // once the plot names the marker as active.
    QTest::mouseMove(screen, at(QPoint(1, 1)));
    QTest::mouseMove(screen, at(from));
    QTRY_COMPARE(plot->activeMarker(), marker);
    QTest::mousePress(screen, Qt::LeftButton, {}, at(from));
    QTest::mouseMove(screen, at(from + QPoint(15, -15)));
    QTest::mouseMove(screen, at(to));
    QTest::mouseRelease(screen, Qt::LeftButton, {}, at(to));
    QTRY_VERIFY(syncer->values().ctlValues.at(EqCtl).value != eqBefore);
    QVERIFY(valueReachedEveryDevice(syncer, EqCtl));

    // Then the first band's type, chosen in the EQ table: a click opens its value list.
    QTableView *table = eq->table();
    const QModelIndex type = table->model()->index(0, EqTableModel::TypeColumn);
    // Kept to choose the key below and to recognise the change afterwards.
    const int typeBefore = type.data(EqValueRole).toInt();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(type).center());
    // The list is created by the click as a child of the table's viewport, so it can be looked up
    // just now.
    auto *typeList = table->viewport()->findChild<QComboBox *>();
    QVERIFY(typeList);
    // The key must lead to a different entry. Allpass12 is treated as the end of the list, where
    // Down would change nothing, so from there the selection goes up.
    QTest::keyClick(typeList, typeBefore == Pxa::Allpass12 ? Qt::Key_Up : Qt::Key_Down);
    const auto firstBandType = [&] {
        return syncer->values().ctlValues.at(EqCtl).value.value<Pxa::CusConEqValue>().bands().at(0).eqType;
    };
    QTRY_VERIFY(firstBandType() != typeBefore);
    QVERIFY(valueReachedEveryDevice(syncer, EqCtl));
    settleForScreenshot(runtime.data());
    SAVE_SCREENSHOT(runtime.data(), QStringLiteral("manager_cuscon_flow_runtime"));

    // Saved to a file from the row's menu.
    const QString file = m_data->path() + QStringLiteral("/stage.hycd");
    // The answer has no suffix while the expected file is stage.hycd, so this also checks that
    // saving adds the suffix.
    prompter->fileAnswer = m_data->path() + QStringLiteral("/stage");
    QVERIFY(pickFromButtonMenu(rowMenuButton(0), QStringLiteral("Save to file...")));
    QTRY_VERIFY(QFile::exists(file));
    // Saving must not have raised a message box. The empty list also makes the count of one after
    // the erase stand for that question alone.
    QVERIFY(prompter->boxes.isEmpty());
    {
        const Pxl::Cus::CusConFileContent saved = Pxl::Cus::loadCusConFile(file);
        QVERIFY(saved.first);
        QCOMPARE(saved.first->id(), firstId);
        QVERIFY(saved.second);
        // The file carries the values along with the definition: the delay typed above has to come
        // back as the same raw number.
        QCOMPARE(saved.second->ctlValues.at(DelayCtl).value.toUInt(), wait);
    }

    // Erased from the row's menu after the question: gone from every device,
    // from the table and with it the runtime window.
    prompter->answer = QMessageBox::Ok;
    QVERIFY(pickFromButtonMenu(rowMenuButton(0), QStringLiteral("Erase Custom Controller")));
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.at(0).title, QStringLiteral("Erasing Custom Controller"));
    QTRY_VERIFY_WITH_TIMEOUT(noDeviceHolds(firstId), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(overview->rowCount(), 0, 10000);
    // True once the QPointer has been cleared, which means that the window was deleted and not
    // merely hidden.
    QTRY_VERIFY(!runtime);

    // Loaded from the file through the create button's menu and installed again.
    prompter->fileAnswer = file;
    QVERIFY(pickFromButtonMenu(createButton, QStringLiteral("Load from File")));
    QTRY_VERIFY(creator->isVisible());
    QCOMPARE(prompter->fileDialogs.last().caption, QStringLiteral("Create new Custom Controller from File..."));
    QCOMPARE(name->text(), QStringLiteral("Stage"));
    QCOMPARE(design->rowCount(), 4);
    // A design from a file is not tied to an installed controller, so the creator offers to create
    // a new one; the clone further down does have such a tie.
    QVERIFY(!creator->trackedSyncer());
    QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), 10000);
    installThrough(creator, ok, {"query", "installing", "submittingValues", "done"});
    QTRY_COMPARE(overview->rowCount(), 1);
    syncer = overview->entry(0)->controller();
    QVERIFY(syncer);
    // Installed anew: the same design under a fresh id.
    const QByteArray loadedId = syncer->id();
    QTRY_COMPARE_WITH_TIMEOUT(syncer->definitionState(), Pxl::Cus::Complete, 10000);
    QCOMPARE(overview->index(0, OverviewModel::NameColumn).data().toString(), QStringLiteral("Stage"));
    QCOMPARE(overview->index(0, OverviewModel::StatusColumn).data().toString(), QStringLiteral("Ready (3 Device(s))"));
    QVERIFY(everyDeviceHoldsOnly(loadedId));
    const QStringList original{QStringLiteral("Level"), QStringLiteral("Silence"), QStringLiteral("Wait"),
                               QStringLiteral("Tone")};
    QCOMPARE(controlNames(syncer->definition()), original);
    // The names are compared twice, in the manager's syncer and in the definition stored by the
    // emulated amplifier, so a loss on the way to the device shows up.
    QCOMPARE(controlNames(*emulatedDefinition(loadedId)), original);

    // Replaced by a changed design from its clone: the gain renamed, the
    // delay dropped and a second gain added.
    QVERIFY(pickFromButtonMenu(rowMenuButton(0), QStringLiteral("Clone for Editing...")));
    QTRY_VERIFY(creator->isVisible());
    // The clone remembers the controller it came from, which is what the replace button acts on.
    QCOMPARE(creator->trackedSyncer(), syncer);
    QPushButton *replace = child<QPushButton>(creator, "replaceCusConButton");
    QVERIFY(replace->isVisible());
    QCOMPARE(replace->text(), QStringLiteral("Replace \"Stage\""));
    auto *list = child<QTableView>(creator, "controlsList");
    const QModelIndex levelName = design->index(GainCtl, Pxl::Cus::DefinitionModel::NameColumn);
    // The clicks below need the rectangles of the list's cells, which are dependable once the
    // window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(creator));
    // The row is chosen first, then its name double-clicked.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(levelName).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(levelName).center());
    QLineEdit *rename = nullptr;
    // The assignment stands inside the condition so that the lookup is repeated in each round
    // until the cell's editor exists; rename then points to it.
    QTRY_VERIFY((rename = list->viewport()->findChild<QLineEdit *>()) && rename->isVisible());
    rename->selectAll();
    QTest::keyClicks(rename, QStringLiteral("Main"));
    QTest::keyClick(rename, Qt::Key_Return);
    QTRY_COMPARE(QString::fromUtf8(design->control(GainCtl).control.name), QStringLiteral("Main"));
    // DelayCtl still fits as a row number because the renaming kept the order. After the removal
    // the EQ moves from row 3 to row 2, so the numbers of Ctl no longer match the rows, and the
    // new gain becomes row 3.
    const QModelIndex dropDelay = design->index(DelayCtl, Pxl::Cus::DefinitionModel::RemoveColumn);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(dropDelay).center());
    QTRY_COMPARE(design->rowCount(), 3);
    addConnectedControl(creator, Pxa::Gain, QStringLiteral("Trim"));
    const QStringList changed{QStringLiteral("Main"), QStringLiteral("Silence"), QStringLiteral("Tone"),
                              QStringLiteral("Trim")};
    QCOMPARE(design->controlNames(), changed);
    // Differs from a first installation by "removingOld", which comes after "installing": the new
    // controller is put on the devices before the old one is taken off.
    installThrough(creator, replace, {"query", "installing", "removingOld", "submittingValues", "done"});

    // One controller in the table, the changed one, on every device.
    QTRY_VERIFY_WITH_TIMEOUT(overview->rowCount() == 1 && overview->entry(0)->controller()
                                 && overview->entry(0)->controller()->id() != loadedId,
                             10000);
    DeviceSyncer *replaced = overview->entry(0)->controller();
    const QByteArray secondId = replaced->id();
    // Also waits for the old controller to disappear from the devices, as one left over would make
    // the lists unequal.
    QTRY_VERIFY_WITH_TIMEOUT(everyDeviceHoldsOnly(secondId), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(replaced->definitionState(), Pxl::Cus::Complete, 10000);
    QCOMPARE(overview->index(0, OverviewModel::NameColumn).data().toString(), QStringLiteral("Stage"));
    QCOMPARE(controlNames(replaced->definition()), changed);
    QCOMPARE(controlNames(*emulatedDefinition(secondId)), changed);
    for (int n = 0; n < 2; ++n) {
        const auto &entries = static_cast<Pxl::Amp2MockDevice *>(m_amps.at(size_t(n)).get())->cusCons().entries();
        // at() needs the id to be present, which the wait for everyDeviceHoldsOnly() has ensured.
        // Here the definition half of the entry is read, so the demo amplifiers too are checked
        // for the changed design.
        QCOMPARE(controlNames(entries.at(secondId).first), changed);
    }
}

} // namespace ManagerCusConFlowTest

using ManagerCusConFlowTest::TestManagerCusConFlow;

// The using line above lets the macro take the class by its plain name. The moc file is included
// because a class with Q_OBJECT is defined in this source file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestManagerCusConFlow)
#include "tst_managercusconflow.moc"
