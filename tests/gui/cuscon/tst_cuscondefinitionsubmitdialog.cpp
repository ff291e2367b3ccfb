#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QState>
#include <QTableView>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

#include "common/style/applicationstyle.h"
#include "cuscon/submission/cuscondefinitionsubmitdialog.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/cuscon/submissionmodel.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "support/amp2rigs.h"
#include "support/cusconstore.h"
#include "support/refusingamplifier.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Dialog = CusConDefinitionSubmitDialog;
using Pxl::Cus::SubmissionModel;


namespace {

const Pxa::TIAddr submitIn0{"device", "input", 0};
constexpr int DefinitionWrite = 0x0D;
constexpr quint32 RefusingUid = 0x7E5702;

const QString warningBullet = QStringLiteral(
    "<li>Please <b>turn off all input signals</b> before proceeding! During the installation process, sudden and "
    "unexpected changes in output level may occur.</li>");
const QString offlineBullet = QStringLiteral(
    "<li>Not all of the devices that constitute the old Custom Controller are online; it will only be removed from "
    "those that can currently be reached.</li>");

QSharedPointer<Pxa::CusConDefinition> gainOver(const QString &name, const QList<Pxa::Device *> &devices)
{
    auto definition = QSharedPointer<Pxa::CusConDefinition>::create(name, QColor(Qt::blue));
    Pxa::CusConCtlDefinition gain;
    gain.name = "Level";
    gain.type = Pxa::Gain;
    for (Pxa::Device *device : devices)
        gain.connections.append({device->uniqueId(), submitIn0});
    definition->addControl(gain);
    return definition;
}

bool holds(Pxa::Device *device, const QByteArray &id)
{
    return static_cast<Pxl::Amp2MockDevice *>(device)->cusCons().entries().count(id) == 1;
}

} // namespace

// The submission dialog over the creator's place, driven by its buttons.
class TestCusConDefinitionSubmitDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newControllerOnDemoAndEmulatedAmplifiers();
    void refusingDeviceRetryAndBack();
    void replacingWithInitialValues();
    void oldVersionPartlyOffline();
    void cancelOnTheQuestion();
    void noDevices();
    void keysAnswerTheQuestionAndClose_data();
    void keysAnswerTheQuestionAndClose();

private:
    // The key pressed where the keyboard focus is, inside the dialog.
    bool pressInDialog(int key);
    QLabel *label() const { return m_dialog->findChild<QLabel *>(QStringLiteral("msgLabel")); }
    QPushButton *button(const char *name) const { return m_dialog->findChild<QPushButton *>(QLatin1String(name)); }
    int page() const { return m_dialog->findChild<QStackedWidget *>(QStringLiteral("buttonBoxStack"))->currentIndex(); }
    bool tableShown() const { return m_dialog->findChild<QTableView *>(QStringLiteral("devicesTable"))->isVisible(); }
    bool alert() const { return label()->property("isAlert").toBool(); }
    // Stores the controller on the devices and waits until the manager has it whole.
    Pxl::Cus::DeviceSyncer *install(const QSharedPointer<Pxa::CusConDefinition> &definition,
                                    const QList<Pxa::Device *> &on);

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::DeviceManager> m_deviceManager;
    std::unique_ptr<Pxl::Cus::Manager> m_manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_amps;
    std::unique_ptr<RefusingAmplifier> m_refusing;
    std::unique_ptr<QWidget> m_creator;
    Dialog *m_dialog = nullptr;
    QStringList m_states;
};

void TestCusConDefinitionSubmitDialog::initTestCase()
{
    Pxl::registerMetaTypes();
    qRegisterMetaType<CusConDefinitionSubmitDialog::Result>();
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestCusConDefinitionSubmitDialog::init()
{
    m_deviceManager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    m_manager = std::make_unique<Pxl::Cus::Manager>(m_deviceManager.get());
    m_amps = demoAmplifiers(m_registry.get(), m_deviceManager.get(), 2);
    m_refusing = refusingAmplifier(m_registry.get(), m_deviceManager.get(), RefusingUid);
    for (const auto &amp : m_amps)
        QTRY_VERIFY(amp->isOnline());
    QTRY_VERIFY(m_refusing->isOnline());
    // The creator window the dialog lies over.
    m_creator = std::make_unique<QWidget>();
    m_creator->resize(936, 625);
    m_dialog = new Dialog(m_manager.get(), m_creator.get());
    m_creator->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_creator.get()));
    m_states.clear();
    for (QState *state : m_dialog->findChildren<QState *>())
        connect(state, &QState::entered, this, [this, state] { m_states << state->objectName(); });
}

void TestCusConDefinitionSubmitDialog::cleanup()
{
    m_creator.reset();
    m_manager.reset();
    m_deviceManager->onAboutToQuit();
    m_deviceManager.reset();
    m_amps.clear();
    m_refusing.reset();
}

Pxl::Cus::DeviceSyncer *TestCusConDefinitionSubmitDialog::install(const QSharedPointer<Pxa::CusConDefinition> &definition,
                                                                  const QList<Pxa::Device *> &on)
{
    for (Pxa::Device *device : on) {
        if (!storeCusConDefinition(device, definition))
            return nullptr;
    }
    m_manager->forceRescan();
    if (!QTest::qWaitFor([&] { return m_manager->syncerByName(definition->id()); }, 5000))
        return nullptr;
    Pxl::Cus::DeviceSyncer *syncer = m_manager->syncerByName(definition->id());
    if (!QTest::qWaitFor([&] { return syncer->definitionState() == Pxl::Cus::Complete; }, 5000))
        return nullptr;
    return syncer;
}

void TestCusConDefinitionSubmitDialog::newControllerOnDemoAndEmulatedAmplifiers()
{
    // The emulated amplifier answers everything: a loaded machine must not lose it halfway.
    EmulatedAmp2 emulated(m_registry.get(), nullptr, {}, Emu::EmulatedDeviceLink::steadyTiming());
    QVERIFY(emulated.started);
    QTRY_VERIFY(emulated.link.device->isOnline());
    const QList<Pxa::Device *> devices{m_amps.at(0).get(), m_amps.at(1).get(), emulated.link.device};
    const auto definition = gainOver(QStringLiteral("Front <i>Fills</i>"), devices);
    QAbstractItemModelTester tester(m_dialog->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy completed(m_dialog, &Dialog::completed);
    QSignalSpy finished(m_dialog, &Dialog::finished);

    m_dialog->start(devices, definition, nullptr, std::nullopt);
    QVERIFY(m_dialog->isActive());
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("query"));
    QCOMPARE(page(), 2);
    QVERIFY(!tableShown());
    QCOMPARE(label()->text(), QStringLiteral("<ul>") + warningBullet + QStringLiteral("</ul>"));
    QCOMPARE(label()->textFormat(), Qt::RichText);
    SAVE_SCREENSHOT(m_creator.get(), QStringLiteral("cuscon_submit_query"));

    QTest::mouseClick(button("qpOkButton"), Qt::LeftButton);
    QCOMPARE(m_dialog->currentStateName(), QStringLiteral("installing"));
    QCOMPARE(page(), 0);
    QVERIFY(tableShown());
    QVERIFY(!button("closeButton")->isEnabled());
    // A name from the devices is shown as it is, never as markup.
    QCOMPARE(label()->textFormat(), Qt::PlainText);
    QCOMPARE(label()->text(), QStringLiteral("Installing Custom Controller \"Front <i>Fills</i>\" on 3 device(s)..."));
    const SubmissionModel *model = m_dialog->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(2, SubmissionModel::StateColumn).data().toString(), QStringLiteral("In Progress"));
    QCOMPARE(model->index(2, SubmissionModel::ConnectionColumn).data().toString(),
             emulated.link.device->connectionInfo().toString());
    QCOMPARE(model->index(0, SubmissionModel::ConnectionColumn).data().toString(), QStringLiteral("Virtual"));
    SAVE_SCREENSHOT(m_creator.get(), QStringLiteral("cuscon_submit_progress"));

    QTRY_COMPARE_WITH_TIMEOUT(m_dialog->currentStateName(), QStringLiteral("done"), 30000);
    QCOMPARE(m_states, (QStringList{"query", "installing", "done"}));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(label()->text(), QStringLiteral("Custom Controller \"Front <i>Fills</i>\" has been installed on 3 device(s)."));
    QVERIFY(!alert());
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->index(row, SubmissionModel::StateColumn).data().toString(), QStringLiteral("Installed"));
    QVERIFY(emulated.link.emulated->hasWritten(DefinitionWrite));
    QVERIFY(holds(m_amps.at(0).get(), definition->id()));
    QVERIFY(button("closeButton")->isEnabled());
    QVERIFY(button("closeButton")->hasFocus());
    SAVE_SCREENSHOT(m_creator.get(), QStringLiteral("cuscon_submit_summary"));

    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<Dialog::Result>(), Dialog::Closed);
    QVERIFY(!m_dialog->isActive());
    QTRY_COMPARE(m_dialog->currentStateName(), QString());
}

void TestCusConDefinitionSubmitDialog::refusingDeviceRetryAndBack()
{
    Pxa::Device *a = m_amps.at(0).get();
    Pxa::Device *b = m_amps.at(1).get();
    const QList<Pxa::Device *> devices{a, b, m_refusing.get()};
    const auto definition = gainOver(QStringLiteral("Delays"), devices);
    QSignalSpy completed(m_dialog, &Dialog::completed);
    QSignalSpy finished(m_dialog, &Dialog::finished);

    m_refusing->refuseType(DefinitionWrite, 3);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Installing CusCon on %1 failed: Request rejected by device. (BUSY)")
                                        .arg(m_refusing->toString())));
    m_dialog->start(devices, definition, nullptr, std::nullopt);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("query"));
    QTest::mouseClick(button("qpOkButton"), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("failedPartially"));
    QCOMPARE(page(), 1);
    QCOMPARE(label()->text(), QStringLiteral("Installing Custom Controller \"Delays\" failed on 1 of 3 device(s)"));
    QVERIFY(alert());
    QCOMPARE(button("cancelButton")->text(), QStringLiteral("Cancel\n(leave incomplete)"));
    QCOMPARE(button("backButton")->text(), QStringLiteral("Remove Incomplete Custom Controller\nand Go Back to Creator"));
    QCOMPARE(m_dialog->model()->index(2, SubmissionModel::StateColumn).data().toString(),
             QStringLiteral("Rejected (   3)"));
    QCOMPARE(completed.count(), 0);
    QVERIFY(button("retryButton")->isEnabled());
    SAVE_SCREENSHOT(m_creator.get(), QStringLiteral("cuscon_submit_failure"));

    // While a device is offline there is no retry.
    m_refusing->setOnline(false);
    QTRY_VERIFY(!button("retryButton")->isEnabled());
    m_refusing->setOnline(true);
    QTRY_VERIFY(button("retryButton")->isEnabled());

    // The retry goes to the refusing device only, and it takes it now.
    m_refusing->refuseType(0, 0);
    QTest::mouseClick(button("retryButton"), Qt::LeftButton);
    QCOMPARE(m_dialog->currentStateName(), QStringLiteral("installing"));
    QCOMPARE(label()->text(), QStringLiteral("Retrying to finish installation of Custom Controller \"Delays\"..."));
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("done"));
    QCOMPARE(m_states, (QStringList{"query", "installing", "failedPartially", "installing", "done"}));
    QCOMPARE(label()->text(), QStringLiteral("Custom Controller \"Delays\" has been installed on 3 device(s)."));
    QVERIFY(holds(m_refusing.get(), definition->id()));
    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    QCOMPARE(finished.at(0).at(0).value<Dialog::Result>(), Dialog::Closed);

    // A second controller fails on the refusing device; going back removes
    // it from the devices that took it.
    const auto second = gainOver(QStringLiteral("Mains"), devices);
    m_refusing->refuseType(DefinitionWrite, 3);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Installing CusCon on %1 failed: Request rejected by device. (BUSY)")
                                        .arg(m_refusing->toString())));
    m_states.clear();
    m_dialog->start(devices, second, nullptr, std::nullopt);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("query"));
    QCOMPARE(page(), 2);
    QTest::mouseClick(button("qpOkButton"), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("failedPartially"));
    QTRY_VERIFY(m_manager->syncerByName(second->id()));
    QTRY_COMPARE(m_manager->syncerByName(second->id())->devices().size(), 2);
    QTest::mouseClick(button("backButton"), Qt::LeftButton);
    QCOMPARE(finished.count(), 2);
    QCOMPARE(finished.at(1).at(0).value<Dialog::Result>(), Dialog::BackToCreator);
    QVERIFY(!m_dialog->isActive());
    QTRY_VERIFY(!holds(a, second->id()) && !holds(b, second->id()));
    QVERIFY(holds(a, definition->id()));
}

void TestCusConDefinitionSubmitDialog::replacingWithInitialValues()
{
    Pxa::Device *a = m_amps.at(0).get();
    Pxa::Device *b = m_amps.at(1).get();
    const auto old = gainOver(QStringLiteral("Hall"), {a, b});
    Pxl::Cus::DeviceSyncer *oldSyncer = install(old, {a, b});
    QVERIFY(oldSyncer);
    const auto next = gainOver(QStringLiteral("Hall"), {a, b});
    Pxa::CusConValues values = next->defaultValues();
    values.ctlValues[0].value = QVariant::fromValue(CusConGainValue(true, -9.0));
    QSignalSpy completed(m_dialog, &Dialog::completed);

    m_dialog->start({a, b}, next, oldSyncer, values);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("query"));
    QCOMPARE(label()->text(), QStringLiteral("<ul>") + warningBullet + QStringLiteral("</ul>"));
    QTest::mouseClick(button("qpOkButton"), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("done"));
    QCOMPARE(m_states, (QStringList{"query", "installing", "removingOld", "submittingValues", "done"}));
    QCOMPARE(label()->text(), QStringLiteral("Custom Controller \"Hall\" has been replaced on 2 device(s)."));
    QCOMPARE(completed.count(), 1);
    for (Pxa::Device *device : {a, b}) {
        QVERIFY(!holds(device, old->id()));
        const auto &entries = static_cast<Pxl::Amp2MockDevice *>(device)->cusCons().entries();
        const auto it = entries.find(next->id());
        QVERIFY(it != entries.end());
        QCOMPARE(it->second.second.ctlValues.value(0).value.value<CusConGainValue>(),
                 CusConGainValue(true, -9.0));
    }
}

void TestCusConDefinitionSubmitDialog::oldVersionPartlyOffline()
{
    Pxa::Device *a = m_amps.at(0).get();
    Pxa::Device *b = m_amps.at(1).get();
    Pxl::Cus::DeviceSyncer *oldSyncer = install(gainOver(QStringLiteral("Hall"), {a, b}), {a, b});
    QVERIFY(oldSyncer);
    m_amps.at(1)->setOnline(false);
    QTRY_COMPARE(oldSyncer->definitionState(), Pxl::Cus::PartiallyOffline);
    const auto next = gainOver(QStringLiteral("Hall"), {a});

    m_dialog->start({a}, next, oldSyncer, std::nullopt);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("query"));
    QCOMPARE(label()->text(), QStringLiteral("<ul>") + warningBullet + offlineBullet + QStringLiteral("</ul>"));
    QTest::mouseClick(button("qpOkButton"), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("oldNotRemoved"));
    QCOMPARE(m_states, (QStringList{"query", "installing", "removingOld", "oldNotRemoved"}));
    QCOMPARE(label()->text(),
             QStringLiteral("Custom Controller \"Hall\" has been fully installed on 1 device(s),\nbut not all parts of "
                            "the old version could be removed.\nYou may later remove these parts manually via System "
                            "Manager."));
    QVERIFY(button("closeButton")->isEnabled());
    const QModelIndex offlineRow = m_dialog->model()->index(m_dialog->model()->devices().indexOf(b),
                                                            SubmissionModel::StateColumn);
    QCOMPARE(offlineRow.data().toString(), QStringLiteral("Not Reached"));
}

void TestCusConDefinitionSubmitDialog::cancelOnTheQuestion()
{
    Pxa::Device *a = m_amps.at(0).get();
    const auto definition = gainOver(QStringLiteral("Hall"), {a});
    QSignalSpy finished(m_dialog, &Dialog::finished);
    m_dialog->start({a}, definition, nullptr, std::nullopt);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("query"));
    QTest::mouseClick(button("qpCancelButton"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<Dialog::Result>(), Dialog::BackToCreator);
    QVERIFY(!m_dialog->isActive());
    QCOMPARE(m_dialog->model()->rowCount(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!holds(a, definition->id()));
}

bool TestCusConDefinitionSubmitDialog::pressInDialog(int key)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus != m_dialog && !m_dialog->isAncestorOf(focus)))
        return false;
    QTest::keyClick(focus, Qt::Key(key));
    return true;
}

// Without a mouse: Return or Enter on the question installs, and on the
// summary closes.
void TestCusConDefinitionSubmitDialog::keysAnswerTheQuestionAndClose_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestCusConDefinitionSubmitDialog::keysAnswerTheQuestionAndClose()
{
    QFETCH(int, key);
    const QList<Pxa::Device *> devices{m_amps.at(0).get(), m_amps.at(1).get()};
    const auto definition = gainOver(QStringLiteral("Keyboard"), devices);
    QSignalSpy finished(m_dialog, &Dialog::finished);
    QApplication::setActiveWindow(m_creator.get());
    QVERIFY(QTest::qWaitForWindowActive(m_creator.get()));
    m_dialog->start(devices, definition, nullptr, std::nullopt);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("query"));
    QVERIFY(pressInDialog(key));
    QCOMPARE(m_dialog->currentStateName(), QStringLiteral("installing"));
    QTRY_COMPARE_WITH_TIMEOUT(m_dialog->currentStateName(), QStringLiteral("done"), 30000);
    QVERIFY(holds(m_amps.at(1).get(), definition->id()));
    QVERIFY(pressInDialog(key));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<Dialog::Result>(), Dialog::Closed);
}

void TestCusConDefinitionSubmitDialog::noDevices()
{
    m_dialog->start({}, gainOver(QStringLiteral("Hall"), {}), nullptr, std::nullopt);
    QTRY_COMPARE(m_dialog->currentStateName(), QStringLiteral("query"));
    QCOMPARE(label()->text(), QStringLiteral("There are no devices to install Custom Controller \"Hall\" on."));
    QVERIFY(alert());
    QVERIFY(!button("qpOkButton")->isEnabled());
    QVERIFY(button("qpCancelButton")->isEnabled());
}

HALCYRA_WIDGET_TEST_MAIN(TestCusConDefinitionSubmitDialog)
#include "tst_cuscondefinitionsubmitdialog.moc"
