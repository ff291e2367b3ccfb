// The "Delay Alignment" tab driven as a user would: the reference chosen in
// its box, rows hovered and double-clicked in the table, and the bars, time
// axis and tracker of the plot.

#include <QAbstractEventDispatcher>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QRectF>
#include <QSignalSpy>
#include <QStyle>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_shapeitem.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <memory>

#include "alignmentrig.h"
#include "common/containers/plotcontrol.h"
#include "common/views/rowwisehovertableview.h"
#include "pxl/core/metatypes.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/analysis/delayalignmentcontrols.h"
#include "scenario/analysis/delayalignmentfiltermodel.h"
#include "scenario/analysis/delayalignmentmodel.h"
#include "scenario/analysis/delayalignmentplot.h"
#include "scenario/analysis/delayalignmentwidget.h"
#include "scenario/venue/plotitemlabel.h"
#include "support/labelfit.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using AlignmentRig::Scene;
using Sim = FakeAlignmentSimulation;

namespace {

// The plot's bar of a source: the shape item titled with its name.
QwtPlotShapeItem *delayAlignmentBarOf(const QwtPlot *plot, const QString &name)
{
    // The list is asked for items of the shape type, which is what makes the static_cast valid.
    // Should two bars share a title, the first in the list wins.
    for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotShape)) {
        if (item->title().text() == name)
            return static_cast<QwtPlotShapeItem *>(item);
    }
    // A name without a bar gives null. Most callers use the result at once, so they have to name a
    // system that has a bar in the scene.
    return nullptr;
}

// Finds the hover labels by dynamic_cast over all items of the plot, since a label is told apart
// here by its class and not by its title. Hidden labels are left out, so an empty list means that
// nothing is highlighted.
QList<PlotItemLabel *> delayAlignmentVisibleLabels(const QwtPlot *plot)
{
    QList<PlotItemLabel *> out;
    for (QwtPlotItem *item : plot->itemList()) {
        if (auto *label = dynamic_cast<PlotItemLabel *>(item); label && label->isVisible())
            out.append(label);
    }
    return out;
}

// Sends a move without a pressed button straight to the viewport. The event is handled before
// sendEvent() returns, so the tests can read the hover state on the next line.
void delayAlignmentMouseMove(QWidget *viewport, const QPoint &at)
{
    QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// The proxy row of a source's name.
int delayAlignmentRowOf(const QAbstractItemModel *model, const QString &name)
{
    // The row is found by the text shown in the first column, so it holds for the order and filter
    // of this moment. Look it up again after the reference changes.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    // With -1 the callers get an invalid index, whose data is empty, so a missing row shows up as
    // a failed text comparison.
    return -1;
}

} // namespace

// QtTest calls init() and cleanup() around each test function and around each of its data rows, so
// no test sees the reference, results or names that another one left behind.
class TestDelayAlignmentView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void init()
    {
        // The scene comes first, because the widget is built on its manager and its simulation. A
        // failed check in init() makes QtTest skip the test function.
        m_scene = std::make_unique<Scene>();
        QVERIFY2(m_scene->ok(), qPrintable(m_scene->rig.error));
        // The listener position has to exist before the widget does: the tests never choose one
        // and count on "FOH" being selected from the start.
        QVERIFY(m_scene->addPosition(QVector3D(10, 0, 1.2), 0.0, QStringLiteral("FOH")));
        m_widget = std::make_unique<DelayAlignmentWidget>(m_scene->rig.manager.get(), &m_scene->alignment);
        // The tester watches the proxy through the whole test and reports a broken model signal or
        // index as a test failure, also in tests that are about something else.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_widget->proxy(),
                                                               QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    }
    void cleanup()
    {
        // Reverse order of init(): the tester watches the widget's proxy, and the widget was given
        // pointers into the scene, so each goes before what it depends on.
        m_tester.reset();
        m_widget.reset();
        m_scene.reset();
    }

    void referenceFiltersRows();
    void hoverHighlightsBar();
    void hiddenPlotCatchesUpWhenShown();
    void hiddenTabComputesNothingUntilShown_data();
    void hiddenTabComputesNothingUntilShown();
    void timeAxis_data();
    void timeAxis();
    void doubleClickEmitsSystem();
    void trackerText();
    void referenceBoxShowsWholeNames();
    void controlsFitTheirPlot_data();
    void controlsFitTheirPlot();
    void referenceBoxMeasuresNamesOnlyWhenTheyChange_data();
    void referenceBoxMeasuresNamesOnlyWhenTheyChange();
    void tableShowsWholeValues_data();
    void tableShowsWholeValues();

private:
    QComboBox *sourceBox() const { return m_widget->findChild<QComboBox *>(QStringLiteral("sourceSelector")); }
    // Chooses a reference by its name in the box, with the keyboard.
    void chooseReference(const QString &name)
    {
        // The checks in this helper return from the helper only. After a failure the test is
        // marked as failed, but the calling test function goes on with its next line.
        QComboBox *box = sourceBox();
        QVERIFY(box);
        box->setFocus();
        // Down first, at most count() steps, so a name that is not in the box cannot loop forever.
        // From index 2 of 4, a name at index 0 is missed on the way down and found by the second
        // loop on the way up.
        for (int i = 0; i < box->count() && box->currentText() != name; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        if (box->currentText() != name) {
            for (int i = 0; i < box->count() && box->currentText() != name; ++i)
                QTest::keyClick(box, Qt::Key_Up);
        }
        QCOMPARE(box->currentText(), name);
    }
    // Finishes every request with the system's arrival (s) and level.
    void finishAll(const QHash<QString, QPair<double, double>> &values)
    {
        // Arrival times are given in seconds while the table and plot show milliseconds: 0.012
        // becomes "12.0 ms". Systems left out of the hash get no result from this call, and the
        // order among the systems is that of a QHash, so no test may rely on it.
        Sim &sim = m_scene->alignment;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            sim.finish(Sim::ArrivalTime, m_scene->system(it.key()), it.value().first);
            sim.finish(Sim::Level, m_scene->system(it.key()), it.value().second);
        }
    }

    // Declared in the order of dependence, so the implicit destruction in reverse order would also
    // be right if cleanup() did not run.
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<DelayAlignmentWidget> m_widget;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestDelayAlignmentView::referenceFiltersRows()
{
    QVERIFY(m_widget->findChild<DelayAlignmentControls *>(QStringLiteral("DelayAlignmentControls")));
    QVERIFY(m_widget->findChild<QComboBox *>(QStringLiteral("listenerSelector")));
    QCOMPARE(m_widget->controls()->selectedListener()->name(), QStringLiteral("FOH"));
    chooseReference(QStringLiteral("Main L"));
    QAbstractItemModel *proxy = m_widget->table()->model();
    // "Delay" and "Sub" are in the scene as well, so a count of two shows that the filter works
    // and not just that two systems exist.
    QCOMPARE(proxy->rowCount(), 2);
    QCOMPARE(proxy->index(0, 0).data().toString(), QStringLiteral("Main L"));
    QCOMPARE(proxy->index(1, 0).data().toString(), QStringLiteral("Main R"));
    // "Delay" and "Sub" get results too. Their rows and bars are then missing because of the
    // filter and not because their values are still awaited.
    finishAll({{"Main L", {0.0, 100.0}}, {"Main R", {0.012, 95.0}}, {"Delay", {0.05, 90.0}}, {"Sub", {0.0, 90.0}}});
    QTRY_COMPARE(proxy->index(1, 1).data().toString(), QStringLiteral("12.0 ms"));
    // 75 is the weight of QFont::Bold here: the row of the reference itself is set in bold.
    QCOMPARE(proxy->index(0, 0).data(Qt::FontRole).value<QFont>().weight(), 75);
    // Bars of the other auto-EQ are hidden.
    QTRY_VERIFY(delayAlignmentBarOf(m_widget->plot(), QStringLiteral("Main R"))->isVisible());
    QVERIFY(!delayAlignmentBarOf(m_widget->plot(), QStringLiteral("Delay"))->isVisible());
    SAVE_SCREENSHOT(m_widget.get(), QStringLiteral("delay_alignment_main"));

    // A reference without an auto-EQ lists the systems without one.
    chooseReference(QStringLiteral("Sub"));
    // The rows are compared at once while the bar below is waited for: the table has to be
    // filtered when the choice returns, the plot may follow a little later.
    QCOMPARE(proxy->rowCount(), 1);
    QCOMPARE(proxy->index(0, 0).data().toString(), QStringLiteral("Sub"));
    QTRY_VERIFY(!delayAlignmentBarOf(m_widget->plot(), QStringLiteral("Main R"))->isVisible());
}

// Results that arrive while the view is hidden (another tab shown) are
// drawn when it shows again: bars at their times and levels, axis to match.
void TestDelayAlignmentView::hiddenPlotCatchesUpWhenShown()
{
    chooseReference(QStringLiteral("Main L"));
    m_widget->hide();
    // The spy is set up before the results are delivered, so that it cannot miss a change.
    QSignalSpy changes(m_widget->plot()->model(), &QAbstractItemModel::dataChanged);
    finishAll({{"Main L", {0.0, 100.0}}, {"Main R", {0.212, 95.0}}});
    QAbstractItemModel *proxy = m_widget->table()->model();
    // Both waits end before show() is called. This proves that the results reached the models
    // while the plot was hidden; otherwise the bar could simply be drawn live and the test would
    // pass without any catching up.
    QTRY_COMPARE(proxy->index(1, 1).data().toString(), QStringLiteral("212.0 ms"));
    QTRY_VERIFY(!changes.isEmpty());
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QwtPlotShapeItem *bar = delayAlignmentBarOf(m_widget->plot(), QStringLiteral("Main R"));
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    // A bar is a vertical line, so its rectangle has no width: it stands at 212 ms and reaches
    // from 0 up to the level of 95 dB. There is no waiting here, as the plot has to be right once
    // the window is exposed.
    QCOMPARE(bar->boundingRect(), QRectF(QPointF(212.0, 0.0), QPointF(212.0, 95.0)));
    // The axis ends at the next full hundred above the latest arrival, so 212 ms gives 300.
    QCOMPARE(m_widget->plot()->axisScaleDiv(QwtPlot::xBottom).upperBound(), 300.0);
    SAVE_SCREENSHOT(m_widget.get(), QStringLiteral("delay_alignment_shown_again"));
}

void TestDelayAlignmentView::hiddenTabComputesNothingUntilShown_data()
{
    QTest::addColumn<bool>("moveListener");
    QTest::newRow("the listener moved") << true;
    QTest::newRow("a system moved") << false;
}

// The tab behind another one of the window asks the simulation for nothing
// when a change makes its values stale; shown (its tab clicked), it asks for
// every system's values at the listener as it is now, and shows them.
void TestDelayAlignmentView::hiddenTabComputesNothingUntilShown()
{
    QFETCH(bool, moveListener);
    Sim &sim = m_scene->alignment;
    // Locals are destroyed in reverse order, so the tabs have to be declared before the guard
    // below. The other way round, the tab widget would delete its page while m_widget still owns
    // it.
    QTabWidget tabs;
    // The first tab added becomes the current one, which keeps the alignment tab hidden until the
    // click.
    tabs.addTab(new QWidget, QStringLiteral("Side View"));
    tabs.addTab(m_widget.get(), QStringLiteral("Delay Alignment"));
    // The widget stays the test's: it leaves the tabs before they go.
    const auto release = qScopeGuard([this] { m_widget->setParent(nullptr); });
    tabs.resize(900, 450);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QVERIFY(!m_widget->isVisible());
    chooseReference(QStringLiteral("Main L"));
    Pxl::ListenerPosition *listener = m_widget->controls()->selectedListener();
    QVERIFY(listener);
    Pxl::LoudspeakerSystemObject *mainR = m_scene->system(QStringLiteral("Main R"));
    QAbstractItemModel *proxy = m_widget->table()->model();
    // Looked up once and used to the end of the test, which works because the reference, and with
    // it the set of rows, stays the same.
    const int row = delayAlignmentRowOf(proxy, QStringLiteral("Main R"));
    finishAll({{"Main L", {0.0, 100.0}}, {"Main R", {0.012, 95.0}}});
    QTRY_COMPARE(proxy->index(row, 1).data().toString(), QStringLiteral("12.0 ms"));
    // The first round of results is complete here, so any request above this number was caused by
    // the change that follows.
    const int asked = sim.requests.size();

    // Either change makes the arrival at the listener stale: one moves the receiving end, the
    // other the sending end. Only the moved system is followed by a rebuild of the simulation.
    if (moveListener) {
        listener->setValue(QStringLiteral("pos_x"), 14.0);
    } else {
        mainR->setValue(QStringLiteral("ls.pos_x"), 3.0);
        sim.rebuild();
    }
    // Gives work that was queued by the change the chance to run. Without this, a request that is
    // merely delayed would slip past the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(sim.requests.size(), asked);
    // The moved system's arrival waits (the table shows it against the
    // reference, "-" while only one of them is known).
    QCOMPARE(DelayAlignmentModel::formatValue(m_widget->model()->arrivalTimeOf(mainR), QString()),
             QStringLiteral("..."));
    // Counted before the click, so that the wait below ends on a new request and not on one from
    // the first round.
    const int askedForMainR = sim.requestsOf(Sim::ArrivalTime, mainR).size();

    QTabBar *bar = tabs.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QCOMPARE(tabs.currentWidget(), m_widget.get());
    QTRY_VERIFY(sim.requestsOf(Sim::ArrivalTime, mainR).size() > askedForMainR);
    // The listener's position is read now, after the move. A request that still carries the place
    // from before the move, x = 10 instead of 14, fails here.
    QCOMPARE(sim.requestsOf(Sim::ArrivalTime, mainR).last().point, listener->position());
    QCOMPARE(sim.requestsOf(Sim::Level, mainR).last().point, listener->position());
    // The values differ from those of the first round, so old texts cannot pass: 25 ms instead of
    // 12, and 94 - 100 = -6.0 dB instead of -5.0.
    finishAll({{"Main L", {0.0, 100.0}}, {"Main R", {0.025, 94.0}}});
    QTRY_COMPARE(proxy->index(row, 1).data().toString(), QStringLiteral("25.0 ms"));
    QCOMPARE(proxy->index(row, 2).data().toString(), QStringLiteral("-6.0 dB"));
    QTRY_VERIFY(delayAlignmentBarOf(m_widget->plot(), QStringLiteral("Main R"))->isVisible());
    QCOMPARE(delayAlignmentBarOf(m_widget->plot(), QStringLiteral("Main R"))->boundingRect().left(), 25.0);
    QTRY_VERIFY2(LabelFit::cutCells(m_widget.get()).isEmpty(),
                 qPrintable(LabelFit::cutCells(m_widget.get()).join(QLatin1Char('\n'))));
    SAVE_SCREENSHOT(&tabs, QStringLiteral("delay_alignment_tab_shown"));
}

void TestDelayAlignmentView::hoverHighlightsBar()
{
    chooseReference(QStringLiteral("Main L"));
    finishAll({{"Main L", {0.0, 100.0}}, {"Main R", {0.012, 95.0}}});
    QAbstractItemModel *proxy = m_widget->table()->model();
    // Waits for the level column because the level is finished after the arrival time of the same
    // system. Once 95 - 100 = "-5.0 dB" is shown, both values in the label of "Main R" are known.
    QTRY_COMPARE(proxy->index(1, 2).data().toString(), QStringLiteral("-5.0 dB"));
    RowWiseHoverTableView *table = m_widget->table();
    // Qt delivers a move without a pressed button only to a widget that tracks the mouse. The
    // table passes the setting on to its viewport, which is where the moves are sent.
    table->setMouseTracking(true);
    const int row = delayAlignmentRowOf(proxy, QStringLiteral("Main R"));
    // The pointer goes to the time column, not to the name, so the highlight has to belong to the
    // whole row.
    delayAlignmentMouseMove(table->viewport(), table->visualRect(proxy->index(row, 1)).center());
    QwtPlotShapeItem *bar = delayAlignmentBarOf(m_widget->plot(), QStringLiteral("Main R"));
    // A highlighted bar is 3 wide and opaque. The others keep width 1 and an alpha of 0.8, as
    // checked on "Main L" below.
    QCOMPARE(bar->pen().widthF(), 3.0);
    QCOMPARE(bar->pen().color().alphaF(), 1.0);
    QCOMPARE(bar->boundingRect().left(), 12.0);
    QCOMPARE(bar->boundingRect().top(), 0.0);
    QCOMPARE(bar->boundingRect().bottom(), 95.0);
    const QList<PlotItemLabel *> labels = delayAlignmentVisibleLabels(m_widget->plot());
    QCOMPARE(labels.size(), 1);
    // The label gives the level itself, 95.0 dB, where the table gives the difference to the
    // reference, -5.0 dB.
    QCOMPARE(labels.first()->text().text(), QStringLiteral("Main R\n(12.0 ms | 95.0 dB)"));
    // The label is anchored at the top end of the bar: its time and its level.
    QCOMPARE(labels.first()->anchor(), QPointF(12.0, 95.0));
    QwtPlotShapeItem *other = delayAlignmentBarOf(m_widget->plot(), QStringLiteral("Main L"));
    QCOMPARE(other->pen().widthF(), 1.0);
    // QColor stores alpha as an integer, so the fraction is compared with a tolerance.
    QVERIFY(qAbs(other->pen().color().alphaF() - 0.8) < 0.01);
    SAVE_SCREENSHOT(m_widget.get(), QStringLiteral("delay_alignment_hovered"));

    // Off the rows: no highlight.
    delayAlignmentMouseMove(table->viewport(), QPoint(2, table->viewport()->height() - 2));
    // Checked without waiting: the highlight has to be gone when the move returns. The point just
    // above the viewport's lower edge counts on the two rows not filling the table.
    QCOMPARE(bar->pen().widthF(), 1.0);
    QVERIFY(delayAlignmentVisibleLabels(m_widget->plot()).isEmpty());
}

void TestDelayAlignmentView::timeAxis_data()
{
    // The latest arrival is in seconds, the expected end of the axis in milliseconds.
    QTest::addColumn<double>("latest");
    QTest::addColumn<double>("end");
    QTest::newRow("99 ms") << 0.099 << 100.0;
    // A full hundred stays as it is, and only what lies above it, as in the next row, opens
    // another hundred.
    QTest::newRow("200 ms") << 0.2 << 200.0;
    QTest::newRow("200.1 ms") << 0.2001 << 300.0;
}

void TestDelayAlignmentView::timeAxis()
{
    QFETCH(double, latest);
    QFETCH(double, end);
    chooseReference(QStringLiteral("Main L"));
    // The delay system has another auto-EQ: its later arrival does not count.
    finishAll({{"Main L", {0.0, 100.0}}, {"Main R", {latest, 95.0}}, {"Delay", {0.9, 90.0}}});
    // If "Delay" counted, its 0.9 s would push the end of the axis to 900 in all three rows.
    QTRY_COMPARE(m_widget->plot()->axisScaleDiv(QwtPlot::xBottom).upperBound(), end);
    QCOMPARE(m_widget->plot()->axisScaleDiv(QwtPlot::yLeft).upperBound(), 120.0);
}

void TestDelayAlignmentView::doubleClickEmitsSystem()
{
    chooseReference(QStringLiteral("Main L"));
    QSignalSpy clicked(m_widget.get(), &DelayAlignmentWidget::deviceDoubleClicked);
    RowWiseHoverTableView *table = m_widget->table();
    const QPoint at = table->visualRect(table->model()->index(1, 0)).center();
    // A user's double click starts with a single click. Sending both and expecting one signal
    // shows that the single click alone emits nothing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.size(), 1);
    // Both sides of QCOMPARE need the same type, hence the cast of the system to its base class.
    QCOMPARE(clicked.first().first().value<Pxl::DeviceObject *>(),
             static_cast<Pxl::DeviceObject *>(m_scene->system(QStringLiteral("Main R"))));
    QVERIFY(!table->selectionModel() || !table->selectionModel()->hasSelection());
}

void TestDelayAlignmentView::trackerText()
{
    // Both values are rounded to one decimal: 12.46 becomes 12.5 and 87.04 becomes 87.0. No
    // results are needed, as the text depends on the point alone.
    QCOMPARE(m_widget->plot()->trackerText(QPointF(12.46, 87.04)), QStringLiteral("12.5 ms | 87.0 dB"));
    QCOMPARE(m_widget->plot()->picker()->trackerMode(), QwtPicker::AlwaysOn);
}

// A system renamed while the tab is shown keeps its whole name in the
// reference box.
void TestDelayAlignmentView::referenceBoxShowsWholeNames()
{
    m_scene->system(QStringLiteral("Sub"))->setValue(QStringLiteral("name"), QStringLiteral("My Cluster Left Hang"));
    chooseReference(QStringLiteral("My Cluster Left Hang"));
    QComboBox *box = sourceBox();
    // Asks the style for the part of the box that is left for the text, without arrow and frame.
    // It is a lambda so that each round of the wait below measures again, since the box may grow
    // only after the rename.
    const auto field = [box] {
        QStyleOptionComboBox option;
        option.initFrom(box);
        // initFrom() fills in what any widget has, such as size and state. What is special to a
        // combo box has to be set by hand.
        option.currentText = box->currentText();
        option.editable = box->isEditable();
        return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    };
    // The bare width of the text without any padding, so this is the least the field must offer.
    const int needed = box->fontMetrics().horizontalAdvance(box->currentText());
    QTRY_VERIFY2(field() >= needed, qPrintable(QStringLiteral("needs %1 px, has %2 px").arg(needed).arg(field())));
    SAVE_SCREENSHOT(m_widget.get(), QStringLiteral("delay_alignment_long_name"));

    // The list the box opens shows every name whole too.
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    // Compares the width each row has in the list with the width its delegate asks for, so a short
    // current name cannot hide a longer one that is cut.
    for (int row = 0; row < box->count(); ++row) {
        const QModelIndex index = list->model()->index(row, box->modelColumn(), list->rootIndex());
        const int has = list->visualRect(index).width();
        const int wants = list->sizeHintForIndex(index).width();
        QVERIFY2(has >= wants, qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3 px")
                                              .arg(box->itemText(row)).arg(wants).arg(has)));
    }
    SAVE_SCREENSHOT(list->window(), QStringLiteral("delay_alignment_reference_list"));
    // Closes the popup window before cleanup() destroys the box it belongs to.
    box->hidePopup();
}

// The listener and reference boxes over the plot: side by side where the
// plot has the room for both, one above the other where it is narrower,
// and within the plot with their names whole either way.
void TestDelayAlignmentView::controlsFitTheirPlot_data()
{
    QTest::addColumn<bool>("narrow");
    QTest::newRow("wide plot") << false;
    QTest::newRow("narrow plot") << true;
}

void TestDelayAlignmentView::controlsFitTheirPlot()
{
    QFETCH(bool, narrow);
    m_scene->system(QStringLiteral("Sub"))->setValue(QStringLiteral("name"), QStringLiteral("My Cluster Left Hang"));
    // A plain widget takes the place of the plot, so its width can be set freely. The controls are
    // its child and are deleted with it.
    QWidget plot;
    auto *controls = new DelayAlignmentControls(m_scene->rig.manager.get(), &plot);
    QComboBox *listener = controls->listenerSelector();
    QComboBox *source = controls->sourceSelector();
    source->setCurrentIndex(source->findText(QStringLiteral("My Cluster Left Hang")));
    // findText() gives -1 for an unknown name, which would leave the box empty and make the width
    // check pointless.
    QVERIFY(source->currentIndex() >= 0);
    QVERIFY(!listener->currentText().isEmpty());
    const QMargins margins = controls->layout()->contentsMargins();
    // The width that is lost to the controls' own margins and to the gap kept on both sides of the
    // plot.
    const int frame = margins.left() + margins.right() + 2 * PlotControl::edgeMargin;
    const int listenerWidth = listener->sizeHint().width();
    const int sourceWidth = source->sizeHint().width();
    const int wide = frame + listenerWidth + controls->layout()->spacing() + sourceWidth + 100;
    // With a frame of 20, boxes of 80 and 150 and a spacing of 6, the wide plot gets 20 + 80 + 6 +
    // 150 + 100 = 356 px and the narrow one 20 + 150 + 1 = 171 px, enough for the wider box but
    // not for both.
    plot.resize(narrow ? frame + std::max(listenerWidth, sourceWidth) + 1 : wide, 300);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    LabelFit::settle(&plot);
    SAVE_SCREENSHOT(&plot, QStringLiteral("delay_alignment_controls_%1").arg(narrow ? "narrow" : "wide"));
    // QRect::bottom() is the last row of pixels inside the box, so the comparison also accepts
    // boxes that touch.
    if (narrow)
        QVERIFY2(source->y() > listener->geometry().bottom(), "the boxes stand side by side");
    else
        QCOMPARE(source->y(), listener->y());
    for (const QComboBox *box : {listener, source}) {
        // The boxes' own coordinates are relative to their parent, so they are mapped to the plot
        // before the test for containment.
        const QRect shown(box->mapTo(&plot, QPoint(0, 0)), box->size());
        QVERIFY2(plot.rect().contains(shown), qPrintable(box->objectName()));
    }
    const QStringList cut = LabelFit::cutControls(&plot);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestDelayAlignmentView::referenceBoxMeasuresNamesOnlyWhenTheyChange_data()
{
    QTest::addColumn<QString>("key");
    // A QVariant, because the rows carry numbers as well as a text.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("measured");
    QTest::newRow("moved") << QStringLiteral("ls.pos_x") << QVariant(2.5) << false;
    QTest::newRow("turned") << QStringLiteral("ls.dir_phi") << QVariant(12.0) << false;
    QTest::newRow("renamed") << QStringLiteral("name") << QVariant(QStringLiteral("Main Left Hang")) << true;
}

// The reference box measures its names again (a pending adjustment of its
// list's container, 20 ms later) when a name changes, not when a system
// moves or turns: each step of a drag of one of a hundred systems measured
// every name.
void TestDelayAlignmentView::referenceBoxMeasuresNamesOnlyWhenTheyChange()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, measured);
    QComboBox *box = sourceBox();
    QVERIFY(box);
    // The popup container that QComboBox creates around its list. It owns the timer of the pending
    // adjustment, so the number of its timers tells whether a measurement is due.
    QObject *container = box->view()->parentWidget();
    QVERIFY(container);
    const auto pending = [container] {
        return QAbstractEventDispatcher::instance()->registeredTimers(container).size();
    };
    // Building and showing the widget may have started the timer already. It has to run out first,
    // or the rows that expect no measurement would count it.
    QTRY_COMPARE(pending(), 0);
    m_scene->system(QStringLiteral("Main L"))->setValue(key, value);
    // No events are processed after setValue(), so a timer started by the change is still
    // registered when it is counted.
    QCOMPARE(pending() > 0, measured);
}

void TestDelayAlignmentView::tableShowsWholeValues_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("125 %") << 1.25;
}

// The values' columns follow their texts: a late arrival of more than a
// second, its negative seen from the other system, and the values that
// arrive while the tab is hidden, whole as soon as it shows again.
void TestDelayAlignmentView::tableShowsWholeValues()
{
    QFETCH(double, scale);
    // A named local, so the scale lasts to the end of the function. The widget was built by init()
    // before that and has to follow the change.
    const LabelFit::ScaleGuard scaled(scale);
    chooseReference(QStringLiteral("Main L"));
    QAbstractItemModel *proxy = m_widget->table()->model();
    // Everything fits before the values come, so a cut cell further down is due to the new texts.
    QTRY_VERIFY(LabelFit::cutCells(m_widget.get()).isEmpty());
    finishAll({{"Main L", {0.0, 100.0}}, {"Main R", {1.2345, 62.5}}});
    const int row = delayAlignmentRowOf(proxy, QStringLiteral("Main R"));
    // 1.2345 s are 1234.5 ms. The expected text is made with QLocale because the group and decimal
    // signs depend on the locale.
    QTRY_COMPARE(proxy->index(row, 1).data().toString(), QLocale().toString(1234.5, 'f', 1) + QStringLiteral(" ms"));
    QCOMPARE(proxy->index(row, 2).data().toString(), QStringLiteral("-37.5 dB"));
    QTRY_VERIFY2(LabelFit::cutCells(m_widget.get()).isEmpty(),
                 qPrintable(LabelFit::cutCells(m_widget.get()).join(QLatin1Char('\n'))));
    SAVE_SCREENSHOT(m_widget.get(), QStringLiteral("delay_alignment_late_arrival_%1").arg(qRound(scale * 100)));

    // Hidden: the other reference's values come, and show whole at once.
    m_widget->hide();
    // Set directly and not with the keyboard, because the box is hidden now.
    sourceBox()->setCurrentIndex(sourceBox()->findText(QStringLiteral("Main R")));
    QCOMPARE(m_widget->model()->reference(), m_scene->system(QStringLiteral("Main R")));
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    // Looked up again, since the rows may stand in another order under the new reference. Seen
    // from "Main R", "Main L" arrives at 0 - 1234.5 = -1234.5 ms.
    const int other = delayAlignmentRowOf(proxy, QStringLiteral("Main L"));
    QCOMPARE(proxy->index(other, 1).data().toString(), QLocale().toString(-1234.5, 'f', 1) + QStringLiteral(" ms"));
    // Taken once and without a wait, unlike the check above: the columns have to be wide enough as
    // soon as the window is exposed.
    const QStringList cut = LabelFit::cutCells(m_widget.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// The test class is declared in this source file, so the moc output has to be included after it
// for the slots to be found.
HALCYRA_WIDGET_TEST_MAIN(TestDelayAlignmentView)
#include "tst_delayalignmentview.moc"
