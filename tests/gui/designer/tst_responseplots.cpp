// Numbers on the designer's plots: group delay, the phase offset, the FIR
// plot's time axis and window curve, the amplitude plot's gain axis and fill,
// and the axis ranges stored in the project settings.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

#include "common/plots/axisadjuster.h"
#include "common/plots/curveplotcurve.h"
#include "designer/plots/curveplotpicker.h"
#include "designer/plots/eqplot.h"
#include "designer/plots/fircoeffplot.h"
#include "designer/plots/groupdelayplot.h"
#include "designer/plots/phaseplot.h"
#include "designer/plots/phaseplotcontrol.h"
#include "designer/plots/plotgroup.h"
#include "designer/plots/plotgroupcontrol.h"
#include "pxa/dsp/firfilter.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/projectsettings.h"
#include "support/designerplotrig.h"
#include "support/fakecurvesimulation.h"
#include "support/widgettestmain.h"

#include <qwt_series_data.h>

using Pxl::FullCurveId;

namespace {

// Copies the values as drawn, after the plot's own offsets and wrapping, so the tests compare what
// the user sees and not what was handed in.
QVector<double> plotCurveY(const CurvePlotCurve *curve)
{
    QVector<double> y;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        y << curve->sample(int(i)).y();
    return y;
}

QVector<double> plotCurveX(const CurvePlotCurve *curve)
{
    QVector<double> x;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        x << curve->sample(int(i)).x();
    return x;
}

// A pure delay of 1 ms at the plot frequencies: e^(-j 2 pi f 0.001).
Pxa::SampledCurve plotsPureDelay()
{
    // The 200 frequencies are spaced evenly on a logarithmic scale: k = 0 gives 20 Hz and k = 199
    // gives 20 * 1000 = 20000 Hz. The magnitude is 1 throughout, so only the phase carries
    // information.
    Pxa::SampledCurve curve;
    for (int k = 0; k < 200; ++k) {
        const double f = 20.0 * std::pow(1000.0, k / 199.0);
        curve.frequencies << f;
        curve.values << std::polar(1.0, -2.0 * M_PI * f * 0.001);
    }
    return curve;
}

} // namespace

class TestResponsePlots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void pureDelayHasOneMillisecondGroupDelay();
    void phaseOffset_data();
    void phaseOffset();
    void latencyOffsetTakesTheSmallestLatency();
    void hiddenTotalCurveStaysHidden();
    void firPlotTimeAxisAndWindow();
    void filterCurvesUseTheGainAxis();
    void emptyDataHidesACurve();
    void trackerTexts();
    void frequencyRangeFollowsTheSampleRate();
    void axisEditsAreStoredOnce();
    void loadingAProjectDropsAPendingStore();
};

// Tolerance 1e-9 ms: the phases come from std::arg in double precision.
void TestResponsePlots::pureDelayHasOneMillisecondGroupDelay()
{
    FakeCurveSimulation sim;
    const FullCurveId net(FullCurveId::Net, 0, 0);
    sim.addCurve(net, {1});
    // The response must be in place before the PlotGroup is built, since no signal is sent
    // afterwards to announce it.
    sim.filterResponses.insert(net, plotsPureDelay());
    PlotGroup group(&sim, nullptr, nullptr);
    const QVector<double> delays = plotCurveY(group.groupDelayPlot()->curve(net));
    // 200 points give 199 delays, one for each gap between neighbours. The last gap is about 682
    // Hz wide, over which 1 ms turns the phase by about 0.68 of a circle. That is more than half a
    // circle, so taking the shortest way between two phases would give a wrong delay at the upper
    // end.
    QCOMPARE(delays.size(), 199);
    for (double d : delays)
        QVERIFY2(std::abs(d - 1.0) < 1e-9, qPrintable(QString::number(d, 'g', 17)));
}

void TestResponsePlots::phaseOffset_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("drawn");
    // A 0.25 ms advance at 1 kHz is a quarter period: +90 degrees.
    QTest::newRow("Total of an input") << 4 << 0 << 1000.0 << 0.0 << 0.25 << 90.0;
    QTest::newRow("Total of an output") << 4 << 1 << 1000.0 << 0.0 << 0.25 << 90.0;
    // 1 ms at 500 Hz is half a period, so 10 + 180 = 190 degrees, which is drawn as 190 - 360 =
    // -170.
    QTest::newRow("Total (w/o EQ) wraps") << 6 << 0 << 500.0 << 10.0 << 1.0 << -170.0;
    // Without an offset -270 isn't folded up to +90: a phase that runs on below -180 is drawn as
    // it is.
    QTest::newRow("below -180 keeps its sign") << 4 << 0 << 1000.0 << -270.0 << 0.0 << -270.0;
    // Only types 4 and 6, the totals, take the offset. The curves of types 3, 2 and 0 keep their
    // phase although the same 0.25 ms is set.
    QTest::newRow("FIR + Delay unchanged") << 3 << 1 << 1000.0 << 0.0 << 0.25 << 0.0;
    QTest::newRow("IIR + Ch. EQ unchanged") << 2 << 1 << 1000.0 << 30.0 << 0.25 << 30.0;
    QTest::newRow("Measurement unchanged") << 0 << 1 << 1000.0 << -200.0 << 0.25 << -200.0;
}

void TestResponsePlots::phaseOffset()
{
    QFETCH(int, type);
    QFETCH(int, side);
    QFETCH(double, frequency);
    QFETCH(double, phase);
    QFETCH(double, offset);
    QFETCH(double, drawn);
    PhasePlot plot;
    const FullCurveId id(type, side, 0);
    plot.createCurves({id});
    // The data arrives before the offset is changed, so the plot has to redraw a curve it already
    // holds.
    plot.setCurveData(id, {frequency}, {phase});
    // Typed into the control as a user would set it.
    plot.control()->offsetBox()->setValue(offset);
    QCOMPARE(plot.phaseOffset(), offset);
    QCOMPARE(plotCurveY(plot.curve(id)), QVector<double>{drawn});
    QVERIFY(plot.isCurveShown(id));
}

// In automatic mode the offset is the smallest latency among the outputs that matter. A shown
// input total brings in all counted outputs, an output total only its own.
void TestResponsePlots::latencyOffsetTakesTheSmallestLatency()
{
    PhasePlot plot;
    const FullCurveId total(FullCurveId::Net, 0, 0);
    plot.createCurves({total, FullCurveId(FullCurveId::Net, 1, 3)});
    plot.setCurveData(total, {1000.0}, {0.0});
    plot.setOutputCount(2);
    plot.setOutputLatency(0, 3.0);
    plot.setOutputLatency(1, 1.5);
    // A typed offset that automatic mode must replace: with latencies 3.0 and 1.5 the result is
    // 1.5, not 0.7.
    plot.control()->offsetBox()->setValue(0.7);
    // The click goes to the left edge, where the check mark is drawn. The default position, the
    // middle of the widget, can lie outside the area that reacts if the box is wider than its
    // text.
    QTest::mouseClick(plot.control()->latencyBox(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(plot.control()->isAutoPhase());
    QCOMPARE(plot.phaseOffset(), 1.5);
    QVERIFY(!plot.control()->offsetBox()->isEnabled());
    plot.setOutputLatency(0, 1.0);
    QCOMPARE(plot.phaseOffset(), 1.0);
    // With no output to take a latency from, the offset stays as it is.
    plot.setOutputCount(0);
    QCOMPARE(plot.phaseOffset(), 1.0);
    // An output's total contributes its own output alone.
    plot.setCurveData(total, {}, {});
    // The input total was emptied just before, so only output 3 counts. Its latency of 2.5 applies
    // although the output count is 0 and the other outputs have smaller values.
    plot.setCurveData(FullCurveId(FullCurveId::Net, 1, 3), {1000.0}, {0.0});
    plot.setOutputLatency(3, 2.5);
    QCOMPARE(plot.phaseOffset(), 2.5);
    QTest::mouseClick(plot.control()->latencyBox(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(plot.control()->offsetBox()->isEnabled());
    // Leaving automatic mode keeps the last offset and only unlocks the box, so the curve doesn't
    // jump.
    QCOMPARE(plot.phaseOffset(), 2.5);
}

void TestResponsePlots::hiddenTotalCurveStaysHidden()
{
    PhasePlot plot;
    const FullCurveId total(FullCurveId::Net, 1, 0);
    plot.createCurves({total});
    plot.setCurveData(total, {1000.0}, {0.0});
    plot.applyShowState({});
    // A new offset redraws the totals, and that redraw must not bring a hidden curve back.
    plot.setPhaseOffset(0.5);
    QVERIFY(!plot.isCurveShown(total));
    // Shown again, it is drawn from fresh data only.
    plot.applyShowState({total});
    plot.setCurveData(total, {1000.0}, {10.0});
    // 0.5 ms at 1 kHz is half a period: 10 + 180 = 190, drawn as -170. The offset set while the
    // curve was hidden is therefore applied to the fresh data.
    QCOMPARE(plotCurveY(plot.curve(total)), QVector<double>{-170.0});
}

void TestResponsePlots::firPlotTimeAxisAndWindow()
{
    FakeCurveSimulation sim;
    sim.routing = {{0, {0}}};
    const FullCurveId fir(FullCurveId::Fir, 1, 0);
    sim.addCurve(FullCurveId(FullCurveId::Net, 0, 0), {3});
    sim.addCurve(fir, {2});
    // release() passes the filter on to the shared pointer, which is its only owner until the
    // simulation gets a copy of that pointer.
    auto filter = std::shared_ptr<Pxa::FirFilter>(
        Pxa::makeFirFilter(arma::fvec{1.0f, 0.5f, 0.25f, 0.0f}, Pxa::SpectrumGrid::standard(), true).release());
    filter->setWindow(arma::fvec{0.2f, 1.0f, 1.0f, 0.2f});
    sim.firs.insert(fir, filter);
    // The first value, 0.002 s, is where the first tap lies, at 2.0 ms on the axis. The rate of
    // 48000 Hz sets the spacing of 1000 / 48000, about 0.0208 ms.
    sim.timings.insert(0, Pxl::DelayInSeconds{0.002, 20.0, 48000.0});
    PlotGroup group(&sim, nullptr, nullptr);
    group.control()->setShowState({fir});
    const CurvePlotCurve *taps = group.firPlot()->curve(fir);
    const CurvePlotCurve *window = group.firPlot()->windowCurve(fir);
    QVERIFY(taps->isVisible());
    QVERIFY(window->isVisible());
    const QVector<double> x = plotCurveX(taps);
    QCOMPARE(x.size(), 4);
    QCOMPARE(x[0], 2.0);
    QVERIFY(std::abs(x[1] - (2.0 + 1000.0 / 48000.0)) < 1e-12);
    QCOMPARE(plotCurveY(taps), (QVector<double>{1.0, 0.5, 0.25, 0.0}));
    QCOMPARE(plotCurveX(window), x);
    // The window was given in float, and 0.2f widened to double isn't 0.2. The difference is
    // larger than QCOMPARE tolerates for doubles.
    QCOMPARE(plotCurveY(window)[0], double(0.2f));
    group.control()->setShowState({});
    QVERIFY(!taps->isVisible());
    QVERIFY(!window->isVisible());
}

void TestResponsePlots::filterCurvesUseTheGainAxis()
{
    FakeCurveSimulation sim;
    PlotGroup group(&sim, nullptr, nullptr);
    for (int type : {0, 2, 3, 4, 5, 6, 8, 9}) {
        // Types 6, 8 and 9 are made with side 0, the others with side 1.
        const FullCurveId id(type, type == 6 || type >= 8 ? 0 : 1, 0);
        const bool filter = id.isFilterCurve();
        const CurvePlotCurve *amplitude = group.amplitudePlot()->curve(id);
        // In the amplitude plot a filter curve uses the right axis and is filled, while the others
        // use the left axis without a fill. Phase and group delay make no such distinction.
        QCOMPARE(amplitude->yAxis(), filter ? QwtPlot::yRight : QwtPlot::yLeft);
        QCOMPARE(amplitude->brush().style() != Qt::NoBrush, filter);
        for (PlotGroupPlot *plot : {static_cast<PlotGroupPlot *>(group.phasePlot()),
                                    static_cast<PlotGroupPlot *>(group.groupDelayPlot())}) {
            QCOMPARE(plot->curve(id)->yAxis(), int(QwtPlot::yLeft));
            QCOMPARE(plot->curve(id)->brush().style(), Qt::NoBrush);
        }
    }
    QVERIFY(group.amplitudePlot()->axisEnabled(QwtPlot::yRight));
    QVERIFY(!group.groupDelayPlot()->axisEnabled(QwtPlot::yRight));
}

void TestResponsePlots::emptyDataHidesACurve()
{
    EqPlot plot(nullptr);
    const FullCurveId id(FullCurveId::Net, 1, 2);
    plot.createCurves({id});
    plot.applyShowState({});
    // Three frequencies but two values: the shorter list decides, so two points are drawn and the
    // third frequency is dropped.
    plot.setCurveData(id, {100.0, 200.0, 300.0}, {90.0, 91.0});
    QVERIFY(plot.isCurveShown(id));
    QCOMPARE(plot.curve(id)->dataSize(), size_t(2));
    plot.setCurveData(id, {}, {});
    QVERIFY(!plot.isCurveShown(id));
    plot.setCurveData(id, {100.0}, {90.0});
    QVERIFY(plot.isCurveShown(id));
}

void TestResponsePlots::trackerTexts()
{
    FirCoeffPlot fir;
    EqPlot amplitude(nullptr);
    const QList<CurvePlotPicker *> firPickers = fir.canvas()->findChildren<CurvePlotPicker *>();
    const QList<CurvePlotPicker *> eqPickers = amplitude.canvas()->findChildren<CurvePlotPicker *>();
    QCOMPARE(firPickers.size(), 1);
    QCOMPARE(eqPickers.size(), 1);
    // Time is rounded to one decimal and the coefficient to two: 1.234 becomes 1.2 and -0.4567
    // becomes -0.46. In the amplitude plot 1234.4 becomes 1234 Hz and 93.24 becomes 93.2 dB.
    QCOMPARE(firPickers[0]->trackerTextF(QPointF(1.234, -0.4567)).text(), QStringLiteral("1.2 ms\n-0.46"));
    QCOMPARE(eqPickers[0]->trackerTextF(QPointF(1234.4, 93.24)).text(), QStringLiteral("1234 Hz\n93.2 dB"));
    QCOMPARE(firPickers[0]->trackerMode(), QwtPicker::AlwaysOn);
}

void TestResponsePlots::frequencyRangeFollowsTheSampleRate()
{
    FakeCurveSimulation sim;
    PlotGroup group(&sim, nullptr, nullptr);
    const QList<PlotGroupPlot *> plots{group.amplitudePlot(), group.phasePlot(), group.groupDelayPlot()};
    QComboBox *range = group.control()->rangeSelector();
    QCOMPARE(range->itemText(0), QStringLiteral("20 Hz .. 20 kHz"));
    // The second entry reaches up to half the sample rate: 24000 Hz at first, and 48000 Hz once
    // the rate is 96000.
    range->setCurrentIndex(1);
    for (PlotGroupPlot *plot : plots)
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), 24000.0);
    sim.rate = 96000.0;
    // Assigning the rate tells nobody, so the signal is sent by hand to make the plots read it
    // again.
    emit sim.samplerateChanged();
    for (PlotGroupPlot *plot : plots) {
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 20.0);
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), 48000.0);
    }
    range->setCurrentIndex(0);
    QCOMPARE(group.amplitudePlot()->axisScaleDiv(QwtPlot::xBottom).upperBound(), 20000.0);
    // The FIR plot keeps its time axis.
    QVERIFY(group.firPlot()->axisAutoScale(QwtPlot::xBottom));
}

void TestResponsePlots::axisEditsAreStoredOnce()
{
    DesignerPlotRig rig;
    Pxl::ProjectSettings *settings = rig.database->projectSettings();
    EqPlot plot(settings);
    plot.loadRange();
    QCOMPARE(plot.axisInterval(QwtPlot::yLeft).minValue(), 70.0);
    QCOMPARE(plot.axisInterval(QwtPlot::yLeft).maxValue(), 130.0);
    // Created after loadRange(), so that it counts only what the edits write.
    QSignalSpy written(settings, &Pxa::SqlSingeltonTable::somethingChanged);
    // Three quick edits of the axis boxes.
    plot.axisAdjuster()->showEditors(true);
    plot.axisAdjuster()->lowerBox()->setValue(55.0);
    plot.axisAdjuster()->lowerBox()->setValue(50.0);
    plot.axisAdjuster()->upperBox()->setValue(110.0);
    // The left range is now 50 to 110, a span of 60. The gain axis shows the same span centred on
    // zero, -30 to 30.
    QCOMPARE(plot.axisInterval(QwtPlot::yRight).minValue(), -30.0);
    QCOMPARE(plot.axisInterval(QwtPlot::yRight).maxValue(), 30.0);
    QCOMPARE(written.count(), 0);
    QTRY_VERIFY(!plot.isStorePending());
    // One write for each end of the range, the lower first. The value 55, replaced by 50 before
    // the store ran, never reaches the settings.
    QCOMPARE(written.count(), 2);
    QCOMPARE(written[0][0].toString(), QStringLiteral("spl_range_lo"));
    QCOMPARE(written[1][0].toString(), QStringLiteral("spl_range_hi"));
    QCOMPARE(settings->value(QStringLiteral("spl_range_lo")).toDouble(), 50.0);
    QCOMPARE(settings->value(QStringLiteral("spl_range_hi")).toDouble(), 110.0);

    GroupDelayPlot delays(settings);
    delays.loadRange();
    QCOMPARE(delays.axisInterval(QwtPlot::yLeft).maxValue(), 10.0);
    written.clear();
    delays.axisAdjuster()->showEditors(true);
    delays.axisAdjuster()->upperBox()->setValue(4.5);
    QTRY_VERIFY(!delays.isStorePending());
    // Only the upper end was edited, so the unchanged lower end causes no write.
    QCOMPARE(written.count(), 1);
    QCOMPARE(settings->value(QStringLiteral("group_delay_range_hi")).toDouble(), 4.5);
}

void TestResponsePlots::loadingAProjectDropsAPendingStore()
{
    DesignerPlotRig rig;
    Pxl::ProjectSettings *settings = rig.database->projectSettings();
    QVERIFY(settings->setValue(QStringLiteral("spl_range_lo"), 70.0));
    QVERIFY(settings->setValue(QStringLiteral("spl_range_hi"), 130.0));
    const QString saved = rig.folder.filePath(QStringLiteral("saved.hyp"));
    QVERIFY(rig.database->saveTo(saved));
    // The database moves on to 60 and 120 after the save, so finding 70 and 130 later can only
    // come from loading the saved project.
    QVERIFY(settings->setValue(QStringLiteral("spl_range_lo"), 60.0));
    QVERIFY(settings->setValue(QStringLiteral("spl_range_hi"), 120.0));

    PlotGroup group(rig.simulation.get(), rig.database.get(), nullptr);
    EqPlot *plot = group.amplitudePlot();
    plot->axisAdjuster()->showEditors(true);
    plot->axisAdjuster()->lowerBox()->setValue(40.0);
    // The edit to 40 is waiting to be stored and belongs to the old project. If it ran after the
    // load, it would overwrite the new project's range.
    QVERIFY(plot->isStorePending());
    QSignalSpy written(settings, &Pxa::SqlSingeltonTable::somethingChanged);
    QVERIFY(rig.database->loadProject(saved));
    // Takes the ranges from the loaded project and drops the waiting store. It must follow
    // loadProject(), or the plots would read the old values.
    group.reloadSettings();
    QVERIFY(!plot->isStorePending());
    QCOMPARE(plot->axisInterval(QwtPlot::yLeft).minValue(), 70.0);
    QCOMPARE(plot->axisInterval(QwtPlot::yLeft).maxValue(), 130.0);
    QTRY_COMPARE(settings->value(QStringLiteral("spl_range_lo")).toDouble(), 70.0);
    // Neither the load nor the dropped store has reported a change of a setting.
    QCOMPARE(written.count(), 0);
}

HALCYRA_WIDGET_TEST_MAIN(TestResponsePlots)
#include "tst_responseplots.moc"
