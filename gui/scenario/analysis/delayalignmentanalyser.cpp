/*
 * Shows how one loudspeaker system's sound arrives at one listener position, as phase over
 * frequency and as squared impulse response over time. A click on Update takes source and listener
 * from the delay alignment controls and asks the simulation for the processing delay and the
 * response. The static analyse function turns these into curve data and an impulse start, which
 * are then put on the plots. If a choice or the delay is missing, the curves are hidden instead.
 * The controls must be handed over by setControls before an analysis can succeed.
 */
#include "scenario/analysis/delayalignmentanalyser.h"

#include <QGridLayout>
#include <QLabel>
#include <QPen>
#include <QPushButton>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoomer.h>

#include <cmath>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/dsp/impulsestart.h"
#include "pxa/dsp/realfftplan.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "scenario/analysis/delayalignmentcontrols.h"
#include "scenario/views/scenariologcategories.h"

namespace {

constexpr int kAnalyserBins = 8193;
// A real signal of N samples has N/2 + 1 frequency bins, so 8193 bins give 16384 samples. The bin
// width follows from it: 48000 / 16384 = 2.9296875 Hz, which puts the last bin at 24000 Hz. These
// constants must be changed together.
constexpr int kAnalyserSamples = 2 * kAnalyserBins - 2;
constexpr double kAnalyserRate = 48000.0;
constexpr double kAnalyserBinHz = 2.9296875;

// Takes the getter as a member pointer, so the fallback for an absent style object is written only
// once.
QColor analyserColour(QColor (GlobalStyleParams::*read)() const, const QColor &fallback)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? (style->*read)() : fallback;
}

} // namespace

// Works without the latency tau (in seconds) and adds it back to the times, so the transform's
// window is not spent on the known delay. The response must be on a grid where bin i lies at i
// times 2.9296875 Hz.
DelayAlignmentAnalyser::Analysis DelayAlignmentAnalyser::analyse(const AlignmentSimulation::Response &response,
                                                                 double tau)
{
    Analysis out;
    arma::cx_fvec p(kAnalyserBins, arma::fill::zeros);
    out.frequencies.reserve(kAnalyserBins);
    out.phases.reserve(kAnalyserBins);
    for (int i = 0; i < kAnalyserBins; ++i) {
        const double omega = double(i) * 2.0 * M_PI * kAnalyserBinHz;
        // Bins beyond the end of the response count as zero, so a short or empty response still
        // yields full-length curves.
        const std::complex<double> h = i < int(response.size()) ? response[std::size_t(i)] : 0.0;
        // The chain's latency removed: a delay of -tau.
        const std::complex<float> bin(h * std::polar(1.0, omega * tau));
        // The rotation grows with frequency: for tau = 1 ms, bin 128 lies at 375 Hz and is turned
        // by 0.375 of a circle, or 135 degrees.
        p[arma::uword(i)] = bin;
        out.frequencies.append(double(i) * kAnalyserBinHz);
        // Degrees, wrapped to the range from -180 to 180; a zero bin gives 0.
        out.phases.append(std::atan2(double(bin.imag()), double(bin.real())) / (M_PI / 180.0));
    }
    const arma::fvec impulse = Pxa::RealFftPlan(kAnalyserSamples).inverse(p);
    out.times.reserve(kAnalyserSamples);
    out.energies.reserve(kAnalyserSamples);
    for (int k = 0; k < kAnalyserSamples; ++k) {
        // Milliseconds, shifted back by the latency: with tau = 5 ms, sample 0 is at 5 ms and
        // sample 48 at 6 ms.
        out.times.append(tau * 1000.0 + double(k) * 1000.0 / kAnalyserRate);
        const double sample = double(impulse[arma::uword(k)]);
        out.energies.append(sample * sample);
    }
    // Searched in the same latency-free spectrum, so the index needs the same shift as the time
    // axis: index 480 is 10 ms, plus 5 ms of latency gives 15 ms.
    const arma::uword start = Pxa::impulseStartIndex(p, 20.0);
    out.startMs = double(start) * 1000.0 / kAnalyserRate + tau * 1000.0;
    return out;
}

DelayAlignmentAnalyser::DelayAlignmentAnalyser(Pxl::ScenarioDbManager *manager, AlignmentSimulation *simulation,
                                               QWidget *parent)
    : QDialog(parent)
    , m_manager(manager)
    , m_simulation(simulation)
    , m_phasePlot(new QwtPlot(this))
    , m_timeDomainPlot(new QwtPlot(this))
    , m_updateButton(new QPushButton(tr("Update"), this))
    , m_message(new QLabel(this))
    , m_phaseCurve(new QwtPlotCurve)
    , m_impulseCurve(new QwtPlotCurve)
    , m_marker(new QwtPlotMarker)
{
    setObjectName(QStringLiteral("DelayAlignmentAnalyser"));
    setWindowTitle(tr("Delay Alignment Analyser"));
    resize(695, 413);
    auto *layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    m_phasePlot->setObjectName(QStringLiteral("phasePlot"));
    m_timeDomainPlot->setObjectName(QStringLiteral("timeDomainPlot"));
    m_updateButton->setObjectName(QStringLiteral("updateButton"));
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message, 0, 0, 1, 2);
    layout->addWidget(m_phasePlot, 1, 0);
    layout->addWidget(m_timeDomainPlot, 1, 1);
    layout->addWidget(m_updateButton, 2, 0, 1, 2);
    m_phasePlot->hide();
    m_timeDomainPlot->setAxisTitle(QwtPlot::xBottom, tr("Time [ms]"));
    m_timeDomainPlot->setAxisTitle(QwtPlot::yLeft, tr("Amplitude"));

    const QColor primary = analyserColour(&GlobalStyleParams::primaryCurveColour, Qt::white);
    for (QwtPlotCurve *curve : {m_phaseCurve, m_impulseCurve}) {
        curve->setPen(QPen(primary, 0.0, Qt::SolidLine));
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
        // Nothing is drawn until the first analysis has delivered samples.
        curve->setVisible(false);
    }
    // Attaching hands the item to the plot, which by default deletes its attached items along with
    // itself.
    m_phaseCurve->attach(m_phasePlot);
    m_impulseCurve->attach(m_timeDomainPlot);
    m_marker->setLineStyle(QwtPlotMarker::VLine);
    m_marker->setLinePen(QPen(analyserColour(&GlobalStyleParams::delayAlignColourReference, Qt::white), 0.0,
                              Qt::SolidLine));
    m_marker->setVisible(false);
    m_marker->attach(m_timeDomainPlot);
    auto *zoomer = new QwtPlotZoomer(m_timeDomainPlot->canvas(), true);
    const QColor irrelevant = analyserColour(&GlobalStyleParams::delayAlignColourIrrelevant, Qt::gray);
    zoomer->setRubberBandPen(QPen(irrelevant));
    zoomer->setTrackerPen(QPen(irrelevant));
    connect(m_updateButton, &QPushButton::clicked, this, &DelayAlignmentAnalyser::runAnalysis);
}

void DelayAlignmentAnalyser::setControls(DelayAlignmentControls *controls)
{
    m_controls = controls;
}

QString DelayAlignmentAnalyser::message() const
{
    // Asks for the explicit hidden state and not for visibility, so the message can be read even
    // while the dialog itself is not shown.
    return m_message->isHidden() ? QString() : m_message->text();
}

// An empty message hides the label too. The replots are needed because changing an item's
// visibility does not by itself redraw the canvas.
void DelayAlignmentAnalyser::hideCurves(const QString &message)
{
    m_phaseCurve->setVisible(false);
    m_impulseCurve->setVisible(false);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_phasePlot->replot();
    m_timeDomainPlot->replot();
}

void DelayAlignmentAnalyser::runAnalysis()
{
    // Nobody chose a place or a source: nothing is analysed, and the window
    // says what is missing.
    if (!m_controls || !m_simulation) {
        hideCurves(tr("The delay alignment view has not handed over its choice yet."));
        return;
    }
    Pxl::LoudspeakerSystemObject *source = m_controls->selectedSource();
    Pxl::ListenerPosition *listener = m_controls->selectedListener();
    if (!listener || !source) {
        // Both hints are collected, so a user lacking listener and source is told so in one go.
        QStringList missing;
        if (!listener)
            missing << tr("Choose a listener position in the delay alignment view.");
        if (!source)
            missing << tr("Choose a source in the delay alignment view.");
        hideCurves(missing.join(QLatin1Char(' ')));
        return;
    }
    // No value means the simulation cannot give a delay at present; the curves vanish without a
    // message.
    const std::optional<double> tau = m_simulation->processingDelay(source);
    if (!tau) {
        hideCurves(QString());
        return;
    }
    const AlignmentSimulation::Response response =
        m_simulation->response(listener->position(), source, Pxa::FrequencyGrid::standard());
    const Analysis analysis = analyse(response, *tau);
    m_message->hide();
    m_message->clear();
    // The axis covers exactly the computed window, about 341.3 ms starting at tau. Reading first
    // and last is valid because analyse always returns 16384 times.
    m_timeDomainPlot->setAxisScale(QwtPlot::xBottom, analysis.times.first(), analysis.times.last());
    m_timeDomainPlot->setAxisAutoScale(QwtPlot::yLeft);
    qCDebug(lcScenarioViews) << "Impulse Start @" << analysis.startMs;
    m_phaseCurve->setSamples(analysis.frequencies, analysis.phases);
    m_impulseCurve->setSamples(analysis.times, analysis.energies);
    m_marker->setXValue(analysis.startMs);
    m_phaseCurve->setVisible(true);
    m_impulseCurve->setVisible(true);
    m_marker->setVisible(true);
    m_phasePlot->replot();
    m_timeDomainPlot->replot();
}
