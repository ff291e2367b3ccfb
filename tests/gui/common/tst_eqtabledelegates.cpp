/*
 * Drives table delegates through a live QTableView: a test fills a model, shows a view that uses
 * the delegate, sends it mouse and key events, and reads the result from the editor widget and the
 * model. The recording model keeps the edit-role writes, so a test can tell that opening an editor
 * wrote nothing and that one user action wrote one value. Cell widgets may appear only after some
 * event processing, so the first lookup in a test polls for them. The model is declared before the
 * view throughout, so it is destroyed after the view that points to it.
 */
#include <QtTest/QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include "common/inputs/frequencydoublespinbox.h"
#include "common/inputs/namevalidator.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/views/descriptionfilemanagerdelegate.h"
#include "common/views/eqtabledelegate.h"
#include "common/views/radiobuttondelegate.h"
#include "common/views/styledeqtabledelegate.h"
#include "common/views/validatingdelegate.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Remembers every setData call, so that a test sees what a delegate wrote.
class EqDelegatesRecordingModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // Oldest write first. Each entry pairs the target cell with the value as the delegate passed
    // it, before the item stores it.
    QList<QPair<QModelIndex, QVariant>> writes;

    // The override gives role no default, so calls made through this class have to name the role.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Only edit-role writes count. Preparing a cell with Qt::DisplayRole leaves the list
        // alone, and so does QStandardItem::setData, which does not pass through this function.
        if (role == Qt::EditRole)
            writes.append({index, value});
        return QStandardItemModel::setData(index, value, role);
    }
};

// The order has to match the order in which fillEqTable appends cells to a row. ColumnCount stays
// last, so that it equals the number of columns, here 6.
enum Column { Enabled, Frequency, Gain, Type, Quality, Remove, ColumnCount };

// Builds a cell whose kind string tells the delegate which editor to use. The item has no owner
// until it is appended to a model, which then deletes it.
QStandardItem *cell(const QVariant &value, const QString &kind)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    item->setData(kind, EqTableDelegate::CellKindRole);
    return item;
}

// Adds the limits, resolution and unit that the delegate turns into spin box settings. They have
// to be set per cell, because each scalar column has its own range.
QStandardItem *scalar(double value, double minimum, double maximum, double resolution, const QString &unit)
{
    QStandardItem *item = cell(value, QStringLiteral("scalar"));
    item->setData(minimum, EqTableDelegate::MinimumRole);
    item->setData(maximum, EqTableDelegate::MaximumRole);
    item->setData(resolution, EqTableDelegate::ResolutionRole);
    item->setData(unit, EqTableDelegate::UnitRole);
    return item;
}

// An EQ table of three bands (EQ ids 0 to 2): on/off, frequency, gain, type,
// quality, remove.
void fillEqTable(QStandardItemModel &model)
{
    model.setColumnCount(ColumnCount);
    model.setHorizontalHeaderLabels({QStringLiteral("On"), QStringLiteral("Frequency"), QStringLiteral("Gain"),
                                     QStringLiteral("Type"), QStringLiteral("Q"), QString()});
    // With the formulas below, band 0 gets 63 Hz, -3 dB and Q 0.7, band 1 gets 1000 Hz, 0 dB and Q
    // 1.7, and band 2 gets 12000 Hz, 3 dB and Q 2.7.
    const QList<double> frequencies{63, 1000, 12000};
    for (int band = 0; band < 3; ++band) {
        QList<QStandardItem *> row;
        // Only band 1 starts switched off. Tests click its button and expect true to be written.
        QStandardItem *enabled = cell(band != 1, QStringLiteral("button"));
        enabled->setData(QStringLiteral("checkbox"), EqTableDelegate::ButtonKindRole);
        row << enabled;
        row << scalar(frequencies.at(band), 20, 20000, 1, QStringLiteral(" Hz"));
        row << scalar(-3.0 + 3 * band, -18, 12, 0.1, QStringLiteral(" dB"));
        QStandardItem *type = cell(QStringLiteral("Peak"), QStringLiteral("valuelist"));
        type->setData(QStringList{QStringLiteral("Peak"), QStringLiteral("Low shelf"), QStringLiteral("High shelf")},
                      EqTableDelegate::LabelsRole);
        // Runs parallel to the labels: an entry's position links the two, so "Low shelf" stands
        // for 7. Both lists need the same length and order.
        type->setData(QVariantList{3, 7, 8}, EqTableDelegate::ValuesRole);
        row << type;
        // The empty unit makes this the column for the tests of unitless steps.
        row << scalar(0.7 + band, 0.1, 1000, 0.01, QString());
        QStandardItem *remove = cell(QVariant(), QStringLiteral("button"));
        remove->setData(QStringLiteral("remove"), EqTableDelegate::ButtonKindRole);
        row << remove;
        // Every cell of the row carries the id and the highlight flag, so a delegate can read them
        // from whichever cell it handles. The id equals the row number only until a row is
        // removed. Band 2 alone is highlighted.
        for (QStandardItem *item : row) {
            item->setData(band, EqTableDelegate::EqIdRole);
            item->setData(band == 2, EqTableDelegate::HighlightedRole);
        }
        model.appendRow(row);
    }
}

// Has to run before a test asks for cell positions or sends keys: the view needs its layout for
// the first and an active window for keyboard focus.
void eqDelegatesShowAndWait(QWidget *widget)
{
    widget->show();
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

// The point is in viewport coordinates, so events using it have to go to the viewport and not to
// the view itself.
QPoint eqDelegatesCentreOf(QAbstractItemView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// A double click as the window system delivers it: a click, then the second
// press that arrives as a double click.
void eqDelegatesDoubleClick(QAbstractItemView *view, const QPoint &pos)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
}

// Gives null both when the cell has no widget yet and when the widget has another type. This makes
// it fit for polling with QTRY_VERIFY, and for checking which kind of button a delegate made.
template <typename T>
T *cellWidget(QAbstractItemView *view, int row, int column)
{
    return qobject_cast<T *>(view->indexWidget(view->model()->index(row, column)));
}

} // namespace

class TestEqTableDelegates : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs a function whose name ends in _data first and then calls the test of the same
    // name once for each row it added.
    void scalarEditor_data();
    void scalarEditor();
    void valueListWritesValueOfLabel();
    void toggleButtonWritesItsState();
    void commitWithoutClickWritesNothing();
    void removeButtonRemovesItsRow();
    void unknownKindWarns();
    void styledUnitlessSteps_data();
    void styledUnitlessSteps();
    void styledFrequencyEditor();
    void styledButtonsAndHighlight();
    void styledHoverReports();
    void styledDelegateLeavesViewKeysAlone();
    void radioCells_data();
    void radioCells();
    void validatingDelegateRefusesInvalidText();
    void descriptionFileButtons();
    // QtTest runs the slots in the order of declaration. This one sets a style sheet on the whole
    // application and does not take it back, so a test placed after it would run with that sheet.
    void screenshot();
};

void TestEqTableDelegates::scalarEditor_data()
{
    QTest::addColumn<double>("resolution");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("step");
    // The expected step is ten times the resolution in each row: 0.001 gives 0.01, and 2 gives 20.
    // The decimals follow the resolution down to 0, which 0.5 already reaches.
    QTest::newRow("0.001") << 0.001 << 3 << 0.01;
    QTest::newRow("0.01") << 0.01 << 2 << 0.1;
    QTest::newRow("0.5") << 0.5 << 0 << 5.0;
    QTest::newRow("2") << 2.0 << 0 << 20.0;
}

void TestEqTableDelegates::scalarEditor()
{
    QFETCH(double, resolution);
    QFETCH(int, decimals);
    QFETCH(double, step);
    EqDelegatesRecordingModel model;
    model.appendRow(scalar(4, -20, 60, resolution, QStringLiteral(" dB")));
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new EqTableDelegate(&view));
    eqDelegatesShowAndWait(&view);
    eqDelegatesDoubleClick(&view, eqDelegatesCentreOf(&view, 0, 0));
    // An open editor is a child of the viewport. If the double click opened none, this is null and
    // the next check stops the test.
    auto *spin = view.viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(spin);
    QCOMPARE(spin->decimals(), decimals);
    QVERIFY(qFuzzyCompare(spin->singleStep(), step));
    QCOMPARE(spin->minimum(), -20.0);
    QCOMPARE(spin->maximum(), 60.0);
    QCOMPARE(spin->suffix(), QStringLiteral(" dB"));
    QCOMPARE(spin->value(), 4.0);
    // Loading the cell's value into the spin box must not come back as a write, or merely opening
    // an editor would change the model.
    QVERIFY(model.writes.isEmpty());
}

void TestEqTableDelegates::valueListWritesValueOfLabel()
{
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new EqTableDelegate(&view));
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    eqDelegatesDoubleClick(&view, eqDelegatesCentreOf(&view, 1, Type));
    auto *combo = view.viewport()->findChild<QComboBox *>();
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("Peak"));
    QVERIFY(model.writes.isEmpty());
    // Moves from "Peak" at position 0 to "Low shelf" at position 1. The write has to follow at
    // once, without Return or a change of focus, and has to hold the 7 from ValuesRole and not the
    // label.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(model.writes.size(), 1);
    QCOMPARE(model.writes.first().first, model.index(1, Type));
    QCOMPARE(model.writes.first().second, QVariant(7));
}

void TestEqTableDelegates::toggleButtonWritesItsState()
{
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new EqTableDelegate(&view));
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    QCheckBox *box = nullptr;
    // The assignment inside the macro is repeated with each poll, so box ends up with the widget
    // from the poll that succeeded.
    QTRY_VERIFY((box = cellWidget<QCheckBox>(&view, 1, Enabled)));
    // The buttons show the model's states, and showing them wrote nothing.
    QVERIFY(!box->isChecked());
    QVERIFY(cellWidget<QCheckBox>(&view, 0, Enabled)->isChecked());
    QVERIFY(model.writes.isEmpty());

    // The check box may be wider than its indicator, and a click on the empty part does nothing.
    // Half the height from the left edge hits the indicator: a box 30 pixels high is clicked at
    // (15, 15).
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
    QCOMPARE(model.writes.size(), 1);
    QCOMPARE(model.writes.first().first, model.index(1, Enabled));
    QCOMPARE(model.writes.first().second, QVariant(true));
    // The click mark must be gone once the write is done. A property that was never set reads as
    // false here too.
    QVERIFY(!box->property("justclicked").toBool());
}

// The view can ask a delegate to commit an editor for reasons other than a click, such as a loss
// of focus. For button cells such a commit must neither write a state nor remove a row.
void TestEqTableDelegates::commitWithoutClickWritesNothing()
{
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    auto *delegate = new EqTableDelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    QCheckBox *box = nullptr;
    QTRY_VERIFY((box = cellWidget<QCheckBox>(&view, 1, Enabled)));
    {
        // With its signals blocked the box changes to checked without announcing it. It now
        // differs from the model's false, so a delegate that simply copied the state would write
        // true and fail the test.
        const QSignalBlocker blocker(box);
        box->setChecked(true);
    }
    // The view listens to this signal and answers by asking the delegate to store the editor's
    // data, just as in a normal commit.
    emit delegate->commitData(box);
    QVERIFY(model.writes.isEmpty());
    QPushButton *remove = cellWidget<QPushButton>(&view, 1, Remove);
    QVERIFY(remove);
    emit delegate->commitData(remove);
    QCOMPARE(model.rowCount(), 3);
}

void TestEqTableDelegates::removeButtonRemovesItsRow()
{
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new EqTableDelegate(&view));
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QPushButton *remove = nullptr;
    QTRY_VERIFY((remove = cellWidget<QPushButton>(&view, 1, Remove)));
    QVERIFY(remove->isEnabled());
    QVERIFY(!remove->icon().isNull());
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(removed.count(), 1);
    // The arguments of rowsRemoved are parent, first row and last row, so position 1 holds the
    // first removed row.
    QCOMPARE(removed.first().at(1).toInt(), 1);
    QCOMPARE(model.rowCount(), 2);
    // Bands 0 and 2 remain and move up to rows 0 and 1, which shows that the clicked row went and
    // not a neighbour.
    QCOMPARE(model.index(0, Frequency).data().toDouble(), 63.0);
    QCOMPARE(model.index(1, Frequency).data().toDouble(), 12000.0);
    // Lets queued work run, so that a second removal caused by the same click would still be
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(removed.count(), 1);
}

void TestEqTableDelegates::unknownKindWarns()
{
    EqDelegatesRecordingModel model;
    // "checkbox" is a button kind and not a cell kind, so the first cell has a kind that the
    // delegate has no editor for.
    model.appendRow({cell(1, QStringLiteral("checkbox")), cell(2, QStringLiteral("button"))});
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new EqTableDelegate(&view));
    eqDelegatesShowAndWait(&view);
    // Has to come before the edit call. The test also fails if the announced message never
    // arrives, so this line is itself a check of the warning text.
    QTest::ignoreMessage(QtWarningMsg, "No editor implemented for type checkbox in EqTableDelegate!");
    view.edit(model.index(0, 0));
    QVERIFY(!view.viewport()->findChild<QDoubleSpinBox *>());
    QVERIFY(!view.isPersistentEditorOpen(view.currentIndex()));
}

void TestEqTableDelegates::styledUnitlessSteps_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    // The step follows the value here. All four rows share the resolution 0.01, for which the
    // plain delegate's step would be 0.1 whatever the value.
    QTest::newRow("0.5") << 0.5 << 0.05;
    QTest::newRow("1.9") << 1.9 << 0.1;
    QTest::newRow("12") << 12.0 << 1.0;
    QTest::newRow("600") << 600.0 << 50.0;
}

void TestEqTableDelegates::styledUnitlessSteps()
{
    QFETCH(double, value);
    QFETCH(double, step);
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    // Replaces the 0.7 of band 0. The list is emptied afterwards, so it holds only what the editor
    // writes.
    model.setData(model.index(0, Quality), value, Qt::DisplayRole);
    model.writes.clear();
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new StyledEqTableDelegate(&view));
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    eqDelegatesDoubleClick(&view, eqDelegatesCentreOf(&view, 0, Quality));
    auto *spin = view.viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(spin);
    QCOMPARE(spin->decimals(), 2);
    QCOMPARE(spin->value(), value);
    QVERIFY(qFuzzyCompare(spin->singleStep(), step));
    QVERIFY(model.writes.isEmpty());
    // Every step is committed at once.
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(model.writes.size(), 1);
    // For the row "0.5" this is 0.5 + 0.05 = 0.55, and for "600" it is 650. Both fit the two
    // decimals, so rounding does not disturb the comparison.
    QVERIFY(qFuzzyCompare(model.writes.first().second.toDouble(), value + step));
}

void TestEqTableDelegates::styledFrequencyEditor()
{
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new StyledEqTableDelegate(&view));
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    eqDelegatesDoubleClick(&view, eqDelegatesCentreOf(&view, 0, Frequency));
    auto *frequency = view.viewport()->findChild<FrequencyDoubleSpinBox *>();
    QVERIFY(frequency);
    QVERIFY(!frequency->isKHzDisplay());
    QCOMPARE(frequency->value(), 63.0);
    QCOMPARE(frequency->singleStep(), 5.0);
    // Without keyboard tracking, a number being typed is reported only when it is finished, so
    // typing 1000 does not pass through 1, 10 and 100. Arrow key steps are still reported at once.
    QVERIFY(!frequency->keyboardTracking());
    // Typed text outside the range ends at the nearest limit instead of going back to the previous
    // value.
    QCOMPARE(frequency->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
    QTest::keyClick(frequency, Qt::Key_Up);
    QCOMPARE(model.writes.size(), 1);
    // One step up from 63 Hz by the step of 5 gives 68.
    QCOMPARE(model.writes.first().second.toDouble(), 68.0);
}

void TestEqTableDelegates::styledButtonsAndHighlight()
{
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new StyledEqTableDelegate(&view));
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    QPushButton *toggle = nullptr;
    // The styled delegate uses a checkable push button here, where the plain one uses a check box.
    // Asking for a QCheckBox would give null.
    QTRY_VERIFY((toggle = cellWidget<QPushButton>(&view, 1, Enabled)));
    QVERIFY(toggle->isCheckable());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->property("glowing"), QVariant(true));
    QTRY_COMPARE(toggle->property("eqId"), QVariant(1));
    QPushButton *remove = cellWidget<QPushButton>(&view, 1, Remove);
    QVERIFY(remove && !remove->isCheckable());
    QCOMPARE(remove->toolTip(), QStringLiteral("Remove EQ"));

    // Highlighted rows mark their cell widgets for the frame's sides.
    QTRY_COMPARE(cellWidget<QPushButton>(&view, 2, Enabled)->property("highlightLeft"), QVariant(true));
    QTRY_COMPARE(cellWidget<QPushButton>(&view, 2, Remove)->property("highlightRight"), QVariant(true));
    // Band 1 is not highlighted. Reading the property as a bool accepts both false and a property
    // that was never set.
    QVERIFY(!toggle->property("highlightLeft").toBool());

    // A click toggles the band; a disabled band's button takes no click.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(model.writes.size(), 1);
    QCOMPARE(model.writes.first().second, QVariant(true));
    model.item(0, Enabled)->setEnabled(false);
    QPushButton *first = cellWidget<QPushButton>(&view, 0, Enabled);
    // The button already exists when its item is disabled, so its state has to follow the model's
    // change. Without this wait the click below could still reach an enabled button.
    QTRY_VERIFY(!first->isEnabled());
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(model.writes.size(), 1);
}

void TestEqTableDelegates::styledHoverReports()
{
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    auto *delegate = new StyledEqTableDelegate(&view);
    view.setItemDelegate(delegate);
    // Without mouse tracking, move events arrive only while a button is held down. The test does
    // not switch it on itself, so the delegate has to have done so by now.
    QVERIFY(view.hasMouseTracking());
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    QSignalSpy hovered(delegate, &StyledEqTableDelegate::elementHovered);

    QTest::mouseMove(view.viewport(), eqDelegatesCentreOf(&view, 2, Gain));
    QTRY_VERIFY(!hovered.isEmpty());
    // Only the newest report counts, since the pointer may have caused others on its way.
    QCOMPARE(hovered.last().first().toInt(), 2);

    QPushButton *toggle = nullptr;
    QTRY_VERIFY((toggle = cellWidget<QPushButton>(&view, 1, Enabled)));
    // The id that the button should report has to be in place before the enter event is sent.
    QTRY_COMPARE(toggle->property("eqId"), QVariant(1));
    // A button covers its cell, so the viewport gets no mouse moves there. The hover report for
    // such a cell has to come from the button's own enter event.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(toggle, &enter);
    QCOMPARE(hovered.last().first().toInt(), 1);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    // -1 means that no element is hovered, and it cannot clash with the ids, which start at 0.
    QCOMPARE(hovered.last().first().toInt(), -1);

    // Opening an editor tells which element is edited.
    eqDelegatesDoubleClick(&view, eqDelegatesCentreOf(&view, 0, Gain));
    QVERIFY(view.viewport()->findChild<QDoubleSpinBox *>());
    QCOMPARE(hovered.last().first().toInt(), 0);
}

// No editor is open here, so Tab and Down belong to the view. If the delegate swallowed them, the
// current index would stay where it was.
void TestEqTableDelegates::styledDelegateLeavesViewKeysAlone()
{
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new StyledEqTableDelegate(&view));
    view.setTabKeyNavigation(true);
    view.resize(700, 250);
    eqDelegatesShowAndWait(&view);
    view.setFocus();
    view.setCurrentIndex(model.index(0, Frequency));
    QTRY_VERIFY(view.hasFocus());
    QTest::keyClick(&view, Qt::Key_Tab);
    QCOMPARE(view.currentIndex(), model.index(0, Gain));
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentIndex(), model.index(1, Gain));
}

void TestEqTableDelegates::radioCells_data()
{
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("mouseOver");
    QTest::addColumn<QString>("brush");
    QTest::newRow("checked") << true << false << QStringLiteral("checked");
    // Checked wins over hovered when both apply.
    QTest::newRow("checked and hovered") << true << true << QStringLiteral("checked");
    QTest::newRow("hovered") << false << true << QStringLiteral("hovered");
    // The empty name stands for a cell in which nothing may be painted.
    QTest::newRow("neither") << false << false << QString();
}

void TestEqTableDelegates::radioCells()
{
    QFETCH(bool, value);
    QFETCH(bool, mouseOver);
    QFETCH(QString, brush);
    EqDelegatesRecordingModel model(1, 1);
    model.setData(model.index(0, 0), value, Qt::DisplayRole);
    model.writes.clear();
    RadioButtonDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 60, 30);
    // The cell counts as selected in every row. The "neither" case therefore also proves that the
    // delegate paints no selection background.
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    if (mouseOver)
        option.state |= QStyle::State_MouseOver;
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block, so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    const GlobalStyleParams *params = GlobalStyleParams::instance();
    const QColor centre = image.pixelColor(30, 15);
    if (brush.isEmpty()) {
        QImage empty(60, 30, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        QCOMPARE(image, empty);
    } else {
        // The expected colours come from the shared style parameters, so a change of theme colours
        // does not break the test.
        const QColor expected = brush == QLatin1String("checked") ? params->tableRadioCheckedBrush().color()
                                                                  : params->tableRadioHoveredBrush().color();
        QCOMPARE(centre, expected);
        // The mark keeps 5 pixels to the cell's edges.
        QCOMPARE(image.pixelColor(2, 15).alpha(), 0);
        QCOMPARE(image.pixelColor(30, 2).alpha(), 0);
    }

    // A click sets the cell, whatever it showed.
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new RadioButtonDelegate(&view));
    eqDelegatesShowAndWait(&view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, eqDelegatesCentreOf(&view, 0, 0));
    QCOMPARE(model.writes.size(), 1);
    // True is expected even in the rows where the cell already held true: a radio cell is set by a
    // click and never toggled off.
    QCOMPARE(model.writes.first().second, QVariant(true));
}

void TestEqTableDelegates::validatingDelegateRefusesInvalidText()
{
    EqDelegatesRecordingModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Main"), Qt::DisplayRole);
    model.writes.clear();
    // Stands before the view, so it is destroyed after it. The delegate and the line edit use it
    // by pointer.
    PxaGui::NameValidator validator(6);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new ValidatingDelegate(&validator, &view));
    eqDelegatesShowAndWait(&view);
    eqDelegatesDoubleClick(&view, eqDelegatesCentreOf(&view, 0, 0));
    auto *edit = view.viewport()->findChild<QLineEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->validator(), &validator);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Stage left"));
    // Neither the space nor a letter after it gets in. The refused keys leave the text as it was
    // instead of clearing it.
    QCOMPARE(edit->text(), QStringLiteral("Stage"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Polls because the commit may follow only after the key press has been handled. The item
    // keeps its edit and display data as one value, so the default read shows what was written.
    QTRY_COMPARE(model.index(0, 0).data().toString(), QStringLiteral("Stage"));
}

void TestEqTableDelegates::descriptionFileButtons()
{
    QStandardItemModel model(2, 2);
    for (int row = 0; row < 2; ++row) {
        model.setItem(row, 0, new QStandardItem(QStringLiteral("Speaker %1").arg(row + 1)));
        auto *button = new QStandardItem;
        button->setData(QStringLiteral("button"), Qt::UserRole);
        // This id is what the uninstall signal reports, so the receiver does not depend on row
        // numbers.
        button->setData(QStringLiteral("file-%1").arg(row + 1), Qt::UserRole + 1);
        button->setData(QStringLiteral("Uninstall speaker %1").arg(row + 1), Qt::ToolTipRole);
        model.setItem(row, 1, button);
    }
    // A disabled item has to give a disabled button, and a click on that one must not ask for an
    // uninstall.
    model.item(1, 1)->setEnabled(false);
    QTableView view;
    view.setModel(&model);
    auto *delegate = new DescriptionFileManagerDelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(400, 200);
    eqDelegatesShowAndWait(&view);
    QSignalSpy uninstalls(delegate, &DescriptionFileManagerDelegate::uninstallRequested);
    QPushButton *first = nullptr;
    QTRY_VERIFY((first = cellWidget<QPushButton>(&view, 0, 1)));
    QCOMPARE(first->toolTip(), QStringLiteral("Uninstall speaker 1"));
    QCOMPARE(first->iconSize(), QSize(32, 32));
    // No polling is needed for the second button once the first one has been found.
    QPushButton *second = cellWidget<QPushButton>(&view, 1, 1);
    QVERIFY(second && !second->isEnabled());

    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(uninstalls.count(), 1);
    QCOMPARE(uninstalls.first().first().toString(), QStringLiteral("file-1"));
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(uninstalls.count(), 1);
}

void TestEqTableDelegates::screenshot()
{
    // In the application style, with its icons and the highlight frame.
    initApplicationStyle(QString());
    // Set before the view exists, so its cell buttons are created with the sheet in force.
    qApp->setStyleSheet(loadApplicationStyle());
    EqDelegatesRecordingModel model;
    fillEqTable(model);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new StyledEqTableDelegate(&view));
    view.resize(720, 180);
    view.setColumnWidth(Enabled, 60);
    view.setColumnWidth(Frequency, 120);
    view.setColumnWidth(Type, 120);
    view.setColumnWidth(Remove, 60);
    eqDelegatesShowAndWait(&view);
    // Waits for the button in the last cell of the table. The lookups after it and the first
    // picture rely on the cell buttons being there.
    QTRY_VERIFY(cellWidget<QPushButton>(&view, 2, Remove));
    QVERIFY(!cellWidget<QPushButton>(&view, 0, Enabled)->icon().isNull());
    QVERIFY(!cellWidget<QPushButton>(&view, 0, Remove)->icon().isNull());
    SAVE_SCREENSHOT(&view, QStringLiteral("views-eq-table"));
    eqDelegatesDoubleClick(&view, eqDelegatesCentreOf(&view, 1, Frequency));
    QVERIFY(view.viewport()->findChild<FrequencyDoubleSpinBox *>());
    SAVE_SCREENSHOT(&view, QStringLiteral("views-eq-table-editing"));
}

// Supplies the main function. The moc output has to be included after the class, because a class
// with Q_OBJECT that is declared in a source file would otherwise lack its generated code.
HALCYRA_WIDGET_TEST_MAIN(TestEqTableDelegates)
#include "tst_eqtabledelegates.moc"
