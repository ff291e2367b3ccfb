// The routing editor over the line array of the rigging test library and the
// scenario's virtual matrix: the devices offered per direction, adding the
// same connection twice, a socket chosen in a table cell, the removal button
// of one row and sorting that leaves the stored order alone.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "scenario/editors/routingeditor.h"
#include "scenario/editors/socketdevicesmodel.h"
#include "support/autosplayrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// The stored connections in the order of their ids: "out:port>in:port".
QStringList storedConnections(Pxl::ScenarioDbManager *manager)
{
    // The rows are read with SQL straight from the routing table, not through the editor or its
    // model, so the tests compare what was stored and not what a view shows.
    QStringList rows;
    QSqlQuery query(manager->database());
    // A failed query gives a list with one odd entry instead of an empty one. An empty list would
    // pass the check that nothing is stored yet.
    if (!query.exec(QStringLiteral("SELECT out_device_id, out_port_id, in_device_id, in_port_id, connection_type "
                                   "FROM routing ORDER BY id;")))
        return {QStringLiteral("query failed")};
    // A connection from port A of device 1 to port B of device 5 becomes "1:A>5:B hilevel". The
    // five values go into one arg() call, which fills the places in a single pass, so a percent
    // sign within a port name is not taken for a placeholder.
    while (query.next())
        rows << QStringLiteral("%1:%2>%3:%4 %5")
                    .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString(), query.value(4).toString());
    return rows;
}

} // namespace

// Qt Test calls init() and cleanup() around every test slot, so each test starts with its own rig
// and no stored connections, and no test depends on another's rows.
class TestRoutingEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void socketDevicesPerDirection();
    void addingTwiceStoresTwoRows();
    void socketCellStoresTheSocketId();
    void removalButtonDeletesItsRow();
    void sortingLeavesTheStoredOrder();

private:
    // The returned pointer is borrowed: m_editor owns the editor until cleanup(). It is null if
    // the window was never exposed, so callers check it before they look for child widgets.
    RoutingEditor *openEditor();

    // The rig holds the scenario manager that the editor is built on. It is declared first because
    // members are destroyed in reverse order, so the editor goes before its manager.
    std::unique_ptr<HalcyraTest::AutoSplayRig> m_rig;
    std::unique_ptr<RoutingEditor> m_editor;
};

void TestRoutingEditor::init()
{
    m_rig = std::make_unique<HalcyraTest::AutoSplayRig>();
    // A failed check in init() keeps the test slot from running, so the tests use m_rig->manager()
    // without testing the rig again.
    QVERIFY(m_rig->open(HalcyraTest::splayArrayRows({"RG.frame", "RG.top", "RG.top"}, {0, 2, 4})));
}

void TestRoutingEditor::cleanup()
{
    // The editor must go first, because it was handed the manager that the rig owns.
    m_editor.reset();
    m_rig.reset();
}

RoutingEditor *TestRoutingEditor::openEditor()
{
    m_editor = std::make_unique<RoutingEditor>(m_rig->manager());
    m_editor->resize(700, 400);
    m_editor->show();
    // Clicks and cell rectangles need a window that is really on the screen and laid out, so the
    // editor is handed out only after it is exposed.
    if (!QTest::qWaitForWindowExposed(m_editor.get()))
        return nullptr;
    return m_editor.get();
}

// Checks the device model alone for each direction, then the editor's boxes that offer devices and
// ports. Direction 0 must list only devices with output ports, direction 1 only those with input
// ports, and 2, which is neither, must list none.
void TestRoutingEditor::socketDevicesPerDirection()
{
    Pxl::DevicesModel *devices = m_rig->manager()->devicesModel();
    for (int direction : {0, 1, 2}) {
        SocketDevicesModel model(devices, direction);
        // The tester checks the model's consistency when it is attached and on later changes, and
        // reports violations as test failures. It is declared after the model so that it is
        // destroyed before it.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int row = 0; row < model.rowCount(); ++row) {
            auto *device = model.index(row, 0).data(Pxl::DevicesModel::DeviceObjectRole).value<Pxl::DeviceObject *>();
            QVERIFY(device);
            QVERIFY(!(direction == 0 ? device->outputPorts() : device->inputPorts()).isEmpty());
        }
        if (direction == 2)
            QCOMPARE(model.rowCount(), 0);
        else
            QVERIFY(model.rowCount() > 0);
    }
    RoutingEditor *editor = openEditor();
    QVERIFY(editor);
    auto *outDevices = editor->findChild<QComboBox *>(QStringLiteral("outDevBox"));
    auto *outPorts = editor->findChild<QComboBox *>(QStringLiteral("outPortBox"));
    auto *add = editor->findChild<QPushButton *>(QStringLiteral("addButton"));
    QVERIFY(outDevices && outPorts && add);
    QCOMPARE(outDevices->currentText(), QStringLiteral("Virtual Matrix"));
    auto *device = outDevices->currentData(Pxl::DevicesModel::DeviceObjectRole).value<Pxl::DeviceObject *>();
    // The ports are read from the item data, not from the shown texts, and compared as lists, so
    // their order has to match the device's as well.
    QStringList ports;
    for (int i = 0; i < outPorts->count(); ++i)
        ports << outPorts->itemData(i).toString();
    QCOMPARE(ports, device->outputPorts());
    QVERIFY(add->isEnabled());
    QCOMPARE(add->text(), QStringLiteral("Add"));
    SAVE_SCREENSHOT(editor, QStringLiteral("routingeditor_empty"));
}

void TestRoutingEditor::addingTwiceStoresTwoRows()
{
    RoutingEditor *editor = openEditor();
    QVERIFY(editor);
    auto *add = editor->findChild<QPushButton *>(QStringLiteral("addButton"));
    auto *inPorts = editor->findChild<QComboBox *>(QStringLiteral("inPortBox"));
    auto *outPorts = editor->findChild<QComboBox *>(QStringLiteral("outPortBox"));
    auto *inDevices = editor->findChild<QComboBox *>(QStringLiteral("inDevBox"));
    QCOMPARE(inDevices->currentText(), QStringLiteral("Left"));
    QVERIFY(storedConnections(m_rig->manager()).isEmpty());
    QTest::mouseClick(add, Qt::LeftButton);
    // The second click comes with the boxes unchanged. It must store a second, equal row instead
    // of being refused or merged with the first.
    QTest::mouseClick(add, Qt::LeftButton);
    // The ids 1 and 5 belong to the virtual matrix and the array "Left", the devices selected when
    // the editor opens. The shown port texts are expected to equal the stored port ids.
    const QString one = QStringLiteral("1:%1>5:%2 hilevel").arg(outPorts->currentText(), inPorts->currentText());
    QCOMPARE(storedConnections(m_rig->manager()), (QStringList{one, one}));
    auto *table = editor->findChild<QTableView *>(QStringLiteral("routingTable"));
    QCOMPARE(table->model()->rowCount(), 2);
    QVERIFY(table->isColumnHidden(0));
    QVERIFY(table->isColumnHidden(5));
    QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Output"));
    settleForScreenshot(editor);
    SAVE_SCREENSHOT(editor, QStringLiteral("routingeditor_two_connections"));
}

void TestRoutingEditor::socketCellStoresTheSocketId()
{
    RoutingEditor *editor = openEditor();
    QVERIFY(editor);
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("addButton")), Qt::LeftButton);
    auto *table = editor->findChild<QTableView *>(QStringLiteral("routingTable"));
    const QModelIndex cell = table->model()->index(0, 4);
    // Role 260 is Qt::UserRole + 4. It gives the socket ids the cell can take, in the order of the
    // entries of its combo box, so entry 1 of the box stands for values[1].
    const QStringList values = cell.data(260).toStringList();
    QVERIFY2(values.size() >= 2, qPrintable(values.join(',')));
    // Item views receive their mouse events on the viewport, and visualRect() is in the viewport's
    // coordinates, so the click is sent there and not to the table.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    QComboBox *box = nullptr;
    // The cell's editor is created as a child of the viewport, possibly only after the click has
    // been handled, so the search is repeated until it turns up.
    QTRY_VERIFY((box = table->viewport()->findChild<QComboBox *>()) != nullptr);
    box->setCurrentIndex(1);
    QTest::keyClick(box, Qt::Key_Return);
    // From "1:A>5:B hilevel" the first section keeps "5:B hilevel" and the second "5:B". value(0)
    // gives an empty string when there is no row, so the comparison is tried again instead of
    // failing on a bad index.
    QTRY_COMPARE(storedConnections(m_rig->manager()).value(0).section('>', 1).section(' ', 0, 0),
                 QStringLiteral("5:%1").arg(values[1]));
}

void TestRoutingEditor::removalButtonDeletesItsRow()
{
    RoutingEditor *editor = openEditor();
    QVERIFY(editor);
    auto *add = editor->findChild<QPushButton *>(QStringLiteral("addButton"));
    auto *inPorts = editor->findChild<QComboBox *>(QStringLiteral("inPortBox"));
    QVERIFY(inPorts->count() >= 2);
    inPorts->setCurrentIndex(0);
    QTest::mouseClick(add, Qt::LeftButton);
    // The second connection gets another input port, so the two stored rows differ and the test
    // can tell which of them was removed.
    inPorts->setCurrentIndex(1);
    QTest::mouseClick(add, Qt::LeftButton);
    const QStringList both = storedConnections(m_rig->manager());
    QCOMPARE(both.size(), 2);
    auto *table = editor->findChild<QTableView *>(QStringLiteral("routingTable"));
    settleForScreenshot(editor);
    auto *button = qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(0, 6)));
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Remove Connection"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // The first row's button was clicked, so the second connection must be the one that remains.
    // Removing the newest row, or both, would fail here.
    QTRY_COMPARE(storedConnections(m_rig->manager()), QStringList{both[1]});
    QCOMPARE(table->model()->rowCount(), 1);
}

void TestRoutingEditor::sortingLeavesTheStoredOrder()
{
    RoutingEditor *editor = openEditor();
    QVERIFY(editor);
    auto *add = editor->findChild<QPushButton *>(QStringLiteral("addButton"));
    auto *inPorts = editor->findChild<QComboBox *>(QStringLiteral("inPortBox"));
    QVERIFY(inPorts->count() >= 2);
    inPorts->setCurrentIndex(0);
    QTest::mouseClick(add, Qt::LeftButton);
    inPorts->setCurrentIndex(1);
    QTest::mouseClick(add, Qt::LeftButton);
    const QStringList stored = storedConnections(m_rig->manager());
    auto *table = editor->findChild<QTableView *>(QStringLiteral("routingTable"));
    auto *routing = qobject_cast<Pxl::RoutingModel *>(m_rig->manager()->routingModel());
    // This index belongs to the manager's own routing model, not to the model of the table. Its
    // first id is kept to show that sorting the view does not move the rows beneath.
    const QVariant firstId = routing->index(0, 0).data();
    // Descending order brings the connection added second to the top, as the text of input port 1
    // sorts after that of port 0. The table's first row changes while the manager's first row and
    // the stored rows stay.
    table->sortByColumn(4, Qt::DescendingOrder);
    QCOMPARE(table->model()->index(0, 4).data().toString(), inPorts->itemText(1));
    QCOMPARE(routing->index(0, 0).data(), firstId);
    QCOMPARE(storedConnections(m_rig->manager()), stored);
}

HALCYRA_WIDGET_TEST_MAIN(TestRoutingEditor)
#include "tst_routingeditor.moc"
