/*
 * Checks the column that shows the connections of the focused control by moving the focus with
 * showControl() and comparing heading and table. The controls are built in a definition model on a
 * rig with two amplifiers, with a virtual controller on top. The column is given plain pointers to
 * controller and selection, so it is declared last and destroyed first.
 */
#include <QLabel>
#include <QTableView>
#include <QtTest/QtTest>

#include "common/style/applicationstyle.h"
#include "cuscon/editors/cusconconnectioninfocolumn.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/creatorrig.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/virtualcuscon.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

class TestCusConConnectionInfoColumn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void listsTheFocusedControlsConnections();
};

void TestCusConConnectionInfoColumn::initTestCase()
{
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
}

void TestCusConConnectionInfoColumn::listsTheFocusedControlsConnections()
{
    CreatorRig rig;
    QVERIFY(rig.routeAmp2(rig.amp2a(), {0, 1}));
    QVERIFY(rig.routeAmp2(rig.amp2b(), {0, 1}));
    Pxl::Cus::DefinitionModel model(rig.deviceManager.get(), rig.manager.get());
    const auto conn = [](Pxa::Device *device, int input) {
        Pxa::CusConConnection c;
        c.deviceUniqueId = device->uniqueId();
        c.address = Pxa::inputAddress(input);
        return c;
    };
    Pxa::CusConCtlDefinition gain;
    gain.name = "<b>Gain";
    gain.type = Pxa::Gain;
    // Two amplifiers give two table rows for this control, while Mute below has one.
    gain.connections = {conn(rig.amp2a(), 0), conn(rig.amp2b(), 1)};
    model.addControl(gain);
    Pxa::CusConCtlDefinition mute;
    mute.name = "Mute";
    mute.type = Pxa::Mute;
    mute.connections = {conn(rig.amp2b(), 0)};
    model.addControl(mute);
    Pxl::Cus::VirtualCusCon controller(&model);

    CusConConnectionInfoColumn column;
    column.setup(&controller, rig.selection.get());
    auto *heading = column.findChild<QLabel *>("heading");
    auto *table = column.findChild<QTableView *>("connTable");
    QCOMPARE(heading->text(), QStringLiteral("<h2>Connection Info</h2>"));

    // Controls are numbered in the order they were added: Gain is 0 and Mute is 1.
    column.showControl(1);
    QCOMPARE(heading->text(), QStringLiteral("<h2>Mute</h2>"));
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(column.connectionModel()->connections().first(), conn(rig.amp2b(), 0));

    // Focusing the same control again keeps the table as it is.
    Pxl::Cus::ConnectionModel *shown = column.connectionModel();
    column.showControl(1);
    // Comparing the pointers shows that the model was not replaced, which equal contents alone
    // would not prove.
    QCOMPARE(column.connectionModel(), shown);

    // A name from the devices is shown as text.
    column.showControl(0);
    // The tag in the name must arrive escaped, as the heading itself is rich text and would
    // otherwise turn it into formatting.
    QCOMPARE(heading->text(), QStringLiteral("<h2>&lt;b&gt;Gain</h2>"));
    QCOMPARE(table->model()->rowCount(), 2);
    QVERIFY(table->isColumnHidden(2));
    QVERIFY(table->isColumnHidden(3));
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column));
    SAVE_SCREENSHOT(&column, QStringLiteral("cusconconnectioninfocolumn"));
}

HALCYRA_WIDGET_TEST_MAIN(TestCusConConnectionInfoColumn)
#include "tst_cusconconnectioninfocolumn.moc"
