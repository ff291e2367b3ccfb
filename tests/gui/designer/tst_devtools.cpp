/*
 * Drives the device tools window with mouse clicks against an emulated device, once over a serial
 * line and once over loopback IP. The window takes its connections from an item model that a
 * helper fills, and choosing one in the connection selector enables the command buttons. A click
 * is judged from two sides: the emulator's list of received commands must grow, and the window's
 * log must show the sending line and, for the commands in the step list, the answer. Both records
 * accumulate during a run, so growth is measured from counts taken just before the click.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

#include "designer/devtools/devicecommbox.h"
#include "designer/devtools/devtools.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/slipdataexchanger.h"
#include "pxl/core/metatypes.h"
#include "support/designerrig.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/linktimingguard.h"
#include "support/screenshots.h"
#include "support/slipemulator.h"
#include "support/widgettestmain.h"

namespace {

constexpr quint32 devToolsUid = 0x00c0ffee;

// The found devices as the box reads them: the connection in column 2, the
// connection record under Qt::UserRole.
void devToolsAddDevice(QStandardItemModel &model, const Pxa::ConnectionInfo &connection)
{
    QList<QStandardItem *> row;
    for (int column = 0; column < 3; ++column)
        row.append(new QStandardItem(column == 2 ? connection.toString() : QStringLiteral("device")));
    row[2]->setData(QVariant::fromValue(connection), Qt::UserRole);
    // The model takes ownership of the items here, so nothing in the test deletes them.
    model.appendRow(row);
}

QPushButton *devToolsButton(DeviceCommBox *box, const char *name)
{
    // Buttons are found by object name, so renaming one in the box makes this return null.
    return box->findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

class TestDevTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonsNeedAConnection();
    void commandsReachTheDevice_data();
    void commandsReachTheDevice();
};

void TestDevTools::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestDevTools::buttonsNeedAConnection()
{
    DesignerRig rig;
    QStandardItemModel found(0, 3);
    Pxa::SlipDataExchanger serial;
    // No command is sent in this test, so one serial exchanger can stand in for both links.
    DevTools tools(&serial, &serial, rig.manager.get(), &found);
    tools.show();
    DeviceCommBox *box = tools.commBox();
    QCOMPARE(box->commandButtons().size(), 7);
    for (QPushButton *button : box->commandButtons())
        QVERIFY(!button->isEnabled());
    QCOMPARE(box->componentNumber()->value(), 254);
    QCOMPARE(box->componentNumber()->prefix(), QStringLiteral("comp #"));
    SAVE_SCREENSHOT(&tools, QStringLiteral("devtools-no-device"));
    // The port is just a label here: a selected connection is enough to enable the buttons, and
    // none of them is clicked.
    devToolsAddDevice(found, Pxa::ConnectionInfo::fromSerialLocation(QStringLiteral("/dev/pts/99")));
    box->connectionSelector()->setCurrentIndex(0);
    for (QPushButton *button : box->commandButtons())
        QVERIFY(button->isEnabled());
}

void TestDevTools::commandsReachTheDevice_data()
{
    QTest::addColumn<bool>("overIp");
    QTest::newRow("serial line") << false;
    QTest::newRow("loopback IP") << true;
}

void TestDevTools::commandsReachTheDevice()
{
    QFETCH(bool, overIp);

    DesignerRig rig;
    QStandardItemModel found(0, 3);
    LinkTimingGuard timing(Pxa::LinkTiming::shrunk(2));
    // The emulator on the line keeps working with the device through a raw pointer, so the device
    // is declared first and destroyed last.
    std::unique_ptr<Emu::EmulatedDevice> device;
    std::unique_ptr<Emu::SlipEmulator> line;
    std::unique_ptr<Emu::EmulatedDeviceLink> link;
    Pxa::SlipDataExchanger serial;
    // On the serial row both links of the window are the same exchanger; the IP row replaces this
    // pointer with the one of the emulated link.
    Pxa::DeviceCommunicator *ip = &serial;
    Emu::EmulatedDevice *emulated = nullptr;
    Pxa::ConnectionInfo connection;
    QString source;
    if (overIp) {
        link = std::make_unique<Emu::EmulatedDeviceLink>(devToolsUid);
        QVERIFY(link->start());
        ip = link->exchanger;
        emulated = link->emulated;
        connection = Pxa::ConnectionInfo(link->address());
        source = link->address().toString();
    } else {
        device = std::make_unique<Emu::EmulatedDevice>(devToolsUid);
        line = std::make_unique<Emu::SlipEmulator>(device.get());
        QVERIFY(line->isOpen());
        emulated = device.get();
        connection = Pxa::ConnectionInfo::fromSerialLocation(line->portLocation());
        // The log names a serial sender by its port name, not by the full location used to
        // connect, and the answer count below searches for exactly this text.
        source = connection.serialPortName();
    }
    devToolsAddDevice(found, connection);
    DevTools tools(&serial, ip, rig.manager.get(), &found);
    tools.show();
    DeviceCommBox *box = tools.commBox();
    box->connectionSelector()->setCurrentIndex(0);
    QCOMPARE(box->selectedConnection(), connection);

    struct Step
    {
        const char *button;
        QString line;
    };
    box->presetIndex()->setValue(30);
    const QList<Step> steps{
        {"deviceDataButton", QStringLiteral("Sending device data request...")},
        {"presetListButton", QStringLiteral("Sending preset list request...")},
        {"recallButton", QStringLiteral("Sending recall idx 30...")},
        {"connectionPulseButton", QStringLiteral("Sending Connection Pulse: timeout=3s, monitoringPeriod=0.5s")},
        {"resetFlashButton", QStringLiteral("Sending reset flash command...")},
        {"rebootButton", QStringLiteral("Sending reboot command...")},
    };
    for (const Step &step : steps) {
        const int commands = emulated->commands().size();
        const int answers = box->log()->toPlainText().count(QStringLiteral("Response received from %1:").arg(source));
        QTest::mouseClick(devToolsButton(box, step.button), Qt::LeftButton);
        // The line must end the log or be followed by a newline, because the answer may already
        // stand below it.
        QVERIFY2(box->log()->toPlainText().endsWith(step.line) || box->log()->toPlainText().contains(step.line + '\n'),
                 qPrintable(box->log()->toPlainText()));
        QTRY_VERIFY_WITH_TIMEOUT(emulated->commands().size() > commands, 5000);
        // The answer is logged with its header and block data.
        QTRY_VERIFY_WITH_TIMEOUT(
            box->log()->toPlainText().count(QStringLiteral("Response received from %1:").arg(source)) > answers, 5000);
        // Converted to QByteArray so that the text is compared and not the two pointers.
        if (QByteArray(step.button) == "connectionPulseButton") {
            // 3000 ms as a little-endian word in the command's payload.
            QVERIFY2(emulated->commands().last().mid(12).contains(QByteArray::fromHex("b80b")),
                     emulated->commands().last().toHex().constData());
        }
    }
    QVERIFY(box->log()->toPlainText().contains(QStringLiteral("BlockData:\n")));

    // The working preset goes to preset slot 5 of the default component.
    rig.manager->switchDeviceType(141);
    rig.manager->clearProject();
    box->presetIndex()->setValue(5);
    // Counted again, since the steps above have already filled the list.
    const int commands = emulated->commands().size();
    QTest::mouseClick(devToolsButton(box, "sendPresetButton"), Qt::LeftButton);
    // Component 254 is the spin box's initial value, which buttonsNeedAConnection checks and this
    // test leaves alone.
    QVERIFY2(box->log()->toPlainText().contains(QStringLiteral("Sending preset idx 5 to component #254...")),
             qPrintable(box->log()->toPlainText()));
    QTRY_VERIFY_WITH_TIMEOUT(emulated->commands().size() > commands, 5000);
    SAVE_SCREENSHOT(&tools, QStringLiteral("devtools-%1").arg(overIp ? "ip" : "serial"));
}

HALCYRA_WIDGET_TEST_MAIN(TestDevTools)
#include "tst_devtools.moc"
