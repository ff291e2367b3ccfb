/*
 * Drives table delegates, a sorting header and two table views with simulated mouse and key
 * events, and checks what they write, paint or resize. Most tests build a small item model whose
 * custom roles describe the cells, put a delegate on a shown view, act on the viewport and compare
 * the outcome. Writes are observed through a model that logs them, and painting through a proxy
 * style that logs the options it is handed. Data-driven tests take their inputs and expected
 * results from a companion slot ending in _data. The last test sets up a populated table for
 * screenshots and also checks the size hints of HTML cells.
 */
#include <QFontMetrics>
#include <QtTest/QtTest>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionProgressBar>

#include "common/styleparams/globalstyleparams.h"
#include "common/views/delegateroles.h"
#include "common/views/fancytabledelegate.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/htmldelegate.h"
#include "common/views/partiallysortableheaderview.h"
#include "common/views/progressbardelegate.h"
#include "common/views/readonlydelegate.h"
#include "common/views/rowwisehoverdelegatedecorator.h"
#include "common/views/rowwisehovertableview.h"
#include "pxl/core/rowcommand.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using namespace PxaGui;

namespace {

// A model that remembers each setData call, so that a test sees what a
// delegate wrote, invalid values included.
class RecordingModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // The role is kept as the caller passed it. QStandardItem stores edit and display data as one,
    // so the stored item could no longer tell which of the two was written.
    struct Write {
        QModelIndex index;
        QVariant value;
        int role;
    };
    // Calls in order of arrival. Filling the model through setItem or QStandardItem::setData does
    // not pass through the override below, so the list is still empty when a test starts to act on
    // the view.
    QList<Write> writes;

    // Logs the call first and then forwards it, so a write is recorded whether or not the base
    // class accepts it.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        writes.append({index, value, role});
        return QStandardItemModel::setData(index, value, role);
    }
};

// Records what the style is asked to draw for item-view cells and progress bars.
class RecordingStyle : public QProxyStyle
{
public:
    // Copies of the fields the tests compare. The style option belongs to the paint call and must
    // not be referred to afterwards.
    struct Cell {
        QRect rect;
        QStyle::State state;
        QString text;
        QColor textColour;
        QColor highlightedTextColour;
    };
    // Mutable because drawControl is const. Both lists grow with each paint, so a test that cares
    // about one particular paint clears them first or looks at the last entry.
    mutable QList<Cell> cells;
    mutable QList<QStyleOptionProgressBar> bars;

    RecordingStyle()
        : QProxyStyle(QStringLiteral("fusion"))
    {
    }

    // Records the request and still lets Fusion draw it, so the widgets look and behave as usual
    // while being observed.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem) {
            const auto *cell = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            cells.append({cell->rect, cell->state, cell->text, cell->palette.color(QPalette::Text),
                          cell->palette.color(QPalette::HighlightedText)});
        } else if (element == CE_ProgressBar) {
            bars.append(*qstyleoption_cast<const QStyleOptionProgressBar *>(option));
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Finds the paints of one cell by its exact rectangle, which callers take from visualRect. The
    // result keeps paint order, so last() is the most recent paint; it is empty if the cell was
    // not painted, and callers must rule that out before using last().
    QList<Cell> cellsAt(const QRect &rect) const
    {
        QList<Cell> found;
        for (const Cell &cell : cells)
            if (cell.rect == rect)
                found.append(cell);
        return found;
    }
};

// Without a kind the editor role stays unset, which makes a plain text cell. The caller owns the
// returned item until a model takes it through setItem.
QStandardItem *item(const QString &text, const QString &kind = QString())
{
    auto *cell = new QStandardItem(text);
    if (!kind.isEmpty())
        cell->setData(kind, EditorTypeRole);
    return cell;
}

// Waits for activation and not merely for the window to appear, because keyboard focus for editors
// and their popups depends on an active window.
void showAndWait(QWidget *widget)
{
    widget->show();
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

// The point is in viewport coordinates, so mouse events for it must go to view->viewport() and not
// to the view. The view needs its final layout first, which is why callers show it beforehand.
QPoint centreOf(QAbstractItemView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// A double click as the window system delivers it: a click, then the second
// press that arrives as a double click.
void doubleClick(QAbstractItemView *view, const QPoint &pos)
{
    // The view must have seen the press on this cell before; a double click on an item that was
    // not pressed first does not start editing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

} // namespace

// The class has no fields, so tests hand nothing to one another through it. In each test the model
// and any actions are declared before the view: locals are destroyed in reverse order, so the view
// goes while the objects it points to still exist.
class TestTableDelegates : public QObject
{
    Q_OBJECT

private slots:
    void scalarEditorFollowsRoles_data();
    void scalarEditorFollowsRoles();
    void listEditorOpensAndCommitsChoice_data();
    void listEditorOpensAndCommitsChoice();
    void unknownKindGetsNoEditor();
    void buttonCellClicks_data();
    void buttonCellClicks();
    void menuCellCarriesMenuButton();
    void progressCells_data();
    void progressCells();
    void readOnlyCellsPaintReadOnly();
    void hoveredRowFollowsMouse();
    void decoratorPaintsHoveredRowAndAlert();
    void onlySortableSectionsSort();
    void relativeColumnSizes_data();
    void relativeColumnSizes();
    void screenshot();
};

// The expected decimals follow the size of the resolution: -log10(0.05) is about 1.3, which gives
// 1, while 0.5 and 2 give 0. The expected step is ten times the resolution, so 0.05 gives 0.5.
void TestTableDelegates::scalarEditorFollowsRoles_data()
{
    QTest::addColumn<double>("resolution");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("step");
    QTest::newRow("0.01") << 0.01 << 2 << 0.1;
    QTest::newRow("0.5") << 0.5 << 0 << 5.0;
    QTest::newRow("0.05") << 0.05 << 1 << 0.5;
    QTest::newRow("0.001") << 0.001 << 3 << 0.01;
    QTest::newRow("2") << 2.0 << 0 << 20.0;
}

void TestTableDelegates::scalarEditorFollowsRoles()
{
    QFETCH(double, resolution);
    QFETCH(int, decimals);
    QFETCH(double, step);
    RecordingModel model(1, 1);
    QStandardItem *cell = item(QString(), QStringLiteral("scalar"));
    cell->setData(4.0, Qt::EditRole);
    // These limits differ from the 0 to 99.99 of a fresh QDoubleSpinBox, so the checks below
    // cannot pass unless the delegate carries the roles over to the editor.
    cell->setData(-20.0, MinimumRole);
    cell->setData(60.0, MaximumRole);
    cell->setData(resolution, ResolutionRole);
    cell->setData(QStringLiteral(" dB"), SuffixRole);
    model.setItem(0, 0, cell);
    QTableView view;
    view.setModel(&model);
    // setItemDelegate does not take ownership; the view as parent is what deletes the delegate.
    view.setItemDelegate(new FancyTableDelegate(&view));
    showAndWait(&view);

    doubleClick(&view, centreOf(&view, 0, 0));
    // Editors are children of the viewport, so the spin box is looked up there. It is created by
    // the double click, hence the lookup comes after it.
    auto *spin = view.viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), -20.0);
    QCOMPARE(spin->maximum(), 60.0);
    QCOMPARE(spin->decimals(), decimals);
    QVERIFY(qFuzzyCompare(spin->singleStep(), step));
    QCOMPARE(spin->suffix(), QStringLiteral(" dB"));
    QCOMPARE(spin->value(), 4.0);
}

// Both rows offer the same three choices. One puts labels and values as parallel lists on the
// cell, the other puts a pointer to a separate model there.
void TestTableDelegates::listEditorOpensAndCommitsChoice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("value list") << QStringLiteral("valuelist");
    QTest::newRow("list model") << QStringLiteral("listmodel");
}

// Follows one edit from start to finish: the editor opens on the current value, the keyboard picks
// another entry, exactly one write reaches the model, and the editor disappears.
void TestTableDelegates::listEditorOpensAndCommitsChoice()
{
    QFETCH(QString, kind);
    RecordingModel model(2, 1);
    // The offered model of a "listmodel" cell: labels with their values as user data.
    QStandardItemModel offered;
    const QStringList labels{QStringLiteral("Low"), QStringLiteral("Mid"), QStringLiteral("High")};
    const QVariantList values{10, 20, 30};
    // Labels and values are paired by position, so both lists must have the same length and order.
    for (int i = 0; i < labels.size(); ++i) {
        auto *entry = new QStandardItem(labels.at(i));
        entry->setData(values.at(i), Qt::UserRole);
        offered.appendRow(entry);
    }
    QStandardItem *cell = item(QStringLiteral("Mid"), kind);
    if (kind == QLatin1String("valuelist")) {
        cell->setData(labels, EditorItemsRole);
        cell->setData(values, EditorValuesRole);
    } else {
        // The cell holds just a pointer. The offered model stays alive long enough because it is
        // declared before the view.
        cell->setData(QVariant::fromValue<QObject *>(&offered), EditorItemsRole);
    }
    // This replaces the text "Mid" given above, since a standard item keeps edit and display data
    // together. The cell now holds 20, so the editor has to find its entry by value and not by
    // label.
    cell->setData(20, Qt::EditRole);
    model.setItem(0, 0, cell);
    model.setItem(1, 0, item(QStringLiteral("other")));
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new FancyTableDelegate(&view));
    view.resize(300, 200);
    showAndWait(&view);

    doubleClick(&view, centreOf(&view, 0, 0));
    auto *combo = view.viewport()->findChild<QComboBox *>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    // The value 20 is the second of 10, 20 and 30, hence index 1.
    QCOMPARE(combo->currentIndex(), 1);
    // The drop-down opens by itself, and showing the current value wrote nothing.
    QTRY_VERIFY(combo->view()->isVisible());
    // Checked after the drop-down has appeared, so a write caused by filling the editor or by
    // opening the list would be caught too.
    QVERIFY(model.writes.isEmpty());

    // In the drop-down, the entry below the current one is chosen.
    QAbstractItemView *popup = combo->view();
    // The starting row matters for the keys below: from row 1, Down moves to row 2, "High", and
    // Return commits its value 30.
    QCOMPARE(popup->currentIndex().row(), 1);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(model.writes.size(), 1);
    QCOMPARE(model.writes.first().value, QVariant(30));
    QCOMPARE(model.writes.first().role, int(Qt::EditRole));
    QCOMPARE(model.writes.first().index, model.index(0, 0));
    // Read before the test waits for anything, because the editor may be deleted once the event
    // loop runs.
    QVERIFY(combo->property("justclicked").toBool());
    // The editor goes once its value is written.
    QPointer<QComboBox> gone(combo);
    // The QPointer becomes null when the combo box is destroyed; the plain pointer must not be
    // used from here on. The check retries because the deletion need not happen within the key
    // press.
    QTRY_VERIFY(gone.isNull());
}

// An unsupported kind must end in a warning and nothing else: no widget in the viewport, no open
// editor and no write.
void TestTableDelegates::unknownKindGetsNoEditor()
{
    RecordingModel model(1, 1);
    model.setItem(0, 0, item(QStringLiteral("7"), QStringLiteral("gauge")));
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new FancyTableDelegate(&view));
    showAndWait(&view);
    // Has to be registered before the double click that causes the message. It also makes the test
    // fail if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "No editor implemented for type gauge in FancyTableDelegate!");
    doubleClick(&view, centreOf(&view, 0, 0));
    QCOMPARE(view.viewport()->findChildren<QWidget *>().size(), 0);
    QVERIFY(!view.isPersistentEditorOpen(view.currentIndex()));
    QVERIFY(model.writes.isEmpty());
}

// Expected outcome of a single click by cell state and content. An enabled cell triggers its
// action without writing, writes an invalid value under the edit role if it has nothing to offer,
// or writes the id of its command. A disabled cell does none of this, and neither does a disabled
// command in an enabled cell.
void TestTableDelegates::buttonCellClicks_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("offers");
    QTest::addColumn<int>("triggered");
    // The one write the click makes (role -1: none).
    QTest::addColumn<int>("writtenRole");
    QTest::addColumn<QVariant>("writtenValue");
    const int none = -1;
    const int edit = Qt::EditRole;
    const int run = RunRowCommandRole;
    QTest::newRow("enabled with action") << true << "action" << 1 << none << QVariant();
    QTest::newRow("enabled without action") << true << "nothing" << 0 << edit << QVariant();
    QTest::newRow("disabled with action") << false << "action" << 0 << none << QVariant();
    QTest::newRow("disabled without action") << false << "nothing" << 0 << none << QVariant();
    // A row command goes back to the model by its id.
    QTest::newRow("enabled with command") << true << "command" << 0 << run << QVariant(7);
    QTest::newRow("disabled with command") << false << "command" << 0 << none << QVariant();
    QTest::newRow("disabled command") << true << "disabled command" << 0 << none << QVariant();
}

void TestTableDelegates::buttonCellClicks()
{
    QFETCH(bool, enabled);
    QFETCH(QString, offers);
    QFETCH(int, triggered);
    QFETCH(int, writtenRole);
    QFETCH(QVariant, writtenValue);
    RecordingModel model(1, 2);
    QAction action(QStringLiteral("Identify"));
    QSignalSpy triggers(&action, &QAction::triggered);
    QStandardItem *cell = item(QString(), QStringLiteral("button"));
    // Filled in for all rows but stored in the cell just for the two command rows. The command
    // goes in by value, whereas an action goes in as a QObject pointer.
    Pxl::RowCommand command;
    command.id = 7;
    command.text = QStringLiteral("Identify");
    command.enabled = offers != QLatin1String("disabled command");
    if (offers == QLatin1String("action"))
        cell->setData(QVariant::fromValue<QObject *>(&action), ButtonActionRole);
    else if (offers != QLatin1String("nothing"))
        cell->setData(QVariant::fromValue(command), ButtonActionRole);
    // Clears the enabled flag of the cell itself, which is separate from the enabled field of a
    // command.
    cell->setEnabled(enabled);
    model.setItem(0, 0, cell);
    model.setItem(0, 1, item(QStringLiteral("text")));
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new FancyTableDelegate(&view));
    showAndWait(&view);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(&view, 0, 0));
    QCOMPARE(triggers.count(), triggered);
    // A negative role stands for no write, so the log must then be empty; otherwise it must hold
    // one entry and no more. For the enabled cell without an action that entry carries an invalid
    // QVariant, which the log keeps.
    QCOMPARE(model.writes.size(), writtenRole < 0 ? 0 : 1);
    if (writtenRole >= 0) {
        QCOMPARE(model.writes.first().role, writtenRole);
        QCOMPARE(model.writes.first().value, writtenValue);
        QCOMPARE(model.writes.first().index, model.index(0, 0));
    }
}

// Menu cells hold a real button as index widget instead of being painted. The test checks that the
// button mirrors the text, enabled state and actions of its cell, then uses the menu.
void TestTableDelegates::menuCellCarriesMenuButton()
{
    RecordingModel model(2, 1);
    QAction rename(QStringLiteral("Rename"));
    QAction forget(QStringLiteral("Forget"));
    QSignalSpy renames(&rename, &QAction::triggered);
    QStandardItem *cell = item(QStringLiteral("Actions"), QStringLiteral("menu"));
    cell->setData(QVariantList{QVariant::fromValue<QObject *>(&rename), QVariant::fromValue<QObject *>(&forget)},
                  EditorItemsRole);
    model.setItem(0, 0, cell);
    QStandardItem *disabled = item(QStringLiteral("Later"), QStringLiteral("menu"));
    disabled->setEnabled(false);
    model.setItem(1, 0, disabled);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new FancyTableDelegate(&view));
    view.resize(300, 200);
    showAndWait(&view);

    QPushButton *button = nullptr;
    // The assignment sits inside the retried condition, so the lookup is repeated until the button
    // exists. The extra parentheses mark the assignment as intended.
    QTRY_VERIFY((button = qobject_cast<QPushButton *>(view.indexWidget(model.index(0, 0)))));
    QCOMPARE(button->text(), QStringLiteral("Actions"));
    QVERIFY(button->isEnabled());
    QVERIFY(button->menu());
    // Compares pointers and order: the menu must show the very actions stored in the cell, not
    // copies of them.
    QCOMPARE(button->menu()->actions(), (QList<QAction *>{&rename, &forget}));
    QPushButton *later = nullptr;
    QTRY_VERIFY((later = qobject_cast<QPushButton *>(view.indexWidget(model.index(1, 0)))));
    QTRY_VERIFY(!later->isEnabled());

    // A click opens the menu; a click on an entry triggers its action.
    QTimer::singleShot(0, button, [button] {
        QMenu *menu = button->menu();
        // If the menu does not show up within two seconds the lambda gives up, and the trigger
        // count at the end of the test reports the failure.
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
            return;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions().first()).center());
        // A menu left open would keep the click below from returning.
        if (menu->isVisible())
            menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(renames.count(), 1);
}

// The bar counts in thousandths, rounded to the nearest: 0.4567 gives 456.7 and so 457. A negative
// fraction means that the cell has no bar, which the expected value -1 stands for.
void TestTableDelegates::progressCells_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("progress");
    QTest::newRow("0.4567") << 0.4567 << 457;
    QTest::newRow("none yet") << 0.0 << 0;
    QTest::newRow("done") << 1.0 << 1000;
    QTest::newRow("no bar") << -1.0 << -1;
}

void TestTableDelegates::progressCells()
{
    QFETCH(double, fraction);
    QFETCH(int, progress);
    RecordingModel model(1, 1);
    QStandardItem *cell = item(QStringLiteral("Uploading"));
    cell->setData(fraction, ProgressRole);
    cell->setEditable(false);
    model.setItem(0, 0, cell);
    QTableView view;
    auto *style = new RecordingStyle;
    // setStyle does not take ownership either, so the view is made the parent of the style.
    style->setParent(&view);
    view.setStyle(style);
    view.setModel(&model);
    view.setItemDelegate(new ProgressBarDelegate(&view));
    // The progress bar exists as soon as the delegate is constructed with the view as parent. It
    // has to stay hidden, or it would show up as a widget over the table.
    auto *bar = view.findChild<QProgressBar *>();
    QVERIFY(bar);
    QVERIFY(bar->isHidden());
    // A style set on a widget does not pass to its children, so the bar needs it separately for
    // its drawing to be recorded.
    bar->setStyle(style);
    showAndWait(&view);
    // Waits for the first paint of either sort, since which list fills depends on the row under
    // test.
    QTRY_VERIFY(!style->bars.isEmpty() || !style->cells.isEmpty());

    // Without a bar the cell falls back to ordinary item painting, here in the read-only state
    // because the item is not editable.
    if (progress < 0) {
        QVERIFY(style->bars.isEmpty());
        const auto cells = style->cellsAt(view.visualRect(model.index(0, 0)));
        QVERIFY(!cells.isEmpty());
        QVERIFY(cells.last().state & QStyle::State_ReadOnly);
        QCOMPARE(cells.last().text, QStringLiteral("Uploading"));
        return;
    }
    const QStyleOptionProgressBar drawn = style->bars.last();
    QCOMPARE(drawn.minimum, 0);
    QCOMPARE(drawn.maximum, 1000);
    QCOMPARE(drawn.progress, progress);
    QCOMPARE(drawn.text, QStringLiteral("Uploading"));
    QVERIFY(drawn.textVisible);
    QCOMPARE(drawn.rect, view.visualRect(model.index(0, 0)));
}

// Column 0 is editable, column 1 is not editable in the model, and column 2 is editable in the
// model but drawn by the read-only delegate. The last two must be painted read-only for these
// different reasons.
void TestTableDelegates::readOnlyCellsPaintReadOnly()
{
    RecordingModel model(1, 3);
    model.setItem(0, 0, item(QStringLiteral("editable")));
    QStandardItem *fixed = item(QStringLiteral("fixed"));
    fixed->setEditable(false);
    model.setItem(0, 1, fixed);
    model.setItem(0, 2, item(QStringLiteral("shown read-only")));
    QTableView view;
    auto *style = new RecordingStyle;
    style->setParent(&view);
    view.setStyle(style);
    view.setModel(&model);
    view.setItemDelegate(new FancyTableDelegate(&view));
    view.setItemDelegateForColumn(2, new ReadOnlyDelegate(&view));
    showAndWait(&view);
    // The lines below call last(), which needs a non-empty list, so the first paint has to be
    // over.
    QTRY_VERIFY(!style->cellsAt(view.visualRect(model.index(0, 2))).isEmpty());
    QVERIFY(!(style->cellsAt(view.visualRect(model.index(0, 0))).last().state & QStyle::State_ReadOnly));
    QVERIFY(style->cellsAt(view.visualRect(model.index(0, 1))).last().state & QStyle::State_ReadOnly);
    QVERIFY(style->cellsAt(view.visualRect(model.index(0, 2))).last().state & QStyle::State_ReadOnly);
}

void TestTableDelegates::hoveredRowFollowsMouse()
{
    RecordingModel model(3, 2);
    RowWiseHoverTableView view;
    // Without mouse tracking a widget gets move events just while a button is held down, and
    // hovering would go unnoticed.
    QVERIFY(view.hasMouseTracking());
    view.setModel(&model);
    view.resize(300, 300);
    showAndWait(&view);
    QSignalSpy changes(&view, &RowWiseHoverTableView::hoveredRowChanged);
    QCOMPARE(view.hoveredRow(), -1);

    QTest::mouseMove(view.viewport(), centreOf(&view, 1, 0));
    QTRY_COMPARE(view.hoveredRow(), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.last().first().toInt(), 1);
    // Another cell of the same row changes nothing.
    QTest::mouseMove(view.viewport(), centreOf(&view, 1, 1));
    QCOMPARE(changes.count(), 1);
    QTest::mouseMove(view.viewport(), centreOf(&view, 2, 1));
    QTRY_COMPARE(view.hoveredRow(), 2);
    // Below the last row the mouse is over no row.
    QTest::mouseMove(view.viewport(), QPoint(10, view.viewport()->height() - 3));
    QTRY_COMPARE(view.hoveredRow(), -1);
    // Three changes so far: to row 1, to row 2 and to -1. The move within row 1 added none.
    QCOMPARE(changes.count(), 3);

    QTest::mouseMove(view.viewport(), centreOf(&view, 0, 0));
    QTRY_COMPARE(view.hoveredRow(), 0);
    // The leave event goes straight to the view, so the row must be reset by the time sendEvent
    // returns; no retry is needed.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    QCOMPARE(view.hoveredRow(), -1);
    QCOMPARE(changes.last().first().toInt(), -1);
}

void TestTableDelegates::decoratorPaintsHoveredRowAndAlert()
{
    RecordingModel model(3, 2);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            model.setItem(row, column, item(QStringLiteral("r%1c%2").arg(row).arg(column)));
    model.item(2, 0)->setData(true, AlertWhenSelectedRole);
    // This cell lies in the row that will be hovered, and shows that a cell that cannot be
    // selected is left out of the highlight.
    model.item(1, 1)->setSelectable(false);
    RowWiseHoverTableView view;
    auto *style = new RecordingStyle;
    style->setParent(&view);
    view.setStyle(style);
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *inner = new FancyTableDelegate(&view);
    auto *decorator = new RowWiseHoverDelegateDecorator(inner, &view);
    // The decorator belongs to the delegate it wraps, although it is also given the view. The view
    // owns the inner delegate, so deleting the view frees both.
    QCOMPARE(decorator->parent(), inner);
    view.setItemDelegate(decorator);
    view.resize(300, 300);
    showAndWait(&view);

    QTest::mouseMove(view.viewport(), centreOf(&view, 1, 0));
    QTRY_COMPARE(view.hoveredRow(), 1);
    // Drops earlier paints so that the checks see the state after the hover. repaint() draws at
    // once, and the list is filled when it returns.
    style->cells.clear();
    view.viewport()->repaint();
    const auto hovered = [&](int row, int column) {
        const auto cells = style->cellsAt(view.visualRect(model.index(row, column)));
        return !cells.isEmpty() && (cells.last().state & QStyle::State_MouseOver);
    };
    QVERIFY(hovered(1, 0));
    QVERIFY(!hovered(1, 1)); // not selectable
    QVERIFY(!hovered(0, 0));
    QVERIFY(!hovered(2, 1));

    // The selected alert cell shows its text in the alert colour.
    view.selectRow(2);
    style->cells.clear();
    view.viewport()->repaint();
    const QColor alert = GlobalStyleParams::instance()->alertFontColor();
    const auto alertCells = style->cellsAt(view.visualRect(model.index(2, 0)));
    QVERIFY(!alertCells.isEmpty());
    QCOMPARE(alertCells.last().text, QStringLiteral("r2c0"));
    // Both text colours are checked, because styles draw selected text in the highlighted colour
    // and other text in the normal one.
    QCOMPARE(alertCells.last().textColour, alert);
    QCOMPARE(alertCells.last().highlightedTextColour, alert);
    const auto plainCells = style->cellsAt(view.visualRect(model.index(2, 1)));
    QVERIFY(!plainCells.isEmpty());
    // Selecting row 2 selects this cell as well, but it lacks the alert role and must keep its
    // usual colour.
    QVERIFY(plainCells.last().highlightedTextColour != alert);

    // Editing goes through the inner delegate: a commit reaches the model.
    model.item(0, 1)->setData(QStringLiteral("scalar"), EditorTypeRole);
    model.item(0, 1)->setData(0.0, MinimumRole);
    model.item(0, 1)->setData(10.0, MaximumRole);
    model.item(0, 1)->setData(0.1, ResolutionRole);
    model.item(0, 1)->setData(2.0, Qt::EditRole);
    doubleClick(&view, centreOf(&view, 0, 1));
    auto *spin = view.viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(spin);
    // A resolution of 0.1 gives a step of 1.0, so one key press takes 2.0 to the 3.0 expected
    // below.
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Return);
    QTRY_COMPARE(model.item(0, 1)->data(Qt::EditRole).toDouble(), 3.0);
}

void TestTableDelegates::onlySortableSectionsSort()
{
    QStandardItemModel model(3, 2);
    const QStringList names{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
    const QStringList sizes{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")};
    for (int row = 0; row < 3; ++row) {
        model.setItem(row, 0, new QStandardItem(names.at(row)));
        model.setItem(row, 1, new QStandardItem(sizes.at(row)));
    }
    QTableView view;
    // Column 0 is the one section listed as sortable.
    auto *header = new PartiallySortableHeaderView({0}, &view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    view.setSortingEnabled(true);
    view.sortByColumn(0, Qt::AscendingOrder);
    showAndWait(&view);
    QVERIFY(header->sectionsClickable());
    // Ascending by name puts "a" first, and its size is "3". Sorting by size in ascending order
    // would bring "c" to the top, so the next click would show if it sorted.
    QCOMPARE(model.item(0, 0)->text(), QStringLiteral("a"));

    const auto sectionCentre = [header](int section) {
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, sectionCentre(1));
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(model.item(0, 0)->text(), QStringLiteral("a"));
    // Column 0 is already sorted ascending, so a click on it reverses the order and "c" comes
    // first.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, sectionCentre(0));
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(model.item(0, 0)->text(), QStringLiteral("c"));
}

void TestTableDelegates::relativeColumnSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<double>>("fractions");
    QTest::addColumn<int>("minimumSection");
    QTest::addColumn<bool>("lastHidden");
    QTest::addColumn<QVector<int>>("widths");
    // Half of 401 is 200.5, rounded to 201; a quarter is 100.25, rounded to 100; the last column
    // gets the remaining 100, so no pixel is left over.
    QTest::newRow("401 pixels") << 401 << QVector<double>{0.5, 0.25, 0.25} << 20 << false << QVector<int>{201, 100, 100};
    QTest::newRow("800 pixels") << 800 << QVector<double>{0.5, 0.25, 0.25} << 20 << false << QVector<int>{400, 200, 200};
    // The first two columns take 60 each. The last one takes the remaining 180, not the 270 that
    // its fraction would give.
    QTest::newRow("last fraction unused") << 300 << QVector<double>{0.2, 0.2, 0.9} << 20 << false << QVector<int>{60, 60, 180};
    // The header makes no section narrower than its minimum: the narrow
    // first and last columns get it from the middle one, and all of them
    // still fill the viewport.
    QTest::newRow("below the header's minimum section")
        << 300 << QVector<double>{0.02, 0.96, 0.02} << 30 << false << QVector<int>{30, 240, 30};
    // A hidden column takes no room: the shown ones fill the viewport.
    QTest::newRow("hidden last column")
        << 300 << QVector<double>{0.5, 0.5, 0.0} << 30 << true << QVector<int>{150, 150, 0};
}

void TestTableDelegates::relativeColumnSizes()
{
    QFETCH(int, width);
    QFETCH(QVector<double>, fractions);
    QFETCH(int, minimumSection);
    QFETCH(bool, lastHidden);
    QFETCH(QVector<int>, widths);
    QStandardItemModel model(2, 3);
    FixedRelativeColumnSizeTableView view;
    // With a minimum of 30 and 300 pixels, a fraction of 0.02 would give 6, so both outer columns
    // are raised to 30. The middle one gives up those 48 pixels and drops from 288 to 240.
    view.horizontalHeader()->setMinimumSectionSize(minimumSection);
    // With no frame, row header or scroll bars the viewport is as wide as the view, so the
    // expected widths can be worked out from the requested width alone.
    view.setFrameShape(QFrame::NoFrame);
    view.verticalHeader()->hide();
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setModel(&model);
    view.setColumnHidden(2, lastHidden);
    // Differs from all tested widths, so the later resize is a real change and has to bring the
    // columns to their new sizes.
    view.resize(200, 150);
    view.setRelativeColumnSizes(fractions);
    showAndWait(&view);
    // A resize of the viewport applies the fractions again.
    view.resize(width, 150);
    QTRY_COMPARE(view.viewport()->width(), width);
    for (int column = 0; column < 3; ++column)
        QCOMPARE(view.columnWidth(column), widths.at(column));
}

void TestTableDelegates::screenshot()
{
    QStandardItemModel model(4, 5);
    model.setHorizontalHeaderLabels({QStringLiteral("Device"), QStringLiteral("Level"), QStringLiteral("Upload"),
                                     QString(), QString()});
    QAction identify(QStringLiteral("Identify"));
    RowWiseHoverTableView view;
    const QStringList devices{QStringLiteral("Stage left"), QStringLiteral("Stage right"), QStringLiteral("Sub"),
                              QStringLiteral("Delay tower")};
    for (int row = 0; row < 4; ++row) {
        model.setItem(row, 0, new QStandardItem(devices.at(row)));
        auto *level = item(QStringLiteral("%1 dB").arg(-6 + 2 * row), QStringLiteral("scalar"));
        model.setItem(row, 1, level);
        auto *upload = new QStandardItem(row == 3 ? QString() : QStringLiteral("%1 %").arg(row * 40));
        // Rows 0 to 2 show 0, 40 and 80 percent; row 3 has a negative fraction and empty text, and
        // so no bar.
        upload->setData(row == 3 ? -1.0 : row * 0.4, ProgressRole);
        model.setItem(row, 2, upload);
        auto *button = item(QString(), QStringLiteral("menu"));
        button->setText(QStringLiteral("Actions"));
        button->setData(QVariantList{QVariant::fromValue<QObject *>(&identify)}, EditorItemsRole);
        model.setItem(row, 3, button);
        auto *reset = item(QString(), QStringLiteral("button"));
        reset->setIcon(view.style()->standardIcon(QStyle::SP_BrowserReload));
        reset->setEnabled(row != 0);
        model.setItem(row, 4, reset);
    }
    model.item(1, 0)->setData(true, AlertWhenSelectedRole);
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *inner = new FancyTableDelegate(&view);
    view.setItemDelegate(new RowWiseHoverDelegateDecorator(inner, &view));
    // A column delegate takes precedence over the one set for the view, so this column is painted
    // without the hover decorator.
    view.setItemDelegateForColumn(2, new ProgressBarDelegate(&view));
    view.resize(560, 180);
    view.setColumnWidth(0, 140);
    view.setColumnWidth(4, 40);
    view.setColumnWidth(2, 140);
    showAndWait(&view);
    // Row 1 is selected and row 2 hovered, so one picture shows the alert colour and the hover
    // highlight side by side.
    view.selectRow(1);
    QTest::mouseMove(view.viewport(), centreOf(&view, 2, 0));
    QTRY_COMPARE(view.hoveredRow(), 2);
    SAVE_SCREENSHOT(&view, QStringLiteral("views-table-delegates"));

    HtmlDelegate html;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, 20);
    model.item(0, 0)->setText(QStringLiteral("<b>Stage</b> left"));
    QVERIFY(html.sizeHint(option, model.index(0, 0)).width() > 0);
    // Asked without a cell, as a view fitting its columns to their contents
    // asks: each line unbroken, beside the text margins of the cell.
    const QStringList lines{QStringLiteral("extgain: 26.3 dB"), QStringLiteral("powerthreshold: -3.0 dB")};
    for (const QString &line : lines) {
        model.item(0, 0)->setText(QStringLiteral("<ul><li>%1</li></ul>").arg(line));
        // A fresh option has an empty rectangle, so the delegate cannot take a width from it and
        // must derive the hint from the text and font.
        QStyleOptionViewItem unsized;
        unsized.font = view.font();
        // The hint has to exceed the bare width of the line, because the list markup and the cell
        // margins need room as well. A hint at or below it would mean a broken or clipped line.
        const int hint = html.sizeHint(unsized, model.index(0, 0)).width();
        QVERIFY2(hint > QFontMetrics(view.font()).horizontalAdvance(line),
                 qPrintable(QStringLiteral("%1: %2 px").arg(line).arg(hint)));
    }
    // The loop above overwrote this cell, so the text is put back before the HTML delegate paints
    // it for the second screenshot.
    model.item(0, 0)->setText(QStringLiteral("<b>Stage</b> left"));
    view.setItemDelegateForColumn(0, new HtmlDelegate(&view));
    view.viewport()->update();
    SAVE_SCREENSHOT(&view, QStringLiteral("views-table-html-cells"));
}

HALCYRA_WIDGET_TEST_MAIN(TestTableDelegates)
#include "tst_tabledelegates.moc"
