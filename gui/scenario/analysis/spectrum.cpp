/*
 * Plots level over frequency with one computed curve per listener object, together with the main
 * EQ curve and an FIR curve on a gain axis at the right. ListenerMap creates and updates the
 * listener curves as their objects change, and choosing a band type updates them all. The level
 * range is loaded from the scenario and applied by onLimitsChanged, which sets both vertical axes
 * and stores changes made afterwards. Replots and resizes first reserve a band at the bottom for
 * the legend, and drawItems clips the curves to the area above it. The export actions depend on
 * the curves' states, so updateActions has to follow changes of those.
 */
#include "scenario/analysis/spectrum.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QResizeEvent>
#include <QShowEvent>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_map.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <cmath>

#include "common/plots/axisadjuster.h"
#include "common/plots/curveplotcurve.h"
#include "common/plots/eqguiplotpicker.h"
#include "common/plots/hideablelegend.h"
#include "common/plots/plotfrequencygrid.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "pxa/dsp/filter.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/scenario/synchronizedmap.h"
#include "pxl/scenario/synchronizer.h"
#include "scenario/analysis/alignmentsimulation.h"
#include "scenario/analysis/spectrumcontrols.h"
#include "scenario/analysis/spectrumexports.h"
#include "scenario/venue/builderrornotice.h"
#include "scenario/venue/listenercurve.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/venue/venuesimulation.h"
#include "scenario/views/scenarioviewhelpers.h"

namespace {

// The tracker: frequency, level on the left axis and the gain of the right
// axis at the same pixel height; over an EQ marker, the marker's band.
class SpectrumPicker : public EqGuiPlotPicker
{
public:
    explicit SpectrumPicker(EqGui *plot)
        : EqGuiPlotPicker(plot)
        , m_spectrumPlot(plot)
    {
    }
    QString trackerString(const QPointF &position) const override
    {
        const QLocale locale;
        // The gain is read at the pixel of the level, not computed from the level. With 0 to 120
        // dB on the left and -60 to 60 dB on the right over 480 pixels, a level of 90 dB lies at
        // pixel 120, which the right axis maps back to 30 dB.
        const double pixel = std::round(m_spectrumPlot->canvasMap(QwtPlot::yLeft).transform(position.y()));
        const double gain = m_spectrumPlot->canvasMap(QwtPlot::yRight).invTransform(pixel);
        return QStringLiteral("%1 Hz\n%2 dB (abs) | %3 dB (rel)")
            .arg(locale.toString(position.x(), 'f', 0), locale.toString(position.y(), 'f', 1),
                 locale.toString(gain, 'f', 1));
    }
    QString bandTrackerString(double frequency, double gain, int) const override
    {
        const QLocale locale;
        return QStringLiteral("%1 Hz\n%2 dB").arg(locale.toString(frequency, 'f', 0), locale.toString(gain, 'f', 1));
    }

private:
    QwtPlot *m_spectrumPlot;
};

} // namespace

// One ListenerCurve per listener object; a change of one object updates its
// curve, which redraws itself when its computation completes.
class Spectrum::ListenerMap : public Pxl::SynchronizedMap<Pxl::ListenerObject, ListenerCurve>
{
public:
    explicit ListenerMap(Spectrum *spectrum) : SynchronizedMap(true), m_spectrum(spectrum) {}

    // Calls updateItem directly and does not call refresh, so whether to replot is left to the
    // caller, as in onBandTypeSelected.
    void updateEverything()
    {
        for (auto it = items().constBegin(); it != items().constEnd(); ++it)
            updateItem(it.key(), it.value().get());
    }

protected:
    ListenerCurve *createItem(Pxl::ListenerObject *object) override
    {
        // The listener curve sets pen and title and deletes the plot item.
        CurvePlotCurve *curve = m_spectrum->addCurve(QPen(Qt::NoPen), QString());
        auto *listenerCurve = new ListenerCurve(curve, object, m_spectrum);
        // Curves of listener positions are left out of the progress indicator; those of other
        // listener objects report their computation to it.
        if (!qobject_cast<Pxl::ListenerPosition *>(object))
            m_spectrum->m_progress->addWatcher(listenerCurve->watcher());
        return listenerCurve;
    }
    void updateItem(Pxl::ListenerObject *, ListenerCurve *curve) override { curve->update(); }
    void refresh() override { m_spectrum->replot(); }

private:
    Spectrum *m_spectrum;
};

Spectrum::Spectrum(Pxl::ScenarioDbManager *manager, VenueSimulation *venue, AlignmentSimulation *simulation,
                   QWidget *parent)
    : EqGui(parent)
    , m_manager(manager)
    , m_venue(venue)
    , m_simulation(simulation)
    , m_adjuster(new AxisAdjuster(QwtPlot::yLeft, 0.0, 200.0, 5.0, this))
    , m_controls(new SpectrumControls(canvas()))
    , m_progress(new MappingProgressIndicator(canvas()))
    , m_csv(new QAction(tr("Export Curves to CSV..."), this))
    , m_areaSpk(new QAction(tr("... Audience Areas"), this))
    , m_positionSpk(new QAction(tr("... Listener Positions"), this))
    , m_firSpk(new QAction(tr("... FIR"), this))
    , m_picker(new SpectrumPicker(this))
    , m_legend(new HideableLegend(this, true))
{
    setObjectName(QStringLiteral("Spectrum"));
    (new BuildErrorNotice(canvas()))->follow(venue);
    // The map has to exist before the synchronizer below is given it.
    m_map = std::make_shared<ListenerMap>(this);

    // EqGui deletes its own curves, the spectrum its FIR curve, the legend
    // its item and every listener curve its plot item.
    setAutoDelete(false);
    setOwnsCurves(true);

    const auto [firPen, firFill] = curvePenAndFill(m_firColour);
    m_firCurve = addCurve(firPen, tr("FIR"));
    m_firCurve->setBrush(firFill);
    m_firCurve->setYAxis(QwtPlot::yRight);
    // Hidden until setFirFilter supplies a filter; updateActions reads this visibility to enable
    // the FIR export.
    m_firCurve->setVisible(false);
    setCurveYAxis(QwtPlot::yRight);
    applyMainCurvePen();
    // No EQ until the window hands one in.
    setModel(nullptr);

    // Without a manager or its listener model no synchronizer is made, and the plot shows no
    // listener curves.
    if (manager && manager->listenerObjectsModel()) {
        auto *synchronizer = new Pxl::Synchronizer(manager->listenerObjectsModel(), this);
        synchronizer->addMap(m_map);
        m_synchronizer = synchronizer;
    }
    if (simulation)
        connect(simulation, &AlignmentSimulation::inputSignalChanged, this, &Spectrum::onInputSignalChanged);
    connect(m_controls, &SpectrumControls::bandTypeSelected, this, &Spectrum::onBandTypeSelected);
    connect(m_legend, &HideableLegend::hoveredItemChanged, this, &Spectrum::onLegendHoverChanged);
    connect(m_adjuster, &AxisAdjuster::limitsChanged, this, &Spectrum::onLimitsChanged);
    if (manager)
        connect(manager, &Pxl::ScenarioDbManager::modelsReloaded, this, &Spectrum::loadSplRange);

    enableAxis(QwtPlot::yRight, true);
    // Also applies the default range when there is no scenario, so both axes have a scale from the
    // start.
    loadSplRange();
    updateActions();
    liveEditing = true;

    connect(m_csv, &QAction::triggered, this, &Spectrum::exportCsv);
    addAction(m_csv);
    auto *spk = new QAction(tr("Export Curves to SPK from..."), this);
    auto *menu = new QMenu(this);
    menu->addAction(m_areaSpk);
    menu->addAction(m_positionSpk);
    menu->addAction(m_firSpk);
    spk->setMenu(menu);
    connect(m_positionSpk, &QAction::triggered, this, &Spectrum::exportPositionSpk);
    connect(m_firSpk, &QAction::triggered, this, &Spectrum::exportFirSpk);
    addAction(spk);
    // Right-clicking shows the widget's own actions, in the order in which addAction received
    // them.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setAxisTitle(QwtPlot::yRight, tr("gain [dB]"));
    updateSplAxisTitle();
    // Until here replot, resizeEvent and drawItems bypass the legend handling, since loading the
    // range above already replots a half-built plot. The call below then makes up for the skipped
    // layout.
    m_built = true;
    keepCurvesClearOfTheLegend();
}

Spectrum::~Spectrum()
{
    // Set first, so that updateActionsUnlessSuppressed does nothing while the curves are being
    // taken down.
    m_destroying = true;
    m_built = false;
    m_fir.reset();
    // Auto-delete is off, so the FIR curve has to be deleted by hand. Nulling the pointer keeps
    // updateActions and setFirCurveColor from touching it afterwards.
    delete m_firCurve;
    m_firCurve = nullptr;
    // The synchronizer shares the map: both go now, while the plot the
    // curves detach from still exists.
    delete m_synchronizer;
    m_map.reset();
}

// The dimmed pen is the resting state; m_mainPen itself stays undimmed so that hovering over the
// legend entry can restore it.
void Spectrum::applyMainCurvePen()
{
    mainCurve()->setPen(dimmedPen(m_mainPen));
}

// Gives the height in pixels to keep free at the canvas's bottom, or 0 when no legend shows. With
// the canvas ending at 400 and the legend starting at 370 it is 30 plus the scaled gap.
int Spectrum::legendBand() const
{
    const QwtPlotLegendItem *item = m_built ? m_legend->legendItem() : nullptr;
    if (!item || !item->isVisible())
        return 0;
    const QRectF canvasRect = canvas()->contentsRect();
    const QRect legend = item->geometry(canvasRect);
    if (legend.isEmpty())
        return 0;
    // The legend's top and a gap above it.
    return int(std::ceil(canvasRect.bottom() - legend.top())) + PxaGui::UiScaler::px(4);
}

void Spectrum::keepCurvesClearOfTheLegend()
{
    const int band = legendBand();
    QwtPlotLayout *layout = plotLayout();
    const bool aligned = band == 0;
    // This runs on every replot and resize, so the layout is redone only when the band has really
    // changed. The margin is compared as well as the alignment, because a legend that gains a line
    // changes only the margin.
    if (layout->alignCanvasToScale(QwtPlot::xBottom) == aligned && layout->canvasMargin(QwtPlot::xBottom) == band)
        return;
    // The level axes end the band's height above the canvas's bottom: the
    // floor of the range lies just above the legend.
    layout->setAlignCanvasToScale(QwtPlot::xBottom, aligned);
    // The margin takes effect only while the canvas is not aligned to the scale, which is why the
    // two are set together.
    layout->setCanvasMargin(band, QwtPlot::xBottom);
    updateLayout();
}

// Gives the part of the canvas above the legend's band, with the same cut that drawItems applies.
QRectF Spectrum::curveArea() const
{
    QRectF area = canvas()->contentsRect();
    if (!plotLayout()->alignCanvasToScale(QwtPlot::xBottom))
        area.setBottom(area.bottom() - plotLayout()->canvasMargin(QwtPlot::xBottom));
    return area;
}

void Spectrum::replot()
{
    // The legend's entries may have changed since the last replot, so the band is settled before
    // anything is drawn.
    if (m_built)
        keepCurvesClearOfTheLegend();
    EqGui::replot();
}

void Spectrum::resizeEvent(QResizeEvent *event)
{
    // The base class resizes the canvas first; the legend's geometry is then measured against the
    // new size.
    EqGui::resizeEvent(event);
    if (m_built)
        keepCurvesClearOfTheLegend();
}

void Spectrum::showEvent(QShowEvent *event)
{
    EqGui::showEvent(event);
    // The curves held back while the plot was hidden, computed after the
    // maps the change started (their blocks are queued ahead of them).
    for (ListenerCurve *curve : listenerCurves())
        curve->resumeWhenShown();
}

bool Spectrum::isShowingCurves() const
{
    // A plot never shown at all (no window yet) computes.
    return !PxaGui::isHiddenOnPurpose(this);
}

void Spectrum::drawItems(QPainter *painter, const QRectF &canvasRect, const QwtScaleMap maps[]) const
{
    const QwtPlotLegendItem *legend = m_built ? m_legend->legendItem() : nullptr;
    // An aligned canvas means that no band is reserved, so nothing needs clipping.
    if (!legend || !legend->isVisible() || plotLayout()->alignCanvasToScale(QwtPlot::xBottom)) {
        EqGui::drawItems(painter, canvasRect, maps);
        return;
    }
    // Levels below the floor would run on into the band: the curves are cut
    // at its top. The legend lies in the band, so it is drawn after them.
    QRectF curves = canvasRect;
    curves.setBottom(canvasRect.bottom() - plotLayout()->canvasMargin(QwtPlot::xBottom));
    painter->save();
    // Intersecting keeps the clip that is already set on the painter, for instance that of a
    // partial repaint.
    painter->setClipRect(curves, Qt::IntersectClip);
    EqGui::drawItems(painter, canvasRect, maps);
    painter->restore();
    painter->save();
    // The pass above also reaches the legend, but the clip cuts it off with everything else in the
    // band. It is therefore drawn again here with the clip restored.
    legend->draw(painter, maps[legend->xAxis()], maps[legend->yAxis()], canvasRect);
    painter->restore();
}

void Spectrum::setFirCurveColor(const QColor &colour)
{
    // The colour is kept undimmed, as the legend hover derives the full pen from it; only the
    // curve's resting pen is dimmed.
    m_firColour = colour;
    if (!m_firCurve)
        return;
    const auto [pen, fill] = curvePenAndFill(colour);
    m_firCurve->setPen(dimmedPen(pen));
    m_firCurve->setBrush(fill);
}

QColor Spectrum::fontColor() const
{
    return m_picker->textColor();
}

// The legend's text follows the tracker's colour, so the two stay alike.
void Spectrum::setFontColor(const QColor &colour)
{
    m_picker->setTextColor(colour);
    m_legend->setTextPen(QPen(colour));
}

QBrush Spectrum::fontBackground() const
{
    return m_picker->backgroundBrush();
}

void Spectrum::setFontBackground(const QBrush &brush)
{
    m_picker->setBackgroundBrush(brush);
    m_legend->setBackgroundBrush(brush);
}

QString Spectrum::trackerText(const QPointF &point) const
{
    return m_picker->trackerString(point);
}

QwtPlotCurve *Spectrum::firCurve() const
{
    return m_firCurve;
}

// Builds a new list on each call, and an empty one while there is no map. The pointers stay owned
// by the map and must not be kept beyond a change of the listener objects.
QList<ListenerCurve *> Spectrum::listenerCurves() const
{
    QList<ListenerCurve *> out;
    if (!m_map)
        return out;
    for (auto it = m_map->items().constBegin(); it != m_map->items().constEnd(); ++it)
        out.append(it.value().get());
    return out;
}

// Null means that the item belongs to no listener curve; onLegendHoverChanged then compares it
// with the main and the FIR curve.
ListenerCurve *Spectrum::listenerCurveFor(const QwtPlotItem *item) const
{
    if (!item)
        return nullptr;
    for (ListenerCurve *curve : listenerCurves()) {
        if (curve->ownsCurve(static_cast<const QwtPlotCurve *>(item)))
            return curve;
    }
    return nullptr;
}

// Moving straight from one entry to another can deliver both items at once: one gets its full pen,
// the other its dimmed one, and a single replot shows both. Either may be null, when the mouse
// enters or leaves the entries.
void Spectrum::onLegendHoverChanged(QwtPlotItem *hovered, QwtPlotItem *left)
{
    if (hovered) {
        if (ListenerCurve *curve = listenerCurveFor(hovered))
            curve->setHighlighted(true);
        else if (hovered == mainCurve())
            mainCurve()->setPen(m_mainPen);
        else if (hovered == m_firCurve)
            m_firCurve->setPen(curvePenAndFill(m_firColour).first);
    }
    if (left) {
        if (ListenerCurve *curve = listenerCurveFor(left))
            curve->setHighlighted(false);
        else if (left == mainCurve())
            mainCurve()->setPen(dimmedPen(m_mainPen));
        else if (left == m_firCurve)
            m_firCurve->setPen(dimmedPen(curvePenAndFill(m_firColour).first));
    }
    replot();
}

void Spectrum::updateActionsUnlessSuppressed()
{
    if (!m_destroying)
        updateActions();
}

void Spectrum::updateActions()
{
    // Exports need at least one curve shown and none pending: two shown curves and a third still
    // computing leave them disabled. With no band engaged or the simulation off, both flags stay
    // false and so do the exports.
    bool anyComplete = false;
    bool anyPending = false;
    if (m_bandEngaged && m_simulation && m_simulation->isSimulationOn()) {
        for (ListenerCurve *curve : listenerCurves()) {
            anyComplete = anyComplete || curve->state() == AbstractSpectrumCurveUpdater::Shown;
            anyPending = anyPending || curve->state() == AbstractSpectrumCurveUpdater::Pending;
        }
    }
    m_csv->setEnabled(anyComplete && !anyPending);
    m_positionSpk->setEnabled(anyComplete && !anyPending);
    m_areaSpk->setEnabled(false);
    m_firSpk->setEnabled(m_firCurve && m_firCurve->isVisible());
}

void Spectrum::onInputSignalChanged()
{
    const bool enabled = m_simulation && m_simulation->isSimulationOn() && m_simulation->hasInputSignal();
    m_controls->setBandTypeEnabled(enabled);
    if (enabled) {
        // The selection is taken from the controls again when a signal becomes available. Losing
        // the signal only disengages the band and keeps the last type.
        const auto [type, engaged] = m_controls->currentBandType();
        m_bandType = type;
        m_bandEngaged = engaged;
    } else {
        m_bandEngaged = false;
    }
}

void Spectrum::onBandTypeSelected(std::optional<Pxa::Din::BandType> type)
{
    // No type means that no band is engaged; m_bandType then keeps its last value.
    m_bandEngaged = type.has_value();
    if (type)
        m_bandType = *type;
    if (m_map) {
        m_map->updateEverything();
        // If the map refreshes only on structural changes, the replot is left to the curves, which
        // redraw themselves once computed.
        if (!m_map->structuralRefreshOnly())
            replot();
    }
    // Comes after the curves were updated, because it reads their states.
    updateActions();
    updateSplAxisTitle();
}

void Spectrum::updateSplAxisTitle()
{
    const auto [type, engaged] = m_controls->currentBandType();
    setAxisTitle(QwtPlot::yLeft, engaged ? tr("SPL per %1 [dB]").arg(Pxa::Din::bandTypeName(type)) : tr("SPL [dB]"));
    // The plot is never lower than its left axis title is long: a lower plot
    // cuts the title (a small screen at 125 %). With the x axis below the
    // canvas and a few pixels of frame.
    QwtScaleWidget *left = axisWidget(QwtPlot::yLeft);
    // The left title is drawn rotated, so its text width is the height it needs. A title 150
    // pixels long over an x axis 40 pixels high asks for 190 plus the scaled frame.
    const int title = axisTitle(QwtPlot::yLeft).textSize(left->font()).width();
    const int below = axisWidget(QwtPlot::xBottom)->sizeHint().height();
    setMinimumHeight(title + below + PxaGui::px(12));
}

void Spectrum::onLimitsChanged(double low, double high)
{
    // The limits can also come from loadSplRange, so the adjuster is told of them even though it
    // is often the sender.
    m_adjuster->setLimits(low, high);
    setAxisScale(QwtPlot::yLeft, low, high);
    // The right axis spans as many dB as the left, centred on zero, so one dB has the same height
    // on both. A range of 40 to 120 dB gives -40 to 40, with 0 dB gain level with 80 dB.
    setAxisScale(QwtPlot::yRight, -(high - low) / 2.0, (high - low) / 2.0);
    // While loading, the values come from the scenario or are the defaults, so they are not
    // stored. Both ends are written in one call.
    if (!m_loading && m_manager && m_manager->scenario())
        m_manager->scenario()->setValues(
            {{QStringLiteral("spectrum_splrange_lo"), low}, {QStringLiteral("spectrum_splrange_hi"), high}});
    replot();
}

void Spectrum::loadSplRange()
{
    // Tells onLimitsChanged to apply the range without storing it.
    m_loading = true;
    double low = kDefaultLow;
    double high = kDefaultHigh;
    if (m_manager && m_manager->scenario()) {
        bool lowOk = false;
        bool highOk = false;
        const double storedLow = m_manager->scenario()->value(QStringLiteral("spectrum_splrange_lo")).toDouble(&lowOk);
        const double storedHigh =
            m_manager->scenario()->value(QStringLiteral("spectrum_splrange_hi")).toDouble(&highOk);
        // A range that is no pair of numbers with the low end below the high
        // one shows the default; it is not written back.
        if (lowOk && highOk && std::isfinite(storedLow) && std::isfinite(storedHigh) && storedLow < storedHigh) {
            low = storedLow;
            high = storedHigh;
        }
    }
    // The flag is reset even when applying the range throws; left set, it would keep later changes
    // of the range from being stored.
    try {
        onLimitsChanged(low, high);
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
}

void Spectrum::setFirFilter(const std::shared_ptr<Pxa::Filter> &filter)
{
    // Taken before m_fir is overwritten, to tell below whether a filter appeared or vanished.
    // Swapping one filter for another leaves the actions as they are.
    const bool had = m_fir != nullptr;
    m_fir = filter;
    if (filter) {
        setMagnitudeCurveSamples(m_firCurve, *filter, plotFrequencyGrid());
        m_firCurve->setVisible(true);
        replot();
    } else {
        m_firCurve->setVisible(false);
    }
    // The curve's visibility has been set by now, and updateActions derives the FIR export from
    // it.
    if (had != (filter != nullptr))
        updateActions();
}

namespace {

// Pairs each finished curve's name with its result and skips curves in any other state, so an
// export holds no values that are still being computed.
QVector<SpectrumExports::Curve> spectrumCompleteCurves(const QList<ListenerCurve *> &curves)
{
    QVector<SpectrumExports::Curve> out;
    for (ListenerCurve *curve : curves) {
        if (curve->state() == AbstractSpectrumCurveUpdater::Shown)
            out.append({curve->objectName(), curve->result()});
    }
    return out;
}

} // namespace

void Spectrum::exportCsv()
{
    SpectrumExports::exportCsv(this, spectrumCompleteCurves(listenerCurves()));
}

void Spectrum::exportPositionSpk()
{
    SpectrumExports::exportPositionSpk(this, spectrumCompleteCurves(listenerCurves()));
}

void Spectrum::exportFirSpk()
{
    // The action is enabled only while the FIR curve is visible, and setFirFilter shows that curve
    // only with a filter set, so m_fir is not null when the menu leads here.
    SpectrumExports::exportFirSpk(this, m_fir);
}
