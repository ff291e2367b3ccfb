// The designer's plot group end to end against the real signal-flow
// simulation (input 0 feeds outputs 0 and 1, input 1 outputs 2 and 3): which
// curves are offered and shown, the busy state around recomputations, and
// the result forms through a fake simulation.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <complex>

#include "common/containers/accordeonwidget.h"
#include "common/containers/extendedbusyanimation.h"
#include "common/plots/curveplotcurve.h"
#include "common/tables/windowstylesheets.h"
#include "designer/plots/eqplot.h"
#include "designer/plots/extracurvepicker.h"
#include "designer/plots/fircoeffplot.h"
#include "designer/plots/groupdelayplot.h"
#include "designer/plots/phaseplot.h"
#include "designer/plots/plotgroup.h"
#include "designer/plots/plotgroupcontrol.h"
#include "pxa/dsp/responsecurves.h"
#include "pxl/core/metatypes.h"
#include "support/designerplotrig.h"
#include "support/fakecurvesimulation.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

#include <qwt_plot_item.h>

using Pxl::FullCurveId;

namespace {

using CurveSet = QSet<FullCurveId>;

QStringList groupCheckBoxTexts(const PlotGroup &group)
{
    QStringList texts;
    for (const QCheckBox *box : group.control()->curveBoxes())
        texts << QStringLiteral("%1 %2").arg(box->property("curveId").value<FullCurveId>().toString(), box->text());
    return texts;
}

QCheckBox *groupBox(const PlotGroup &group, const FullCurveId &id)
{
    return group.findChild<QCheckBox *>(
        QStringLiteral("curveBox_%1_%2_%3").arg(id.type()).arg(id.side()).arg(id.index()));
}

// Clicks a curve's box as a user would, once the group takes input again.
void groupClick(const PlotGroup &group, const FullCurveId &id)
{
    QVERIFY(QTest::qWaitFor([&]() { return group.isEnabled(); }, 30000));
    QCheckBox *box = groupBox(group, id);
    QVERIFY2(box, qPrintable(id.toString()));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

bool groupWaitIdle(PlotGroup &group, QSignalSpy &completed)
{
    return QTest::qWaitFor([&]() { return completed.count() > 0 && !group.isBusy(); }, 30000);
}

// Shows the group at 1000 x 800 and waits for its first computation to end.
bool groupShownIdle(PlotGroup &group, QSignalSpy &completed)
{
    group.resize(1000, 800);
    group.show();
    return QTest::qWaitForWindowExposed(&group) && groupWaitIdle(group, completed);
}

const FullCurveId kNetIn0(FullCurveId::Net, 0, 0);

// A flat response of the given gain at 100 log-spaced frequencies.
Pxa::SampledCurve groupFlatResponse(double gain)
{
    Pxa::SampledCurve curve;
    for (int k = 0; k < 100; ++k) {
        curve.frequencies << 20.0 * std::pow(1000.0, k / 99.0);
        curve.values << std::complex<double>(gain, 0.0);
    }
    return curve;
}

// An invisible plot item that counts how often its plot draws its items.
class GroupDrawProbe : public QwtPlotItem
{
public:
    void draw(QPainter *, const QwtScaleMap &, const QwtScaleMap &, const QRectF &) const override { ++draws; }
    mutable int draws = 0;
};

} // namespace

class TestPlotGroup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void startsWithTheTotalOfTheFirstInput();
    void switchingInputsCarriesInputCurvesOver();
    void routingChangeRebuildsTheList();
    void eqEditKeepsTheGroupBusyUntilComplete();
    void withoutInputEqNoEqCurvesAreOffered();
    void resultTypesThreeAndFour();
    void channelsBeyondThePlotsAreNotOffered();
    void inputWithoutOutputsListsItsCurvesOnly();
    void outputHeadersAreEscaped();
    void lastResultEndsTheBusyStateInItsTurn();
    void busyOverlayOnlyAfterItsDelay();
    void thinnedCurvesKeepTheSpectrumsValues();
    void narrowBellIsDrawnAtItsDepth_data();
    void narrowBellIsDrawnAtItsDepth();
    void curvesThatFailedShowTheirError();
    void screenshots();
};

void TestPlotGroup::startsWithTheTotalOfTheFirstInput()
{
    DesignerPlotRig rig;
    PlotGroup group(rig.simulation.get(), rig.database.get(), &rig.selectedInput);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    QCOMPARE(group.shownCurves(), CurveSet{kNetIn0});
    QCOMPARE(group.control()->showState(), CurveSet{kNetIn0});
    QVERIFY(groupWaitIdle(group, completed));
    QVERIFY(group.isEnabled());
    QVERIFY(!group.busyOverlay()->isVisible());
    QCOMPARE(group.busyOverlay()->styleSheet(), PxaGui::WindowStyleSheets::overlay());
    QVERIFY(group.allShownCurvesComplete());
    for (const QCheckBox *box : group.control()->curveBoxes())
        QCOMPARE(box->isChecked(), box->property("curveId").value<FullCurveId>() == kNetIn0);
    // The input's curves first, then each output's, the most recent first.
    QCOMPARE(groupCheckBoxTexts(group),
             (QStringList{"FullCurveId(Net, Input, 0) Total", "FullCurveId(9, Input, 0) Room EQ",
                          "FullCurveId(8, Input, 0) Master EQ", "FullCurveId(Sum, Input, 0) Total (w/o EQ)",
                          "FullCurveId(Net, Output, 0) Total", "FullCurveId(NetFilter, Output, 0) Total Filter",
                          "FullCurveId(Fir, Output, 0) FIR + Delay", "FullCurveId(Iir, Output, 0) IIR + Ch. EQ",
                          "FullCurveId(Measurement, Output, 0) Measurement",
                          "FullCurveId(Net, Output, 1) Total", "FullCurveId(NetFilter, Output, 1) Total Filter",
                          "FullCurveId(Fir, Output, 1) FIR + Delay", "FullCurveId(Iir, Output, 1) IIR + Ch. EQ",
                          "FullCurveId(Measurement, Output, 1) Measurement"}));
    QCOMPARE(group.control()->outputHeaders().size(), 2);
    QVERIFY(group.amplitudePlot()->isCurveShown(kNetIn0));
}

void TestPlotGroup::switchingInputsCarriesInputCurvesOver()
{
    DesignerPlotRig rig;
    PlotGroup group(rig.simulation.get(), rig.database.get(), &rig.selectedInput);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    QVERIFY(groupWaitIdle(group, completed));
    groupClick(group, FullCurveId(FullCurveId::RoomEq, 0, 0));
    groupClick(group, FullCurveId(FullCurveId::Fir, 1, 1));
    QCOMPARE(group.shownCurves(),
             (CurveSet{kNetIn0, FullCurveId(FullCurveId::RoomEq, 0, 0), FullCurveId(FullCurveId::Fir, 1, 1)}));

    // The follow button takes the designer window's input.
    QVERIFY(groupWaitIdle(group, completed));
    QTest::mouseClick(group.control()->followButton(), Qt::LeftButton);
    rig.selectedInput.select(1);
    QCOMPARE(group.control()->currentInput(), 1);
    QCOMPARE(group.shownCurves(), (CurveSet{FullCurveId(FullCurveId::Net, 0, 1), FullCurveId(FullCurveId::RoomEq, 0, 1)}));
    QVERIFY(groupBox(group, FullCurveId(FullCurveId::Fir, 1, 2)));
    QVERIFY(!groupBox(group, FullCurveId(FullCurveId::Fir, 1, 1)));
    QVERIFY(!group.firPlot()->isCurveShown(FullCurveId(FullCurveId::Fir, 1, 1)));
    QCOMPARE(group.phasePlot()->outputCount(), 2);
    // A page without an input selection changes nothing.
    rig.selectedInput.select(-1);
    QCOMPARE(group.control()->currentInput(), 1);
    completed.clear();
    QVERIFY(groupWaitIdle(group, completed));
    QVERIFY(group.amplitudePlot()->isCurveShown(FullCurveId(FullCurveId::RoomEq, 0, 1)));
}

void TestPlotGroup::routingChangeRebuildsTheList()
{
    DesignerPlotRig rig;
    PlotGroup group(rig.simulation.get(), rig.database.get(), &rig.selectedInput);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    QVERIFY(groupWaitIdle(group, completed));
    groupClick(group, FullCurveId(FullCurveId::Net, 1, 0));
    groupClick(group, FullCurveId(FullCurveId::Net, 1, 1));
    // Output 1 now listens to input 1.
    QVERIFY(rig.preset->setValue(Pxa::TIAddr{"device", "output", 1, "inputtype"}, 1));
    QTRY_VERIFY(!groupBox(group, FullCurveId(FullCurveId::Net, 1, 1)));
    QVERIFY(groupBox(group, FullCurveId(FullCurveId::Net, 1, 0)));
    QCOMPARE(group.control()->outputHeaders().size(), 1);
    QCOMPARE(group.shownCurves(), (CurveSet{kNetIn0, FullCurveId(FullCurveId::Net, 1, 0)}));
    QCOMPARE(group.phasePlot()->outputCount(), 1);
    completed.clear();
    QVERIFY(groupWaitIdle(group, completed));
    QVERIFY(!group.amplitudePlot()->isCurveShown(FullCurveId(FullCurveId::Net, 1, 1)));
}

void TestPlotGroup::eqEditKeepsTheGroupBusyUntilComplete()
{
    DesignerPlotRig rig;
    rig.addInputEqs(0, 1, 1);
    PlotGroup group(rig.simulation.get(), rig.database.get(), &rig.selectedInput);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    QVERIFY(groupWaitIdle(group, completed));
    groupClick(group, FullCurveId(FullCurveId::Net, 1, 0));
    groupClick(group, FullCurveId(FullCurveId::MasterEq, 0, 0));
    QVERIFY(groupWaitIdle(group, completed));
    group.show();

    completed.clear();
    QVERIFY(rig.preset->setValue(Pxa::TIAddr{"device", "input", 0, "eq", 0, "gain"}, -6.0));
    QTRY_VERIFY(group.isBusy());
    // Busy at once, but neither greyed out nor covered before the overlay's
    // delay has passed.
    QVERIFY(!group.busyOverlay()->isVisible());
    QVERIFY(group.isEnabled());
    QCOMPARE(completed.count(), 0);
    QVERIFY(completed.wait(30000));
    QVERIFY(group.allShownCurvesComplete());
    QVERIFY(!group.busyOverlay()->isVisible());
    QVERIFY(group.isEnabled());
    // Once, when the last shown curve completed.
    QTRY_VERIFY(rig.simulation->isComplete(FullCurveId(FullCurveId::Net, 0, 0)));
    QCOMPARE(completed.count(), 1);
}

void TestPlotGroup::withoutInputEqNoEqCurvesAreOffered()
{
    FakeCurveSimulation sim;
    sim.inputEq = false;
    sim.routing = {{0, {0}}};
    PlotGroup group(&sim, nullptr, nullptr);
    QCOMPARE(groupCheckBoxTexts(group),
             (QStringList{"FullCurveId(Net, Input, 0) Total", "FullCurveId(Net, Output, 0) Total",
                          "FullCurveId(Fir, Output, 0) FIR + Delay", "FullCurveId(Measurement, Output, 0) Measurement"}));
}

void TestPlotGroup::resultTypesThreeAndFour()
{
    FakeCurveSimulation sim;
    sim.routing = {{0, {0}}};
    const FullCurveId fir(FullCurveId::Fir, 1, 0);
    sim.addCurve(kNetIn0, {4});
    sim.addCurve(fir, {3});
    PlotGroup group(&sim, nullptr, nullptr);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    // Type 4 reads as not complete: asked again, and the group stays busy.
    QVERIFY(!sim.recomputeRequests.isEmpty());
    QVERIFY(!sim.recomputeRequests.contains(fir));
    QVERIFY(group.isBusy());
    sim.recomputeRequests.clear();
    sim.completeCurve(kNetIn0);
    QCOMPARE(sim.recomputeRequests, QList<FullCurveId>{kNetIn0});
    QVERIFY(group.isBusy());
    QCoreApplication::processEvents();
    QCOMPARE(completed.count(), 0);

    // Type 3 draws nothing, and the completeness check still runs.
    sim.resultTypes[kNetIn0] = {3};
    sim.completeCurve(kNetIn0);
    QVERIFY(!group.isBusy());
    QTRY_COMPARE(completed.count(), 1);
    groupClick(group, fir);
    QTRY_COMPARE(completed.count(), 2);
    QVERIFY(!group.isBusy());
    QVERIFY(!group.amplitudePlot()->isCurveShown(fir) || group.amplitudePlot()->curve(fir)->dataSize() == 0);
    QCOMPARE(group.firPlot()->curve(fir)->dataSize(), size_t(0));
    // Results of hidden curves are not read.
    const int requests = sim.recomputeRequests.size();
    sim.invalidateCurve(FullCurveId(FullCurveId::Net, 1, 0));
    QCOMPARE(sim.recomputeRequests.size(), requests);
    QVERIFY(!group.isBusy());
}

void TestPlotGroup::channelsBeyondThePlotsAreNotOffered()
{
    FakeCurveSimulation sim;
    sim.routing = {{0, {1, 7}}};
    PlotGroup group(&sim, nullptr, nullptr);
    QCOMPARE(group.control()->outputHeaders().size(), 1);
    QVERIFY(groupBox(group, FullCurveId(FullCurveId::Net, 1, 1)));
    QVERIFY(!groupBox(group, FullCurveId(FullCurveId::Net, 1, 7)));
    QCOMPARE(group.phasePlot()->outputCount(), 1);
    // Data for a curve the plots lack is dropped with a debug line.
    group.amplitudePlot()->setCurveData(FullCurveId(FullCurveId::Net, 1, 7), {100.0}, {90.0});
    group.phasePlot()->setCurveData(FullCurveId(FullCurveId::Net, 1, 7), {100.0}, {90.0});
    group.firPlot()->setWindowCurve(FullCurveId(FullCurveId::Fir, 1, 7), {1.0}, {1.0});
    QVERIFY(!group.amplitudePlot()->curve(FullCurveId(FullCurveId::Net, 1, 7)));
}

void TestPlotGroup::inputWithoutOutputsListsItsCurvesOnly()
{
    DesignerPlotRig rig({0, 1}, {0, 0});
    PlotGroup group(rig.simulation.get(), rig.database.get(), &rig.selectedInput);
    QCOMPARE(group.phasePlot()->outputCount(), 2);
    group.control()->inputSelector()->setCurrentIndex(1);
    QCOMPARE(group.control()->outputHeaders().size(), 0);
    QCOMPARE(group.phasePlot()->outputCount(), 0);
    for (const QCheckBox *box : group.control()->curveBoxes())
        QCOMPARE(box->property("curveId").value<FullCurveId>().side(), int(FullCurveId::InputSide));
    QCOMPARE(group.shownCurves(), CurveSet{FullCurveId(FullCurveId::Net, 0, 1)});
}

void TestPlotGroup::outputHeadersAreEscaped()
{
    FakeCurveSimulation sim;
    sim.routing = {{0, {0, 1}}};
    sim.names = {{0, QStringLiteral("<b>Woofer</b> & co")}, {1, QStringLiteral("Tweeter")}};
    sim.muted = {1};
    PlotGroup group(&sim, nullptr, nullptr);
    const QList<QLabel *> headers = group.control()->outputHeaders();
    QCOMPARE(headers.size(), 2);
    QCOMPARE(headers[0]->text(), QStringLiteral("<h3><img src=\"://resources/mono/speaker32.png\" width=\"16\" "
                                                "height=\"16\"/>&nbsp;&lt;b&gt;Woofer&lt;/b&gt; &amp; co</h3>"));
    QCOMPARE(headers[0]->toolTip(), QStringLiteral("Select curves to be shown for <b>Woofer</b> & co"));
    QCOMPARE(headers[1]->styleSheet(), QStringLiteral("color: #056a8c;"));
    QCOMPARE(headers[1]->toolTip(), QStringLiteral("Tweeter is muted"));
    QVERIFY(headers[1]->text().contains(QStringLiteral("speakermute32.png")));
    // More headers than pairs: the rest get an empty name.
    group.control()->setOutputInfo({});
    QCOMPARE(headers[1]->toolTip(), QStringLiteral("Select curves to be shown for "));
    QVERIFY(QFile::exists(QStringLiteral("://resources/mono/speaker32.png")));
    QVERIFY(QFile::exists(QStringLiteral("://resources/mono/speakermute32.png")));
    QVERIFY(QFile::exists(QStringLiteral("://resources/mono/circleleft32.png")));
}

void TestPlotGroup::lastResultEndsTheBusyStateInItsTurn()
{
    FakeCurveSimulation sim;
    sim.routing = {{0, {0}}};
    const FullCurveId netOut(FullCurveId::Net, 1, 0);
    const FullCurveId filterOut(FullCurveId::NetFilter, 1, 0);
    for (const FullCurveId &id : {kNetIn0, netOut, filterOut}) {
        sim.addCurve(id, {1});
        sim.filterResponses.insert(id, groupFlatResponse(1.0));
    }
    PlotGroup group(&sim, nullptr, nullptr);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    QVERIFY(groupShownIdle(group, completed));
    groupClick(group, netOut);
    groupClick(group, filterOut);
    QCOMPARE(group.shownCurves(), (CurveSet{kNetIn0, netOut, filterOut}));
    completed.clear();
    QVERIFY(groupWaitIdle(group, completed));
    GroupDrawProbe amplitudeProbe, delayProbe;
    amplitudeProbe.attach(group.amplitudePlot());
    delayProbe.attach(group.groupDelayPlot());
    group.amplitudePlot()->replot();
    group.groupDelayPlot()->replot();
    QTRY_VERIFY(amplitudeProbe.draws > 0 && delayProbe.draws > 0);

    // Three results in one turn after an edit: the last one enables the group
    // and announces the end before control returns to the event loop.
    amplitudeProbe.draws = delayProbe.draws = 0;
    completed.clear();
    for (const FullCurveId &id : {kNetIn0, netOut, filterOut})
        sim.invalidateCurve(id);
    QVERIFY(group.isBusy());
    QVERIFY(group.isEnabled());
    sim.filterResponses.insert(filterOut, groupFlatResponse(2.0));
    sim.completeCurve(kNetIn0);
    sim.completeCurve(netOut);
    QCOMPARE(completed.count(), 0);
    QVERIFY(group.isBusy());
    sim.completeCurve(filterOut);
    QCOMPARE(completed.count(), 1);
    QVERIFY(group.isEnabled());
    QVERIFY(!group.busyOverlay()->isVisible());
    // 20 log10(2) dB on the gain axis, at once.
    QVERIFY(std::abs(group.amplitudePlot()->curve(filterOut)->sample(0).y() - 20.0 * std::log10(2.0)) < 1e-9);
    // Each open plot draws once for the three results, in a later turn; the
    // end is not announced again.
    QTRY_VERIFY(amplitudeProbe.draws > 0 && delayProbe.draws > 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(amplitudeProbe.draws, 1);
    QCOMPARE(delayProbe.draws, 1);
    QCOMPARE(completed.count(), 1);
    SAVE_SCREENSHOT(&group, "designer_plotgroup_after_result_burst");

    // A change of the shown set and the last result of a recomputation in
    // one turn announce the end once.
    completed.clear();
    sim.invalidateCurve(kNetIn0);
    sim.invalidateCurve(netOut);
    sim.completeCurve(kNetIn0);
    group.control()->setShowState({kNetIn0, filterOut});
    QVERIFY(!group.isBusy());
    sim.invalidateCurve(kNetIn0);
    sim.completeCurve(kNetIn0);
    QVERIFY(!group.isBusy());
    QCOMPARE(completed.count(), 0);
    QTRY_COMPARE(completed.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(completed.count(), 1);
    amplitudeProbe.detach();
    delayProbe.detach();
}

// A bell of quality 0 and +1e6 dB on output 0 has no finite response: the
// output's curves and the input's total fail, and the group says so below
// the plots instead of drawing nothing without a word.
void TestPlotGroup::curvesThatFailedShowTheirError()
{
    DesignerPlotRig rig;
    PlotGroup group(rig.simulation.get(), rig.database.get(), &rig.selectedInput);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    group.resize(1100, 800);
    group.show();
    QVERIFY(groupWaitIdle(group, completed));
    QVERIFY(group.errorLabel()->isHidden());

    // Values beyond the editors' ranges, as a loaded preset may hold them.
    const Pxa::TIAddr out0{"device", "output", 0};
    completed.clear();
    rig.preset->setChildCount(out0, QStringLiteral("eq"), 1);
    Pxa::TreeItem *eq = rig.preset->item(Pxa::TIAddr{out0, "eq", 0});
    eq->setChildValue("active", true);
    eq->setChildValue("frequency", 1000.0);
    eq->setChildValue("quality", 0.0);
    eq->setChildValue("gain", 1e6);
    QVERIFY(groupWaitIdle(group, completed));
    groupClick(group, FullCurveId(FullCurveId::Iir, 1, 0));
    completed.clear();
    QVERIFY(groupWaitIdle(group, completed));
    QVERIFY(group.errorLabel()->isVisible());
    QCOMPARE(group.errorLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(group.errorLabel()->text(),
             QStringLiteral("Total of In 1 cannot be drawn: The result is not a finite number\n"
                            "IIR + Ch. EQ of Out 1 cannot be drawn: The result is not a finite number"));
    // Every line whole.
    QTRY_VERIFY(group.errorLabel()->height() >= group.errorLabel()->sizeHint().height());
    SAVE_SCREENSHOT(&group, "designer_plotgroup_failed_curves");

    // A finite bell again: the text goes.
    completed.clear();
    eq->setChildValue("quality", 1.0);
    eq->setChildValue("gain", 6.0);
    QVERIFY(groupWaitIdle(group, completed));
    QTRY_VERIFY(group.errorLabel()->isHidden());
}

// A recomputation that outlasts the delay greys the group out under the busy
// overlay until its last result; one that ends sooner never does.
void TestPlotGroup::busyOverlayOnlyAfterItsDelay()
{
    FakeCurveSimulation sim;
    sim.routing = {{0, {0}}};
    sim.addCurve(kNetIn0, {1});
    sim.filterResponses.insert(kNetIn0, groupFlatResponse(1.0));
    PlotGroup group(&sim, nullptr, nullptr);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    QVERIFY(groupShownIdle(group, completed));

    // Long: the overlay comes after the delay and goes with the last result.
    QElapsedTimer clock;
    clock.start();
    sim.invalidateCurve(kNetIn0);
    QVERIFY(group.isBusy());
    QVERIFY(group.isEnabled());
    QVERIFY(!group.busyOverlay()->isVisible());
    QTRY_VERIFY(group.busyOverlay()->isVisible());
    QVERIFY(clock.elapsed() >= PlotGroup::busyOverlayDelayMs);
    QVERIFY(!group.isEnabled());
    SAVE_SCREENSHOT(&group, "designer_plotgroup_busy");
    completed.clear();
    sim.completeCurve(kNetIn0);
    QCOMPARE(completed.count(), 1);
    QVERIFY(!group.isBusy());
    QVERIFY(group.isEnabled());
    QVERIFY(!group.busyOverlay()->isVisible());

    // Short: done within the delay, the group stays as it was, also after
    // the delay has passed.
    sim.invalidateCurve(kNetIn0);
    QVERIFY(group.isBusy());
    sim.completeCurve(kNetIn0);
    QVERIFY(!group.isBusy());
    QTimer pastTheDelay;
    pastTheDelay.setSingleShot(true);
    QSignalSpy passed(&pastTheDelay, &QTimer::timeout);
    pastTheDelay.start(2 * PlotGroup::busyOverlayDelayMs);
    QVERIFY(passed.wait(5000));
    QVERIFY(group.isEnabled());
    QVERIFY(!group.busyOverlay()->isVisible());
}

// An acoustic response is drawn thinned; every point drawn holds the value
// the whole spectrum's conversion gives at that frequency: level and phase
// (advanced by the grid's delay), and the group delay of the two neighbours.
void TestPlotGroup::thinnedCurvesKeepTheSpectrumsValues()
{
    Pxa::SampledResponse response;
    response.grid = Pxa::FrequencyGrid::withPoints(48000.0, 8193u);
    response.grid.delayMs = 1.5;
    response.values.set_size(8193);
    for (arma::uword k = 0; k < response.values.n_elem; ++k) {
        const double w = double(k) * response.grid.angularStep;
        const std::complex<double> v = std::polar(1.0 + 0.5 * std::sin(0.003 * double(k)), -w * 37.0 + std::cos(w));
        response.values[k] = std::complex<float>(float(v.real()), float(v.imag()));
    }
    FakeCurveSimulation sim;
    sim.routing = {{0, {0}}};
    sim.addCurve(kNetIn0, {0});
    sim.responses.insert(kNetIn0, response);
    PlotGroup group(&sim, nullptr, nullptr);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    QVERIFY(groupWaitIdle(group, completed));
    QVERIFY(group.shownCurves().contains(kNetIn0));

    const Pxa::LevelPhaseCurves whole = Pxa::responseToCurves(response.values, response.grid);
    const Pxa::GroupDelayCurve delays = Pxa::groupDelayCurve(whole.frequencies, whole.phases);
    QMap<double, int> at, delayAt;
    for (int k = 0; k < whole.frequencies.size(); ++k)
        at.insert(whole.frequencies[k], k);
    for (int k = 0; k < delays.frequencies.size(); ++k)
        delayAt.insert(delays.frequencies[k], k);
    const auto check = [](const QwtPlotCurve *curve, const QMap<double, int> &index, const QVector<double> &values,
                          double lastFrequency) {
        QVERIFY(curve && curve->dataSize() > 100 && curve->dataSize() < size_t(values.size()));
        for (size_t i = 0; i < curve->dataSize(); ++i) {
            const QPointF point = curve->sample(int(i));
            QVERIFY2(index.contains(point.x()), qPrintable(QString::number(point.x(), 'g', 17)));
            QCOMPARE(point.y(), values[index.value(point.x())]);
        }
        QCOMPARE(curve->sample(int(curve->dataSize() - 1)).x(), lastFrequency);
    };
    check(group.amplitudePlot()->curve(kNetIn0), at, whole.levels, whole.frequencies.last());
    check(group.phasePlot()->curve(kNetIn0), at, whole.phases, whole.frequencies.last());
    check(group.groupDelayPlot()->curve(kNetIn0), delayAt, delays.delaysMs, delays.frequencies.last());
}

// A master EQ bell of -12 dB at 1 kHz, narrower than the plot frequencies and
// the spectrum's grid are fine, is drawn at its depth: the EQ curve and the
// input's total both hold its centre and its band edges f1, f2 (f2 - f1 =
// f0 / Q, f1 f2 = f0^2), and at the centre the EQ curve reads the bell's gain
// and the total the flat measurement's 93.98 dB SPL (1 Pa re 20 uPa) plus that
// gain: the biquad, prewarped to its centre, has exactly its gain there.
void TestPlotGroup::narrowBellIsDrawnAtItsDepth_data()
{
    QTest::addColumn<double>("q");
    QTest::newRow("Q 300") << 300.0;
    QTest::newRow("Q 1000") << 1000.0;
}

void TestPlotGroup::narrowBellIsDrawnAtItsDepth()
{
    QFETCH(double, q);
    DesignerPlotRig rig({0}, {0});
    rig.addInputEqs(0, 1, 1);
    PlotGroup group(rig.simulation.get(), rig.database.get(), &rig.selectedInput);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    QVERIFY(groupShownIdle(group, completed));
    const FullCurveId master(FullCurveId::MasterEq, 0, 0);
    groupClick(group, master);
    QVERIFY(groupWaitIdle(group, completed));

    const Pxa::TIAddr band{"device", "input", 0, "eq", 0};
    QVERIFY(rig.preset->setValue(band.child(QStringLiteral("gain")), -12.0));
    QVERIFY(rig.preset->setValue(band.child(QStringLiteral("frequency")), 1000.0));
    QVERIFY(rig.preset->setValue(band.child(QStringLiteral("quality")), q));

    const double half = 1.0 / (2.0 * q);
    const double f1 = 1000.0 * (std::sqrt(1.0 + half * half) - half);
    const double f2 = 1000.0 * (std::sqrt(1.0 + half * half) + half);
    const double flatSpl = 20.0 * std::log10(1.0 / 2e-5);
    // The plotted level at f, or NaN when the curve has no point there.
    const auto levelAt = [&group](const FullCurveId &id, double f) {
        const QwtPlotCurve *curve = group.amplitudePlot()->curve(id);
        for (size_t i = 0; curve && i < curve->dataSize(); ++i) {
            if (std::abs(curve->sample(int(i)).x() - f) <= 1e-9 * f)
                return curve->sample(int(i)).y();
        }
        return std::nan("");
    };
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(levelAt(master, 1000.0) + 12.0) < 0.01, 30000);
    QVERIFY(groupWaitIdle(group, completed));
    for (const FullCurveId &id : {master, kNetIn0}) {
        const double expected = (id == master ? 0.0 : flatSpl) - 12.0;
        QVERIFY2(std::abs(levelAt(id, 1000.0) - expected) < 0.01,
                 qPrintable(QStringLiteral("%1 at 1 kHz: %2 dB, expected %3 dB")
                                .arg(id.toString()).arg(levelAt(id, 1000.0)).arg(expected)));
        for (double edge : {f1, f2}) {
            const double level = levelAt(id, edge);
            QVERIFY2(!std::isnan(level), qPrintable(QStringLiteral("%1: no point at %2 Hz").arg(id.toString()).arg(edge, 0, 'f', 4)));
            QVERIFY(level > expected && level < expected + 12.0);
        }
    }
    SAVE_SCREENSHOT(&group, QStringLiteral("plotgroup-narrow-bell-q%1").arg(q));
}

void TestPlotGroup::screenshots()
{
    DesignerPlotRig rig;
    rig.addInputEqs(0, 2, 1);
    rig.preset->item(Pxa::TIAddr{"device", "output", 0})->setChildValue("gain", -3.0);
    PlotGroup group(rig.simulation.get(), rig.database.get(), &rig.selectedInput);
    QSignalSpy completed(&group, &PlotGroup::curveComputationCompleted);
    group.resize(1400, 1000);
    for (QWidget *plot : {static_cast<QWidget *>(group.phasePlot()), static_cast<QWidget *>(group.firPlot())})
        group.accordion()->setItemExpanded(plot, true);
    group.show();
    QVERIFY(groupWaitIdle(group, completed));
    for (const FullCurveId &id : {FullCurveId(FullCurveId::MasterEq, 0, 0), FullCurveId(FullCurveId::RoomEq, 0, 0),
                                  FullCurveId(FullCurveId::Net, 1, 0), FullCurveId(FullCurveId::Iir, 1, 0),
                                  FullCurveId(FullCurveId::Fir, 1, 0), FullCurveId(FullCurveId::Net, 1, 1),
                                  FullCurveId(FullCurveId::NetFilter, 1, 1)})
        groupClick(group, id);
    completed.clear();
    QVERIFY(groupWaitIdle(group, completed));
    SAVE_SCREENSHOT(&group, "designer_plotgroup_input0_outputs01");
    SAVE_SCREENSHOT(group.amplitudePlot(), "designer_plotgroup_amplitude");
    SAVE_SCREENSHOT(group.phasePlot(), "designer_plotgroup_phase");
    SAVE_SCREENSHOT(group.groupDelayPlot(), "designer_plotgroup_groupdelay");
    SAVE_SCREENSHOT(group.firPlot(), "designer_plotgroup_fircoeffs");
    SAVE_SCREENSHOT(group.control(), "designer_plotgroup_curvepanel");
    // The busy overlay's picture is taken in busyOverlayOnlyAfterItsDelay,
    // where the recomputation outlasts the overlay's delay.
    completed.clear();
    QVERIFY(rig.preset->setValue(Pxa::TIAddr{"device", "input", 0, "eq", 0, "gain"}, 3.0));
    QVERIFY(groupWaitIdle(group, completed));
    SAVE_SCREENSHOT(&group, "designer_plotgroup_after_edit");
}

HALCYRA_WIDGET_TEST_MAIN(TestPlotGroup)
#include "tst_plotgroup.moc"
