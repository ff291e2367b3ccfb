// The delay alignment analyser: the impulse of a pure delay, the marker at
// its start, the time axis from the chain's latency, and what it shows when
// nothing can be analysed.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

#include <cmath>
#include <memory>

#include "alignmentrig.h"
#include "pxl/core/metatypes.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "scenario/analysis/delayalignmentanalyser.h"
#include "scenario/analysis/delayalignmentcontrols.h"
#include "scenario/analysis/delayalignmentwidget.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using AlignmentRig::Scene;

namespace {

// The response of a pure delay of the given seconds on the grid.
AlignmentSimulation::Response analyserPureDelay(const Pxa::FrequencyGrid &grid, double seconds)
{
    AlignmentSimulation::Response h(grid.pointCount);
    // Each bin has magnitude 1 and a phase lag that grows linearly with its index, so a delay of
    // zero gives 1 everywhere. Over 16384 samples, a delay of 480 samples turns each bin by
    // 2π·480/16384 more than the one before.
    for (uint32_t i = 0; i < grid.pointCount; ++i)
        h[i] = std::polar(1.0, -double(i) * grid.angularStep * seconds);
    return h;
}

} // namespace

// The analyser takes source and listener from the controls of a DelayAlignmentWidget, so the
// fixture builds both on the same manager and the same simulation. A test sets the delay and
// response in m_scene->alignment, presses Update and reads curve, marker and message.
class TestDelayAlignmentAnalyser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void init()
    {
        m_scene = std::make_unique<Scene>();
        QVERIFY2(m_scene->ok(), qPrintable(m_scene->rig.error));
        m_widget = std::make_unique<DelayAlignmentWidget>(m_scene->rig.manager.get(), &m_scene->alignment);
        m_analyser = std::make_unique<DelayAlignmentAnalyser>(m_scene->rig.manager.get(), &m_scene->alignment);
    }
    void cleanup()
    {
        // Reverse order of creation: the analyser may hold the widget's controls, and both were
        // given pointers into the scene.
        m_analyser.reset();
        m_widget.reset();
        m_scene.reset();
    }

    void pureDelay_data();
    void pureDelay();
    void nothingChosen();
    void noAudioSystemKeepsMarker();

private:
    // The tests read the results right after the click without waiting, so the analysis has to be
    // complete when mouseClick() returns.
    void pressUpdate()
    {
        auto *button = m_analyser->findChild<QPushButton *>(QStringLiteral("updateButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Update"));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // No test selects this position afterwards; the widget has to offer it as the chosen listener
    // by itself.
    void addListener() { QVERIFY(m_scene->addPosition(QVector3D(4, 2, 1.2f), 0.0, QStringLiteral("FOH"))); }

    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<DelayAlignmentWidget> m_widget;
    std::unique_ptr<DelayAlignmentAnalyser> m_analyser;
};

void TestDelayAlignmentAnalyser::pureDelay_data()
{
    QTest::addColumn<double>("tau");
    QTest::addColumn<int>("samples");
    // At 48 kHz 480 samples are 10 ms, so the impulse is expected at 5 + 10 = 15 ms. The last row
    // expects it at 12.5 + 83.33 = 95.83 ms.
    QTest::newRow("5 ms chain, 480 samples") << 0.005 << 480;
    QTest::newRow("no latency, 1 sample") << 0.0 << 1;
    QTest::newRow("12.5 ms chain, 4000 samples") << 0.0125 << 4000;
}

// The response is a delay of tau + d: after removing tau one sample of the
// impulse is non-zero, at tau + d; the marker stands there exactly; the axis
// runs from tau over 16383 samples. The single-precision transform leaves
// rounding noise far below 1e-6 of the peak energy.
void TestDelayAlignmentAnalyser::pureDelay()
{
    QFETCH(double, tau);
    QFETCH(int, samples);
    const double d = samples / 48000.0;
    m_scene->alignment.delay = tau;
    // Captured by value, because the scene keeps the function until cleanup(), after the locals of
    // this test are gone.
    m_scene->alignment.responseOf = [tau, d](const Pxa::FrequencyGrid &grid) {
        return analyserPureDelay(grid, tau + d);
    };
    addListener();
    m_widget->controls()->sourceSelector()->setCurrentIndex(0);
    m_analyser->setControls(m_widget->controls());
    m_analyser->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_analyser.get()));
    pressUpdate();
    QCOMPARE(m_scene->alignment.responsePoints.size(), 1);
    QCOMPARE(m_scene->alignment.responsePoints.first(), QVector3D(4, 2, 1.2f));
    // 8193 = 16384 / 2 + 1, the bins from zero up to half the sample rate that describe a real
    // signal of 16384 samples.
    QCOMPARE(m_scene->alignment.responseGrid.pointCount, 8193u);
    QVERIFY(m_analyser->message().isEmpty());

    QwtPlotCurve *curve = m_analyser->impulseCurve();
    QVERIFY(curve->isVisible());
    QCOMPARE(int(curve->dataSize()), 16384);
    // The peak is found first, so that the threshold is relative and does not depend on how the
    // curve is scaled.
    double peak = 0.0;
    for (size_t k = 0; k < curve->dataSize(); ++k)
        peak = std::max(peak, curve->sample(k).y());
    int nonZero = 0;
    double at = -1.0;
    for (size_t k = 0; k < curve->dataSize(); ++k) {
        if (curve->sample(k).y() > 1e-6 * peak) {
            ++nonZero;
            // Keeps the last sample above the threshold, which is the only one if the count below
            // is 1.
            at = curve->sample(k).x();
        }
    }
    QCOMPARE(nonZero, 1);
    const double expected = tau * 1000.0 + d * 1000.0;
    // The tolerance of 1e-9 ms is far below the sample spacing of 1/48 ms, so a shift by one
    // sample fails.
    QVERIFY2(std::abs(at - expected) < 1e-9, qPrintable(QString::number(at, 'g', 17)));
    QVERIFY2(std::abs(m_analyser->marker()->xValue() - expected) < 1e-9,
             qPrintable(QString::number(m_analyser->marker()->xValue(), 'g', 17)));
    QVERIFY(m_analyser->marker()->isVisible());
    auto *plot = m_analyser->findChild<QwtPlot *>(QStringLiteral("timeDomainPlot"));
    QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), tau * 1000.0);
    // The last of 16384 samples lies 16383 / 48 = 341.3125 ms after the first; with a 5 ms chain
    // the axis ends at 346.3125 ms.
    QVERIFY(std::abs(plot->axisScaleDiv(QwtPlot::xBottom).upperBound() - (tau * 1000.0 + 16383.0 / 48.0)) < 1e-9);
    QVERIFY(m_analyser->findChild<QwtPlot *>(QStringLiteral("phasePlot"))->isHidden());
    // The file name is fixed, so only one data row takes the picture.
    if (samples == 480)
        SAVE_SCREENSHOT(m_analyser.get(), QStringLiteral("delay_alignment_analyser"));
}

// No listener or no controls: nothing is analysed at the origin.
void TestDelayAlignmentAnalyser::nothingChosen()
{
    m_analyser->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_analyser.get()));
    pressUpdate();
    // The missing controls are reported first; only after setControls() can the missing listener
    // be the reason.
    QCOMPARE(m_analyser->message(), QStringLiteral("The delay alignment view has not handed over its choice yet."));
    m_analyser->setControls(m_widget->controls());
    pressUpdate();
    QVERIFY(!m_analyser->impulseCurve()->isVisible());
    QCOMPARE(m_analyser->message(), QStringLiteral("Choose a listener position in the delay alignment view."));
    QVERIFY(m_analyser->findChild<QLabel *>(QStringLiteral("messageLabel"))->isVisible());
    QVERIFY(m_scene->alignment.responsePoints.isEmpty());
    // The listener is checked before the simulation is asked for anything, even for the latency.
    QCOMPARE(m_scene->alignment.delayQuestions, 0);
    SAVE_SCREENSHOT(m_analyser.get(), QStringLiteral("delay_alignment_analyser_no_listener"));
}

void TestDelayAlignmentAnalyser::noAudioSystemKeepsMarker()
{
    m_scene->alignment.delay = 0.002;
    // A 3 ms delay less 2 ms of latency leaves 1 ms, exactly 48 samples, so the impulse falls on a
    // sample and the marker stands at 3.0 ms.
    m_scene->alignment.responseOf = [](const Pxa::FrequencyGrid &grid) { return analyserPureDelay(grid, 0.003); };
    addListener();
    m_analyser->setControls(m_widget->controls());
    pressUpdate();
    QVERIFY(std::abs(m_analyser->marker()->xValue() - 3.0) < 1e-9);
    m_scene->alignment.hasDelay = false;
    pressUpdate();
    // The analyser is not shown in this test: isVisible() of a Qwt plot item is the item's own
    // flag and needs no window.
    QVERIFY(!m_analyser->impulseCurve()->isVisible());
    QVERIFY(!m_analyser->phaseCurve()->isVisible());
    QVERIFY(m_analyser->message().isEmpty());
    // Losing the delay hides both curves without a message, while the marker keeps the position of
    // the last analysis.
    QVERIFY(std::abs(m_analyser->marker()->xValue() - 3.0) < 1e-9);
}

HALCYRA_WIDGET_TEST_MAIN(TestDelayAlignmentAnalyser)
#include "tst_delayalignmentanalyser.moc"
