#include <QtTest/QtTest>

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/containers/accordeonwidget.h"
#include "common/containers/accordeonwidgetitem.h"
#include "common/containers/extendedbusyanimation.h"
#include "common/containers/flexiblesizestackedwidget.h"
#include "common/containers/glassoverlay.h"
#include "common/containers/plotcontrol.h"
#include "common/containers/progressanimation.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// A two-frame animation that loops for ever.
QString busyMovie()
{
    return QDir(qEnvironmentVariable("HALCYRA_SOURCE_DIR")).filePath(QStringLiteral("tests/gui/common/data/busy.gif"));
}

void containersShowAndWait(QWidget *widget)
{
    widget->show();
    widget->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widget));
}

// A page that asks for a given size.
class SizedPage : public QWidget
{
public:
    explicit SizedPage(const QSize &size)
        : m_size(size)
    {
    }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size / 2; }

private:
    QSize m_size;
};

QPoint centredPosition(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return QPoint((parent->width() - widget->width()) / 2, (parent->height() - widget->height()) / 2);
}

} // namespace

class TestContainers : public QObject
{
    Q_OBJECT

private slots:
    void glassOverlayCoversAndBlocksShortcuts();
    void busyAnimationStaysCentred();
    void progressAnimation_data();
    void progressAnimation();
    void progressAnimationCancels();
    void plotControlCorners_data();
    void plotControlCorners();
    void plotControlHover();
    void accordionSections();
    void stackedWidgetFollowsPage();
    void screenshot();
};

void TestContainers::glassOverlayCoversAndBlocksShortcuts()
{
    QWidget window;
    window.resize(400, 300);
    auto *strip = new QPushButton(QStringLiteral("Stop"), &window);
    strip->setGeometry(5, 5, 80, 20);
    QAction save(QStringLiteral("Save"), &window);
    save.setShortcut(QKeySequence(Qt::CTRL + Qt::Key_S));
    window.addAction(&save);
    QSignalSpy saves(&save, &QAction::triggered);
    auto *overlay = new GlassOverlay(&window);
    containersShowAndWait(&window);
    QVERIFY(overlay->isHidden());

    overlay->setTopOffset(30);
    overlay->setActive(true);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), QRect(0, 30, 400, 270));
    QTRY_VERIFY(overlay->hasFocus());
    QTest::keyClick(overlay, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 0);

    // The strip above the overlay stays usable.
    QSignalSpy stops(strip, &QPushButton::clicked);
    QTest::mouseClick(strip, Qt::LeftButton);
    QCOMPARE(stops.count(), 1);

    window.resize(500, 420);
    QTRY_COMPARE(overlay->geometry(), QRect(0, 30, 500, 390));
    overlay->setTopOffset(50);
    QCOMPARE(overlay->geometry(), QRect(0, 50, 500, 370));

    // Once it is gone the window's shortcuts work again.
    overlay->setActive(false);
    QVERIFY(overlay->isHidden());
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 1);
}

void TestContainers::busyAnimationStaysCentred()
{
    QWidget window;
    window.resize(400, 300);
    auto *busy = new ExtendedBusyAnimation(busyMovie(), &window);
    busy->setExplanation(QStringLiteral("Loading"));
    containersShowAndWait(&window);
    QVERIFY(busy->isHidden());
    QVERIFY(!busy->isBusy());

    busy->setBusy(true);
    QVERIFY(busy->isVisible());
    QVERIFY(busy->isBusy());
    QCOMPARE(busy->pos(), centredPosition(busy));
    QVERIFY(busy->width() < 400);

    window.resize(600, 500);
    QTRY_COMPARE(busy->pos(), centredPosition(busy));
    const int narrow = busy->width();
    busy->setExplanation(QStringLiteral("Computing the response of every speaker position"));
    QVERIFY(busy->width() > narrow);
    QCOMPARE(busy->pos(), centredPosition(busy));

    busy->setBusy(false);
    QVERIFY(busy->isHidden());
    QVERIFY(!busy->isBusy());
}

void TestContainers::progressAnimation_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("indeterminate") << -1.0 << 0 << 0;
    QTest::newRow("0.256") << 0.256 << 100 << 26;
    QTest::newRow("0.254") << 0.254 << 100 << 25;
    QTest::newRow("done") << 1.0 << 100 << 100;
}

void TestContainers::progressAnimation()
{
    QFETCH(double, fraction);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QWidget window;
    window.resize(400, 300);
    auto *progress = new ProgressAnimation(&window);
    containersShowAndWait(&window);
    QVERIFY(progress->isHidden());
    progress->setBusy(true);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->progressBar()->maximum(), 100);
    QCOMPARE(progress->progressBar()->value(), 0);
    QCOMPARE(progress->pos(), centredPosition(progress));
    progress->setProgress(fraction);
    QCOMPARE(progress->progressBar()->maximum(), maximum);
    if (maximum > 0)
        QCOMPARE(progress->progressBar()->value(), value);
}

void TestContainers::progressAnimationCancels()
{
    QWidget window;
    window.resize(400, 300);
    auto *progress = new ProgressAnimation(&window);
    containersShowAndWait(&window);
    progress->setExplanation(QStringLiteral("Optimising"));
    progress->setBusy(true);
    QSignalSpy cancels(progress, &ProgressAnimation::cancelRequested);
    QPushButton *cancel = nullptr;
    for (QPushButton *button : progress->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Cancel"))
            cancel = button;
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(cancels.count(), 1);
    window.resize(500, 500);
    QTRY_COMPARE(progress->pos(), centredPosition(progress));
    progress->setBusy(false);
    QVERIFY(progress->isHidden());
}

void TestContainers::plotControlCorners_data()
{
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("top left") << int(PlotControl::TopLeft) << QPoint(5, 5);
    QTest::newRow("top right") << int(PlotControl::TopRight) << QPoint(455, 5);
    QTest::newRow("bottom right") << int(PlotControl::BottomRight) << QPoint(455, 275);
}

void TestContainers::plotControlCorners()
{
    QFETCH(int, corner);
    QFETCH(QPoint, position);
    QWidget plot;
    plot.resize(300, 200);
    auto *control = new PlotControl(PlotControl::Corner(corner), &plot);
    control->resize(40, 20);
    plot.resize(500, 300);
    containersShowAndWait(&plot);
    QCOMPARE(control->pos(), position);
    QCOMPARE(control->opacity(), 0.7);
    QCOMPARE(control->cursor().shape(), Qt::ArrowCursor);
    // It follows the plot's size.
    plot.resize(600, 400);
    QTRY_COMPARE(control->pos(), corner == PlotControl::TopLeft ? position : position + QPoint(100, corner == PlotControl::BottomRight ? 100 : 0));
}

void TestContainers::plotControlHover()
{
    QWidget plot;
    plot.resize(500, 300);
    auto *control = new PlotControl(PlotControl::BottomRight, &plot);
    control->resize(40, 20);
    auto *sibling = new QLabel(QStringLiteral("curve"), &plot);
    // A sibling over the control's left part.
    sibling->setGeometry(440, 260, 30, 20);
    containersShowAndWait(&plot);
    QTest::mouseMove(&plot, QPoint(100, 100));
    QTest::mouseMove(control, QPoint(30, 15));
    QTRY_COMPARE(control->opacity(), 0.99);
    // Hovered, it is raised above what covers it.
    QCOMPARE(plot.children().last(), control);
    QTest::mouseMove(&plot, QPoint(100, 100));
    QTRY_COMPARE(control->opacity(), 0.7);
}

void TestContainers::accordionSections()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *accordion = new AccordeonWidget;
    layout->addWidget(accordion);
    auto *inputs = new QLabel(QStringLiteral("Inputs"));
    auto *outputs = new QLabel(QStringLiteral("Outputs"));
    auto *notes = new QLabel(QStringLiteral("Notes"));
    AccordeonWidgetItem *first = accordion->addItem(inputs, QStringLiteral("Inputs"), 1);
    AccordeonWidgetItem *second = accordion->addItem(outputs, QStringLiteral("Outputs"), 2);
    accordion->addItem(notes, QStringLiteral("Notes"));
    window.resize(300, 600);
    containersShowAndWait(&window);

    auto *sections = qobject_cast<QVBoxLayout *>(accordion->layout());
    QVERIFY(sections);
    QCOMPARE(sections->contentsMargins(), QMargins(0, 7, 0, 0));
    QCOMPARE(sections->spacing(), 7);
    QCOMPARE(sections->count(), 4);
    QCOMPARE(sections->itemAt(3)->spacerItem() != nullptr, true);
    QCOMPARE(sections->stretch(0), 1);
    QCOMPARE(sections->stretch(1), 2);
    QCOMPARE(sections->stretch(2), 0);
    QVERIFY(first->titleButton()->isChecked());
    const int secondHeight = second->height();

    // Collapsing the first section hides its content and gives its space away.
    QTest::mouseClick(first->titleButton(), Qt::LeftButton);
    QVERIFY(!first->titleButton()->isChecked());
    QVERIFY(inputs->isHidden());
    QCOMPARE(sections->stretch(0), 0);
    QTRY_VERIFY(second->height() > secondHeight);
    QTest::mouseClick(first->titleButton(), Qt::LeftButton);
    QVERIFY(inputs->isVisible());
    QCOMPARE(sections->stretch(0), 1);

    accordion->setItemExpanded(outputs, false);
    QVERIFY(!second->titleButton()->isChecked());
    QVERIFY(outputs->isHidden());
    QCOMPARE(sections->stretch(1), 0);
    accordion->setItemExpanded(outputs, true);
    QCOMPARE(sections->stretch(1), 2);
}

void TestContainers::stackedWidgetFollowsPage()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *stack = new FlexibleSizeStackedWidget;
    auto *tall = new SizedPage(QSize(200, 300));
    auto *flat = new SizedPage(QSize(120, 40));
    stack->addWidget(tall);
    stack->addWidget(flat);
    layout->addWidget(stack);
    layout->addStretch();
    window.resize(400, 500);
    containersShowAndWait(&window);
    const int margins = layout->contentsMargins().top() + layout->contentsMargins().bottom();
    QCOMPARE(stack->sizeHint(), QSize(200, 300));
    QCOMPARE(layout->sizeHint().height(), 300 + margins);

    stack->setCurrentWidget(flat);
    QCOMPARE(stack->sizeHint(), QSize(120, 40));
    QCOMPARE(stack->minimumSizeHint(), QSize(60, 20));
    // The surrounding layout asks again and shrinks with the page.
    QCOMPARE(layout->sizeHint().height(), 40 + margins);
    stack->setCurrentWidget(tall);
    QCOMPARE(layout->sizeHint().height(), 300 + margins);
}

void TestContainers::screenshot()
{
    QWidget window;
    window.resize(480, 320);
    window.setStyleSheet(QStringLiteral("GlassOverlay { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                        "stop:0 rgba(0, 0, 0, 60), stop:1 rgba(0, 0, 0, 160)); }"
                                        "ExtendedBusyAnimation, ProgressAnimation { background: white; "
                                        "border: 1px solid gray; }"));
    auto *layout = new QVBoxLayout(&window);
    auto *accordion = new AccordeonWidget;
    accordion->addItem(new QLabel(QStringLiteral("Input routing and levels")), QStringLiteral("Inputs"), 1);
    accordion->addItem(new QLabel(QStringLiteral("Output delays")), QStringLiteral("Outputs"), 1);
    layout->addWidget(accordion);
    auto *control = new PlotControl(PlotControl::BottomRight, &window);
    auto *controlLayout = new QHBoxLayout(control);
    controlLayout->addWidget(new QPushButton(QStringLiteral("Zoom")));
    control->adjustSize();
    auto *overlay = new GlassOverlay(&window);
    auto *busy = new ExtendedBusyAnimation(busyMovie(), &window);
    containersShowAndWait(&window);
    busy->setExplanation(QStringLiteral("Loading the project"));
    overlay->setTopOffset(40);
    overlay->setActive(true);
    busy->setBusy(true);
    SAVE_SCREENSHOT(&window, QStringLiteral("containers-overlay-busy"));

    busy->setBusy(false);
    overlay->setActive(false);
    auto *progress = new ProgressAnimation(&window);
    progress->setExplanation(QStringLiteral("Optimising the beam"));
    progress->setBusy(true);
    progress->setProgress(0.42);
    SAVE_SCREENSHOT(&window, QStringLiteral("containers-progress"));
}

HALCYRA_WIDGET_TEST_MAIN(TestContainers)
#include "tst_containers.moc"
