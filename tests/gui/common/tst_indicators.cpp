/*
 * Drives four small indicator widgets through direct calls and simulated mouse input, then checks
 * their colours, signals, properties and geometry. The helpers supply one synthetic icon and read
 * back the middle pixel of what a widget shows, so colour checks need no image files. Each test
 * slot builds its own widgets and shares no state with the others, so they can be run singly.
 * Clicks and moves that depend on window layout go to the window's handle in window coordinates,
 * which lets Qt route them to the child under the point. The last slot arranges the widgets in one
 * window and takes a picture of it.
 */
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include "common/indicators/actionpushbutton.h"
#include "common/indicators/clickableicon.h"
#include "common/indicators/ledindicator.h"
#include "common/indicators/popupexplicationicon.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// A monochrome icon: an opaque disc on a transparent square.
QImage discImage(int size = 16)
{
    // The format needs an alpha channel, because the tests tell shape from background by
    // transparency.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The inset of 2 leaves the corners clear: at size 16 the disc is 12 wide and starts at 2, so
    // pixel (8, 8) is opaque and pixel (0, 0) is transparent.
    painter.drawEllipse(2, 2, size - 4, size - 4);
    return image;
}

// Reads the pixmap the label currently holds, not the screen, so a swap of pixmaps is visible at
// once. For the 16 pixel disc the sample is (8, 8), well inside the shape.
QColor centreColour(const QLabel &label)
{
    const QImage image = label.pixmap(Qt::ReturnByValue).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Grabbing renders the widget into a pixmap, so the indicator can be checked without ever being
// shown.
QColor ledCentre(LedIndicator &led)
{
    const QImage image = led.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestIndicators : public QObject
{
    Q_OBJECT

private slots:
    void clickableIconFollowsHoverAndColours();
    void clickableIconReportsClicks();
    void ledShowsAndBlinks();
    void ledStopsBlinkingAtOnce();
    void actionButtonMirrorsOnlyItsAction();
    void explicationOpensAndCloses();
    void screenshot();
};

void TestIndicators::clickableIconFollowsHoverAndColours()
{
    QWidget window;
    window.resize(120, 60);
    auto *icon = new ClickableIcon(discImage(), &window);
    icon->move(40, 20);
    icon->resize(icon->sizeHint());
    QCOMPARE(icon->sizeHint(), QSize(16, 16));
    icon->setColour(Qt::red);
    icon->setColourHover(Qt::green);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(centreColour(*icon), QColor(Qt::red));
    // The transparent corner stays transparent: only the shape takes the colour.
    QCOMPARE(icon->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0).alpha(), 0);

    // The mouse comes in over the window, then onto the icon.
    QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
    // The icon's origin is (40, 20), so (48, 28) is its local point (8, 8), the middle of the
    // disc.
    QTest::mouseMove(window.windowHandle(), QPoint(48, 28));
    // Hover state is polled, since it changes only when the move has been delivered through the
    // event loop.
    QTRY_VERIFY(icon->isHovered());
    QCOMPARE(centreColour(*icon), QColor(Qt::green));
    // A new normal colour while hovered keeps the hover pixmap on show.
    icon->setColour(Qt::blue);
    QCOMPARE(centreColour(*icon), QColor(Qt::green));
    QTest::mouseMove(window.windowHandle(), QPoint(5, 5));
    QTRY_VERIFY(!icon->isHovered());
    // The blue set during the hover was kept and appears once the pointer has left.
    QCOMPARE(centreColour(*icon), QColor(Qt::blue));
}

void TestIndicators::clickableIconReportsClicks()
{
    QWidget window;
    window.resize(120, 60);
    auto *icon = new ClickableIcon(discImage(), &window);
    icon->move(40, 20);
    icon->resize(icon->sizeHint());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(icon, &ClickableIcon::clicked);
    int windowPresses = 0;
    // Counts presses that arrive at the window itself. A mouse event a child ignores is passed on
    // to its parent, so a count of zero after a click on the icon means the icon accepted the
    // press. Returning false lets the event continue as usual.
    struct PressCounter : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++*count;
            return false;
        }
    } counter;
    // The pointer has no initial value, so it must be set before the filter is installed.
    counter.count = &windowPresses;
    window.installEventFilter(&counter);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(48, 28));
    QCOMPARE(clicks.count(), 1);
    // The press ends at the icon.
    QCOMPARE(windowPresses, 0);
    // A click beside the icon shows that the counter does work, which gives the earlier zero its
    // meaning.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(windowPresses, 1);
}

void TestIndicators::ledShowsAndBlinks()
{
    LedIndicator led;
    QCOMPARE(led.sizeHint(), QSize(24, 24));
    QCOMPARE(led.minimumSizeHint(), QSize(24, 24));
    led.resize(40, 30);
    // No brush yet: nothing is drawn.
    QCOMPARE(led.brush().style(), Qt::NoBrush);
    led.setColorImmediately(QBrush(Qt::red));
    QCOMPARE(ledCentre(led), QColor(Qt::red));
    // The disc is centred: the corners of the widget stay empty.
    QVERIFY(led.grab().toImage().pixelColor(1, 1) != QColor(Qt::red));

    // The 200 is the whole period, there and back, so the animation object runs 100 for each
    // direction. Its end value tells which way it is going: black first, then red, then black
    // again.
    led.animateColor(Qt::red, Qt::black, 200);
    QCOMPARE(led.color(), QColor(Qt::red));
    QVERIFY(led.isAnimating());
    QCOMPARE(led.animation()->duration(), 100);
    QCOMPARE(led.animation()->easingCurve().type(), QEasingCurve::InOutCirc);
    QCOMPARE(led.animation()->endValue().value<QColor>(), QColor(Qt::black));
    // After each half period the way back begins.
    QTRY_COMPARE(led.animation()->endValue().value<QColor>(), QColor(Qt::red));
    // Still animating after the turn: the end of one half period must start the next one, not
    // finish the blinking.
    QVERIFY(led.isAnimating());
    QTRY_COMPARE(led.animation()->endValue().value<QColor>(), QColor(Qt::black));
    QVERIFY(led.isAnimating());
}

void TestIndicators::ledStopsBlinkingAtOnce()
{
    LedIndicator led;
    led.resize(24, 24);
    led.animateColor(Qt::red, Qt::black, 1000);
    // Waits until the colour has left pure red, so the stop that follows interrupts an animation
    // in mid-course.
    QTRY_VERIFY(led.color() != QColor(Qt::red));
    led.setColorImmediately(QBrush(Qt::green));
    QVERIFY(!led.isAnimating());
    QCOMPARE(led.color(), QColor(Qt::green));
    QCOMPARE(ledCentre(led), QColor(Qt::green));
    // The wait runs the event loop, giving a leftover animation step the chance to show itself.
    QTest::qWait(50); // nothing may change the colour any more
    QCOMPARE(led.color(), QColor(Qt::green));

    // Pixel (0, 0) lies outside a disc but inside a filled rectangle, so it tells the two shapes
    // apart.
    led.setRectangle(true);
    QCOMPARE(led.grab().toImage().pixelColor(0, 0), QColor(Qt::green));
}

void TestIndicators::actionButtonMirrorsOnlyItsAction()
{
    const QIcon icon(QPixmap::fromImage(discImage()));
    QAction first(QStringLiteral("First"));
    first.setCheckable(true);
    first.setToolTip(QStringLiteral("first tip"));
    first.setStatusTip(QStringLiteral("first status"));
    ActionPushButton button(&first, icon);
    QCOMPARE(button.text(), QStringLiteral("First"));
    QCOMPARE(button.toolTip(), QStringLiteral("first tip"));
    QCOMPARE(button.statusTip(), QStringLiteral("first status"));
    QVERIFY(button.isCheckable());
    first.setEnabled(false);
    QVERIFY(!button.isEnabled());
    first.setEnabled(true);

    // The spy sits on the action, so the click is followed from the button to the action, and the
    // checked state back to the button.
    QSignalSpy firstTriggered(&first, &QAction::triggered);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(firstTriggered.count(), 1);
    QVERIFY(first.isChecked());
    QVERIFY(button.isChecked());

    // Allocated on the heap because the test deletes it later, while the button still refers to
    // it.
    auto *second = new QAction(QStringLiteral("Second"));
    QSignalSpy secondTriggered(second, &QAction::triggered);
    button.setAction(second);
    QCOMPARE(button.text(), QStringLiteral("Second"));
    QVERIFY(!button.isCheckable());
    // The first action no longer reaches the button, nor the button the action.
    first.setText(QStringLiteral("Changed"));
    first.setEnabled(false);
    QCOMPARE(button.text(), QStringLiteral("Second"));
    QVERIFY(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(firstTriggered.count(), 1);
    QCOMPARE(secondTriggered.count(), 1);
    // The icon is the one given at construction.
    QCOMPARE(button.icon().cacheKey(), icon.cacheKey());

    // Changed just before the deletion, to show that the button keeps the last mirrored text after
    // its action is gone.
    second->setToolTip(QStringLiteral("last tip"));
    delete second;
    QCOMPARE(button.action(), nullptr);
    QCOMPARE(button.toolTip(), QStringLiteral("last tip"));
    // No check follows: the click only has to be survived with no action set.
    QTest::mouseClick(&button, Qt::LeftButton);
}

void TestIndicators::explicationOpensAndCloses()
{
    QWidget window;
    window.resize(300, 200);
    auto *icon = new PopUpExplicationIcon(QPixmap::fromImage(discImage()), &window);
    icon->setGeometry(20, 20, 16, 16);
    icon->setExplication(QStringLiteral("Why this <b>matters</b>."));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel *label = icon->explicationLabel();
    QCOMPARE(label->property("popUp").toBool(), true);
    QVERIFY(label->wordWrap());
    QVERIFY(label->windowFlags().testFlag(Qt::Tool));
    QVERIFY(label->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!icon->isExplicationShown());

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(25, 25));
    QVERIFY(icon->isExplicationShown());
    QCOMPARE(icon->property("isActive").toBool(), true);
    // The label is a window of its own, so its position is global. It starts on the icon's last
    // pixel row: with a height of 16 that is local y 15, an overlap of one row.
    QCOMPARE(label->pos(), icon->mapToGlobal(QPoint(0, icon->height() - 1)));
    QCOMPARE(label->text(), QStringLiteral("Why this <b>matters</b>."));
    SAVE_SCREENSHOT(label, QStringLiteral("indicators-explication"));

    // The same click that opened the label now closes it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(25, 25));
    QVERIFY(!icon->isExplicationShown());
    QCOMPARE(icon->property("isActive").toBool(), false);

    // A click on an empty area of the window closes it as well.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(25, 25));
    QVERIFY(icon->isExplicationShown());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 150));
    QVERIFY(!icon->isExplicationShown());
    QCOMPARE(icon->property("isActive").toBool(), false);

    // Moving the icon closes it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(25, 25));
    QVERIFY(icon->isExplicationShown());
    // The check follows without waiting, so the closing has to happen during the move itself.
    icon->move(60, 20);
    QVERIFY(!icon->isExplicationShown());
    QCOMPARE(icon->property("isActive").toBool(), false);
}

void TestIndicators::screenshot()
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QWidget { background: #1b1d1e; color: white; }"));
    auto *layout = new QHBoxLayout(&window);
    auto *icon = new ClickableIcon(discImage(20), &window);
    icon->setColour(QColor(180, 180, 180));
    layout->addWidget(icon);
    auto *green = new LedIndicator(&window);
    green->setColorImmediately(QBrush(QColor(60, 200, 80)));
    layout->addWidget(green);
    auto *red = new LedIndicator(&window);
    red->setColorImmediately(QBrush(QColor(220, 40, 40)));
    layout->addWidget(red);
    auto *square = new LedIndicator(&window);
    square->setRectangle(true);
    square->setColorImmediately(QBrush(QColor(240, 180, 30)));
    layout->addWidget(square);
    // Declared after the window, so it is destroyed first and the button outlives its action, the
    // case tested above by deleting the second action.
    QAction action(QStringLiteral("Identify"));
    layout->addWidget(new ActionPushButton(&action, QIcon(QPixmap::fromImage(discImage())), &window));
    auto *info = new PopUpExplicationIcon(QPixmap::fromImage(discImage()), &window);
    info->setExplication(QStringLiteral("Explains the setting."));
    layout->addWidget(info);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SAVE_SCREENSHOT(&window, QStringLiteral("indicators"));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
HALCYRA_WIDGET_TEST_MAIN(TestIndicators)
#include "tst_indicators.moc"
