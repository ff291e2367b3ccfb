/*
 * Builds a dialog of four Qwt plots and five read-only value fields and fills them from the
 * optimiser's stored result. The constructor makes the plots, rating curves and fields once;
 * updateAnalysis() hands them new samples and remakes the delay curves. It runs when the optimiser
 * reports a finished computation, when the dialog is shown with a result present, and when the
 * beam selector changes, while the element selector redraws just the FIR chart. The order of
 * m_ratingCurves ties the constructor to the update. The optimiser's destruction leads to
 * clearAnalysis().
 */
#include "scenario/beamsteering/mom2analyser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <qwt_column_symbol.h>
#include <qwt_plot.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_intervalcurve.h>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_engine.h>

#include "common/containers/contentscrollarea.h"
#include "common/plots/frequencyscaledraw.h"
#include "common/plots/plotfrequencygrid.h"
#include "common/plots/plotscales.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/screenfit.h"
#include "common/utils/uiscaler.h"
#include "pxl/scenario/beamsteeringalgomom.h"

namespace {

Q_LOGGING_CATEGORY(lcMomAnalyser, "halcyra.scenario.momanalyser")

QColor cycleColour(int i)
{
    // Without a style instance the hue advances by 47 degrees per index and wraps at 360: index 2
    // gives hue 94, index 8 gives 376 % 360 = 16.
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->colourCycleColour(i) : QColor::fromHsv((i * 47) % 360, 200, 230);
}

QPen itemPen(const QColor &colour, double width, Qt::PenStyle line = Qt::SolidLine)
{
    QPen pen(colour, width, line);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    return pen;
}

void setFrequencyAxis(QwtPlot *plot)
{
    // The plot takes ownership of the scale engine and the scale draw. Setting a fixed scale
    // division also turns autoscaling off for this axis, so new samples do not move the frequency
    // range.
    plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    plot->setAxisScaleDraw(QwtPlot::xBottom, new PxaGui::FrequencyScaleDraw);
    plot->setAxisScaleDiv(QwtPlot::xBottom, audioFrequencyScaleDiv());
    plot->setAxisTitle(QwtPlot::xBottom, Mom2Analyser::tr("Frequency [Hz]"));
}

QwtPlot *makePlot(QWidget *parent, const char *name)
{
    auto *plot = new QwtPlot(parent);
    plot->setObjectName(QLatin1String(name));
    return plot;
}

QDoubleSpinBox *valueField(QWidget *parent, const char *name, double minimum, double maximum)
{
    // The range matters although the user cannot type here: QDoubleSpinBox clamps what setValue()
    // is given to it and rounds to the two decimals, so a result outside the range would show as
    // the nearest limit.
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setDecimals(2);
    box->setRange(minimum, maximum);
    return box;
}

QwtPlotCurve *ratingCurve(QwtPlot *plot, const QString &title, const QPen &pen, bool inLegend)
{
    // Once attached, the curve belongs to the plot, which deletes it with its other items; callers
    // keep the pointer just to set samples.
    auto *curve = new QwtPlotCurve(title);
    curve->setPen(pen);
    curve->setRenderHint(QwtPlotItem::RenderAntialiased);
    curve->setItemAttribute(QwtPlotItem::Legend, inLegend);
    curve->attach(plot);
    return curve;
}

} // namespace

// The dialog does not own the optimiser and accepts null for it; the plots then stay empty. No
// result is read here, that waits for showEvent().
Mom2Analyser::Mom2Analyser(Pxl::BeamsteeringAlgoMom *optimizer, QWidget *parent)
    : QDialog(parent), m_optimizer(optimizer)
{
    setObjectName(QStringLiteral("Mom2Analyser"));
    setWindowTitle(tr("MOM 2 Analyser"));
    // The four plots and the values scroll where the screen has less room
    // than they ask for (a laptop screen, and at 125 % even a full HD one).
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("analyserContent"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PxaGui::ContentScrollArea(content, this));
    auto *grid = new QGridLayout(content);
    m_ratingPlot = makePlot(this, "ratingPlot");
    m_gaussAmpliPlot = makePlot(this, "gaussAmpliPlot");
    m_phaseShiftPlot = makePlot(this, "phaseShiftPlot");
    m_firCoeffPlot = makePlot(this, "firCoeffPlot");
    m_elementSelector = new QSpinBox(this);
    m_elementSelector->setObjectName(QStringLiteral("elementSelector"));
    m_beamSelector = new QSpinBox(this);
    m_beamSelector->setObjectName(QStringLiteral("beamSelector"));
    auto *values = new QFormLayout;
    values->setObjectName(QStringLiteral("formLayout"));
    // One line of the value form. The field member points at the class member to fill, so the loop
    // below both creates the spin box and stores it where updateAnalysis() and clearAnalysis()
    // find it.
    struct Row
    {
        const char *labelName;
        QString label;
        QDoubleSpinBox **field;
        const char *fieldName;
        double minimum;
        double maximum;
    };
    const Row rows[] = {
        {"volumeLabel", tr("Loudness"), &m_volume, "volumeDoubleSpinBox", -10000.0, 100000.0},
        {"differenceLabel", tr("Regularity"), &m_difference, "differenceDoubleSpinBox", 0.0, 10000.0},
        {"silenceLabel", tr("Silence"), &m_silence, "silenceDoubleSpinBox", -10000.0, 1000000.0},
        {"silenceLabel_2", tr("GO Score"), &m_goScore, "goScoreDoubleSpinBox", -10000.0, 100000.0},
        {"bTotalBLabel", tr("<b>Total</b>"), &m_total, "totalDoubleSpinBox", -10000.0, 100000.0},
    };
    for (const Row &row : rows) {
        auto *label = new QLabel(row.label, this);
        label->setObjectName(QLatin1String(row.labelName));
        *row.field = valueField(this, row.fieldName, row.minimum, row.maximum);
        values->addRow(label, *row.field);
    }
    grid->addWidget(m_ratingPlot, 0, 0);
    grid->addWidget(m_gaussAmpliPlot, 0, 1);
    grid->addWidget(m_elementSelector, 1, 0);
    grid->addWidget(m_beamSelector, 1, 1);
    grid->addWidget(m_firCoeffPlot, 2, 0);
    // The delay plot spans two grid rows, so it stands beside both the FIR chart and the value
    // form.
    grid->addWidget(m_phaseShiftPlot, 2, 1, 2, 1);
    grid->addLayout(values, 3, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    setFrequencyAxis(m_ratingPlot);
    m_ratingPlot->setAxisTitle(QwtPlot::yLeft, tr("Rating"));
    m_ratingPlot->setAxisScale(QwtPlot::yLeft, -10.0, 40.0);
    setFrequencyAxis(m_gaussAmpliPlot);
    m_gaussAmpliPlot->setAxisTitle(QwtPlot::yLeft, tr("xi"));
    m_gaussAmpliPlot->setAxisScale(QwtPlot::yLeft, -2.0, 2.0);
    setFrequencyAxis(m_phaseShiftPlot);
    m_phaseShiftPlot->setAxisTitle(QwtPlot::yLeft, tr("Delay [ms]"));
    m_phaseShiftPlot->setAxisScale(QwtPlot::yLeft, -3.0, 3.0);
    m_firCoeffPlot->setAxisTitle(QwtPlot::xBottom, tr("t [samples]"));
    m_firCoeffPlot->setAxisScale(QwtPlot::xBottom, 0.0, 512.0, 32.0);
    m_firCoeffPlot->setAxisTitle(QwtPlot::yLeft, tr("FIR Coeff"));
    m_firCoeffPlot->setAxisScale(QwtPlot::yLeft, -1.0, 1.0);
    for (QwtPlot *plot : {m_phaseShiftPlot, m_gaussAmpliPlot, m_ratingPlot, m_firCoeffPlot})
        addGrid(plot);

    const QColor white(Qt::white);
    // The order is fixed, since updateAnalysis() writes by index: 0 to 3 are the solid curves of
    // the FIR result, 4 to 7 the dashed trace of the optimiser. A dashed curve has the colour of
    // the solid one four places before it (5 matches 1), and for that reason stays out of the
    // legend.
    m_ratingCurves << ratingCurve(m_ratingPlot, tr("Loudness"), itemPen(cycleColour(0), 2), true)
                   << ratingCurve(m_ratingPlot, tr("Regularity"), itemPen(cycleColour(2), 2), true)
                   << ratingCurve(m_ratingPlot, tr("Silence"), itemPen(cycleColour(4), 2), true)
                   << ratingCurve(m_ratingPlot, tr("Total"), itemPen(white, 3), true)
                   << ratingCurve(m_ratingPlot, QString(), itemPen(cycleColour(0), 1, Qt::DashLine), false)
                   << ratingCurve(m_ratingPlot, QString(), itemPen(cycleColour(2), 1, Qt::DashLine), false)
                   << ratingCurve(m_ratingPlot, QString(), itemPen(cycleColour(4), 1, Qt::DashLine), false)
                   << ratingCurve(m_ratingPlot, QString(), itemPen(white, 2, Qt::DashLine), false);
    m_legend = new QwtPlotLegendItem;
    m_legend->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    m_legend->setRenderHint(QwtPlotItem::RenderAntialiased);
    m_legend->attach(m_ratingPlot);

    const QColor band(7, 74, 106);
    m_amplitudeBand = new QwtPlotIntervalCurve;
    m_amplitudeBand->setPen(itemPen(band, 0));
    QColor fill = band;
    fill.setAlpha(40);
    m_amplitudeBand->setBrush(fill);
    m_amplitudeBand->setRenderHint(QwtPlotItem::RenderAntialiased);
    m_amplitudeBand->attach(m_gaussAmpliPlot);

    // The chart takes ownership of its symbol and the plot that of the chart, so neither is
    // deleted by this class.
    m_firChart = new QwtPlotBarChart;
    auto *symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
    symbol->setFrameStyle(QwtColumnSymbol::NoFrame);
    GlobalStyleParams *style = GlobalStyleParams::instance();
    symbol->setPalette(QPalette(style ? style->meterLevelMid() : QColor(Qt::green)));
    m_firChart->setSymbol(symbol);
    m_firChart->setSpacing(0);
    m_firChart->setRenderHint(QwtPlotItem::RenderAntialiased);
    m_firChart->attach(m_firCoeffPlot);

    if (optimizer)
        connect(optimizer, &QObject::destroyed, this, &Mom2Analyser::clearAnalysis);
    // The selectors differ in cost: another element needs only its taps redrawn, another beam
    // needs the delay curves computed again. Neither selector is given a range here, so they keep
    // the QSpinBox default of 0 to 99 and updateAnalysis() has to check the beam against each
    // element.
    connect(m_elementSelector, qOverload<int>(&QSpinBox::valueChanged), this, &Mom2Analyser::updateFirPlot);
    connect(m_beamSelector, qOverload<int>(&QSpinBox::valueChanged), this, &Mom2Analyser::updateAnalysis);

    // Room for the vertical scroll bar beside the plots where they scroll.
    outer->activate();
    PxaGui::resizeWithinScreen(
        this, sizeHint() + QSize(QWidget::style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + PxaGui::px(8), 0));
}

Mom2Analyser::~Mom2Analyser() = default;

// The plot owns the grid; the list is kept so that setGridColor() can reach the grids of the four
// plots together.
void Mom2Analyser::addGrid(QwtPlot *plot)
{
    auto *grid = new QwtPlotGrid;
    grid->attach(plot);
    m_grids.append(grid);
}

QColor Mom2Analyser::gridColor() const
{
    // The first grid can stand for the others because setGridColor() gives them the same pen. With
    // no grid the colour returned is invalid.
    return m_grids.isEmpty() ? QColor() : m_grids.first()->majorPen().color();
}

void Mom2Analyser::setGridColor(const QColor &colour)
{
    // This form of setPen() sets the major and the minor lines alike; width 0 gives a hairline.
    for (QwtPlotGrid *grid : qAsConst(m_grids))
        grid->setPen(colour, 0, Qt::SolidLine);
}

QColor Mom2Analyser::fontColor() const
{
    return m_legend->textPen().color();
}

void Mom2Analyser::setFontColor(const QColor &colour)
{
    m_legend->setTextPen(QPen(colour));
}

QBrush Mom2Analyser::fontBackground() const
{
    return m_legend->backgroundBrush();
}

void Mom2Analyser::setFontBackground(const QBrush &brush)
{
    m_legend->setBackgroundBrush(brush);
}

// The divisor is the number of grid points, not the sum of the weights, so a constant input comes
// out below its own value. Fewer values than grid points act as if the rest were zero, and an
// empty grid gives 0.
double Mom2Analyser::cWeightedMean(const QVector<double> &values)
{
    const QVector<double> &grid = plotFrequencyGrid();
    const int n = grid.size();
    double sum = 0.0;
    for (int k = 0; k < n && k < values.size(); ++k) {
        const double f2 = grid[k] * grid[k];
        // The weight is near 1 in the middle of the range and falls off at both ends: at 1000 Hz
        // it is about 0.993, at 20.6 Hz the first factor halves it to about 0.5. A value of 10 at
        // 20.6 Hz thus adds about 5 to the sum.
        const double c = 12194.0 * 12194.0 * f2 / ((f2 + 20.6 * 20.6) * (f2 + 12194.0 * 12194.0));
        sum += values[k] * c;
    }
    return n > 0 ? sum / double(n) : 0.0;
}

// Touches only the dialog's own widgets and never the optimiser, because it runs from that
// object's destroyed signal. Deleting a delay curve also detaches it from its plot; the list is
// emptied at once so that no dangling pointers remain in it. The other items are kept and merely
// lose their samples.
void Mom2Analyser::clearAnalysis()
{
    qDeleteAll(m_delayCurves);
    m_delayCurves.clear();
    m_amplitudeBand->setSamples(QVector<QwtIntervalSample>());
    for (QwtPlotCurve *curve : qAsConst(m_ratingCurves))
        curve->setSamples(QVector<QPointF>());
    m_firChart->setSamples(QVector<double>());
    for (QDoubleSpinBox *box : {m_volume, m_difference, m_silence, m_goScore, m_total})
        box->setValue(0.0);
    for (QwtPlot *plot : {m_ratingPlot, m_gaussAmpliPlot, m_phaseShiftPlot, m_firCoeffPlot})
        plot->replot();
}

bool Mom2Analyser::hasResult() const
{
    // A result counts as present once the FIR result has stacks; the guarded pointer is tested
    // first, as it turns null when the optimiser is deleted.
    return m_optimizer && !m_optimizer->firResult().stacks.empty();
}

void Mom2Analyser::showEvent(QShowEvent *event)
{
    if (m_optimizer) {
        // A dialog can be shown again without having been closed in between. The unique connection
        // keeps such a show from adding a second link, which would run the whole update twice per
        // computation. A result that is already there is drawn at once instead of waiting for the
        // next signal.
        connect(m_optimizer.data(), &Pxl::BeamsteeringAlgoMom::computationFinished, this,
                &Mom2Analyser::updateAnalysis, Qt::UniqueConnection);
        if (hasResult())
            updateAnalysis();
    }
    QDialog::showEvent(event);
}

void Mom2Analyser::closeEvent(QCloseEvent *event)
{
    // Results stop here; the optimiser's end is still followed.
    if (m_optimizer)
        disconnect(m_optimizer.data(), &Pxl::BeamsteeringAlgoMom::computationFinished, this,
                   &Mom2Analyser::updateAnalysis);
    QDialog::closeEvent(event);
}

// Depends on the element selector alone, not on the beam. Without an optimiser the chart is
// emptied. The taps are given without positions, so the chart places them at 0, 1, 2 and so on,
// which is the sample number on the axis.
void Mom2Analyser::updateFirPlot()
{
    const QVector<double> taps =
        m_optimizer ? m_optimizer->channelFirTaps(m_elementSelector->value()) : QVector<double>();
    m_firChart->setSamples(taps);
    m_firCoeffPlot->replot();
}

// With no result this returns early and leaves the plots as they were; emptying them is the task
// of clearAnalysis(). It also serves as the slot of the beam selector, so it may run before any
// computation has finished.
void Mom2Analyser::updateAnalysis()
{
    if (!hasResult())
        return;
    qCDebug(lcMomAnalyser) << "Updating MOM analyser...";
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on each way out below, including the early return after the
    // events. Override cursors form a stack, so each set needs exactly one restore.
    const auto restore = qScopeGuard([] {
        QApplication::restoreOverrideCursor();
        qCDebug(lcMomAnalyser) << "Finished updating MOM analyser";
    });
    // Lets pending events through before the long work. User input is held back so that a selector
    // cannot be turned in the middle. This comes before any plot is touched: an update started
    // from these events finishes before this one begins to draw.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The events may have taken the optimiser away.
    if (!hasResult())
        return;
    // Counts only the runs that got past both checks, so a call without a result leaves
    // updateCount() unchanged.
    ++m_updates;
    const QVector<double> &frequencies = plotFrequencyGrid();
    const Pxl::BeamsteeringAlgoMom::OptimizerResult &result = m_optimizer->optimizerResult();

    // The number of curves follows the elements that have the chosen beam, so the curves are
    // remade rather than refilled.
    qDeleteAll(m_delayCurves);
    m_delayCurves.clear();
    const int beam = m_beamSelector->value();
    for (size_t i = 0; i < result.filters.size(); ++i) {
        const auto &element = result.filters[i];
        // Elements that are null or have no filter for this beam are skipped, so the list can be
        // shorter than the filters. The colour comes from the element index and not from the list
        // position, so an element keeps its colour when others drop out.
        if (!element || beam >= int(element->beams().size()))
            continue;
        const auto &filter = element->beams()[size_t(beam)];
        if (!filter)
            continue;
        auto *curve = new QwtPlotCurve;
        curve->setPen(itemPen(cycleColour(int(i)), 2));
        curve->setRenderHint(QwtPlotItem::RenderAntialiased);
        QVector<double> delays;
        delays.reserve(frequencies.size());
        // The factor 1000 turns seconds into the milliseconds of the axis: a delay of 0.0015 is
        // drawn at 1.5.
        for (double f : frequencies)
            delays.append(1000.0 * filter->delayAt(f));
        curve->setSamples(frequencies, delays);
        curve->attach(m_phaseShiftPlot);
        m_delayCurves.append(curve);
    }
    m_phaseShiftPlot->replot();

    QVector<QwtIntervalSample> band;
    // Width is the full extent around the centre: centre 0.5 and width 1 give the interval 0 to 1.
    // A width of 4 or more, as large as the whole axis from -2 to 2, gives no sample, and the band
    // then runs straight between the neighbouring frequencies.
    for (double f : frequencies) {
        const Pxl::BeamsteeringAlgoMom::AbstractAmplitudeProfile p = result.amplitudeProfile(f);
        if (p.width < 4.0)
            band.append(QwtIntervalSample(f, p.centre - 0.5 * p.width, p.centre + 0.5 * p.width));
    }
    m_amplitudeBand->setSamples(band);
    m_gaussAmpliPlot->replot();

    QVector<double> loudness, regularity, silence, total;
    const auto &rater = m_optimizer->firResult().score;
    // The rating function may be empty; a default score then stands in at each frequency, so the
    // four vectors keep the length of the grid that setSamples() pairs them with.
    for (double f : frequencies) {
        const Pxl::BeamsteeringAlgoMom::OptimizerScore s = rater ? rater(f) : Pxl::BeamsteeringAlgoMom::OptimizerScore{};
        loudness.append(s.loudness);
        regularity.append(s.uniformity);
        silence.append(s.silence);
        total.append(s.total);
    }
    m_ratingCurves[0]->setSamples(frequencies, loudness);
    m_ratingCurves[1]->setSamples(frequencies, regularity);
    m_ratingCurves[2]->setSamples(frequencies, silence);
    m_ratingCurves[3]->setSamples(frequencies, total);
    // The trace has its own frequencies, those of the optimiser's records, and not the plot grid.
    // The points are joined in the order of the records.
    QVector<double> traceF, traceL, traceR, traceS, traceT;
    for (const auto &record : result.scores) {
        traceF.append(record.frequency);
        traceL.append(record.score.loudness);
        traceR.append(record.score.uniformity);
        traceS.append(record.score.silence);
        traceT.append(record.score.total);
    }
    m_ratingCurves[4]->setSamples(traceF, traceL);
    m_ratingCurves[5]->setSamples(traceF, traceR);
    m_ratingCurves[6]->setSamples(traceF, traceS);
    m_ratingCurves[7]->setSamples(traceF, traceT);
    m_ratingPlot->replot();

    // The four means come from the solid curves computed above and not from the dashed trace. The
    // global score is taken from the optimiser unchanged, so it need not agree with the mean
    // total.
    m_volume->setValue(cWeightedMean(loudness));
    m_difference->setValue(cWeightedMean(regularity));
    m_silence->setValue(cWeightedMean(silence));
    m_total->setValue(cWeightedMean(total));
    m_goScore->setValue(result.globalValue);

    updateFirPlot();
}
