/*
 * Drives the choice of a source device when two demo amplifiers hold the same controller with
 * different values. Each test stores one set of values per amplifier, rescans, waits until the
 * syncer reports a conflict, and then works on the dialog or its table model. Outcomes are read
 * from the syncer's state and from the values kept inside the demo devices. Value sets, model rows
 * and device lists share one order, ascending by unique id, so the first value set, row 0 and the
 * first device mean the same amplifier.
 */
#include <QAbstractItemModelTester>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QHostAddress>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

#include "common/style/applicationstyle.h"
#include "cuscon/conflicts/cusconresolveconflictdialog.h"
#include "cuscon/conflicts/cusconresolveconflictmodel.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "support/cusconstore.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace CusConResolveConflictTest {

using Pxl::Cus::DeviceSyncer;

namespace {

const Pxa::TIAddr in0{"device", "input", 0};
// Positions of the controls in the definition, which are also the indices into ctlValues. They
// hold because init() adds Level before Wait.
enum { LevelCtl = 0, WaitCtl = 1 };

// Gives the control one connection per device, all at input 0, so each amplifier takes part in it
// and can disagree on its value.
Pxa::CusConCtlDefinition control(const QByteArray &name, Pxa::CusConCtlType type, const QList<Pxa::Device *> &on)
{
    Pxa::CusConCtlDefinition c;
    c.name = name;
    c.type = type;
    for (Pxa::Device *device : on)
        c.connections.append({device->uniqueId(), in0});
    return c;
}

// The values the demo amplifier stores for the controller.
Pxa::CusConValues storedValues(Pxa::Device *device, const QByteArray &id)
{
    // The cast is unchecked, so the device must be one of the demo amplifiers. An id that is not
    // stored yields empty values rather than a failure, which lets a caller poll until the entry
    // turns up.
    const auto &entries = static_cast<Pxl::Amp2MockDevice *>(device)->cusCons().entries();
    const auto it = entries.find(id);
    return it == entries.end() ? Pxa::CusConValues() : it->second.second;
}

QStringList headers(const QAbstractItemModel &model)
{
    QStringList texts;
    for (int section = 0; section < model.columnCount(); ++section)
        texts << model.headerData(section, Qt::Horizontal).toString();
    return texts;
}

} // namespace

// The conflict resolution over two demo amplifiers that hold one
// controller with different values.
class TestCusConResolveConflict : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chosenDeviceValuesBecomeCommon();
    void cancelLeavesDevicesAlone();
    void bypassOnlyConflict();

private:
    // Installs the controller with each device's own values and waits for
    // the conflict.
    DeviceSyncer *installInConflict(const QList<Pxa::CusConValues> &values);
    QList<Pxa::Device *> ordered() const;

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::DeviceManager> m_deviceManager;
    std::unique_ptr<Pxl::Cus::Manager> m_manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_amps;
    QSharedPointer<Pxa::CusConDefinition> m_definition;
};

void TestCusConResolveConflict::initTestCase()
{
    Pxl::registerMetaTypes();
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestCusConResolveConflict::init()
{
    m_deviceManager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    m_manager = std::make_unique<Pxl::Cus::Manager>(m_deviceManager.get());
    m_amps = demoAmplifiers(m_registry.get(), m_deviceManager.get(), 2);
    for (const auto &amp : m_amps)
        QTRY_VERIFY(amp->isOnline());
    // The connections carry the amplifiers' unique ids, so the definition can be built only once
    // both amplifiers exist. The markup in the name is there to show that the dialog's title keeps
    // it as plain text.
    const QList<Pxa::Device *> devices = ordered();
    m_definition = QSharedPointer<Pxa::CusConDefinition>::create(QStringLiteral("Stage <b>"), QColor(Qt::red));
    m_definition->addControl(control("Level", Pxa::Gain, devices));
    m_definition->addControl(control("Wait", Pxa::Delay, devices));
}

// The order matters: the controller manager was given the device manager's pointer and goes first,
// and the amplifiers outlive both.
void TestCusConResolveConflict::cleanup()
{
    m_manager.reset();
    m_deviceManager->onAboutToQuit();
    m_deviceManager.reset();
    m_amps.clear();
}

QList<Pxa::Device *> TestCusConResolveConflict::ordered() const
{
    QList<Pxa::Device *> devices{m_amps.at(0).get(), m_amps.at(1).get()};
    std::sort(devices.begin(), devices.end(),
              [](const Pxa::Device *a, const Pxa::Device *b) { return a->uniqueId() < b->uniqueId(); });
    return devices;
}

// Writes values.at(i) to the i-th device of ordered(), so the list needs one entry per amplifier.
// Returns null when storing fails or a wait runs out after 5 seconds; the callers check for it and
// stop the test.
DeviceSyncer *TestCusConResolveConflict::installInConflict(const QList<Pxa::CusConValues> &values)
{
    const QList<Pxa::Device *> devices = ordered();
    for (int i = 0; i < devices.size(); ++i) {
        if (!storeCusConDefinition(devices.at(i), m_definition)
            || !storeCusConValues(devices.at(i), *m_definition, values.at(i)))
            return nullptr;
    }
    // The amplifiers were written to directly, so the manager has to look at them again before it
    // has a syncer for this id. Until then the lookup gives null and the wait goes on.
    m_manager->forceRescan();
    if (!QTest::qWaitFor([&] { return m_manager->syncerByName(m_definition->id()); }, 5000))
        return nullptr;
    DeviceSyncer *syncer = m_manager->syncerByName(m_definition->id());
    syncer->addValueListener();
    if (!QTest::qWaitFor([&] { return syncer->valueState() == Pxl::Cus::InSyncConflict; }, 5000))
        return nullptr;
    return syncer;
}

void TestCusConResolveConflict::chosenDeviceValuesBecomeCommon()
{
    // The devices disagree on the gain and the delay.
    Pxa::CusConValues first = m_definition->defaultValues();
    first.ctlValues[LevelCtl].value = QVariant::fromValue(CusConGainValue(true, -6.0));
    first.ctlValues[WaitCtl].value = 480;
    Pxa::CusConValues second = m_definition->defaultValues();
    second.ctlValues[LevelCtl].value = QVariant::fromValue(CusConGainValue(true, -12.0));
    second.ctlValues[WaitCtl].value = 960;
    DeviceSyncer *syncer = installInConflict({first, second});
    QVERIFY(syncer);
    const QList<Pxa::Device *> devices = ordered();

    QWidget window;
    window.resize(900, 600);
    CusConResolveConflictDialog dialog(syncer, &window);
    auto *model = dialog.model();
    // Keeps checking the model's signals and indices while the test changes the selection, and
    // reports a breach as a test failure.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Conflict in \"Stage <b>\"..."));
    // Control i stands in column i + 1, between the device name and the choice: Level (0) in
    // column 1, Wait (1) in column 2, then Select in column 3. Both controls have a column because
    // both differ.
    QCOMPARE(headers(*model), (QStringList{"Device", "Level", "Wait", "Select"}));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), devices.at(0)->displayName());
    QCOMPARE(model->index(1, 0).data().toString(), devices.at(1)->displayName());
    QCOMPARE(model->index(0, 1).data().toString(), Pxl::Cus::valueText(first.ctlValues.at(LevelCtl)));
    QCOMPARE(model->index(1, 2).data().toString(), Pxl::Cus::valueText(second.ctlValues.at(WaitCtl)));
    QCOMPARE(model->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!model->index(0, 0).data(Qt::TextAlignmentRole).isValid());
    // Without a choice the device with the lowest id is the source.
    QCOMPARE(model->selectedDevice(), devices.at(0));
    QCOMPARE(model->index(0, 3).data().toBool(), true);
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
    // A false value never clears the selection.
    QVERIFY(!model->setData(model->index(0, 3), false));
    QCOMPARE(model->selectedRow(), 0);

    window.show();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("deviceTable"));
    QVERIFY(table);
    // The user picks the second device.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // visualRect() answers in viewport coordinates, so the click goes to the viewport and not to
    // the table.
    const QRect cell = table->visualRect(model->index(1, 3));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(model->selectedDevice(), devices.at(1));
    QCOMPARE(model->index(0, 3).data().toBool(), false);
    // Moving the choice from row 0 to row 1 affects two cells, the one cleared and the one set,
    // and the model must announce it with exactly two signals.
    QCOMPARE(changed.count(), 2);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("cuscon_resolve_conflict"));

    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    QCOMPARE(ok->text(), QStringLiteral("Sync Selected Values to All Devices"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // Both devices now hold the second device's values (each control is a
    // command of its own, so each arrives in its own time).
    const QByteArray id = m_definition->id();
    for (Pxa::Device *device : devices) {
        QTRY_COMPARE(storedValues(device, id).ctlValues.value(LevelCtl).value.value<CusConGainValue>(),
                     CusConGainValue(true, -12.0));
        QTRY_COMPARE(storedValues(device, id).ctlValues.value(WaitCtl).value.toInt(), 960);
    }
    // Agreement between the devices has to bring the syncer out of the conflict without further
    // help, so the state is polled and the syncer's own copy is read only afterwards.
    QTRY_COMPARE(syncer->valueState(), Pxl::Cus::InSync);
    QCOMPARE(syncer->values().ctlValues.value(WaitCtl).value.toInt(), 960);
}

void TestCusConResolveConflict::cancelLeavesDevicesAlone()
{
    Pxa::CusConValues first = m_definition->defaultValues();
    first.ctlValues[WaitCtl].value = 480;
    Pxa::CusConValues second = m_definition->defaultValues();
    second.ctlValues[WaitCtl].value = 960;
    DeviceSyncer *syncer = installInConflict({first, second});
    QVERIFY(syncer);
    const QList<Pxa::Device *> devices = ordered();

    CusConResolveConflictDialog dialog(syncer);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Lets events that the click may have queued run first, so that a command sent by mistake has
    // a chance to show up in the checks below.
    QCoreApplication::processEvents();
    QCOMPARE(syncer->valueState(), Pxl::Cus::InSyncConflict);
    QCOMPARE(storedValues(devices.at(0), m_definition->id()).ctlValues.value(WaitCtl).value.toInt(), 480);
    QCOMPARE(storedValues(devices.at(1), m_definition->id()).ctlValues.value(WaitCtl).value.toInt(), 960);
}

void TestCusConResolveConflict::bypassOnlyConflict()
{
    // The control values are equal and just the controller's own bypass differs. The model then
    // has no column for Level or Wait and shows a single Bypass column, with Off for the first
    // device and On for the second.
    Pxa::CusConValues first = m_definition->defaultValues();
    Pxa::CusConValues second = m_definition->defaultValues();
    second.isBypass = true;
    DeviceSyncer *syncer = installInConflict({first, second});
    QVERIFY(syncer);

    CusConResolveConflictModel model(syncer);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(headers(model), (QStringList{"Device", "Bypass", "Select"}));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("Off"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("On"));
    QCOMPARE(model.index(1, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

} // namespace CusConResolveConflictTest

using CusConResolveConflictTest::TestCusConResolveConflict;

// The test class has Q_OBJECT and is declared in a source file, so its moc output must be included
// here, after the class.
HALCYRA_WIDGET_TEST_MAIN(TestCusConResolveConflict)
#include "tst_cusconresolveconflict.moc"
