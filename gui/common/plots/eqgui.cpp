/*
 * Draws the joint response of the bands in a model, on request its phase, and the response of the
 * one band under the mouse or highlighted. Each model row is a band, with on/off, type, frequency,
 * gain and quality in columns 0 to 4. Model signals lead to onModelChanged, which refreshes
 * markers, hover state, highlight and curves in that order. Mouse drags go the other way: they
 * change a marker or a pending quality, write it to the model with m_updating set, and then run
 * the same refresh once.
 */
#include "common/plots/eqgui.h"

#include "common/plots/curveplotcurve.h"
#include "common/plots/eqguiplotpicker.h"
#include "common/plots/eqmarker.h"
#include "common/plots/eqmodelrowfilter.h"
#include "common/plots/eqresponse.h"
#include "common/plots/frequencyscaledraw.h"
#include "common/plots/plotscales.h"
#include "common/styleparams/styleconstants.h"
#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/bypassfilter.h"
#include "pxl/curves/curvefunctions.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include <qwt_plot_canvas.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_engine.h>

namespace {

// The most markers a plot has: one per number icon, at most this many.
constexpr int maxMarkers = 99;

// First-order types have no quality to edit, so mousePressEvent starts no quality drag on them.
bool hasQuality(int type)
{
    return !(type == Pxa::LowPass6 || type == Pxa::HighPass6 || type == Pxa::LowShelf6 || type == Pxa::HighShelf6
             || type == Pxa::Allpass6);
}

// Turns the natural logarithm kept during a drag into a quality with one decimal: 0.35 gives
// 1.419, which becomes 1.4. Display, highlight and model write all use it, so they agree.
double roundedQ(double logQ)
{
    return std::round(std::exp(logQ) * 10.0) / 10.0;
}

// Marks the plot's own writes into the model so that their change signals do
// not run the full refresh in the middle of a write.
class UpdatingGuard
{
public:
    // The destructor clears the flag instead of restoring its former value, so guards must not be
    // nested on the same flag.
    explicit UpdatingGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~UpdatingGuard() { m_flag = false; }

private:
    bool &m_flag;
};

// The common grid with the extra frequencies merged in, ascending, each once:
// a narrow bell lies between the grid's points and is drawn at its depth
// only where its centre and band edges are points of the curve.
std::vector<double> eqGuiDrawnFrequencies(QVector<double> extra)
{
    const std::vector<double> &grid = eqFrequencyGrid();
    if (extra.isEmpty())
        return grid;
    // std::merge needs both inputs ascending; extra is a copy and may be sorted here. Grid points
    // 100 and 200 with extras 200 and 150 give 100, 150, 200.
    std::sort(extra.begin(), extra.end());
    std::vector<double> merged;
    merged.reserve(grid.size() + size_t(extra.size()));
    std::merge(grid.cbegin(), grid.cend(), extra.cbegin(), extra.cend(), std::back_inserter(merged));
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

} // namespace

EqGui::EqGui(QWidget *parent)
    : CurvePlot(parent, tr("frequency [Hz]"), tr("gain [dB]")),
      m_mainPen(QBrush(Qt::white), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      m_phasePen(QBrush(Qt::white), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      m_magnitudes(1000, 0.0)
{
    m_mainCurve = addCurve(m_mainPen);
    m_phaseCurve = addCurve(m_phasePen);
    const QColor highlight = QColor::fromHsv(232, 163, 200);
    m_highlightCurve = addCurve(QPen(highlight));
    QColor fill = highlight;
    fill.setAlpha(50);
    m_highlightCurve->setBrush(fill);
    // The highlight comes and goes with the mouse; without this it would add an entry to the
    // legend each time.
    m_highlightCurve->setItemAttribute(QwtPlotItem::Legend, false);
    m_phaseCurve->setVisible(false);
    m_highlightCurve->setVisible(false);

    plotLayout()->setCanvasMargin(0);
    canvas()->setCursor(Qt::ArrowCursor);
    // The canvas also changes its size without the plot doing so (an axis
    // appears or its labels widen); the markers follow it.
    canvas()->installEventFilter(this);

    // Setting an engine invalidates the axis's scale division, so the engine comes first and the
    // fixed division after it.
    setAxisScaleEngine(QwtPlot::xBottom, new QwtLogScaleEngine(10));
    setAxisScale(QwtPlot::xBottom, 20, 20000);
    setAxisScaleDiv(QwtPlot::xBottom, audioFrequencyScaleDiv());
    setAxisScaleDraw(QwtPlot::xBottom, new PxaGui::FrequencyScaleDraw);
    setAxisTitle(QwtPlot::yRight, tr("phase [°]"));

    // Marker i stands for model row i. With 24 icons there are 24 markers, with 120 there are 99;
    // rows beyond that get no marker but still count in the response.
    const int count = std::min(maxMarkers, int(PxaGui::StyleConstants::instance()->numberIcons.size()));
    for (int i = 0; i < count; ++i) {
        auto *marker = new EqMarker(i, this, canvas());
        connect(marker, &EqMarker::hoverChanged, this, &EqGui::onMarkerHoverChanged);
        connect(marker, &EqMarker::typeChosen, this, &EqGui::setBandType);
        connect(marker, &EqMarker::contextMenuRequested, this, &EqGui::syncBandActions);
        m_markers.append(marker);
    }
}

EqGui::~EqGui()
{
    for (EqMarker *marker : qAsConst(m_markers))
        marker->setGrabbed(false);
    // The override cursor belongs to the whole application and would stay after the plot is gone
    // if a quality drag were still running.
    if (m_qDrag)
        QApplication::restoreOverrideCursor();
    // A plot item detaches itself when deleted, so the base destructor does not delete these
    // curves a second time.
    if (m_ownsCurves) {
        delete m_mainCurve;
        delete m_phaseCurve;
        delete m_highlightCurve;
    }
}

void EqGui::setModel(QAbstractItemModel *model)
{
    // The old model's signals are cut before the new model is stored, so it can no longer trigger
    // a refresh.
    for (const QMetaObject::Connection &c : qAsConst(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (!model) {
        // Without a model the plot turns inactive, and one refresh hides markers and curves. That
        // refresh is possible because the inactive state is tested before the model is read.
        if (m_active) {
            m_active = false;
            onModelChanged();
        }
        return;
    }
    m_modelConnections << connect(model, &QAbstractItemModel::dataChanged, this, &EqGui::onModelChanged)
                       << connect(model, &QAbstractItemModel::modelReset, this, &EqGui::onModelChanged)
                       << connect(model, &QAbstractItemModel::rowsInserted, this, &EqGui::onModelChanged)
                       << connect(model, &QAbstractItemModel::rowsRemoved, this, &EqGui::onModelChanged);
    // A new model activates the plot, even after setActive(false).
    m_active = true;
    onModelChanged();
    rebuildBandActions();
}

void EqGui::rebuildBandActions()
{
    // deleteLater lets an action that is just emitting a signal finish before it goes.
    for (QAction *action : qAsConst(m_bandActions))
        action->deleteLater();
    m_bandActions.clear();
    for (int i = 0; i < m_markers.size(); ++i) {
        auto *action = new QAction(tr("EQ %1").arg(i + 1), this);
        action->setCheckable(true);
        // The row is captured by value and looked up again at each toggle. This write runs without
        // UpdatingGuard, so the model's change signal brings the full refresh.
        connect(action, &QAction::toggled, this, [this, i](bool checked) {
            if (m_model)
                m_model->setData(m_model->index(i, 0), checked, Qt::EditRole);
        });
        m_markers[i]->setBandAction(action);
        m_bandActions.append(action);
    }
}

void EqGui::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    onModelChanged();
}

void EqGui::setBypassed(bool bypassed)
{
    if (bypassed == m_bypassed)
        return;
    m_bypassed = bypassed;
    // Bypassing changes the response as well as the markers: the curves and the
    // highlight follow at once.
    updateMarkers();
    hoverRule();
    updateHighlight(activeMarker());
    updateCurves();
}

void EqGui::setModelHidden(bool hidden)
{
    if (hidden == m_modelHidden)
        return;
    m_modelHidden = hidden;
    // The markers go first: updateHighlight does not test m_modelHidden itself, but once the
    // markers are hidden activeMarker finds none and the highlight disappears. The main curve
    // stays and shows the additional filter alone.
    updateMarkers();
    hoverRule();
    updateHighlight(activeMarker());
    updateCurves();
}

void EqGui::setShowPhase(bool show)
{
    if (show == m_showPhase)
        return;
    m_showPhase = show;
    updatePhaseAxis();
    updateCurves();
}

// Keeps the right axis in place while no phase curve is shown; the axis is there when either flag
// is set.
void EqGui::setForcePhaseAxis(bool force)
{
    m_forcePhaseAxis = force;
    updatePhaseAxis();
}

// The phase curve is left out, as it belongs to the right axis. bandPoint and gainAt convert gains
// with this same axis.
void EqGui::setCurveYAxis(int axis)
{
    m_curveYAxis = axis;
    m_mainCurve->setYAxis(axis);
    m_highlightCurve->setYAxis(axis);
}

void EqGui::onModelChanged()
{
    // The plot is writing to the model itself; the writer calls refreshAfterWrite when all its
    // values are in.
    if (m_updating)
        return;
    updateMarkers();
    hoverRule();
    updateHighlight(activeMarker());
    updateCurves();
}

bool EqGui::bandIsOn(int row) const
{
    return m_model->index(row, 0).data(EqValueRole).toBool();
}

void EqGui::updateMarkers()
{
    if (!m_active || m_bypassed || m_modelHidden) {
        for (EqMarker *marker : qAsConst(m_markers))
            marker->hide();
        return;
    }
    if (!m_model)
        return;
    // The markers are placed with the axes' current maps.
    updateAxes();
    const int n = m_model->rowCount();
    for (int i = 0; i < m_markers.size(); ++i) {
        EqMarker *marker = m_markers[i];
        // Rows the model does not have are tested before bandIsOn, which would otherwise read an
        // invalid index.
        if (i >= n || !bandIsOn(i)) {
            marker->hide();
            continue;
        }
        marker->setTypeId(m_model->index(i, 1).data(EqValueRole).toInt());
        marker->setPosition(m_model->index(i, 2).data(EqValueRole).toDouble(),
                            m_model->index(i, 3).data(EqValueRole).toDouble());
        marker->show();
    }
}

EqMarker *EqGui::activeMarker() const
{
    for (EqMarker *marker : m_markers) {
        if (!marker->isHidden() && marker->isEnabled() && (marker->isHovered() || marker->isHighlighted()))
            return marker;
    }
    return nullptr;
}

// Reports a change of the active row once, with -1 when the mouse leaves the last marker. While
// setHighlightedBand holds a row, neither the stored row nor the signal changes, so outside
// highlighting does not come back as hovering.
void EqGui::hoverRule()
{
    const EqMarker *marker = activeMarker();
    const int row = marker ? marker->row() : -1;
    if (row != m_hoveredRow && m_highlightedRow == -1) {
        m_hoveredRow = row;
        emit eqHovered(row);
    }
}

void EqGui::refreshHover()
{
    hoverRule();
    updateHighlight(activeMarker());
}

void EqGui::onMarkerHoverChanged(bool hovered)
{
    refreshHover();
    // The tracker shows the band of a marker under the mouse.
    if (hovered && m_picker)
        m_picker->refreshDisplay();
}

QPoint EqGui::bandPoint(double frequency, double gain) const
{
    // The cast drops the fraction: 120.9 becomes column 120.
    return QPoint(int(transform(QwtPlot::xBottom, frequency)), int(transform(m_curveYAxis, gain)));
}

double EqGui::frequencyAt(int canvasX) const
{
    return invTransform(QwtPlot::xBottom, canvasX);
}

double EqGui::gainAt(int canvasY) const
{
    return invTransform(m_curveYAxis, canvasY);
}

std::optional<double> EqGui::draggedQ() const
{
    if (!m_qDrag)
        return std::nullopt;
    return roundedQ(m_qDrag->logQ);
}

// Draws the response of one band alone, or hides that curve when there is no marker, the plot is
// inactive or bypassed, or the type is unknown. It replots in each case, so callers need not.
void EqGui::updateHighlight(EqMarker *marker)
{
    bool shown = false;
    if (m_active && !m_bypassed && marker && !marker->isHidden() && m_model) {
        const int row = marker->row();
        const int type = m_model->index(row, 1).data(EqValueRole).toInt();
        // A band of an unknown type has no curve to show.
        if (type >= Pxa::LowPass6 && type <= Pxa::Allpass12) {
            // A dragged quality may not be in the model until the button is released, so the
            // pending value goes first. Frequency and gain come from the marker for the same
            // reason.
            const double q = m_qDrag ? roundedQ(m_qDrag->logQ) : m_model->index(row, 4).data(EqValueRole).toDouble();
            const double sampleRate = m_model->index(0, 0).data(EqSampleRateRole).toDouble();
            const Pxa::BiquadFilter filter(marker->frequency(), type, q, marker->gain(),
                                           Pxa::FrequencyGrid::forSampleRate(sampleRate));
            const std::vector<double> frequencies = eqGuiDrawnFrequencies(
                type == Pxa::Bell ? Pxl::bellPoints(marker->frequency(), q) : QVector<double>());
            QVector<QPointF> points(int(frequencies.size()));
            // The filter takes an angular frequency: 1000 Hz is passed as about 6283 radians per
            // second.
            for (size_t k = 0; k < frequencies.size(); ++k)
                points[int(k)] = QPointF(frequencies[k], responseToDb(filter.response(2.0 * M_PI * frequencies[k])));
            m_highlightCurve->setSamples(points);
            shown = true;
        }
    }
    m_highlightCurve->setVisible(shown);
    replot();
}

QVector<double> EqGui::bellBandPoints() const
{
    QVector<double> points;
    // No points means that eqGuiDrawnFrequencies returns the plain grid.
    if (!m_model || m_bypassed || m_modelHidden)
        return points;
    const int n = m_model->rowCount();
    for (int i = 0; i < n; ++i) {
        if (bandIsOn(i) && m_model->index(i, 1).data(EqValueRole).toInt() == Pxa::Bell)
            points += Pxl::bellPoints(m_model->index(i, 2).data(EqValueRole).toDouble(),
                                      m_model->index(i, 4).data(EqValueRole).toDouble());
    }
    return points;
}

// Multiplies the responses of the bands that are on, starting from 1, which is 0 dB. Multiplying
// adds the decibels: +6 dB and -2 dB at one frequency give +4 dB. The extra filter is applied even
// when the bands are bypassed or hidden. Unless they are, m_model must not be null; updateCurves
// checks that.
ComplexResponse EqGui::mainResponse(const std::vector<double> &frequencies, const Pxa::Filter *extra) const
{
    ComplexResponse response(frequencies.size(), std::complex<double>(1.0, 0.0));
    if (!m_bypassed && !m_modelHidden) {
        const int n = m_model->rowCount();
        for (int i = 0; i < n; ++i) {
            if (!bandIsOn(i))
                continue;
            const std::unique_ptr<Pxa::Filter> filter = eqModelRowFilter(m_model, i);
            // A row that yields no filter leaves the response as it is.
            if (filter)
                multiplyByFilterResponse(response, *filter, frequencies);
        }
    }
    if (extra)
        multiplyByFilterResponse(response, *extra, frequencies);
    return response;
}

void EqGui::updateCurves()
{
    // Visibility is set before the early return, so an inactive plot hides its curves instead of
    // keeping the old ones.
    m_mainCurve->setVisible(m_active);
    m_phaseCurve->setVisible(m_active && m_showPhase);
    if (!m_active || !m_model)
        return;
    const std::unique_ptr<Pxa::Filter> extra = additionalFilter();
    // The magnitudes stay on the common grid (subclasses read them there);
    // the drawn curves also hold each bell's centre and band edges.
    m_magnitudes = mapResponse(mainResponse(eqFrequencyGrid(), extra.get()), responseToDb);
    const std::vector<double> frequencies = eqGuiDrawnFrequencies(bellBandPoints());
    const ComplexResponse response = mainResponse(frequencies, extra.get());
    QVector<QPointF> points(int(frequencies.size()));
    for (size_t k = 0; k < frequencies.size(); ++k)
        points[int(k)] = QPointF(frequencies[k], responseToDb(response[k]));
    m_mainCurve->setSamples(points);
    if (m_showPhase) {
        // Reuses the frequencies and replaces only the y values; the main curve keeps its own
        // samples. atan2 gives the phase wrapped to -180 to 180 degrees, the range of the right
        // axis: a response of -i is drawn at -90.
        for (size_t k = 0; k < frequencies.size(); ++k)
            points[int(k)].setY(std::atan2(response[k].imag(), response[k].real()) * 180.0 / M_PI);
        m_phaseCurve->setSamples(points);
    }
    // Called before the replot, so that curves changed in it appear in the same repaint.
    curvesUpdated();
    replot();
}

void EqGui::updatePhaseAxis()
{
    const bool shown = m_showPhase || m_forcePhaseAxis;
    if (shown) {
        m_phaseCurve->setYAxis(QwtPlot::yRight);
        setAxisScale(QwtPlot::yRight, -180, 180);
        setAxisScaleDiv(QwtPlot::yRight, phaseScaleDiv());
    }
    enableAxis(QwtPlot::yRight, shown);
}

// A row outside the markers highlights nothing, but only -1 lets hoverRule report hovering again.
void EqGui::setHighlightedBand(int row)
{
    if (m_highlightedRow >= 0 && m_highlightedRow < m_markers.size())
        m_markers[m_highlightedRow]->setHighlighted(false);
    m_highlightedRow = row;
    if (row >= 0 && row < m_markers.size()) {
        m_markers[row]->setHighlighted(true);
        updateHighlight(m_markers[row]);
    } else {
        updateHighlight(nullptr);
    }
}

void EqGui::syncBandActions()
{
    const int n = m_model ? m_model->rowCount() : 0;
    for (int i = 0; i < m_bandActions.size(); ++i) {
        QAction *action = m_bandActions[i];
        action->setVisible(i < n);
        if (i < n) {
            // The check mark only mirrors the model here. Unblocked, toggled would write the value
            // back into it.
            const QSignalBlocker blocker(action);
            action->setChecked(m_model->index(i, 0).data(Qt::DisplayRole).toBool());
        }
    }
}

void EqGui::refreshAfterWrite()
{
    updateMarkers();
    hoverRule();
    updateHighlight(activeMarker());
    updateCurves();
}

// Writes the marker's place to the model, on each move while liveEditing is set and once more at
// release.
void EqGui::commitMarkerMove(int row)
{
    if (!m_model || row < 0 || row >= m_markers.size())
        return;
    const EqMarker *marker = m_markers[row];
    const double frequency = marker->frequency();
    const double gain = marker->gain();
    {
        // Without the guard, the signal of the frequency write would run updateMarkers and put the
        // marker back at the gain still held by the model.
        const UpdatingGuard guard(m_updating);
        m_model->setData(m_model->index(row, 2), frequency, Qt::EditRole);
        m_model->setData(m_model->index(row, 3), gain, Qt::EditRole);
    }
    refreshAfterWrite();
}

void EqGui::setBandType(int row, int type)
{
    if (!m_model)
        return;
    {
        const UpdatingGuard guard(m_updating);
        m_model->setData(m_model->index(row, 1), type, EqValueRole);
    }
    refreshAfterWrite();
}

// Writes the pending quality but leaves the drag running, so it can be called on each mouse move
// as well as at release.
void EqGui::commitQDrag()
{
    if (!m_model || !m_qDrag)
        return;
    {
        const UpdatingGuard guard(m_updating);
        m_model->setData(m_model->index(m_qDrag->marker->row(), 4), roundedQ(m_qDrag->logQ), EqValueRole);
    }
    refreshAfterWrite();
}

// The filter updateCurves multiplies onto the bands. It is made anew for each update and the
// caller owns it.
std::unique_ptr<Pxa::Filter> EqGui::additionalFilter()
{
    return std::make_unique<Pxa::BypassFilter>(Pxa::FrequencyGrid::forSampleRate(48000.0));
}

void EqGui::applyMainCurvePen()
{
    m_mainCurve->setPen(m_mainPen);
}

QPoint EqGui::canvasPos(const QMouseEvent *event) const
{
    // The event's own position counts from the plot's corner, while markers and scales count from
    // the canvas's. The global position bridges the axes between them.
    return canvas()->mapFromGlobal(event->globalPos());
}

void EqGui::mousePressEvent(QMouseEvent *event)
{
    // Only a left press with an active marker starts a drag; any other press goes to the base
    // class.
    EqMarker *marker = event->button() == Qt::LeftButton ? activeMarker() : nullptr;
    if (!marker)
        return CurvePlot::mousePressEvent(event);
    // Ctrl must be the only modifier. With Ctrl and Shift together the press moves the marker
    // instead.
    if (event->modifiers() == Qt::ControlModifier) {
        if (!hasQuality(marker->typeId()) || !m_model)
            return;
        const double logQ = std::log(m_model->index(marker->row(), 4).data(EqValueRole).toDouble());
        m_qDrag = QDragState{marker, logQ, logQ};
        QApplication::setOverrideCursor(Qt::SizeVerCursor);
        // The highlight keeps the marker active once the mouse has left it, so its curve stays
        // visible during the drag.
        marker->setHighlighted(true);
        return;
    }
    m_draggedMarker = marker;
    marker->setGrabbed(true);
}

void EqGui::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = canvasPos(event);
    if (m_qDrag) {
        // The distance counts from the marker's top edge, not from the point pressed, and each
        // pixel upwards adds 0.02 to the logarithm. From a quality of 1, 35 pixels above that edge
        // give 0.7, which is 2.0 after rounding; 50 pixels multiply the quality by about 2.7.
        const double logQ = m_qDrag->logQStart + 0.02 * (m_qDrag->marker->geometry().top() - pos.y());
        // Keeps the quality between 0.1 and 1000, so rounding to one decimal cannot bring it to
        // zero.
        m_qDrag->logQ = std::min(std::max(logQ, std::log(0.1)), std::log(1000.0));
        refreshHover();
        if (liveEditing)
            commitQDrag();
        return;
    }
    if (m_draggedMarker) {
        // Outside the canvas the marker waits at its last place, and a release there writes that
        // place.
        if (!canvas()->rect().contains(pos))
            return;
        m_draggedMarker->moveHotSpotTo(pos);
        refreshHover();
        if (liveEditing)
            commitMarkerMove(m_draggedMarker->row());
        return;
    }
    CurvePlot::mouseMoveEvent(event);
}

void EqGui::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_draggedMarker) {
        EqMarker *marker = m_draggedMarker;
        // This write happens with liveEditing off too; it is then the only one of the drag.
        commitMarkerMove(marker->row());
        marker->setGrabbed(false);
        m_draggedMarker = nullptr;
        return;
    }
    if (m_qDrag) {
        // The write reads the drag state, so it comes before the reset; the marker pointer is also
        // taken out of the state first.
        commitQDrag();
        QApplication::restoreOverrideCursor();
        EqMarker *marker = m_qDrag->marker;
        m_qDrag.reset();
        // A band highlighted through setHighlightedBand keeps its highlight after the drag.
        if (marker->row() != m_highlightedRow)
            marker->setHighlighted(false);
        return;
    }
    CurvePlot::mouseReleaseEvent(event);
}

void EqGui::resizeEvent(QResizeEvent *event)
{
    CurvePlot::resizeEvent(event);
    updateMarkers();
}

bool EqGui::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class handles it and its answer is returned unchanged.
    const bool handled = CurvePlot::eventFilter(watched, event);
    if (watched == canvas() && event->type() == QEvent::Resize)
        updateMarkers();
    return handled;
}

void EqGui::setMainCurveColor(const QColor &colour)
{
    // Colour and width are set one at a time into the kept pen, so neither setter loses the
    // other's value.
    m_mainPen.setColor(colour);
    applyMainCurvePen();
}

void EqGui::setMainCurveWidth(double width)
{
    m_mainPen.setWidthF(width);
    applyMainCurvePen();
}

void EqGui::setPhaseCurveColor(const QColor &colour)
{
    m_phasePen.setColor(colour);
    m_phaseCurve->setPen(m_phasePen);
}

void EqGui::setPhaseCurveWidth(double width)
{
    m_phasePen.setWidthF(width);
    m_phaseCurve->setPen(m_phasePen);
}

QColor EqGui::highlightCurveColor() const
{
    return m_highlightCurve->pen().color();
}

void EqGui::setHighlightCurveColor(const QColor &colour)
{
    // No separate pen is kept for the highlight. Starting from the curve's own pen preserves its
    // width and style.
    QPen pen = m_highlightCurve->pen();
    pen.setColor(colour);
    m_highlightCurve->setPen(pen);
}

double EqGui::highlightCurveWidth() const
{
    return m_highlightCurve->pen().widthF();
}

void EqGui::setHighlightCurveWidth(double width)
{
    QPen pen = m_highlightCurve->pen();
    pen.setWidthF(width);
    m_highlightCurve->setPen(pen);
}

QBrush EqGui::highlightCurveBrush() const
{
    return m_highlightCurve->brush();
}

void EqGui::setHighlightCurveBrush(const QBrush &brush)
{
    // The brush fills the area under the highlight; with no brush style or an alpha of zero,
    // drawLines leaves the fill out.
    m_highlightCurve->setBrush(brush);
}
