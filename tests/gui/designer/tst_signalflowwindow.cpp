/*
 * Checks the signal-flow diagrams of the designer: where blocks stand and how they are joined, how
 * clicks and hovering change their state, and which labels and pictures they show. Some tests
 * build one SignalFlowDiagram1xn by hand, others a SignalFlowWindow on the simulation and preset
 * of a DesignerPlotRig. Blocks are addressed by a ComponentId of type and index, such as {6, 2}.
 * The window tests change the preset or emit the simulation's routingChanged and then look at the
 * diagrams again. A routing change deletes the old diagrams, so pointers to them or their blocks
 * must be fetched anew afterwards.
 */
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include <complex>

#include "designer/signalflow/signalflowdiagram1xn.h"
#include "designer/signalflow/signalflowelement.h"
#include "designer/signalflow/signalflowpictures.h"
#include "designer/signalflow/signalflowwindow.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tables/globaltables.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "support/designerplotrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using SignalFlow::ComponentId;

namespace {

// The y positions of the crossover blocks of a diagram, in row order.
QList<double> signalFlowTestRows(const AbstractSignalFlowDiagram *diagram)
{
    // Keeps the order of allElements(), so the result can be compared with the expected rows by
    // index.
    QList<double> rows;
    for (const SignalFlowElement *element : diagram->allElements()) {
        if (element->componentId().type == ComponentId::Crossover)
            rows.append(element->pos().y());
    }
    return rows;
}

// Clicks the element in its view as a user would.
void signalFlowTestClick(AbstractSignalFlowDiagram *diagram, SignalFlowElement *element)
{
    // The click goes to the viewport, which is the widget that receives mouse events in a graphics
    // view. The target is the element's origin in viewport coordinates, so the view must already
    // have its final size.
    const QPoint at = diagram->mapFromScene(element->scenePos());
    QTest::mouseClick(diagram->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// Qt Test runs initTestCase first and calls a test once for each row of the slot that has the same
// name with _data added.
class TestSignalFlowWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsAreCentredOnTheInputLine_data();
    void rowsAreCentredOnTheInputLine();
    void windowHasOneDiagramPerInput();
    void blocksShowTheirLabelAboveTheirPicture();
    void clickingAGroupActivatesItEverywhere();
    void hoverIsSharedInAGroup();
    void disabledTypesSurviveARebuild();
    void limiterPictureFollowsItsValue();
    void crossoverKinds_data();
    void crossoverKinds();
    void inputLabelsShowWholeAtEachScale_data();
    void inputLabelsShowWholeAtEachScale();
    void crossoverLabelStaysBesideItsCurve_data();
    void crossoverLabelStaysBesideItsCurve();
};

void TestSignalFlowWindow::initTestCase()
{
    // Signal spies store arguments as QVariant, so the argument types have to be registered before
    // a test creates a spy.
    Pxl::registerMetaTypes();
    SignalFlow::registerMetaTypes();
}

void TestSignalFlowWindow::rowsAreCentredOnTheInputLine_data()
{
    QTest::addColumn<QList<int>>("outputs");
    // In row pitches (a frame's height and the gap between rows).
    QTest::addColumn<QList<double>>("rows");
    // One path joins the two input blocks and each output adds four, so n outputs give 1 + 4n: 13
    // for three outputs.
    QTest::addColumn<int>("connections");

    QTest::newRow("none") << QList<int>{} << QList<double>{} << 1;
    // Output 3 alone still lies at 0: the place follows from the position in the list, not from
    // the output's number.
    QTest::newRow("one") << QList<int>{3} << QList<double>{0} << 5;
    QTest::newRow("two") << QList<int>{0, 1} << QList<double>{-0.5, 0.5} << 9;
    // Row r of n lies at r - (n - 1) / 2 pitches, here -1, 0 and 1, although the output numbers
    // have gaps.
    QTest::newRow("three") << QList<int>{0, 2, 5} << QList<double>{-1, 0, 1} << 13;
}

void TestSignalFlowWindow::rowsAreCentredOnTheInputLine()
{
    QFETCH(QList<int>, outputs);
    QFETCH(QList<double>, rows);
    QFETCH(int, connections);

    SignalFlowDiagram1xn diagram;
    diagram.build(1, outputs, QStringLiteral("Analog 2"));
    const QRectF frame = SignalFlowElement::frameRect();
    // Dividing by the pitch, the frame height plus a gap of 15, makes the expected rows
    // independent of the frame's size.
    QList<double> pitches;
    for (double y : signalFlowTestRows(&diagram))
        pitches.append(y / (frame.height() + 15));
    QCOMPARE(pitches, rows);
    // Two blocks belong to the input and four to each output, so two outputs give 10 blocks.
    QCOMPARE(diagram.allElements().size(), 2 + 4 * outputs.size());
    QCOMPARE(diagram.allElements().at(0)->label(), QStringLiteral("Input\nAnalog 2"));
    // The input block stands two column steps left of the origin, a step being the frame width and
    // a gap of 20. Its y of 0 is the line the rows are centred on.
    QCOMPARE(diagram.allElements().at(0)->pos(), QPointF(-2 * (frame.width() + 20), 0));
    QCOMPARE(diagram.allElements().at(1)->componentId(), (ComponentId{2, 1}));
    // The connections are counted as plain path items of the scene. A block that reported the same
    // item type would be counted too and upset the sum.
    int paths = 0;
    for (QGraphicsItem *item : diagram.diagramScene()->items())
        paths += item->type() == QGraphicsPathItem::Type ? 1 : 0;
    QCOMPARE(paths, connections);
    for (int r = 0; r < outputs.size(); ++r) {
        QVERIFY(diagram.hasComponent({3, outputs[r]}));
        QVERIFY(diagram.hasComponent({6, outputs[r]}));
        // The channel EQ block belongs to the speaker group, not to a component of its own.
        QVERIFY(!diagram.hasComponent({4, outputs[r]}));
        // Labels count from one while ids count from zero: output 5 is shown as "Speaker 6".
        QCOMPARE(diagram.elementsOf({6, outputs[r]}).first()->label(), QStringLiteral("Speaker %1").arg(outputs[r] + 1));
    }
    diagram.show();
    SAVE_SCREENSHOT(&diagram, QStringLiteral("signalflow-diagram-%1").arg(outputs.size()));
}

void TestSignalFlowWindow::windowHasOneDiagramPerInput()
{
    DesignerPlotRig rig({0, 1}, {0, 0, 1, 1});
    SignalFlowWindow window(rig.simulation.get(), rig.preset.get());
    // The outputs of each diagram are compared with what the simulation reports for that input, so
    // the expectation follows the rig's routing.
    QCOMPARE(window.diagrams().size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(window.diagrams()[i]->outputs(), rig.simulation->outputsOfInput(i));
    // A new window already has an active component, the speaker group of output 0, before any
    // click.
    QCOMPARE(window.activeComponent(), (ComponentId{6, 0}));

    // The spy has to exist before show(), otherwise the one signal that showing sends would be
    // missed.
    QSignalSpy visible(&window, &SignalFlowWindow::visibilityChanged);
    window.show();
    QCOMPARE(visible.count(), 1);
    QCOMPARE(visible.first().first().toBool(), true);
    // The picture may arrive only after show() has returned, so the event loop is run until it is
    // there, for at most 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!window.diagrams()[0]->standaloneElements().at(1)->picture().isNull(), 20000);
    SAVE_SCREENSHOT(&window, QStringLiteral("signalflow-window"));
    window.close();
    QCOMPARE(visible.last().first().toBool(), false);

    // A new routing rebuilds the diagrams.
    const SignalFlowDiagram1xn *before = window.diagrams().first();
    // The count is read without running the event loop, so the old diagram has to be deleted while
    // the signal is being handled; a deferred deletion would still give 0. The pointer is dangling
    // after this.
    QSignalSpy destroyed(before, &QObject::destroyed);
    emit rig.simulation->routingChanged();
    QCOMPARE(destroyed.count(), 1);
    QCOMPARE(window.diagrams().size(), 2);
}

// Every block of a diagram is drawn apart from the others, with its label
// above its picture: in the diagram's drawing, the rows that hold the label's
// dark text and the rows that hold the picture (here a blue field of the size
// of the state pictures) do not meet, and both lie inside the block's frame.
void TestSignalFlowWindow::blocksShowTheirLabelAboveTheirPicture()
{
    SignalFlowDiagram1xn diagram;
    diagram.build(0, {0, 1}, QStringLiteral("Analog 1"));
    // One recorded field is given to each block, so whatever is pure blue in the grabbed image
    // comes from the picture and not from the block's own drawing.
    QPicture field;
    {
        // The inner scope ends the painter, which completes the recording before the picture is
        // used.
        QPainter painter(&field);
        painter.fillRect(QRect(0, 0, 65, 30), QColor(0, 0, 255));
    }
    field.setBoundingRect(QRect(0, 0, 65, 30));
    for (SignalFlowElement *element : diagram.allElements())
        element->setPicture(field);
    // At the size the signal-flow window gives it (a window on its own is
    // held to two thirds of the small test screen).
    diagram.resize(diagram.sizeHint());
    diagram.show();
    // The view has to be laid out at its final size before the grab, because the frames mapped
    // below must fit the grabbed pixels.
    QVERIFY(QTest::qWaitForWindowExposed(&diagram));
    const QImage image = diagram.viewport()->grab().toImage();
    SAVE_SCREENSHOT(&diagram, QStringLiteral("signalflow-labels-and-pictures"));

    const QList<SignalFlowElement *> elements = diagram.allElements();
    for (int i = 0; i < elements.size(); ++i) {
        SignalFlowElement *element = elements.at(i);
        // The frame goes from item to scene to viewport coordinates, which are also the pixel
        // coordinates of the grabbed image.
        const QRect frame = diagram.mapFromScene(element->mapRectToScene(SignalFlowElement::frameRect())).boundingRect();
        QVERIFY2(diagram.viewport()->rect().contains(frame), qPrintable(element->label()));
        // Starting at i + 1 compares each pair once. The frames are compared in scene coordinates,
        // where rounding to pixels plays no part.
        for (int j = i + 1; j < elements.size(); ++j) {
            const QRectF other = elements.at(j)->mapRectToScene(SignalFlowElement::frameRect());
            QVERIFY2(!element->mapRectToScene(SignalFlowElement::frameRect()).intersects(other),
                     qPrintable(element->label() + QStringLiteral(" / ") + elements.at(j)->label()));
        }
        QSet<int> textRows;
        QSet<int> pictureRows;
        // Inside the frame's outline and its rounded corners.
        for (int y = frame.top() + 3; y < frame.bottom() - 2; ++y) {
            // Three pixels are left out on either side. QRect::right() is the last column inside,
            // so a frame from 0 to 99 is scanned from 3 to 96.
            for (int x = frame.left() + 3; x < frame.right() - 2; ++x) {
                // value() is the largest of the three channels, so pure blue has 255 and never
                // counts as dark. A smoothed edge such as (128, 128, 255) fits neither test and is
                // left out of both sets.
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                    pictureRows.insert(y);
                else if (c.value() < 90)
                    textRows.insert(y);
            }
        }
        // Without this check a missing label would pass, since an empty set meets no other.
        QVERIFY2(!textRows.isEmpty(), qPrintable(element->label()));
        // 30 rows, one more or less where the edge falls between pixels.
        QVERIFY2(pictureRows.size() >= 29 && pictureRows.size() <= 31, qPrintable(element->label()));
        QVERIFY2(!textRows.intersects(pictureRows),
                 qPrintable(QStringLiteral("%1: the picture covers the label").arg(element->label())));
    }
}

void TestSignalFlowWindow::clickingAGroupActivatesItEverywhere()
{
    // Both inputs feed output 2 here.
    DesignerPlotRig rig({0, 1}, {0, 1, 2, 2});
    SignalFlowWindow window(rig.simulation.get(), rig.preset.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy active(&window, &SignalFlowWindow::activeComponentChanged);
    // The diagrams are asked which of them show output 2, so the test needs only one that does.
    QList<SignalFlowDiagram1xn *> showing;
    for (SignalFlowDiagram1xn *diagram : window.diagrams()) {
        if (diagram->hasComponent({6, 2}))
            showing.append(diagram);
    }
    QVERIFY2(showing.size() >= 1, "output 2 is routed");
    SignalFlowDiagram1xn *first = showing.first();
    // The click lands on the channel EQ block {4, 2}, not on the speaker, to show that any member
    // stands for its group.
    SignalFlowElement *channel = first->elementsOf({4, 2}).first();
    signalFlowTestClick(first, channel);
    QCOMPARE(active.count(), 1);
    // The signal carries the id of the group, {6, 2}, and not that of the block that was clicked.
    QCOMPARE(active.last().first().value<ComponentId>(), (ComponentId{6, 2}));
    for (SignalFlowDiagram1xn *diagram : window.diagrams()) {
        for (SignalFlowElement *element : diagram->allElements()) {
            // Both ids are accepted because the group spans two kinds of block. Any other block
            // must be Normal, which also proves that the speaker group active at the start was
            // released.
            const bool mine = element->componentId() == ComponentId{6, 2} || element->componentId() == ComponentId{4, 2};
            QCOMPARE(element->state(), mine ? SignalFlow::Active : SignalFlow::Normal);
        }
    }
    SAVE_SCREENSHOT(&window, QStringLiteral("signalflow-speaker-active"));

    // The designer window's choice of a component reaches every diagram.
    window.setActiveComponent({3, 0});
    QCOMPARE(active.last().first().value<ComponentId>(), (ComponentId{3, 0}));
    for (SignalFlowDiagram1xn *diagram : window.diagrams()) {
        for (SignalFlowElement *element : diagram->elementsOf({3, 0}))
            QCOMPARE(element->state(), SignalFlow::Active);
    }
}

void TestSignalFlowWindow::hoverIsSharedInAGroup()
{
    SignalFlowDiagram1xn diagram;
    diagram.build(0, {0, 1}, QStringLiteral("In"));
    diagram.show();
    QVERIFY(QTest::qWaitForWindowExposed(&diagram));
    SignalFlowElement *channel = diagram.elementsOf({4, 1}).first();
    SignalFlowElement *speaker = diagram.elementsOf({6, 1}).first();
    // The events are sent straight to the item, so the result does not depend on where the real
    // mouse pointer is.
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    diagram.diagramScene()->sendEvent(speaker, &enter);
    QCOMPARE(speaker->state(), SignalFlow::Hovered);
    // Only the speaker received the event; the channel block of the same output has to follow it.
    QCOMPARE(channel->state(), SignalFlow::Hovered);
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    diagram.diagramScene()->sendEvent(speaker, &leave);
    QCOMPARE(channel->state(), SignalFlow::Normal);

    // An active block keeps its look while hovered.
    diagram.setActiveComponent({6, 1});
    // Active outranks Hovered, for the block under the pointer and for its partner alike.
    diagram.diagramScene()->sendEvent(channel, &enter);
    QCOMPARE(channel->state(), SignalFlow::Active);
    QCOMPARE(speaker->state(), SignalFlow::Active);
}

void TestSignalFlowWindow::disabledTypesSurviveARebuild()
{
    DesignerPlotRig rig({0, 1}, {0, 0, 1, 1});
    SignalFlowWindow window(rig.simulation.get(), rig.preset.get());
    window.show();
    // Type 3 is that of the crossover blocks. It is disabled for the whole window, not for one
    // block.
    window.setComponentTypeEnabled(3, false);
    SignalFlowDiagram1xn *diagram = window.diagrams().first();
    SignalFlowElement *crossover = diagram->elementsOf({3, diagram->outputs().first()}).first();
    QVERIFY(!crossover->isEnabled());
    QSignalSpy active(&window, &SignalFlowWindow::activeComponentChanged);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    signalFlowTestClick(diagram, crossover);
    // A disabled graphics item receives no mouse events, so the click must not choose a component.
    QCOMPARE(active.count(), 0);
    SAVE_SCREENSHOT(&window, QStringLiteral("signalflow-crossover-disabled"));

    // This replaces the diagrams, so diagram and crossover must not be used below; the loop asks
    // the window for the new ones. The disabled types have to be kept by the window to reach the
    // new blocks.
    emit rig.simulation->routingChanged();
    for (SignalFlowDiagram1xn *rebuilt : window.diagrams()) {
        for (SignalFlowElement *element : rebuilt->allElements())
            QCOMPARE(element->isEnabled(), element->componentId().type != 3);
    }
    // Enabling has to take the type out of the set again, not just repaint the blocks.
    window.setComponentTypeEnabled(3, true);
    QVERIFY(window.disabledTypes().isEmpty());
}

void TestSignalFlowWindow::limiterPictureFollowsItsValue()
{
    QCOMPARE(SignalFlowPictures::labelOfLimiterType(0), QStringLiteral("Simple"));
    QCOMPARE(SignalFlowPictures::labelOfLimiterType(2), QStringLiteral("Custom"));
    // A type without a name gives an empty string rather than a wrong label.
    QCOMPARE(SignalFlowPictures::labelOfLimiterType(7), QString());

    DesignerPlotRig rig({0}, {0, 0});
    SignalFlowWindow window(rig.simulation.get(), rig.preset.get());
    window.show();
    const Pxa::TIAddr type1 = Pxa::TIAddr{"device", "output", 1, "limiter-type"};
    // Not each preset type has this item. The check comes before the value is read, and QSKIP
    // leaves the test here.
    if (!rig.preset->exists(type1))
        QSKIP("this preset type has no limiter type");
    QCOMPARE(SignalFlowWindow::limiterType(*rig.preset, 1), rig.preset->value(type1).toInt());
    SignalFlowDiagram1xn *diagram = window.diagrams().first();
    // This is a copy of the picture, so it keeps the old drawing even if the block is given
    // another one.
    const QPicture before0 = diagram->elementsOf({5, 0}).first()->picture();
    // The block's picture is compared right after this call without running the event loop, so the
    // window has to react to the change at once.
    rig.preset->setValue(type1, 2);
    QCOMPARE(SignalFlowWindow::limiterType(*rig.preset, 1), 2);
    QCOMPARE(diagram->elementsOf({5, 1}).first()->picture().data(), SignalFlowPictures::limiterPicture(2).data());
    // Output 0 keeps its picture.
    QCOMPARE(diagram->elementsOf({5, 0}).first()->picture().data(), before0.data());
    SAVE_SCREENSHOT(&window, QStringLiteral("signalflow-limiter-custom"));
}

void TestSignalFlowWindow::crossoverKinds_data()
{
    QTest::addColumn<bool>("filter");
    QTest::addColumn<bool>("fir");
    QTest::addColumn<int>("kind");

    // Kind 2 is missing because these two switches cannot produce it;
    // crossoverLabelStaysBesideItsCurve names it "FIR of both sides".
    QTest::newRow("both off") << false << false << 0;
    QTest::newRow("fir") << false << true << 1;
    QTest::newRow("iir") << true << false << 3;
    QTest::newRow("both") << true << true << 4;
}

void TestSignalFlowWindow::crossoverKinds()
{
    QFETCH(bool, filter);
    QFETCH(bool, fir);
    QFETCH(int, kind);

    DesignerPlotRig rig({0}, {0});
    // Two filters are made so that the case with one active and one inactive filter is covered: a
    // single active one is enough for the IIR kinds.
    rig.preset->setChildCount(Pxa::TIAddr{"device", "output", 0}, QStringLiteral("filter"), 2);
    Pxa::TreeItem *output = rig.preset->item(Pxa::TIAddr{"device", "output", 0});
    // The filters are switched off first, so the result depends on the two flags of the row and
    // not on the preset's defaults.
    for (Pxa::TreeItem *item : output->children(QStringLiteral("filter")))
        item->setChildValue("active", false);
    if (filter) {
        QVERIFY(!output->children(QStringLiteral("filter")).isEmpty());
        output->children(QStringLiteral("filter")).first()->setChildValue("active", true);
    }
    output->child("crossover-fir")->setChildValue("active", fir);
    // The kind is read from the preset alone; no window is needed.
    QCOMPARE(SignalFlowWindow::crossoverKind(*rig.preset, 0), kind);
}

// The moc output is included because the class is declared in a source file. The slots defined
// below it belong to the class all the same.
HALCYRA_WIDGET_TEST_MAIN(TestSignalFlowWindow)
#include "tst_signalflowwindow.moc"

void TestSignalFlowWindow::inputLabelsShowWholeAtEachScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100%") << 1.0;
    // The font of a desktop at 125 %: 9 pt at 120 DPI, as 12 px scaled by 1.36.
    QTest::newRow("125%") << 1.36;
}

// The input block names every input the device offers whole in its two
// lines, at the font a desktop gives at 100 % and 125 %: a name too wide for
// the line below "Input" is broken with it ("Input Device" over
// "Setting 1+2") instead of being shortened.
void TestSignalFlowWindow::inputLabelsShowWholeAtEachScale()
{
    QFETCH(double, scale);
    // The application font is shared by the whole test program, so it is kept here and put back
    // before the final check.
    const QFont desktop = QGuiApplication::font();
    QFont font = desktop;
    // The pixel size must be whole: 12 at scale 1.0, and 12 * 1.36 = 16.32 becomes 16.
    font.setPixelSize(qRound(12 * scale));
    QGuiApplication::setFont(font);
    const QFontMetricsF metrics(font);
    const QRectF frame = SignalFlowElement::frameRect();
    // The text's room in the block: the frame less its padding.
    const double width = frame.width() - 8;
    // Failures are collected so that one run reports each name that does not fit, not just the
    // first.
    QStringList elided;
    for (const QString &name : Pxa::userInputNames()) {
        const QString label = QStringLiteral("Input\n%1").arg(name);
        // Where the line breaks is left open. A name passes if there are at most two lines and
        // joining them with a space gives back the whole text, which a shortened line would not
        // do.
        const QStringList lines = SignalFlowElement::labelLines(label, metrics, width);
        if (lines.size() > 2 || lines.join(QLatin1Char(' ')) != QString(label).replace(QLatin1Char('\n'), QLatin1Char(' ')))
            elided << lines.join(QLatin1Char('|'));
    }
    // A label that fits stays on the lines it was given.
    QCOMPARE(SignalFlowElement::labelLines(QStringLiteral("Input\nAnalog 1"), metrics, width),
             (QStringList{"Input", "Analog 1"}));
    QGuiApplication::setFont(desktop);
    QVERIFY2(elided.isEmpty(), qPrintable(elided.join(QStringLiteral("; "))));
}

void TestSignalFlowWindow::crossoverLabelStaysBesideItsCurve_data()
{
    // Kinds 0 and 4 of crossoverKinds have no row here.
    QTest::addColumn<int>("kind");
    QTest::newRow("FIR") << 1;
    QTest::newRow("FIR of both sides") << 2;
    QTest::newRow("IIR") << 3;
}

// A crossover's picture shows its kind's label and its magnitude side by
// side: no column of the picture holds both the label's light text and the
// curve (drawn from 20 Hz to 20 kHz at 0 dB, where it crosses the box's
// middle).
void TestSignalFlowWindow::crossoverLabelStaysBesideItsCurve()
{
    QFETCH(int, kind);
    SignalFlowPictures::Curve flat;
    // Steps of a fifth give 38 points, the last near 17 kHz, as the next would be past 20 kHz. The
    // response of 1 is 0 dB at each of them.
    for (double f = 20.0; f <= 20000.0; f *= 1.2) {
        flat.frequencies << f;
        flat.values << std::complex<double>(1.0, 0.0);
    }
    // Each call paints on a fresh black image, so two results of the same kind differ only by the
    // curve.
    const auto render = [kind](const SignalFlowPictures::Curve &curve) {
        QImage image(65, 30, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.drawPicture(0, 0, SignalFlowPictures::crossoverPicture(kind, curve));
        // Ending the painter finishes the drawing before the image is handed out.
        painter.end();
        return image;
    };
    const QImage withCurve = render(flat);
    const QImage withoutCurve = render(SignalFlowPictures::Curve());
    QSet<int> textColumns;
    QSet<int> curveColumns;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 65; ++x) {
            // The label is taken from the image without a curve, and only its bright pixels count,
            // not the dim smoothed edges.
            if (withoutCurve.pixelColor(x, y).value() > 200)
                textColumns.insert(x);
            // Any difference at all counts as curve, so even its faintest smoothed pixel must stay
            // clear of the label.
            if (withCurve.pixel(x, y) != withoutCurve.pixel(x, y))
                curveColumns.insert(x);
        }
    }
    const QString shot = screenshotPath(QStringLiteral("signalflow-crossover-picture-%1")
                                            .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    // The enlarged image is saved before the checks, so a failing run leaves it behind for a look.
    QVERIFY2(withCurve.scaled(4 * 65, 4 * 30).save(shot), qPrintable(shot));
    // Two empty sets would not meet either, so both the label and the curve must be shown to exist
    // first.
    QVERIFY(!textColumns.isEmpty());
    QVERIFY(!curveColumns.isEmpty());
    QVERIFY2(!textColumns.intersects(curveColumns), "the curve runs over the label");
}
