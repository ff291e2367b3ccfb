/*
 * Tests the equaliser plot as an editor: mouse events on its markers go in, and the band values in
 * the preset and the model, the drawn curves and the reported signals are checked. Each test
 * describes its bands in an EqFixture, attaches the fixture's model to a new plot through
 * showPlot() and then works through the Mouse helper. Plain drags change frequency and gain, and
 * drags with Ctrl change the quality. Outside live editing the stored values change only at the
 * release. The last part checks the decibel conversion and the filter calculation without any
 * mouse input.
 */
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

#include <qwt_plot_canvas.h>

#include "common/plots/curveplotcurve.h"
#include "common/plots/eqgui.h"
#include "common/plots/eqguiplotpicker.h"
#include "common/plots/eqresponse.h"
#include "common/plots/eqmarker.h"
#include "common/style/applicationstyle.h"
#include "eqfixture.h"
#include "pxa/tree/treeitem.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// Drives the plot through its window, as the mouse would: every position is a
// point of the plot canvas.
class Mouse
{
public:
    // Keeps only a reference, so the plot must outlive the helper. The plot must also have been
    // shown, because its window handle does not exist before that.
    explicit Mouse(EqGui &plot) : m_plot(plot) {}

    void move(const QPoint &canvasPoint) { QTest::mouseMove(window(), at(canvasPoint)); }
    void press(const QPoint &canvasPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The press goes to the window and not to a marker, so Qt itself picks the widget at that
        // point. A marker that is hidden or lies elsewhere would not receive it.
        QTest::mousePress(window(), Qt::LeftButton, modifiers, at(canvasPoint));
    }
    void release(const QPoint &canvasPoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(window(), Qt::LeftButton, modifiers, at(canvasPoint));
    }
    // Press on the point, move there in steps, release.
    void drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The pointer goes to the start first, so the marker is entered before the press, as with
        // a real mouse.
        move(from);
        press(from, modifiers);
        // For a drag by (60, -80) the stops are (15, -20), (30, -40), (45, -60) and (60, -80), so
        // the last move ends exactly where the button is released. Only the press and the release
        // carry the modifiers.
        for (int i = 1; i <= 4; ++i)
            move(from + (to - from) * i / 4);
        release(to, modifiers);
    }

private:
    QWindow *window() const { return m_plot.window()->windowHandle(); }
    // Canvas points are translated to window coordinates, because the canvas does not start at the
    // window's corner: the axes take up space beside it.
    QPoint at(const QPoint &canvasPoint) const { return m_plot.canvas()->mapTo(m_plot.window(), canvasPoint); }

    EqGui &m_plot;
};

// Gives the largest deviation from 0 dB without its sign, so a cut of -6 dB yields 6. An empty
// list yields 0.
double maxAbs(const std::vector<double> &values)
{
    double m = 0.0;
    for (double v : values)
        m = std::max(m, std::abs(v));
    return m;
}

std::vector<double> curveValues(const CurvePlotCurve *curve)
{
    std::vector<double> values;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        values.push_back(curve->sample(i).y());
    return values;
}

// The main curve's level at the grid point nearest to the frequency.
double curveAt(const EqGui &plot, double frequency)
{
    // The curve must have at least one point, since the search starts from its first sample.
    const CurvePlotCurve *curve = plot.mainCurve();
    size_t best = 0;
    for (size_t i = 0; i < curve->dataSize(); ++i) {
        // Distance is measured as a frequency ratio, like on a logarithmic axis: seen from 1000
        // Hz, 500 Hz and 2000 Hz are equally far away. On a tie the earlier point stays.
        if (std::abs(std::log(curve->sample(i).x() / frequency)) < std::abs(std::log(curve->sample(best).x() / frequency)))
            best = i;
    }
    return curve->sample(best).y();
}

// A picker as the windows write theirs: the mouse position, or the band.
class BandPicker : public EqGuiPlotPicker
{
public:
    using EqGuiPlotPicker::EqGuiPlotPicker;
    QString trackerString(const QPointF &position) const override
    {
        // Rounds to whole numbers, so 500 reads "at 500".
        return QStringLiteral("at %1").arg(position.x(), 0, 'f', 0);
    }
    QString bandTrackerString(double frequency, double gain, int type) const override
    {
        // Has a different form from the position text, so a test can tell from the string alone
        // which of the two functions the picker called.
        return QStringLiteral("%1 Hz %2 dB type %3").arg(frequency).arg(gain).arg(type);
    }
};

// Relies on isVisible(), which is also false while the plot itself is hidden, so the list has a
// meaning only after showPlot().
QList<int> shownMarkers(const EqGui &plot)
{
    QList<int> rows;
    for (const EqMarker *marker : plot.markers()) {
        if (marker->isVisible())
            rows << marker->row();
    }
    return rows;
}

} // namespace

// init() and cleanup() give each test, and each data row, a plot of its own, so highlights, bypass
// and live editing never carry over.
class TestEqPlotEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void draggedMarkerChangesOnlyItsBand();
    void passFilterMarkerWritesItsFixedGain_data();
    void passFilterMarkerWritesItsFixedGain();
    void ctrlDragChangesQuality();
    void ctrlDragOfBandWithoutQualityDoesNothing();
    void liveEditingWritesEachStep();
    void bypassRedrawsTheCurves();
    void switchedOffBandsAndBandActions();
    void typeMenuChangesTheBand();
    void hoverIsReportedUnlessHighlighted();
    void pickerShowsTheBandUnderTheMouse();
    void decibels_data();
    void decibels();
    void onlyActiveFilterNodesApply();
    void screenshots();

private:
    void showPlot(EqFixture &fixture);

    std::unique_ptr<EqGui> m_plot;
};

// Runs once, before the first init(), so the style is in place when the first plot creates its
// markers.
void TestEqPlotEditor::initTestCase()
{
    // The markers are the style's number icons.
    initApplicationStyle(QString());
    loadApplicationStyle();
}

void TestEqPlotEditor::init()
{
    m_plot = std::make_unique<EqGui>();
    // All 99 markers exist before any model is set; a band uses the marker at its own row and the
    // rest stay hidden. That is why the tests can index markers() by band.
    QCOMPARE(m_plot->markers().size(), 99);
}

void TestEqPlotEditor::cleanup()
{
    // The test's local fixture is already gone at this point, so the plot is destroyed after the
    // EqFixture it was showing.
    m_plot.reset();
}

void TestEqPlotEditor::showPlot(EqFixture &fixture)
{
    // A fixed range of 48 dB and a fixed size make pixel distances predictable. The canvas is at
    // most 420 pixels high, so a pixel is worth at least 48 / 420 = 0.11 dB.
    m_plot->setAxisScale(QwtPlot::yLeft, -24, 24);
    m_plot->resize(720, 420);
    m_plot->setModel(fixture.model.get());
    m_plot->show();
    // Mouse events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_plot.get()));
    // The mouse comes in over the plot's corner, away from every marker (two
    // points: a move to where the mouse already is does not count).
    QTest::mouseMove(m_plot->windowHandle(), QPoint(2, 2));
    QTest::mouseMove(m_plot->windowHandle(), QPoint(1, 1));
}

void TestEqPlotEditor::draggedMarkerChangesOnlyItsBand()
{
    // Each band is given as type, frequency, gain, quality and whether it is switched on. The
    // outer two are there to show that they are left alone.
    EqFixture f({{Pxa::Bell, 100, 3, 1, true}, {Pxa::Bell, 1000, -6, 2, true}, {Pxa::Bell, 5000, 4, 1, true}});
    showPlot(f);
    EqMarker *marker = m_plot->markers().at(1);
    QVERIFY(marker->isVisible());
    const QPoint start = marker->position();
    // Marker positions are whole pixels with the fraction cut off, so the expected values are
    // truncated and not rounded.
    QCOMPARE(start.x(), int(m_plot->transform(QwtPlot::xBottom, 1000)));
    QCOMPARE(start.y(), int(m_plot->transform(QwtPlot::yLeft, -6)));
    const QPoint target = start + QPoint(90, -70);
    // A copy of the neighbours' values taken before the drag, to be compared as a whole
    // afterwards.
    const QVariantList others{f.stored(0, "frequency"), f.stored(0, "gain"), f.stored(2, "frequency"),
                              f.stored(2, "gain")};

    const double levelBefore = curveAt(*m_plot, 1000);

    Mouse mouse(*m_plot);
    mouse.move(start);
    // The plot learns of the entered marker through the event loop, so the test waits for it
    // before pressing.
    QTRY_COMPARE(m_plot->activeMarker(), marker);
    mouse.press(start);
    mouse.move(start + QPoint(30, -20));
    mouse.move(target);
    // The marker already follows the pointer while the stored band is still unchanged.
    QCOMPARE(marker->position(), target);
    // Without live editing the band keeps its values until the release.
    QCOMPARE(f.stored(1, "frequency"), QVariant(1000.0));
    QCOMPARE(f.model->index(1, 3).data(Qt::EditRole), QVariant(-6.0));
    mouse.release(target);

    // Columns 2 and 3 of the model hold frequency and gain.
    const double frequency = f.model->index(1, 2).data(Qt::EditRole).toDouble();
    const double gain = f.model->index(1, 3).data(Qt::EditRole).toDouble();
    // The release converts the pixel back to values, with the frequency rounded to whole hertz and
    // the gain to a tenth of a decibel: 1.26 becomes round(12.6) / 10 = 1.3.
    QCOMPARE(frequency, std::round(m_plot->invTransform(QwtPlot::xBottom, target.x())));
    QCOMPARE(gain, std::round(m_plot->invTransform(QwtPlot::yLeft, target.y()) * 10) / 10);
    // A coarse check that does not use the plot's own conversion. At 0.11 dB or more per pixel, 70
    // pixels upwards add at least 8 dB to the starting -6, so the gain must be positive.
    QVERIFY(frequency > 2000 && frequency < 4000);
    QVERIFY(gain > 0 && gain < 6);
    // The preset behind the model has received the same numbers as the model shows.
    QCOMPARE(f.stored(1, "frequency").toDouble(), frequency);
    QCOMPARE(f.stored(1, "gain").toDouble(), gain);
    // Type and Q of the band and every value of the other bands stay.
    QCOMPARE(f.stored(1, "eqtype").toInt(), int(Pxa::Bell));
    QCOMPARE(f.stored(1, "quality").toDouble(), 2.0);
    QCOMPARE((QVariantList{f.stored(0, "frequency"), f.stored(0, "gain"), f.stored(2, "frequency"),
                           f.stored(2, "gain")}),
             others);
    // The marker stays where it was dropped, and the curve follows the band.
    QVERIFY((marker->position() - target).manhattanLength() <= 2);
    // The cut has left 1 kHz and the curve shows it.
    QVERIFY2(levelBefore < -4.0, qPrintable(QString::number(levelBefore)));
    QVERIFY2(curveAt(*m_plot, 1000) > -1.0, qPrintable(QString::number(curveAt(*m_plot, 1000))));
}

// These types have no gain of their own to drag. The marker is drawn at one fixed level and
// another fixed value is stored: a High Pass 12 sits at -3 dB but writes -12.
void TestEqPlotEditor::passFilterMarkerWritesItsFixedGain_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("drawnAt");
    QTest::addColumn<double>("written");
    QTest::newRow("High Pass 12") << int(Pxa::HighPass12) << -3.0 << -12.0;
    QTest::newRow("Low Pass 6") << int(Pxa::LowPass6) << -3.0 << -6.0;
    QTest::newRow("Allpass 12") << int(Pxa::Allpass12) << 0.0 << 0.0;
}

void TestEqPlotEditor::passFilterMarkerWritesItsFixedGain()
{
    QFETCH(int, type);
    QFETCH(double, drawnAt);
    QFETCH(double, written);
    // The band starts with a gain of 5, which neither the marker's height nor the written value
    // may pick up.
    EqFixture f({{type, 200, 5, 0.7, true}});
    showPlot(f);
    EqMarker *marker = m_plot->markers().at(0);
    QCOMPARE(marker->position().y(), int(m_plot->transform(QwtPlot::yLeft, drawnAt)));
    const QPoint start = marker->position();
    // The drag goes right and up by 80 pixels; only the horizontal part may have an effect.
    Mouse(*m_plot).drag(start, start + QPoint(60, -80));
    QCOMPARE(f.stored(0, "gain").toDouble(), written);
    QVERIFY(f.stored(0, "frequency").toDouble() > 300);
    // After the release the marker is back at its fixed level, although the pointer left it
    // higher.
    QCOMPARE(marker->position().y(), int(m_plot->transform(QwtPlot::yLeft, drawnAt)));
}

// With Ctrl held, the pointer's height sets the quality and the marker does not move. The value
// grows exponentially with the distance above the marker's top edge.
void TestEqPlotEditor::ctrlDragChangesQuality()
{
    EqFixture f({{Pxa::Bell, 1000, 6, 1, true}});
    showPlot(f);
    EqMarker *marker = m_plot->markers().at(0);
    const QPoint start = marker->position();
    // The upper edge is the zero line for the quality, so it is read before the drag starts.
    const int top = marker->geometry().top();
    Mouse mouse(*m_plot);
    mouse.move(start);
    QTRY_COMPARE(m_plot->activeMarker(), marker);
    mouse.press(start, Qt::ControlModifier);
    // The press alone starts the quality drag, beginning at the band's stored value.
    QCOMPARE(m_plot->draggedQ(), std::optional<double>(1.0));
    QVERIFY(marker->isHighlighted());
    // 50 pixels above the top edge: e times the Q at the press.
    mouse.move(QPoint(start.x(), top - 50));
    // 1.0 times e is 2.718, shown with one decimal as 2.7.
    QCOMPARE(m_plot->draggedQ(), std::optional<double>(2.7));
    QVERIFY(m_plot->highlightCurve()->isVisible());
    // The highlight shows the dragged Q: a narrower bell is lower an octave away.
    mouse.move(QPoint(start.x(), top - 400));
    // 400 pixels are eight times 50, and e^8 would be about 2981, so this is the upper limit of
    // 1000.
    QCOMPARE(m_plot->draggedQ(), std::optional<double>(1000.0));
    mouse.move(QPoint(start.x(), top + 400));
    // In the other direction e^-8 would be about 0.0003, and the lower limit of 0.1 applies.
    QCOMPARE(m_plot->draggedQ(), std::optional<double>(0.1));
    // Back at 50 pixels the result must be 2.7 again: the quality depends on where the pointer is,
    // and running into the limits on the way leaves no trace.
    mouse.move(QPoint(start.x(), top - 50));
    // The preset still has the old value here, since live editing is off.
    QCOMPARE(f.stored(0, "quality").toDouble(), 1.0);
    mouse.release(QPoint(start.x(), top - 50), Qt::ControlModifier);
    // An empty draggedQ() means that no quality drag is going on.
    QCOMPARE(m_plot->draggedQ(), std::nullopt);
    QCOMPARE(f.stored(0, "quality").toDouble(), 2.7);
    QCOMPARE(f.model->index(0, 4).data(EqValueRole).toDouble(), 2.7);
    // Frequency, gain and the marker's place stay.
    QCOMPARE(f.stored(0, "frequency").toDouble(), 1000.0);
    QCOMPARE(f.stored(0, "gain").toDouble(), 6.0);
    QCOMPARE(marker->position(), start);
}

// A LowPass6 has no quality to change. Dragging it with Ctrl must not turn into an ordinary move
// either, so its frequency and its marker stay as they were.
void TestEqPlotEditor::ctrlDragOfBandWithoutQualityDoesNothing()
{
    EqFixture f({{Pxa::LowPass6, 5000, 0, 0.7, true}});
    showPlot(f);
    EqMarker *marker = m_plot->markers().at(0);
    const QPoint start = marker->position();
    Mouse mouse(*m_plot);
    mouse.drag(start, start + QPoint(-80, -60), Qt::ControlModifier);
    QCOMPARE(m_plot->draggedQ(), std::nullopt);
    QCOMPARE(marker->position(), start);
    QCOMPARE(f.stored(0, "quality").toDouble(), 0.7);
    QCOMPARE(f.stored(0, "frequency").toDouble(), 5000.0);
}

void TestEqPlotEditor::liveEditingWritesEachStep()
{
    EqFixture f({{Pxa::Bell, 1000, 0, 1, true}});
    showPlot(f);
    // The switch is set before the press, so the whole drag runs in live mode.
    m_plot->liveEditing = true;
    EqMarker *marker = m_plot->markers().at(0);
    const QPoint start = marker->position();
    Mouse mouse(*m_plot);
    mouse.move(start);
    QTRY_COMPARE(m_plot->activeMarker(), marker);
    mouse.press(start);
    mouse.move(start + QPoint(0, -100));
    // Read while the button is still down; without live editing this would still be 0.
    const double gain = f.stored(0, "gain").toDouble();
    QVERIFY(gain > 5);
    // The curve already shows the band at its new gain.
    QVERIFY(std::abs(maxAbs(m_plot->magnitudes()) - gain) < 0.2);
    // Releasing at the last point must not change the value that was already written.
    mouse.release(start + QPoint(0, -100));
    QCOMPARE(f.stored(0, "gain").toDouble(), gain);
}

void TestEqPlotEditor::bypassRedrawsTheCurves()
{
    EqFixture f({{Pxa::Bell, 1000, 6, 1, true}});
    showPlot(f);
    // The highlight is set before the bypass, so the test can see that it is hidden during the
    // bypass and returns afterwards without being set again.
    m_plot->setHighlightedBand(0);
    QVERIFY(m_plot->highlightCurve()->isVisible());
    // The peak of a 6 dB bell is read from the curve's points, which need not hit 1000 Hz exactly;
    // hence the tolerance.
    QVERIFY(std::abs(maxAbs(curveValues(m_plot->mainCurve())) - 6.0) < 0.05);

    m_plot->setBypassed(true);
    // Bypassing hides the markers of bands that are themselves switched on.
    QVERIFY(shownMarkers(*m_plot).isEmpty());
    QVERIFY(!m_plot->highlightCurve()->isVisible());
    // Only the additional filter is left: a flat line at 0 dB.
    QCOMPARE(maxAbs(curveValues(m_plot->mainCurve())), 0.0);
    QCOMPARE(maxAbs(m_plot->magnitudes()), 0.0);

    m_plot->setBypassed(false);
    QCOMPARE(shownMarkers(*m_plot), QList<int>{0});
    QVERIFY(std::abs(maxAbs(curveValues(m_plot->mainCurve())) - 6.0) < 0.05);
    QVERIFY(m_plot->highlightCurve()->isVisible());
}

// A band that is switched off loses its marker but keeps its entry among the band actions, which
// is the way to switch it on again.
void TestEqPlotEditor::switchedOffBandsAndBandActions()
{
    EqFixture f({{Pxa::Bell, 100, 3, 1, true}, {Pxa::Bell, 1000, -6, 2, false}, {Pxa::Bell, 5000, 4, 1, true}});
    showPlot(f);
    QCOMPARE(shownMarkers(*m_plot), (QList<int>{0, 2}));
    QCOMPARE(m_plot->bandActions().size(), 99);
    // Brings the 99 actions in line with the model: one is visible for each existing band and
    // checked where the band is on.
    m_plot->syncBandActions();
    for (int i = 0; i < 99; ++i)
        QCOMPARE(m_plot->bandActions().at(i)->isVisible(), i < 3);
    // Rows count from 0 and the texts from 1, so row 1 is "EQ 2".
    QCOMPARE(m_plot->bandActions().at(1)->text(), QStringLiteral("EQ 2"));
    QVERIFY(m_plot->bandActions().at(0)->isChecked());
    QVERIFY(!m_plot->bandActions().at(1)->isChecked());

    // Triggering flips the band: row 1 goes on and row 2, below, goes off. Both changes reach the
    // preset and the markers at once.
    m_plot->bandActions().at(1)->trigger();
    QCOMPARE(f.stored(1, "active"), QVariant(true));
    QCOMPARE(shownMarkers(*m_plot), (QList<int>{0, 1, 2}));
    m_plot->bandActions().at(2)->trigger();
    QCOMPARE(f.stored(2, "active"), QVariant(false));
    QCOMPARE(shownMarkers(*m_plot), (QList<int>{0, 1}));
}

void TestEqPlotEditor::typeMenuChangesTheBand()
{
    EqFixture f({{Pxa::Bell, 1000, 6, 1, true}});
    showPlot(f);
    EqMarker *marker = m_plot->markers().at(0);
    m_plot->syncBandActions();
    // Created without a parent, the menu belongs to the caller, and the smart pointer deletes it.
    std::unique_ptr<QMenu> menu(marker->createContextMenu(nullptr));
    const QList<QAction *> actions = menu->actions();
    // The band's action, a separator and eleven filter types. A type's entry therefore sits at 2
    // plus its number, which the lookups below rely on.
    QCOMPARE(actions.size(), 13);
    QCOMPARE(actions.at(0), m_plot->bandActions().at(0));
    QVERIFY(actions.at(1)->isSeparator());
    QStringList names;
    for (int i = 2; i < actions.size(); ++i)
        names << actions.at(i)->text();
    QCOMPARE(names, eqTypeNames());
    QVERIFY(actions.at(2 + Pxa::Bell)->isChecked());

    // One trigger must reach three places: the stored band, the marker's type and, through the
    // type's fixed level, the marker's height.
    actions.at(2 + Pxa::HighPass12)->trigger();
    QCOMPARE(f.stored(0, "eqtype").toInt(), int(Pxa::HighPass12));
    QCOMPARE(marker->typeId(), int(Pxa::HighPass12));
    QCOMPARE(marker->position().y(), int(m_plot->transform(QwtPlot::yLeft, -3)));
    // The curve is now the high-pass: far below its corner it is deep down.
    QVERIFY(m_plot->magnitudes().front() < -40);
}

// The signal carries the band's row on entering a marker and -1 on leaving it. A band highlighted
// by setHighlightedBand() takes precedence and silences it.
void TestEqPlotEditor::hoverIsReportedUnlessHighlighted()
{
    EqFixture f({{Pxa::Bell, 100, 3, 1, true}, {Pxa::Bell, 1000, -6, 2, true}});
    showPlot(f);
    QSignalSpy hovered(m_plot.get(), &EqGui::eqHovered);
    Mouse mouse(*m_plot);
    mouse.move(m_plot->markers().at(1)->position());
    QTRY_COMPARE(hovered.count(), 1);
    QCOMPARE(hovered.last().at(0).toInt(), 1);
    QVERIFY(m_plot->highlightCurve()->isVisible());
    mouse.move(QPoint(5, 5));
    QTRY_COMPARE(hovered.count(), 2);
    QCOMPARE(hovered.last().at(0).toInt(), -1);
    QVERIFY(!m_plot->highlightCurve()->isVisible());

    m_plot->setHighlightedBand(0);
    mouse.move(m_plot->markers().at(1)->position());
    // Waits until the marker has really been entered. Otherwise the unchanged count below could
    // just mean that the event had not arrived yet.
    QTRY_VERIFY(m_plot->markers().at(1)->isHovered());
    QCOMPARE(hovered.count(), 2);
    m_plot->setHighlightedBand(-1);
}

void TestEqPlotEditor::pickerShowsTheBandUnderTheMouse()
{
    EqFixture f({{Pxa::Bell, 1000, -6, 2, true}});
    showPlot(f);
    // Constructing the picker is enough to register it with the plot.
    auto picker = std::make_unique<BandPicker>(m_plot.get());
    QCOMPARE(m_plot->picker(), picker.get());
    QCOMPARE(picker->trackerMode(), QwtPicker::ActiveOnly);
    picker->setTextColor(Qt::white);
    // No marker is active yet, so the text comes from the position.
    QCOMPARE(picker->trackerTextF(QPointF(500, 0)).text(), QStringLiteral("at 500"));
    Mouse(*m_plot).move(m_plot->markers().at(0)->position());
    QTRY_VERIFY(m_plot->activeMarker());
    // The same position as before gives the band's text this time: an active marker outranks the
    // pointer's place.
    const QwtText text = picker->trackerTextF(QPointF(500, 0));
    QCOMPARE(text.text(), QStringLiteral("1000 Hz -6 dB type 4"));
    QCOMPARE(text.color(), QColor(Qt::white));
    // A plot whose picker is gone goes on without it.
    picker.reset();
    QCOMPARE(m_plot->picker(), nullptr);
    // Leaves the marker and enters it again, so the plot goes through a change of active marker
    // while it has no picker.
    Mouse(*m_plot).move(QPoint(3, 3));
    Mouse(*m_plot).move(m_plot->markers().at(0)->position());
    QTRY_VERIFY(m_plot->activeMarker());
}

// The imaginary row shows that the level comes from the magnitude and not from the real part. The
// nearly unity row lies about 8.7e-8 dB above 0, inside the range that is set to 0. For a zero
// response the smallest positive double takes its place, which gives about -3076.5 dB instead of
// minus infinity.
void TestEqPlotEditor::decibels_data()
{
    QTest::addColumn<double>("real");
    QTest::addColumn<double>("imaginary");
    QTest::addColumn<double>("decibels");
    QTest::newRow("unity") << 1.0 << 0.0 << 0.0;
    QTest::newRow("twice") << 2.0 << 0.0 << 20 * std::log10(2.0);
    QTest::newRow("half, imaginary") << 0.0 << 0.5 << 20 * std::log10(0.5);
    // Within 1e-6 dB of 0 is exactly 0.
    QTest::newRow("nearly unity") << 1.0 + 1e-8 << 0.0 << 0.0;
    QTest::newRow("zero") << 0.0 << 0.0 << 10 * std::log10(std::numeric_limits<double>::min());
}

void TestEqPlotEditor::decibels()
{
    QFETCH(double, real);
    QFETCH(double, imaginary);
    QFETCH(double, decibels);
    const double result = responseToDb({real, imaginary});
    // Zero is treated apart because it must be met exactly; the other rows may differ by up to
    // 1e-9 from the computed logarithm.
    if (decibels == 0.0)
        QCOMPARE(result, 0.0);
    else
        QVERIFY2(std::abs(result - decibels) < 1e-9, qPrintable(QString::number(result, 'g', 17)));
}

void TestEqPlotEditor::onlyActiveFilterNodesApply()
{
    // Both bells sit at 1000 Hz, so wrongly counting the switched-off one would give 18 dB there
    // instead of 6.
    EqFixture f({{Pxa::Bell, 1000, 6, 1, true}, {Pxa::Bell, 1000, 12, 1, false}});
    const QList<Pxa::TreeItem *> nodes = f.preset->item(A("/device/output[0]"))->children(QStringLiteral("eq"));
    QCOMPARE(nodes.size(), 2);
    // The filters are applied on top of what the response already holds. Starting at 1.0, which is
    // 0 dB, leaves the filters' own effect, with one entry for each of the two frequencies.
    ComplexResponse response(2, std::complex<double>(1.0, 0.0));
    applyActiveFilterNodes(response, {1000.0, 20.0}, nodes, 48000.0);
    // Only the switched-on bell counts: its gain at its centre, nearly nothing far below.
    QVERIFY(std::abs(responseToDb(response[0]) - 6.0) < 1e-6);
    QVERIFY(std::abs(responseToDb(response[1])) < 0.1);
}

void TestEqPlotEditor::screenshots()
{
    // A mixture of types with one band switched off, so the pictures show different curves and a
    // missing marker.
    EqFixture f({{Pxa::HighPass12, 40, 0, 0.7, true},
                 {Pxa::Bell, 120, 4, 1.4, true},
                 {Pxa::Bell, 800, -5, 2.5, true},
                 {Pxa::Bell, 2500, 3, 1, false},
                 {Pxa::HighShelf12, 8000, -4, 0.7, true}});
    m_plot->setStyleSheet(loadApplicationStyle(m_plot.get()));
    m_plot->setShowPhase(true);
    showPlot(f);
    m_plot->replot();
    SAVE_SCREENSHOT(m_plot.get(), QStringLiteral("eqplot-bands"));
    m_plot->setHighlightedBand(2);
    SAVE_SCREENSHOT(m_plot.get(), QStringLiteral("eqplot-highlighted-band"));
    // The highlight is removed first, so the bypassed picture does not depend on it.
    m_plot->setHighlightedBand(-1);
    m_plot->setBypassed(true);
    SAVE_SCREENSHOT(m_plot.get(), QStringLiteral("eqplot-bypassed"));
}

// The include that follows supplies the generated meta-object code for the class above, which is
// declared in this .cpp file and not in a header.
HALCYRA_WIDGET_TEST_MAIN(TestEqPlotEditor)
#include "tst_eqploteditor.moc"
