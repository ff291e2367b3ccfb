/*
 * Drives the connector widget that moves amplifier channels between a table of available channels
 * and a table of one control's connections. Every test starts from a new rig of two demo
 * amplifiers, a widget and a gain control, and most tests first hand the control to the widget.
 * Clicks on cells and buttons change the control's connections, and the list of available channels
 * has to follow. Results are read from the table models, the control and the buttons' enabled
 * state.
 */
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QtTest>

#include <memory>

#include "common/style/applicationstyle.h"
#include "cuscon/connector/cusconchannelsortfiltermodel.h"
#include "cuscon/connector/cusconconnectorwidgetmulti.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/cuscon/channeloverview.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/creatorrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace CusConConnectorTest {

using Pxa::CusConConnection;
using Pxa::TIAddr;
using Pxl::Cus::ChannelOverview;
using Pxl::Cus::ConnectionModel;

namespace {

Pxa::CusConCtlDefinition gainControl()
{
    Pxa::CusConCtlDefinition c;
    c.name = "Gain";
    c.type = Pxa::Gain;
    return c;
}

// Sets only the device id and the channel address. The tests compare the result by value with what
// the widget lists, so all other fields have to match at their defaults. The device must not be
// null.
CusConConnection conn(Pxa::Device *device, int input)
{
    CusConConnection c;
    c.deviceUniqueId = device->uniqueId();
    c.address = Pxa::inputAddress(input);
    return c;
}

} // namespace

// Each test gets its own rig, control and widget from init(), so no connection made in one test is
// seen in the next.
class TestCusConConnector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingOfferedWithoutControl();
    void channelsMoveBetweenTheTables();
    void inactiveChannelsOnlyWhenAsked();
    void orderedByDeviceNameThenAddress();
    void addAllKeepsTheConnectionLimit_data();
    void addAllKeepsTheConnectionLimit();
    void replaceDeviceFromTheContextMenu();
    void destroyedControlReadsAsNone();

private:
    // Finds a child at any depth by its object name and gives null when there is none. The tests
    // use the result without a check, so renaming a widget makes them crash rather than fail.
    QPushButton *button(const char *name) const { return m_widget->findChild<QPushButton *>(name); }
    QTableView *table(const char *name) const { return m_widget->findChild<QTableView *>(name); }

    // Holds the selection and the manager that the control receives as plain pointers, so it has
    // to outlive the control.
    std::unique_ptr<CreatorRig> m_rig;
    std::unique_ptr<CusConConnectorWidgetMulti> m_widget;
    std::unique_ptr<ConnectionModel> m_control;
};

void TestCusConConnector::initTestCase()
{
    // Makes the type known under this spelling, so that a signal argument can be kept in a
    // QVariant. The context menu test reads the device id back that way.
    qRegisterMetaType<uint32_t>("uint32_t");
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
}

// A failed check returns early, and Qt Test then skips the test function, so the tests can rely on
// the widget and the control being there.
void TestCusConConnector::init()
{
    m_rig = std::make_unique<CreatorRig>();
    // amp2a feeds outputs from inputs 0 and 2, amp2b from input 1 only.
    QVERIFY(m_rig->routeAmp2(m_rig->amp2a(), {0, 2}));
    QVERIFY(m_rig->routeAmp2(m_rig->amp2b(), {1}));
    QVERIFY(m_rig->setUpAmp1());
    // The widget gets the device selection but no control yet. Each test passes the control
    // itself, which leaves the state without one open to testing.
    m_widget = std::make_unique<CusConConnectorWidgetMulti>();
    m_widget->setDeviceSelectionModel(m_rig->selection.get());
    m_control = std::make_unique<ConnectionModel>(gainControl(), m_rig->selection.get(), m_rig->manager.get(),
                                                  QByteArray());
}

void TestCusConConnector::cleanup()
{
    // Users go before what they use: the widget refers to the control and the selection, and the
    // control refers to the rig's selection and manager.
    m_widget.reset();
    m_control.reset();
    m_rig.reset();
}

void TestCusConConnector::nothingOfferedWithoutControl()
{
    // The overview already knows all 2 x 4 = 8 inputs. The table is empty because the filter in
    // front of it lets nothing through without a control.
    QCOMPARE(m_widget->channelOverview()->rowCount(), 8);
    QCOMPARE(table("channelsTable")->model()->rowCount(), 0);
    QVERIFY(!button("addAllButton")->isEnabled());
    QVERIFY(!button("removeAllButton")->isEnabled());
    QCOMPARE(button("addAllButton")->text(), QStringLiteral("Add All"));
    QCOMPARE(button("removeAllButton")->text(), QStringLiteral("Remove All"));
    QCOMPARE(m_widget->findChild<QCheckBox *>("showInactiveBox")->text(), QStringLiteral("show inactive"));
    QVERIFY(table("channelsTable")->isColumnHidden(2));
}

void TestCusConConnector::channelsMoveBetweenTheTables()
{
    m_widget->setConnectionModel(m_control.get());
    m_widget->resize(640, 320);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QAbstractItemModel *available = table("channelsTable")->model();
    // Stays attached to the filter model until the test ends, so every later row change is also
    // checked for consistent signals and reported as a test failure.
    QAbstractItemModelTester tester(available, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(table("connsTable")->model(), m_control.get());
    QCOMPARE(available->rowCount(), 3);
    QVERIFY(button("addAllButton")->isEnabled());
    QVERIFY(!button("removeAllButton")->isEnabled());

    // One channel through its Add button: it leaves the left-hand list at once.
    const QList<CusConConnection> before = m_widget->channelsProxy()->connections();
    QTableView *channels = table("channelsTable");
    // The cell rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the table itself.
    QTest::mouseClick(channels->viewport(), Qt::LeftButton, {},
                      channels->visualRect(available->index(1, ChannelOverview::AddColumn)).center());
    QCOMPARE(m_control->connections(), (QVector<CusConConnection>{before.at(1)}));
    QCOMPARE(available->rowCount(), 2);
    QVERIFY(!m_widget->channelsProxy()->connections().contains(before.at(1)));
    QVERIFY(button("removeAllButton")->isEnabled());
    SAVE_SCREENSHOT(m_widget.get(), QStringLiteral("cusconconnector"));

    // The rest at once, in the list's order.
    QTest::mouseClick(button("addAllButton"), Qt::LeftButton);
    QCOMPARE(m_control->rowCount(), 3);
    // New connections are appended: the channel added first keeps its place, and the remaining two
    // follow in list order, giving 1, 0, 2.
    QCOMPARE(m_control->connections(), (QVector<CusConConnection>{before.at(1), before.at(0), before.at(2)}));
    QCOMPARE(available->rowCount(), 0);
    QVERIFY(!button("addAllButton")->isEnabled());

    // Removing brings every channel back.
    QTest::mouseClick(button("removeAllButton"), Qt::LeftButton);
    QCOMPARE(m_control->rowCount(), 0);
    // The order of the connections leaves no trace: the returned channels are sorted as they were
    // at the start.
    QCOMPARE(m_widget->channelsProxy()->connections(), before);
    QVERIFY(button("addAllButton")->isEnabled());
    QVERIFY(!button("removeAllButton")->isEnabled());
}

void TestCusConConnector::inactiveChannelsOnlyWhenAsked()
{
    m_widget->setConnectionModel(m_control.get());
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    auto *box = m_widget->findChild<QCheckBox *>("showInactiveBox");
    // Matches the routing set up in init(): inputs 0 and 2 of the first amplifier, input 1 of the
    // second.
    const auto active = QList<CusConConnection>{conn(m_rig->amp2a(), 0), conn(m_rig->amp2a(), 2),
                                                conn(m_rig->amp2b(), 1)};
    for (const CusConConnection &c : m_widget->channelsProxy()->connections())
        QVERIFY(active.contains(c));
    // A check box reacts to clicks on its indicator and label. The layout may make it wider than
    // both, so the click goes near the left edge instead of the centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QVERIFY(box->isChecked());
    QCOMPARE(table("channelsTable")->model()->rowCount(), 8);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QCOMPARE(table("channelsTable")->model()->rowCount(), 3);
}

void TestCusConConnector::orderedByDeviceNameThenAddress()
{
    // Both demo amplifiers carry the same name: only the channel addresses decide.
    QCOMPARE(m_rig->amp2a()->displayName(), m_rig->amp2b()->displayName());
    m_widget->setConnectionModel(m_control.get());
    m_widget->findChild<QCheckBox *>("showInactiveBox")->setChecked(true);
    QList<TIAddr> addresses;
    for (const CusConConnection &c : m_widget->channelsProxy()->connections())
        addresses << c.address;
    QList<TIAddr> expected;
    // Each address is expected twice, once per amplifier: inputs 0, 0, 1, 1, 2, 2, 3, 3. Sorting
    // by device first would give 0 to 3 twice.
    for (int input = 0; input < 4; ++input)
        expected << Pxa::inputAddress(input) << Pxa::inputAddress(input);
    QCOMPARE(addresses, expected);
}

void TestCusConConnector::addAllKeepsTheConnectionLimit_data()
{
    QTest::addColumn<int>("connected");
    QTest::addColumn<bool>("enabled");
    // Three channels are available; a control takes at most 250 connections.
    QTest::newRow("247 + 3") << 247 << true;
    // 248 + 3 = 251 is one too many. The button is then off altogether, although two of the three
    // channels would still fit.
    QTest::newRow("248 + 3") << 248 << false;
}

void TestCusConConnector::addAllKeepsTheConnectionLimit()
{
    QFETCH(int, connected);
    QFETCH(bool, enabled);
    // Connections to a device that is not there take up places all the same.
    QList<CusConConnection> others;
    // Every connection gets another input address, so none is a duplicate of an earlier one and
    // the control ends up with exactly the wanted number.
    for (int i = 0; i < connected; ++i) {
        CusConConnection c;
        c.deviceUniqueId = 0x7000;
        c.address = Pxa::inputAddress(i);
        others << c;
    }
    m_control->addConnections(others);
    m_widget->setConnectionModel(m_control.get());
    QCOMPARE(table("channelsTable")->model()->rowCount(), 3);
    QCOMPARE(button("addAllButton")->isEnabled(), enabled);
    QVERIFY(button("removeAllButton")->isEnabled());
}

void TestCusConConnector::replaceDeviceFromTheContextMenu()
{
    m_control->addConnection(conn(m_rig->amp2b(), 1));
    m_widget->setConnectionModel(m_control.get());
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QTableView *conns = table("connsTable");
    // Has to exist before the action is triggered, as a spy records only what is emitted after its
    // creation.
    QSignalSpy replace(m_widget.get(), &CusConConnectorWidgetMulti::replaceDeviceRequested);

    // Only the device column offers the menu.
    emit conns->customContextMenuRequested(conns->visualRect(m_control->index(0, 1)).center());
    QVERIFY(!m_widget->findChild<QMenu *>("replaceDeviceMenu"));

    // The signal is emitted by hand in place of a right click. It has to return with the menu
    // still open as a child of the widget, so the menu must not be run in a blocking way.
    emit conns->customContextMenuRequested(conns->visualRect(m_control->index(0, 0)).center());
    auto *menu = m_widget->findChild<QMenu *>("replaceDeviceMenu");
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Replace Device in Custom Controller"));
    menu->actions().first()->trigger();
    QCOMPARE(replace.count(), 1);
    QCOMPARE(replace.first().first().value<uint32_t>(), m_rig->amp2b()->uniqueId());
    // An open popup takes mouse and keyboard input, which would disturb the tests that follow.
    menu->close();
}

void TestCusConConnector::destroyedControlReadsAsNone()
{
    m_widget->setConnectionModel(m_control.get());
    QCOMPARE(table("channelsTable")->model()->rowCount(), 3);
    // The control is destroyed while the widget still shows it. The widget must drop its pointer
    // at once, whereas the table and the button may follow once events are processed.
    m_control.reset();
    QVERIFY(!m_widget->connectionModel());
    QTRY_COMPARE(table("channelsTable")->model()->rowCount(), 0);
    QTRY_VERIFY(!button("addAllButton")->isEnabled());
    // A new control after the old one went away is taken.
    m_control = std::make_unique<ConnectionModel>(gainControl(), m_rig->selection.get(), m_rig->manager.get(),
                                                  QByteArray());
    m_widget->setConnectionModel(m_control.get());
    QCOMPARE(table("channelsTable")->model()->rowCount(), 3);
}

} // namespace CusConConnectorTest

using CusConConnectorTest::TestCusConConnector;

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included at the end, after the class definition.
HALCYRA_WIDGET_TEST_MAIN(TestCusConConnector)
#include "tst_cusconconnector.moc"
