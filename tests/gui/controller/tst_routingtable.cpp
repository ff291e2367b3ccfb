/*
 * Checks how a routing table's delegate and row header look and react, by feeding them small
 * hand-built models. For the look, helpers set the roles on a one-cell model, paint it into an
 * image filled with black and compare single pixels, counts of similar pixels or the columns in
 * which two images differ. Clicks are tested twice: as events handed straight to the delegate, and
 * as simulated input to a shown table view. Data-driven slots take their rows from the slot of the
 * same name ending in _data. The last case builds a full table and saves its picture without
 * comparing it.
 */
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest/QtTest>

#include "controller/routing/routingtabledelegate.h"
#include "controller/routing/routingtableheaderviewinput.h"
#include "controller/routing/routingtableroles.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace RoutingTableTest {

using namespace TarnixCon;

namespace {

// The header with its painting reachable from the test.
class ExposedHeader : public RoutingTableHeaderViewInput
{
public:
    using RoutingTableHeaderViewInput::paintSection;
};

// A cell with the roles the delegate reads.
QStandardItem *cell(int assignment, int hover, bool enabled, const QVariant &display = QVariant())
{
    // The caller has to pass the item to a model's setItem(), which takes ownership of it.
    auto *item = new QStandardItem;
    item->setData(assignment, AssignmentRole);
    item->setData(hover, HoverRole);
    // An invalid QVariant leaves the cell without content, which differs from storing false or an
    // empty string. QStandardItem keeps display and edit data as one value, so a display value of
    // false is also the starting state read back through Qt::EditRole.
    if (display.isValid())
        item->setData(display, Qt::DisplayRole);
    // This replaces QStandardItem's default flags, so cells are neither editable nor selectable
    // unless a test sets that itself.
    item->setFlags(enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags);
    return item;
}

// The colour seen where the colour is drawn over opaque black.
QColor overBlack(const QColor &c)
{
    // Black adds nothing to the blend, so each channel is just scaled by the alpha. For example
    // (107, 193, 72) with alpha 100 has a factor of 100 / 255 = 0.392 and gives (42, 76, 28).
    const auto scale = [&c](int v) { return qRound(v * c.alphaF()); };
    return QColor(scale(c.red()), scale(c.green()), scale(c.blue()));
}

// Each channel must lie within the tolerance by itself, so a large error in one is not averaged
// away by the others. The default of 2 absorbs rounding in the blending.
bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString text(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Paints the model's cell (0, 0) into a 40 × 40 image over black.
QImage paintCell(QStandardItemModel &model)
{
    // The format has no alpha channel, so pixels read back are the opaque result of blending over
    // the black fill. That is what overBlack() predicts.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    RoutingTableDelegate delegate;
    // The option carries nothing but the rectangle, so differences between two painted cells come
    // from the model's roles and flags.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 40, 40);
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// Glyph edges are blended with the background and mostly fall outside the tolerance, so the result
// is a lower bound for the inked area. Tests therefore ask for more than a few pixels, not an
// exact number.
int countNear(const QImage &image, const QColor &colour, int tolerance = 10)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// One header section painted into a 165 × 24 image over black.
QImage paintSection(const QColor &colour, const QString &name, const QString &outputs, bool inactive)
{
    // The model needs one row because QStandardItemModel refuses header data for a section that
    // doesn't exist.
    QStandardItemModel model(1, 1);
    model.setHeaderData(0, Qt::Vertical, name, Qt::DisplayRole);
    model.setHeaderData(0, Qt::Vertical, colour, Qt::BackgroundRole);
    model.setHeaderData(0, Qt::Vertical, outputs, OutputListRole);
    model.setHeaderData(0, Qt::Vertical, inactive, InactiveRole);
    // The header is declared after the model, so it is destroyed first and doesn't outlive the
    // data it reads. It is not shown; the rectangle passed to paintSection() fixes the size.
    ExposedHeader header;
    header.setModel(&model);
    QImage image(165, 24, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    header.paintSection(&painter, image.rect(), 0);
    return image;
}

// The columns in which the two images differ: first and last, (-1, -1) when equal.
QPair<int, int> differingColumns(const QImage &a, const QImage &b)
{
    // Both images must have the same size, as the loops run over the first one's bounds and read
    // the same positions in the second.
    int first = -1;
    int last = -1;
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (first < 0)
                    first = x;
                // Columns are visited from left to right, so the latest hit is the last one.
                // Differences in columns 8, 9 and 12 give (8, 12); equal columns in between don't
                // matter.
                last = x;
                // One differing pixel settles the column; this leaves the inner loop and goes on
                // with the next x.
                break;
            }
    return {first, last};
}

} // namespace

// The look and click behaviour shared by the routing tables.
class TestRoutingTable : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the cases through the private slots and runs a slot once for each row its
    // _data partner adds.
    void pressTogglesEnabledCellsOnly_data();
    void pressTogglesEnabledCellsOnly();
    void clickInAViewTogglesTheCell();
    void cellColours_data();
    void cellColours();
    void highlightedCellHasADottedOutline();
    void cellContent_data();
    void cellContent();
    void headerTextColourFollowsTheRowColour_data();
    void headerTextColourFollowsTheRowColour();
    void inactiveRowsAreDimmed();
    void nameFollowsTheOutputNumbers_data();
    void nameFollowsTheOutputNumbers();
    void screenshot();
};

void TestRoutingTable::pressTogglesEnabledCellsOnly_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("after");

    // Stored as int because the streamed type must match the column's type exactly; the enum
    // itself would not. The casts in the rows below serve the same end.
    const int press = QEvent::MouseButtonPress;
    QTest::newRow("left press, enabled") << press << int(Qt::LeftButton) << true << true << true;
    QTest::newRow("right press, enabled") << press << int(Qt::RightButton) << true << true << true;
    // A press on a disabled cell is still reported as handled, although the value stays false.
    QTest::newRow("press, disabled") << press << int(Qt::LeftButton) << false << true << false;
    QTest::newRow("release") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << true << false << false;
    QTest::newRow("double click") << int(QEvent::MouseButtonDblClick) << int(Qt::LeftButton) << true << false << false;
}

void TestRoutingTable::pressTogglesEnabledCellsOnly()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(bool, enabled);
    QFETCH(bool, consumed);
    QFETCH(bool, after);

    QStandardItemModel model(1, 1);
    QStandardItem *item = cell(0, 0, enabled);
    // The starting value is false, so "after" is true exactly where the event should toggle.
    item->setData(false, Qt::EditRole);
    model.setItem(0, 0, item);
    RoutingTableDelegate delegate;
    // The event goes to the delegate directly, with no view in between that could filter out
    // disabled cells. The delegate's own check is what counts here.
    QMouseEvent event(QEvent::Type(type), QPointF(5, 5), Qt::MouseButton(button), Qt::MouseButtons(button),
                      Qt::NoModifier);
    // The default option has an empty rectangle, so the expected toggles can't depend on (5, 5)
    // lying inside the cell.
    QCOMPARE(delegate.editorEvent(&event, &model, QStyleOptionViewItem(), model.index(0, 0)), consumed);
    QCOMPARE(model.index(0, 0).data(Qt::EditRole).toBool(), after);
}

void TestRoutingTable::clickInAViewTogglesTheCell()
{
    QStandardItemModel model(1, 2);
    model.setItem(0, 0, cell(0, 0, true, false));
    model.setItem(0, 1, cell(0, 0, false, false));
    QTableView view;
    view.setModel(&model);
    // A view doesn't own its delegate; the parent passed here is what deletes it.
    view.setItemDelegate(new RoutingTableDelegate(&view));
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.show();
    // The view must be on screen and laid out before visualRect() gives usable positions for the
    // clicks.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Item views receive mouse input on the viewport, and visualRect() is in viewport coordinates
    // as well.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0, 0)).center());
    QCOMPARE(model.index(0, 0).data(Qt::EditRole).toBool(), true);
    // The second click must bring the value back, which shows that a click toggles and doesn't
    // merely set.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0, 0)).center());
    QCOMPARE(model.index(0, 0).data(Qt::EditRole).toBool(), false);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0, 1)).center());
    QCOMPARE(model.index(0, 1).data(Qt::EditRole).toBool(), false);

    // Neither a double click nor a key opens an editor, even on an editable cell.
    model.item(0, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
    // Key presses act on the current cell, so without this F2 and A would have no editable target.
    // Both keys and the double click are among QTableView's default edit triggers.
    view.setCurrentIndex(model.index(0, 0));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0, 0)).center());
    QTest::keyClick(&view, Qt::Key_F2);
    QTest::keyClick(&view, Qt::Key_A);
    // An open editor would be a child widget of the viewport.
    QCOMPARE(view.viewport()->findChildren<QWidget *>().size(), 0);
}

void TestRoutingTable::cellColours_data()
{
    QTest::addColumn<int>("assignment");
    QTest::addColumn<int>("hover");
    QTest::addColumn<bool>("enabled");
    // May be translucent; the test blends it over black before comparing. Outlines are opaque and
    // compared as they are.
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("outline"); // invalid: no outline, the fill reaches the edge

    const QColor setOutline(88, 176, 52);
    const QColor conflictOutline(255, 153, 109);
    QTest::newRow("free") << 0 << 0 << true << QColor(34, 34, 34) << QColor();
    QTest::newRow("free, disabled") << 0 << 0 << false << QColor(51, 51, 51) << QColor();
    // Alpha 60 over black gives about (25, 45, 17), while the set cell below, with alpha 100,
    // gives (42, 76, 28). The tolerance of 2 keeps the states apart.
    QTest::newRow("free, under the mouse") << 0 << 2 << true << QColor(107, 193, 72, 60) << setOutline;
    QTest::newRow("set") << 1 << 0 << true << QColor(107, 193, 72, 100) << setOutline;
    QTest::newRow("set, under the mouse") << 1 << 2 << true << QColor(107, 193, 72, 140) << setOutline;
    // Disabled free and set cells share the same fill, so the grey outline is what tells them
    // apart.
    QTest::newRow("set, disabled") << 1 << 0 << false << QColor(51, 51, 51) << QColor(68, 68, 68);
    QTest::newRow("conflict") << 2 << 0 << true << QColor(255, 153, 109, 100) << conflictOutline;
    // A conflict keeps its colours when disabled, and the next row expects it to react to the
    // mouse in that state too.
    QTest::newRow("conflict, disabled") << 2 << 0 << false << QColor(255, 153, 109, 100) << conflictOutline;
    QTest::newRow("conflict, under the mouse") << 2 << 2 << false << QColor(255, 153, 109, 140) << conflictOutline;
}

void TestRoutingTable::cellColours()
{
    QFETCH(int, assignment);
    QFETCH(int, hover);
    QFETCH(bool, enabled);
    QFETCH(QColor, fill);
    QFETCH(QColor, outline);

    QStandardItemModel model(1, 1);
    model.setItem(0, 0, cell(assignment, hover, enabled));
    const QImage image = paintCell(model);

    // The cell is inset by one pixel and leaves the last two free.
    QCOMPARE(image.pixelColor(0, 20), QColor(Qt::black));
    QCOMPARE(image.pixelColor(39, 20), QColor(Qt::black));
    const QColor centre = image.pixelColor(20, 20);
    QVERIFY2(near(centre, overBlack(fill)), qPrintable(text(centre)));
    // Column 1 is the first one the cell covers. Half way down, it is clear of the corners and
    // shows either the outline or the fill.
    const QColor edge = image.pixelColor(1, 20);
    const QColor expectedEdge = outline.isValid() ? outline : overBlack(fill);
    QVERIFY2(near(edge, expectedEdge), qPrintable(text(edge)));
}

void TestRoutingTable::highlightedCellHasADottedOutline()
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, cell(0, 1, true));
    const QImage image = paintCell(model);
    int dots = 0;
    int gaps = 0;
    // Walks down the left edge, 25 pixels clear of both ends. Blended pixels that match neither
    // colour are not counted, so at least six clear dots and six clear gaps are required.
    for (int y = 5; y < 30; ++y) {
        const QColor c = image.pixelColor(1, y);
        if (near(c, QColor(107, 193, 72)))
            ++dots;
        else if (near(c, QColor(34, 34, 34)))
            ++gaps;
    }
    QVERIFY2(dots > 5 && gaps > 5, qPrintable(QStringLiteral("%1 dots, %2 gaps").arg(dots).arg(gaps)));
    // The highlight changes the outline alone; the centre keeps the fill of a free cell.
    QVERIFY(near(image.pixelColor(20, 20), QColor(34, 34, 34)));
}

void TestRoutingTable::cellContent_data()
{
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<bool>("drawn");

    const QColor check(88, 176, 52);
    QTest::newRow("check mark") << QVariant(true) << true << check << true;
    // The mark's 68 differs from the disabled fill of 51 by 17, more than countNear()'s tolerance
    // of 10, so the fill isn't mistaken for ink.
    QTest::newRow("check mark, disabled") << QVariant(true) << false << QColor(68, 68, 68) << true;
    QTest::newRow("false shows nothing") << QVariant(false) << true << check << false;
    QTest::newRow("text") << QVariant(QStringLiteral("LF")) << true << QColor(Qt::white) << true;
    QTest::newRow("empty text") << QVariant(QString()) << true << QColor(Qt::white) << false;
    // Valid content that is neither a bool nor a string leaves the cell blank.
    QTest::newRow("number shows nothing") << QVariant(7) << true << QColor(Qt::white) << false;
}

void TestRoutingTable::cellContent()
{
    QFETCH(QVariant, display);
    QFETCH(bool, enabled);
    QFETCH(QColor, ink);
    QFETCH(bool, drawn);

    // A free cell: its fill and the ink differ from every content colour.
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, cell(0, 0, enabled, display));
    const QImage image = paintCell(model);
    const int inked = countNear(image, ink);
    // Nothing drawn means exactly zero matching pixels, whereas drawn content needs at least six.
    QVERIFY2(drawn ? inked > 5 : inked == 0, qPrintable(QString::number(inked)));
}

void TestRoutingTable::headerTextColourFollowsTheRowColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("darkText");

    QTest::newRow("yellow") << QColor(255, 255, 0) << true;
    QTest::newRow("light grey") << QColor(200, 200, 200) << true;
    QTest::newRow("dark blue") << QColor(0, 0, 128) << false;
    // Pure red and pure yellow have the same HSL lightness, (255 + 0) / 2, yet need different text
    // colours. A choice based on that lightness would fail one of the two rows.
    QTest::newRow("red") << QColor(255, 0, 0) << false;
}

void TestRoutingTable::headerTextColourFollowsTheRowColour()
{
    QFETCH(QColor, colour);
    QFETCH(bool, darkText);

    const QImage image = paintSection(colour, QStringLiteral("Main"), QStringLiteral("1/2"), false);
    // Right of the text the section shows its colour.
    QCOMPARE(image.pixelColor(160, 12), colour);
    // Inside the section, clear of its rounded corners.
    const QImage inside = image.copy(2, 2, 163, 20);
    // The crop matters here, since the black margins above and below the section would count as
    // dark text. Dark blue is not counted either: its blue channel of 128 is beyond the tolerance
    // of 60.
    const int black = countNear(inside, Qt::black, 60);
    // Tighter than for black because of the light grey row: 200 is 55 below white, which a
    // tolerance of 60 would accept as white text.
    const int white = countNear(inside, Qt::white, 40);
    if (darkText)
        QVERIFY2(black > 10 && white == 0, qPrintable(QStringLiteral("%1 / %2").arg(black).arg(white)));
    else
        QVERIFY2(white > 10 && black == 0, qPrintable(QStringLiteral("%1 / %2").arg(black).arg(white)));
}

void TestRoutingTable::inactiveRowsAreDimmed()
{
    // Red at half saturation, its lightness halfway to 51: HSL (0, 127, 89),
    // worked out by hand as RGB (133, 45, 45).
    const QImage dimmed = paintSection(QColor(255, 0, 0), QStringLiteral("Main"), QString(), true);
    QVERIFY2(near(dimmed.pixelColor(160, 12), QColor(133, 45, 45)), qPrintable(text(dimmed.pixelColor(160, 12))));
    // The section leaves two pixels above and below; only its left corners are rounded.
    QCOMPARE(dimmed.pixelColor(160, 0), QColor(Qt::black));
    QCOMPARE(dimmed.pixelColor(160, 23), QColor(Qt::black));
    // The top right pixel is filled, so that corner is square; the top left one checked next stays
    // black.
    QVERIFY(near(dimmed.pixelColor(164, 2), QColor(133, 45, 45)));
    QCOMPARE(dimmed.pixelColor(0, 2), QColor(Qt::black));
    // White text dimmed the same way: HSL (-1, 0, 153) is grey 153; no white is left.
    QVERIFY(countNear(dimmed, QColor(153, 153, 153), 8) > 5);
    // White has lightness 255, and half way to 51 is (255 + 51) / 2 = 153. That is 102 below
    // white, well outside the tolerance of 40.
    QCOMPARE(countNear(dimmed, Qt::white, 40), 0);
}

void TestRoutingTable::nameFollowsTheOutputNumbers_data()
{
    QTest::addColumn<QString>("outputs");
    QTest::newRow("no outputs") << QString();
    QTest::newRow("1/2") << QStringLiteral("1/2");
    QTest::newRow("1/2/3/4") << QStringLiteral("1/2/3/4");
}

void TestRoutingTable::nameFollowsTheOutputNumbers()
{
    QFETCH(QString, outputs);

    const QColor blue(0, 0, 128);
    // The three images add one element at a time on the same colour, so each pair differs just
    // where the new element was drawn.
    const QImage bare = paintSection(blue, QString(), QString(), false);
    const QImage numbers = paintSection(blue, QString(), outputs, false);
    const QImage named = paintSection(blue, QStringLiteral("Main"), outputs, false);

    const QPair<int, int> numberColumns = differingColumns(bare, numbers);
    const QPair<int, int> nameColumns = differingColumns(numbers, named);
    // A first column of -1 would mean that the name left no trace, and the position checks below
    // would be meaningless.
    QVERIFY(nameColumns.first >= 0);
    if (outputs.isEmpty()) {
        // Without outputs both images are painted from the same data and must be identical.
        QCOMPARE(numberColumns.first, -1);
        // With no numbers to follow, the name starts at a fixed position around column 25.
        QVERIFY2(nameColumns.first >= 24 && nameColumns.first <= 26, qPrintable(QString::number(nameColumns.first)));
    } else {
        QVERIFY2(numberColumns.first >= 7 && numberColumns.first <= 9,
                 qPrintable(QString::number(numberColumns.first)));
        // Two pixels of gap after the numbers' bounds, plus the glyphs' own bearings.
        const int gap = nameColumns.first - numberColumns.second;
        QVERIFY2(gap >= 2 && gap <= 7, qPrintable(QString::number(gap)));
    }
}

void TestRoutingTable::screenshot()
{
    QStandardItemModel model(3, 4);
    const QList<QColor> colours{QColor(255, 255, 0), QColor(0, 90, 200), QColor(200, 40, 40)};
    const QStringList names{QStringLiteral("Main L"), QStringLiteral("Sub"), QStringLiteral("Fill")};
    const QStringList outputs{QStringLiteral("1/2"), QString(), QStringLiteral("3")};
    for (int r = 0; r < 3; ++r) {
        model.setHeaderData(r, Qt::Vertical, names.at(r), Qt::DisplayRole);
        model.setHeaderData(r, Qt::Vertical, colours.at(r), Qt::BackgroundRole);
        model.setHeaderData(r, Qt::Vertical, outputs.at(r), OutputListRole);
        // Just the last row is inactive, so dimmed and normal headers appear in one picture.
        model.setHeaderData(r, Qt::Vertical, r == 2, InactiveRole);
        // The same size that the header tests paint into.
        model.setHeaderData(r, Qt::Vertical, QSize(165, 24), Qt::SizeHintRole);
    }
    // The cells mix assignment, hover, enabled state and kind of content, so that the states can
    // be compared side by side.
    model.setItem(0, 0, cell(1, 2, true, QStringLiteral("LF")));
    model.setItem(0, 1, cell(1, 1, true, QStringLiteral("HF")));
    model.setItem(0, 2, cell(0, 1, true, QString()));
    model.setItem(0, 3, cell(0, 0, false, QString()));
    model.setItem(1, 0, cell(0, 0, true, false));
    model.setItem(1, 1, cell(1, 0, true, true));
    model.setItem(1, 2, cell(2, 0, true, QStringLiteral("LF")));
    model.setItem(1, 3, cell(0, 0, true, false));
    model.setItem(2, 0, cell(1, 0, false, true));
    model.setItem(2, 1, cell(0, 0, false, false));
    model.setItem(2, 2, cell(2, 2, true, QStringLiteral("HF")));
    model.setItem(2, 3, cell(0, 0, true, false));

    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(new RoutingTableDelegate(&view));
    view.setVerticalHeader(new RoutingTableHeaderViewInput(&view));
    // Has to follow setVerticalHeader(), as it applies to whichever header is installed at that
    // moment.
    view.verticalHeader()->setDefaultSectionSize(24);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view.resize(480, 140);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Taken after the window is exposed, so that the layout is done. The picture is not compared
    // with anything; this case can fail on its own check only if the window doesn't appear.
    SAVE_SCREENSHOT(&view, QStringLiteral("routingtable_states"));
}

} // namespace RoutingTableTest

using RoutingTableTest::TestRoutingTable;

// The class is named without its namespace, which the using declaration above allows. The moc
// include after it is needed because a class with Q_OBJECT is defined in a source file.
HALCYRA_WIDGET_TEST_MAIN(TestRoutingTable)
#include "tst_routingtable.moc"
