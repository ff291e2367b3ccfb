/*
 * Exercises the dialog that swaps one device for another in all controls of a controller. init()
 * builds two amplifiers, a gain control connected to both and a mute control connected to the
 * second. The tests pick devices by unique id, press a button, and then read the connections back
 * from the definition model, so they see what the dialog really changed there.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest/QtTest>

#include <memory>

#include "common/style/applicationstyle.h"
#include "cuscon/editors/cusconreplacedevicedialog.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/creatorrig.h"
#include "pxl/cuscon/definitionmodel.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace CusConReplaceDeviceDialogTest {

using Pxa::CusConConnection;

namespace {

CusConConnection conn(quint32 uniqueId, int input)
{
    CusConConnection c;
    c.deviceUniqueId = uniqueId;
    c.address = Pxa::inputAddress(input);
    return c;
}

} // namespace

class TestCusConReplaceDeviceDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void applyKeepsTheDialogOpen();
    void okReplacesAndCloses();
    void unknownDeviceKeepsTheSelection();

private:
    // Finds the box by object name, so the names must match those the dialog gives its children.
    QComboBox *box(const char *name) const { return m_dialog->findChild<QComboBox *>(name); }
    QPushButton *button(QDialogButtonBox::StandardButton which) const
    {
        return m_dialog->findChild<QDialogButtonBox *>()->button(which);
    }
    // Picks the row by the unique id stored in the item's user data, so neither the order nor the
    // wording of the entries matters.
    void choose(QComboBox *combo, quint32 uniqueId) const
    {
        const int row = combo->findData(uniqueId, Qt::UserRole);
        QVERIFY(row >= 0);
        combo->setCurrentIndex(row);
    }
    QVector<CusConConnection> connectionsOf(int row) const
    {
        return m_definition->connectionModel(row)->connections();
    }

    // Each of these three points into the one before it, so they are declared in the order they
    // are built and torn down in reverse.
    std::unique_ptr<CreatorRig> m_rig;
    std::unique_ptr<Pxl::Cus::DefinitionModel> m_definition;
    std::unique_ptr<CusConReplaceDeviceDialog> m_dialog;
    quint32 m_a = 0;
    quint32 m_b = 0;
};

void TestCusConReplaceDeviceDialog::initTestCase()
{
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
}

void TestCusConReplaceDeviceDialog::init()
{
    m_rig = std::make_unique<CreatorRig>();
    // Both amplifiers get the same three inputs, because a replacement keeps the input number and
    // only changes the device.
    QVERIFY(m_rig->routeAmp2(m_rig->amp2a(), {0, 1, 2}));
    QVERIFY(m_rig->routeAmp2(m_rig->amp2b(), {0, 1, 2}));
    m_a = m_rig->amp2a()->uniqueId();
    m_b = m_rig->amp2b()->uniqueId();
    m_definition = std::make_unique<Pxl::Cus::DefinitionModel>(m_rig->deviceManager.get(), m_rig->manager.get());
    Pxa::CusConCtlDefinition gain;
    gain.name = "Gain";
    gain.type = Pxa::Gain;
    // Together with the mute control on input 2, the connections use three different inputs, so
    // none coincide after one device takes over from the other.
    gain.connections = {conn(m_a, 0), conn(m_b, 1)};
    m_definition->addControl(gain);
    Pxa::CusConCtlDefinition mute;
    mute.name = "Mute";
    mute.type = Pxa::Mute;
    mute.connections = {conn(m_b, 2)};
    m_definition->addControl(mute);
    m_dialog = std::make_unique<CusConReplaceDeviceDialog>(m_definition.get());
}

void TestCusConReplaceDeviceDialog::cleanup()
{
    // The dialog works on the definition, and the definition on the rig, so they go in this order.
    m_dialog.reset();
    m_definition.reset();
    m_rig.reset();
}

void TestCusConReplaceDeviceDialog::applyKeepsTheDialogOpen()
{
    m_dialog->showForUniqueId(m_b);
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QVERIFY(!m_dialog->isModal());
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Replace Device in Custom Controller"));
    // Lists the devices the controller uses, two at this point, with the one passed to
    // showForUniqueId() preselected.
    QCOMPARE(box("toBeReplacedBox")->count(), 2);
    QCOMPARE(box("toBeReplacedBox")->currentData().toUInt(), m_b);
    choose(box("replacementBox"), m_a);
    SAVE_SCREENSHOT(m_dialog.get(), QStringLiteral("cusconreplacedevicedialog"));

    // Turns b/1 of the gain control into a/1 and b/2 of the mute control into a/2; a/0 stays as it
    // was.
    QTest::mouseClick(button(QDialogButtonBox::Apply), Qt::LeftButton);
    // Every control of the controller now uses the replacement.
    QCOMPARE(connectionsOf(0), (QVector<CusConConnection>{conn(m_a, 0), conn(m_a, 1)}));
    QCOMPARE(connectionsOf(1), (QVector<CusConConnection>{conn(m_a, 2)}));
    QVERIFY(m_dialog->isVisible());
    // The second device is no longer used, so the list must shrink while the dialog is open.
    QCOMPARE(box("toBeReplacedBox")->count(), 1);

    QTest::mouseClick(button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QVERIFY(!m_dialog->isVisible());
}

void TestCusConReplaceDeviceDialog::okReplacesAndCloses()
{
    // The other direction: only the gain control's a/0 changes, to b/0, as its other connection is
    // already on the second device.
    m_dialog->showForUniqueId(m_a);
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    choose(box("replacementBox"), m_b);
    QTest::mouseClick(button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(connectionsOf(0), (QVector<CusConConnection>{conn(m_b, 0), conn(m_b, 1)}));
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

void TestCusConReplaceDeviceDialog::unknownDeviceKeepsTheSelection()
{
    // Moves off the first row, so that a selection reset to 0 would be noticed.
    box("toBeReplacedBox")->setCurrentIndex(1);
    // Must be set up before the call that warns. Qt Test also fails the test if this exact message
    // does not come.
    QTest::ignoreMessage(QtWarningMsg, "Called showForUniqueId with unavailable uniqueId 0x7abc");
    m_dialog->showForUniqueId(0x7abc);
    QCOMPARE(box("toBeReplacedBox")->currentIndex(), 1);
    // The dialog opens even though the id is unknown.
    QVERIFY(m_dialog->isVisible());
    // Cancel changes nothing.
    QTest::mouseClick(button(QDialogButtonBox::Cancel), Qt::LeftButton);
    // The mute control still has its single connection from init().
    QCOMPARE(connectionsOf(1), (QVector<CusConConnection>{conn(m_b, 2)}));
}

} // namespace CusConReplaceDeviceDialogTest

using CusConReplaceDeviceDialogTest::TestCusConReplaceDeviceDialog;

HALCYRA_WIDGET_TEST_MAIN(TestCusConReplaceDeviceDialog)
#include "tst_cusconreplacedevicedialog.moc"
