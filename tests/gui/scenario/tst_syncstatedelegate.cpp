// The LED and name cells of a scenario device list: the state table, an
// animation that survives repaints, state data that comes and goes, and the
// row background.
#include <QLabel>
#include <QListView>
#include <QPropertyAnimation>
#include <QStandardItemModel>
#include <QtTest>

#include "common/indicators/ledindicator.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/core/metatypes.h"
#include "pxl/core/orv.h"
#include "scenario/views/dspchanwidget.h"
#include "scenario/views/syncstatedelegate.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Every test writes the state under this role, so it has to equal the role that the delegate
// reads; with another number the cells would look like rows without a state.
constexpr int kDelegateStateRole = Qt::UserRole + 2;

// A list view with the delegate under test. The delegate's initializer takes the address of view
// and therefore stands after it, and view stands after model so that it is destroyed first.
// Nothing here calls setItemDelegate(): the tests count on the delegate's constructor to hook
// itself into the view it is given. That constructor runs before the body of DelegateFixture(), so
// at that moment the view has no model yet.
struct DelegateFixture
{
    DelegateFixture()
    {
        view.setObjectName(QStringLiteral("deviceList"));
        view.setModel(&model);
        view.resize(320, 160);
    }
    QStandardItem *addRow(const QString &text)
    {
        auto *row = new QStandardItem(text);
        model.appendRow(row);
        return row;
    }
    // Gives null when the row has no index widget or one of another class. Tests call it after the
    // view was shown and settled, and mostly use the result unchecked.
    DspChanWidget *cell(int row) const
    {
        return qobject_cast<DspChanWidget *>(view.indexWidget(model.index(row, 0)));
    }
    // Paints at once instead of queueing an update, then handles the events that the painting
    // posted, so that a check on the next line sees the finished cell.
    void repaint()
    {
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }

    QStandardItemModel model;
    QListView view;
    SyncStateDelegate *delegate = new SyncStateDelegate(&view, QSize(12, 12));
};

} // namespace

class TestSyncStateDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void states_data();
    void states();
    void animationSurvivesRepaintsAndFollowsChanges();
    void stateDataComesAndGoes();
    void backgroundIsARoundedRectangle();
};

void TestSyncStateDelegate::initTestCase()
{
    Pxl::registerMetaTypes();
    // The style object is a singleton, so one setup serves all tests here. The colours are
    // repeated as expected values in states_data() and in the later tests; change them together.
    GlobalStyleParams *style = GlobalStyleParams::instance();
    QVERIFY(style);
    // The application style sheet's values.
    style->setProperty("linkIndicatorInSync", QColor(111, 220, 65));
    style->setProperty("linkIndicatorSyncing", QColor(255, 148, 75));
    style->setProperty("linkIndicatorOutOfSync", QColor(Qt::red));
    style->setProperty("meterBackground", QColor(13, 13, 13));
    style->setProperty("defaultCornerRadius", 4);
}

void TestSyncStateDelegate::states_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("from"); // the steady colour, or where a pulse starts
    QTest::addColumn<QColor>("to");   // where a pulse goes; invalid when steady
    QTest::addColumn<QString>("toolTip");
    const QColor inSync(111, 220, 65), syncing(255, 148, 75), outOfSync(Qt::red), background(13, 13, 13);
    // The number is cast to Pxl::Orv::SyncState in states(), so each row is tied to the enum's
    // numeric value, not to its name. An invalid "to" colour marks a steady state.
    QTest::newRow("Unmapped") << 0 << background << QColor() << "Object is not associated to a physical device";
    QTest::newRow("Offline") << 1 << outOfSync << QColor() << "Physical device is unreachable";
    QTest::newRow("Inconsistent") << 2 << background << outOfSync << "Object state is inconsistent";
    QTest::newRow("FetchingState") << 3 << syncing << QColor() << "Communicating...";
    QTest::newRow("ReadyToSync") << 4 << syncing << inSync << "Device is ready, but currently not synced.";
    QTest::newRow("Syncing") << 5 << syncing << QColor() << "Currently syncing state...";
    QTest::newRow("InSync") << 6 << inSync << QColor()
                            << "Device is in sync.\nAuto EQ will apply immediately if selected.";
    QTest::newRow("SyncLost") << 7 << outOfSync << syncing << "Synchronisation has been lost";
}

void TestSyncStateDelegate::states()
{
    QFETCH(int, state);
    QFETCH(QColor, from);
    QFETCH(QColor, to);
    QFETCH(QString, toolTip);
    DelegateFixture f;
    f.addRow(QStringLiteral("Stage left"))->setData(QVariant::fromValue(Pxl::Orv::SyncState(state)),
                                                      kDelegateStateRole);
    f.view.show();
    settleForScreenshot(&f.view);
    DspChanWidget *cell = f.cell(0);
    QVERIFY(cell);
    QVERIFY(cell->led()->isVisible());
    QCOMPARE(cell->label()->text(), QStringLiteral("Stage left"));
    QCOMPARE(cell->toolTip(), toolTip);
    // A default constructed QColor is invalid, so this one column tells pulsing states from steady
    // ones: InSync has none and must stand still, while SyncLost has one and must pulse.
    QCOMPARE(cell->led()->isAnimating(), to.isValid());
    if (to.isValid()) {
        QCOMPARE(cell->led()->animation()->startValue().value<QColor>(), from);
        QCOMPARE(cell->led()->animation()->endValue().value<QColor>(), to);
        QCOMPARE(cell->led()->animation()->duration(), 500);
    } else {
        // The colour is compared for steady states alone; during a pulse it would depend on the
        // moment of reading.
        QCOMPARE(cell->led()->color(), from);
    }
}

void TestSyncStateDelegate::animationSurvivesRepaintsAndFollowsChanges()
{
    DelegateFixture f;
    QStandardItem *row = f.addRow(QStringLiteral("Delay tower"));
    row->setData(QVariant::fromValue(Pxl::Orv::ReadyToSync), kDelegateStateRole);
    f.view.show();
    settleForScreenshot(&f.view);
    // The pointer is kept over all the changes below, so the test also needs the delegate to
    // update the row's widget in place; a replaced widget would leave it dangling.
    LedIndicator *led = f.cell(0)->led();
    QVERIFY(led->isAnimating());
    // Held still: a delegate that applied the state again would restart it.
    led->animation()->pause();
    for (int i = 0; i < 3; ++i)
        f.repaint();
    // A new text changes the row without changing its state: the label has to follow while the
    // paused animation stays as it is.
    row->setText(QStringLiteral("Delay tower 2"));
    f.repaint();
    QCOMPARE(led->animation()->state(), QAbstractAnimation::Paused);
    QCOMPARE(f.cell(0)->label()->text(), QStringLiteral("Delay tower 2"));
    SAVE_SCREENSHOT(&f.view, QStringLiteral("syncstatedelegate_ready_to_sync"));

    // Running again, so that the stop checked below comes from the new state and not from the
    // pause above.
    led->animation()->resume();
    row->setData(QVariant::fromValue(Pxl::Orv::InSync), kDelegateStateRole);
    f.repaint();
    QVERIFY(!led->isAnimating());
    QCOMPARE(led->color(), QColor(111, 220, 65));
    QCOMPARE(f.cell(0)->toolTip(), QStringLiteral("Device is in sync.\nAuto EQ will apply immediately if selected."));
    SAVE_SCREENSHOT(&f.view, QStringLiteral("syncstatedelegate_in_sync"));
}

void TestSyncStateDelegate::stateDataComesAndGoes()
{
    DelegateFixture f;
    QStandardItem *row = f.addRow(QStringLiteral("Fill"));
    // The role holds a plain int here, not a SyncState, unlike row 0, where the role is not set at
    // all.
    f.addRow(QStringLiteral("Unknown state"))->setData(42, kDelegateStateRole);
    f.view.show();
    settleForScreenshot(&f.view);
    QVERIFY(!f.cell(0)->led()->isVisible());
    QVERIFY(!f.cell(0)->hasState());
    QCOMPARE(f.cell(0)->label()->text(), QStringLiteral("Fill"));
    // An unknown value shows the LED unchanged, without a tooltip.
    QVERIFY(f.cell(1)->led()->isVisible());
    QVERIFY(f.cell(1)->toolTip().isEmpty());

    row->setData(QVariant::fromValue(Pxl::Orv::Offline), kDelegateStateRole);
    f.repaint();
    QVERIFY(f.cell(0)->led()->isVisible());
    QCOMPARE(f.cell(0)->led()->color(), QColor(Qt::red));
    QCOMPARE(f.cell(0)->toolTip(), QStringLiteral("Physical device is unreachable"));

    // An invalid QVariant stands for "no state" again, as in the row's beginning, and has to hide
    // the LED that Offline brought up.
    row->setData(QVariant(), kDelegateStateRole);
    f.repaint();
    QVERIFY(!f.cell(0)->led()->isVisible());
    // The same state again after a gap is shown again.
    row->setData(QVariant::fromValue(Pxl::Orv::Offline), kDelegateStateRole);
    f.repaint();
    QVERIFY(f.cell(0)->led()->isVisible());
    QCOMPARE(f.delegate->sizeHint(QStyleOptionViewItem(), f.model.index(0, 0)), f.cell(0)->sizeHint());
}

void TestSyncStateDelegate::backgroundIsARoundedRectangle()
{
    DelegateFixture f;
    f.addRow(QStringLiteral("Plain"));
    QStandardItem *marked = f.addRow(QStringLiteral("Marked"));
    const QColor brush(40, 90, 200);
    marked->setBackground(brush);
    f.view.show();
    settleForScreenshot(&f.view);
    SAVE_SCREENSHOT(&f.view, QStringLiteral("syncstatedelegate_background"));
    // Row rectangles are in the view's logical coordinates and are used directly as image pixels,
    // which needs a device pixel ratio of 1.
    const QImage image = f.view.viewport()->grab().toImage();
    const QRect plain = f.view.visualRect(f.model.index(0, 0));
    const QRect rect = f.view.visualRect(f.model.index(1, 0));
    // Inside the rounded rectangle the brush; its corner keeps the view's base.
    QCOMPARE(image.pixelColor(rect.left() + 1, rect.center().y()), brush);
    QCOMPARE(image.pixelColor(rect.right() - 1, rect.center().y()), brush);
    QVERIFY(image.pixelColor(rect.topLeft()) != brush);
    // The unmarked row is probed at the same relative spot, which shows that the colour comes from
    // the item's background and not from the list itself.
    QVERIFY(image.pixelColor(plain.left() + 1, plain.center().y()) != brush);
}

HALCYRA_WIDGET_TEST_MAIN(TestSyncStateDelegate)
#include "tst_syncstatedelegate.moc"
