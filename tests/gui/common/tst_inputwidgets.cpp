/*
 * Checks how input widgets behave under real events: wheel turns, keys, clicks, focus changes,
 * grabbed pixels and style sheets. Qt Test calls each private slot of the test class, and a slot
 * with a matching _data function runs once for each row of that table. Each test builds its own
 * widgets, so no state passes from one to the next. Tests that depend on focus first wait until
 * their window is active, because a widget holds the keyboard focus only in an active window.
 * Results that arrive through the event loop are polled with the QTRY macros instead of being read
 * at once.
 */
#include <QtTest/QtTest>

#include <QIntValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"
#include "common/inputs/fancyslider.h"
#include "common/inputs/frequencydoublespinbox.h"
#include "common/inputs/lineedit.h"
#include "common/inputs/placeholdercombobox.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// A wheel turn of one notch downwards over the widget's centre; returns whether
// the widget took it. A turn it leaves is what the application hands on to the
// parents, up to the scroll area.
bool turnWheel(QWidget *widget)
{
    // The position is given twice, in the widget's own coordinates and in global ones, and both
    // must name the same point. An angle delta of -120 is one notch towards the user, as Qt counts
    // in eighths of a degree and a notch is 15 degrees.
    const QPoint centre = widget->rect().center();
    QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the accepted flag read below is already the
    // widget's answer.
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Reads the box's value whatever its kind.
double valueOf(QWidget *box)
{
    // The widget has to be a QSpinBox, a QDoubleSpinBox or a QComboBox, since whatever fails the
    // first two casts is taken for a combo box. An index or an int converts to double exactly, so
    // callers may compare two results with ==.
    if (auto *spin = qobject_cast<QSpinBox *>(box))
        return spin->value();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(box))
        return spin->value();
    return qobject_cast<QComboBox *>(box)->currentIndex();
}

// Builds a box with its value in the middle of its range, so that a wheel turn in either direction
// has room to change it: 50 within 0 to 100, or index 1 of 0 to 2. A kind that matches no name
// gives the plain combo box. The box has no parent, so the caller must hand it to a layout or
// delete it.
QWidget *makeBox(const QString &kind)
{
    if (kind == QLatin1String("spin")) {
        auto *box = new CautiousSpinBox;
        box->setRange(0, 100);
        box->setValue(50);
        return box;
    }
    if (kind == QLatin1String("double")) {
        auto *box = new CautiousDoubleSpinBox;
        box->setRange(0, 100);
        box->setValue(50);
        return box;
    }
    // The conditional needs one common pointer type, which it gets because one of the two classes
    // derives from the other.
    auto *box = kind == QLatin1String("placeholder") ? new PlaceholderComboBox : new CautiousComboBox;
    box->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    box->setCurrentIndex(1);
    return box;
}

// Counts paint events, which lets a test tell a setter that asked for a repaint from one that did
// nothing. Qt may merge several update requests into one paint, so the count shows that a repaint
// happened, not how many were asked for.
class PaintCountingSlider : public PxaGui::FancySlider
{
public:
    using PxaGui::FancySlider::FancySlider;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        PxaGui::FancySlider::paintEvent(event);
    }
};

} // namespace

// The _data slots must keep the name of their test plus the suffix, as Qt Test pairs the two by
// name.
class TestInputWidgets : public QObject
{
    Q_OBJECT

private slots:
    void wheelNeedsFocus_data();
    void wheelNeedsFocus();
    void frequencyBoxStepsByTable_data();
    void frequencyBoxStepsByTable();
    void frequencyBoxText_data();
    void frequencyBoxText();
    void frequencyBoxCommitsTypedValueOnFocusLoss();
    void lineEditCancels_data();
    void lineEditCancels();
    void placeholderShownWithoutCurrentItem();
    void sliderMarkerRepaintsOnlyOnChange();
    void sliderPropertiesFromStyleSheet();
    void sliderScreenshot();
};

void TestInputWidgets::wheelNeedsFocus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("spin box") << QStringLiteral("spin");
    QTest::newRow("double spin box") << QStringLiteral("double");
    QTest::newRow("combo box") << QStringLiteral("combo");
    QTest::newRow("placeholder combo box") << QStringLiteral("placeholder");
}

// Follows one box through both states: without the focus it must leave the wheel to the page, with
// the focus it must use it. The value is read before the first turn and serves as the reference
// for both checks.
void TestInputWidgets::wheelNeedsFocus()
{
    QFETCH(QString, kind);
    QScrollArea area;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *other = new QLineEdit;
    QWidget *box = makeBox(kind);
    // The line edit goes in ahead of the box, so that Tab from it leads to the box further down.
    layout->addWidget(other);
    layout->addWidget(box);
    // The spacing makes the page far taller than the 200 pixels of the area; otherwise the scroll
    // bar would have no range and could not move.
    layout->addSpacing(2000);
    // The scroll area takes ownership of the page, and with it of the layout's widgets.
    area.setWidget(page);
    area.resize(300, 200);
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // StrongFocus takes the focus by Tab and click but not by wheel. With WheelFocus the turn
    // itself would focus the box and the test below would lose its meaning.
    QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
    QVERIFY(!box->hasFocus());

    const double before = valueOf(box);
    // The box must both refuse the event and keep its value; a box that ignored the event yet
    // changed would fail the comparison that follows.
    QVERIFY(!turnWheel(box));
    QCOMPARE(valueOf(box), before);
    // The page itself scrolls with the same turn.
    QScrollBar *bar = area.verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    // The turn goes straight to the viewport here, which stands for the parent that would receive
    // what the box left.
    QVERIFY(turnWheel(area.viewport()));
    QVERIFY(bar->value() > 0);

    // Tabbing into the box gives it the focus; then the wheel is its own.
    QTest::keyClick(other, Qt::Key_Tab);
    QTRY_VERIFY(box->hasFocus());
    QVERIFY(turnWheel(box));
    // Just a difference is asked for, so the test does not fix the direction or the size of the
    // step.
    QVERIFY(valueOf(box) != before);
}

// Each row gives a value and the step that applies there. The step depends on the range the value
// lies in, and a limit belongs to the upper range: 99 still steps by 5, 100 already by 10. Rows on
// both sides of a limit, such as 999 with 50 and 1000 with 100, catch a comparison that is off by
// one.
void TestInputWidgets::frequencyBoxStepsByTable_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("step");
    QTest::newRow("20 Hz") << 20.0 << 5.0;
    QTest::newRow("99 Hz") << 99.0 << 5.0;
    QTest::newRow("100 Hz") << 100.0 << 10.0;
    QTest::newRow("199 Hz") << 199.0 << 10.0;
    QTest::newRow("200 Hz") << 200.0 << 20.0;
    QTest::newRow("500 Hz") << 500.0 << 50.0;
    QTest::newRow("999 Hz") << 999.0 << 50.0;
    QTest::newRow("1000 Hz") << 1000.0 << 100.0;
    QTest::newRow("2000 Hz") << 2000.0 << 200.0;
    QTest::newRow("4999 Hz") << 4999.0 << 200.0;
    QTest::newRow("5000 Hz") << 5000.0 << 500.0;
    QTest::newRow("9999 Hz") << 9999.0 << 500.0;
    QTest::newRow("10000 Hz") << 10000.0 << 1000.0;
    QTest::newRow("15000 Hz") << 15000.0 << 1000.0;
}

void TestInputWidgets::frequencyBoxStepsByTable()
{
    QFETCH(double, start);
    QFETCH(double, step);
    FrequencyDoubleSpinBox box(true);
    // The range must come before the value: a QDoubleSpinBox starts with a maximum of 99.99 and
    // would clamp a start of 20000 to that.
    box.setRange(10, 24000);
    box.setValue(start);
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.setFocus();
    QTRY_VERIFY(box.hasFocus());
    // The step is checked as a property first and then through the Up key, so from 999 the key
    // must give 999 + 50 = 1049. The highest row ends at 16000, still inside the range, so no
    // result is clamped.
    QCOMPARE(box.singleStep(), step);
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.value(), start + step);
}

// The two text columns hold what the box shows without and with the focus. From 1000 upwards the
// unfocused text switches to kHz, while 999 stays in Hz. The last row turns the kHz display off,
// and both texts are then the same.
void TestInputWidgets::frequencyBoxText_data()
{
    QTest::addColumn<bool>("kHzDisplay");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unfocused");
    QTest::addColumn<QString>("focused");
    QTest::newRow("20 kHz") << true << 20000.0 << QStringLiteral("20 kHz") << QStringLiteral("20000 Hz");
    QTest::newRow("1.5 kHz") << true << 1500.0 << QStringLiteral("1.5 kHz") << QStringLiteral("1500 Hz");
    QTest::newRow("1 kHz") << true << 1000.0 << QStringLiteral("1 kHz") << QStringLiteral("1000 Hz");
    QTest::newRow("below 1 kHz") << true << 999.0 << QStringLiteral("999 Hz") << QStringLiteral("999 Hz");
    QTest::newRow("kHz display off") << false << 20000.0 << QStringLiteral("20000 Hz") << QStringLiteral("20000 Hz");
}

void TestInputWidgets::frequencyBoxText()
{
    QFETCH(bool, kHzDisplay);
    QFETCH(double, value);
    QFETCH(QString, unfocused);
    QFETCH(QString, focused);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new FrequencyDoubleSpinBox(kHzDisplay);
    box->setRange(10, 24000);
    auto *other = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus is parked in the line edit before the value is set, so the first text compared is
    // the unfocused one.
    other->setFocus();
    box->setValue(value);
    QCOMPARE(box->text(), unfocused);
    // The click lands near the left edge, in the text and away from the step buttons, which would
    // change the value.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->text(), focused);
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_VERIFY(!box->hasFocus());
    QCOMPARE(box->text(), unfocused);
    // Showing 1500 as 1.5 kHz and going back must not alter the number itself, so the value is
    // compared after the full round of focus in and out.
    QCOMPARE(box->value(), value);
}

// Typed digits must not take effect one by one. The signal spy counts the value changes: none
// while typing, one on leaving the box, one more on Enter.
void TestInputWidgets::frequencyBoxCommitsTypedValueOnFocusLoss()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new FrequencyDoubleSpinBox(true);
    box->setRange(10, 24000);
    box->setValue(20000);
    auto *other = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The spy is made after the start value is set, so that change is not counted. qOverload picks
    // the double signal, as the name may be overloaded.
    QSignalSpy changes(box, qOverload<double>(&QDoubleSpinBox::valueChanged));

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("1500"));
    // Without this rule the box would pass through 1, 15 and 150 on the way to 1500 and report
    // them.
    QCOMPARE(changes.count(), 0);
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(box->value(), 1500.0);
    QCOMPARE(box->text(), QStringLiteral("1.5 kHz"));
    // The step follows the committed value: 1500 lies in the range that steps by 100, and 80
    // further down in the one that steps by 5.
    QCOMPARE(box->singleStep(), 100.0);
    SAVE_SCREENSHOT(&window, QStringLiteral("inputs-frequency-box-khz"));

    // Back in the box, the value is edited in Hz and committed with Enter.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->text(), QStringLiteral("1500 Hz"));
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("80"));
    QTest::keyClick(box, Qt::Key_Return);
    // Enter commits while the box still has the focus, and the count of 2 shows that it does so
    // just once.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(box->value(), 80.0);
    QCOMPARE(box->singleStep(), 5.0);
}

// With a validator for 10 to 99, "42" is acceptable, while "4" is unfinished, since another digit
// could still complete it. Leaving with unfinished text counts as a cancellation, leaving with
// acceptable text does not. The key is kept as an int and cast back in the test.
void TestInputWidgets::lineEditCancels_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("cancellations");
    QTest::addColumn<bool>("keepsFocus");
    QTest::newRow("escape") << QStringLiteral("42") << int(Qt::Key_Escape) << 1 << false;
    QTest::newRow("tab with acceptable text") << QStringLiteral("42") << int(Qt::Key_Tab) << 0 << false;
    QTest::newRow("tab with unfinished text") << QStringLiteral("4") << int(Qt::Key_Tab) << 1 << false;
    QTest::newRow("return") << QStringLiteral("42") << int(Qt::Key_Return) << 0 << true;
}

void TestInputWidgets::lineEditCancels()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, cancellations);
    QFETCH(bool, keepsFocus);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new PxaGui::LineEdit;
    // setValidator does not take ownership, so the edit is also given as the validator's parent.
    edit->setValidator(new QIntValidator(10, 99, edit));
    auto *other = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy cancelled(edit, &PxaGui::LineEdit::editingCancelled);

    QTest::mouseClick(edit, Qt::LeftButton);
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key(key));
    // Polling covers the rows where the focus leaves; for Return the edit still has it and the
    // comparison passes at once.
    QTRY_COMPARE(edit->hasFocus(), keepsFocus);
    // The exact count matters for Escape, which signals and also gives up the focus: the focus
    // loss must not signal a second time.
    QCOMPARE(cancelled.count(), cancellations);
    // Cancelling leaves the typed text in place; putting an earlier value back is not the edit's
    // task.
    QCOMPARE(edit->text(), typed);
}

// Compares pixels instead of properties. The placeholder and the second item carry the same words,
// so any difference between the images comes from how the text is drawn, not from what it says.
void TestInputWidgets::placeholderShownWithoutCurrentItem()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new PlaceholderComboBox;
    box->setPlaceholderText(QStringLiteral("Choose a source"));
    box->addItems({QStringLiteral("Analog"), QStringLiteral("Choose a source")});
    // Adding items to an empty combo box can make the first one current, so the index is cleared
    // after they are in.
    box->setCurrentIndex(-1);
    // A plain box showing the same text as its item, upright.
    auto *plain = new QComboBox;
    plain->addItem(QStringLiteral("Choose a source"));
    layout->addWidget(box);
    layout->addWidget(plain);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Images of different sizes are never equal, so the plain box takes the other's size, which is
    // known only once the layout has run.
    plain->setFixedSize(box->size());
    SAVE_SCREENSHOT(&window, QStringLiteral("inputs-placeholder-combo"));

    const QImage placeholder = box->grab().toImage();
    QVERIFY(placeholder != plain->grab().toImage());

    // Choosing the item of the same text shows it upright, as the plain box does.
    box->setCurrentIndex(1);
    QCOMPARE(box->grab().toImage(), plain->grab().toImage());
    box->setCurrentIndex(-1);
    // Clearing the index again must bring back the very same image, so choosing an item leaves no
    // trace in the drawing.
    QCOMPARE(box->grab().toImage(), placeholder);
}

// Each step compares the paint count with the one before it. Where a repaint is expected the test
// polls until the count rises; where none is expected it drains the event loop and requires the
// same count.
void TestInputWidgets::sliderMarkerRepaintsOnlyOnChange()
{
    PaintCountingSlider slider(Qt::Vertical);
    slider.setRange(0, 100);
    slider.resize(60, 200);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    QTRY_VERIFY(slider.paints > 0);
    // Lets the paints of showing the window pass.
    for (int before = -1; before != slider.paints;) {
        // Starting from -1 forces at least one pass; the loop ends with the first pass in which
        // nothing was painted.
        before = slider.paints;
        QCoreApplication::processEvents();
    }
    const int shown = slider.paints;

    // Drains pending paints in the same way and returns the count at rest, which becomes the
    // baseline of the next step.
    const auto settled = [&slider] {
        for (int before = -1; before != slider.paints;) {
            before = slider.paints;
            QCoreApplication::processEvents();
        }
        return slider.paints;
    };

    slider.setMarker(40, true);
    QTRY_VERIFY(slider.paints > shown);
    int painted = settled();
    // Unchanged, or a new value of a hidden marker: nothing to repaint.
    slider.setMarker(40, true);
    QCOMPARE(settled(), painted);
    // Hiding it repaints.
    slider.setMarker(70, false);
    QTRY_VERIFY(slider.paints > painted);
    painted = settled();
    // The value is taken over even while the marker is hidden, though nothing is redrawn; the
    // check of 20 at the end relies on that.
    slider.setMarker(20, false);
    QCOMPARE(settled(), painted);
    // Showing it again repaints.
    slider.setMarker(20, true);
    QTRY_VERIFY(slider.paints > painted);
    QCOMPARE(slider.markerValue(), 20);
    QVERIFY(slider.isMarkerShown());
}

// Reads the defaults first, so the later values can only come from the style sheet. In a selector
// the :: of a C++ name is written as two hyphens, and qproperty- sets the Qt property of that
// name.
void TestInputWidgets::sliderPropertiesFromStyleSheet()
{
    PxaGui::FancySlider slider(Qt::Vertical);
    QCOMPARE(slider.property("markerWidth").toInt(), 5);
    QCOMPARE(slider.property("markerColor").value<QColor>(), QColor(Qt::black));
    slider.setStyleSheet(QStringLiteral("PxaGui--FancySlider { qproperty-markerWidth: 9; qproperty-markerColor: "
                                        "#ff8000; qproperty-arrowHeight: 10; qproperty-textPad: 4; }"));
    // Qt applies qproperty- values when the widget is polished, which normally happens on showing
    // it. This slider is never shown, so it is asked for here.
    slider.ensurePolished();
    QCOMPARE(slider.property("markerWidth").toInt(), 9);
    QCOMPARE(slider.property("markerColor").value<QColor>(), QColor(0xff, 0x80, 0x00));
    QCOMPARE(slider.property("arrowHeight").toInt(), 10);
    QCOMPARE(slider.property("textPad").toInt(), 4);
}

// Sets up three sliders that differ only in marker and sum indicator. The plain one also has the
// marker colour set, which makes it the control: finding no such pixel there shows that the colour
// comes from a drawn marker.
void TestInputWidgets::sliderScreenshot()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *plain = new PxaGui::FancySlider(Qt::Vertical);
    auto *marked = new PxaGui::FancySlider(Qt::Vertical);
    auto *summed = new PxaGui::FancySlider(Qt::Vertical);
    for (PxaGui::FancySlider *slider : {plain, marked, summed}) {
        slider->setRange(0, 100);
        slider->setValue(30);
        slider->setMinimumSize(40, 180);
        slider->setProperty("markerColor", QColor(200, 40, 40));
        layout->addWidget(slider);
    }
    marked->setMarker(75, true);
    summed->setMarker(75, true);
    summed->setSumIndicatorVisible(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The free space depends on the laid out size, so it is read after the window is exposed.
    QVERIFY(summed->spaceRightOfGroove() > 0);

    // The marker shows in the marker colour on the groove; without one no pixel has it.
    const auto hasMarkerColour = [](QWidget *widget) {
        // Looks for an exact match, so a blended edge pixel does not count and the marker needs at
        // least one pixel of pure colour.
        const QImage image = widget->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)) == QColor(200, 40, 40))
                    return true;
        return false;
    };
    QVERIFY(!hasMarkerColour(plain));
    QVERIFY(hasMarkerColour(marked));
    SAVE_SCREENSHOT(&window, QStringLiteral("inputs-fancy-sliders"));
}

// A Q_OBJECT class defined in a .cpp needs its moc output included below the class, or its
// meta-object is undefined at link time.
HALCYRA_WIDGET_TEST_MAIN(TestInputWidgets)
#include "tst_inputwidgets.moc"
