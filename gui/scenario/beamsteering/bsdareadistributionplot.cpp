/*
 * Plots the relative level along the section line through the audience areas, in one of two modes.
 * With an area selected it shows that area's broadband and octave curves; with none it shows one
 * curve per area in the band chosen in the selector. Changes of array, activity, selection, band
 * or area geometry lead to recompute, which cancels the running work, samples points along the
 * line and starts one future per curve. A single watcher waits for all of them, and
 * onCurvesFinished turns the levels into dB below a peak. Which of m_singleFutures and m_records
 * is filled tells it the mode that ran.
 */
#include "scenario/beamsteering/bsdareadistributionplot.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

#include <qwt_legend_data.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>

#include "common/containers/extendedbusyanimation.h"
#include "common/plots/axisadjuster.h"
#include "common/plots/gappedqwtplotcurve.h"
#include "common/plots/hideablelegend.h"
#include "common/plots/stylableplotpicker.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/future/combinedfuture.h"
#include "pxa/tables/din.h"
#include "pxl/scenario/beamrelativespl.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/listenerareageometry.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/synchronizedmap.h"
#include "pxl/scenario/synchronizer.h"
#include "scenario/beamsteering/areadistributionplotcontrol.h"
#include "scenario/beamsteering/audienceinsightofspeakermodel.h"
#include <qwt_text.h>

namespace {

// Octave bands 1 to 8 are drawn and band 0 is left out, so m_fixed holds nine curves with the
// broadband one at index 0.
constexpr int kOctaveCurves = 8;

class DistributionPicker : public StylablePlotPicker
{
public:
    explicit DistributionPicker(QWidget *canvas)
        : StylablePlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand, QwtPicker::AlwaysOn,
                             canvas)
    {
    }

    // Formats with the default locale, so (12.5, -6.04) reads "12.50 m | -6.0 dB" in English. The
    // first number is a height when the bottom axis shows z.
    QString trackerString(const QPointF &position) const override
    {
        const QLocale locale;
        return QStringLiteral("%1 m | %2 dB")
            .arg(locale.toString(position.x(), 'f', 2), locale.toString(position.y(), 'f', 1));
    }
};

GappedQwtPlotCurve *newDistributionCurve(const QString &title)
{
    auto *curve = new GappedQwtPlotCurve(title);
    curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    curve->setLegendAttribute(QwtPlotCurve::LegendShowLine, true);
    return curve;
}

bool isNameOrColourKey(const QString &key)
{
    return key == QLatin1String("name") || key == QLatin1String("colour");
}

} // namespace

// Keeps one curve per audience area in step with the model. It only styles, shows and hides the
// curves; their samples come from onCurvesFinished.
class BsdAreaDistributionPlot::AudienceMap : public Pxl::SynchronizedMap<Pxl::ListenerAreaObject, GappedQwtPlotCurve>
{
public:
    explicit AudienceMap(BsdAreaDistributionPlot *plot) : m_plot(plot) {}

protected:
    GappedQwtPlotCurve *createItem(Pxl::ListenerAreaObject *) override
    {
        GappedQwtPlotCurve *curve = newDistributionCurve(QString());
        curve->attach(m_plot);
        return curve;
    }

    void updateItem(Pxl::ListenerAreaObject *area, GappedQwtPlotCurve *curve) override
    {
        // Area curves belong to the mode without a selection. This depends on plot state the map
        // does not watch, so the plot calls updateAll when its activity or selection changes.
        if (m_plot->m_active && m_plot->m_array && !m_plot->m_selected) {
            curve->setVisible(true);
            // Plain text keeps markup in a user-given area name from being rendered.
            curve->setTitle(QwtText(area->name(), QwtText::PlainText));
            curve->setPen(areaCurvePen(area, false));
        } else {
            curve->setVisible(false);
        }
    }

    void onChange(Pxl::ListenerAreaObject *area, GappedQwtPlotCurve *curve, const QString &key) override
    {
        if (isNameOrColourKey(key)) {
            updateItem(area, curve);
            // Name and colour do not affect the levels, so a repaint is enough.
            m_plot->replot();
        } else if (key != QLatin1String("is_computed") && m_plot->m_active && m_plot->m_array &&
                   !m_plot->m_selected) {
            m_plot->recompute();
        }
    }

    void refresh() override { m_plot->replot(); }

private:
    BsdAreaDistributionPlot *m_plot;
};

BsdAreaDistributionPlot::BsdAreaDistributionPlot(QWidget *parent)
    : CurvePlot(parent, tr("d [m]"), tr("Relative SPL [dB]"))
{
    setObjectName(QStringLiteral("BsdAreaDistributionPlot"));
    m_legend = new HideableLegend(this, true);
    m_picker = new DistributionPicker(canvas());
    m_busy = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), this);
    m_adjuster = new AxisAdjuster(QwtPlot::yLeft, -100.0, 10.0, 5.0, this);
    m_audienceMap = std::make_shared<AudienceMap>(this);
    m_watcher = new QFutureWatcher<void>(this);
    // Qwt would otherwise delete the attached items along with the plot. Here the curves are owned
    // by m_fixed and the audience map, and the destructor removes them.
    setAutoDelete(false);

    GappedQwtPlotCurve *broadband = newDistributionCurve(tr("broadband"));
    // The position in m_fixed selects the pen and is also the position of the matching future in
    // m_singleFutures, so the broadband curve must stay first.
    broadband->setPen(fixedCurvePen(0, false));
    m_fixed.append(broadband);
    const QStringList octaves = Pxa::Din::bandNames(Pxa::Din::Octave);
    for (int k = 1; k <= kOctaveCurves; ++k) {
        // Curve k shows octave band k and carries that band's name.
        GappedQwtPlotCurve *curve = newDistributionCurve(octaves.value(k));
        curve->setPen(fixedCurvePen(k, false));
        m_fixed.append(curve);
    }
    for (GappedQwtPlotCurve *curve : qAsConst(m_fixed)) {
        curve->attach(this);
        curve->setVisible(true);
    }
    m_busy->setExplanation(tr("Updating Curves..."));
    connect(m_watcher, &QFutureWatcher<void>::finished, this, &BsdAreaDistributionPlot::onCurvesFinished);
    connect(m_adjuster, &AxisAdjuster::limitsChanged, this, [this](double lower, double upper) {
        setAxisScale(QwtPlot::yLeft, lower, upper);
        replot();
    });
    // Comes after the connection so that a limitsChanged sent from here also reaches the axis
    // scale.
    m_adjuster->setLimits(-30.0, 5.0);
}

BsdAreaDistributionPlot::~BsdAreaDistributionPlot()
{
    // Work is cancelled before the curves go, and the curves are removed while the plot they are
    // attached to still exists.
    m_watcher->cancel();
    for (AreaRecord &record : m_records)
        record.future.cancel();
    for (QFuture<double> &future : m_singleFutures)
        future.cancel();
    m_records.clear();
    m_audienceMap->clear();
    qDeleteAll(m_fixed);
    m_fixed.clear();
    QObject::disconnect(m_selectedConnection);
    // The grid goes with the plot; the plot deletes nothing automatically.
    delete grid();
}

void BsdAreaDistributionPlot::setAreaModel(AudienceInSightOfSpeakerModel *model)
{
    m_model = model;
    if (!model)
        return;
    m_selector = new AreaDistributionPlotControl(model, canvas());
    m_selector->show();
    connect(m_selector, &AreaDistributionPlotControl::areaChanged, this, &BsdAreaDistributionPlot::onAreaChanged);
    connect(m_selector, &AreaDistributionPlotControl::bandChanged, this, &BsdAreaDistributionPlot::recompute);
    connect(m_legend, &HideableLegend::hoveredItemChanged, this, &BsdAreaDistributionPlot::onLegendHover);
    // Sets m_selected before the map is registered, because updateItem reads it to decide whether
    // area curves are visible.
    onAreaChanged();
    m_synchronizer = new Pxl::Synchronizer(model, this);
    m_synchronizer->addMap(m_audienceMap);
}

void BsdAreaDistributionPlot::setArray(std::shared_ptr<Pxl::BeamsteeringArray> array)
{
    m_array = std::move(array);
    updateSegments();
    recompute();
}

void BsdAreaDistributionPlot::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Curve visibility depends on m_active, so it is refreshed first. When the plot is switched
    // off, recompute only cancels the running work, since canCompute then fails.
    m_audienceMap->updateAll();
    recompute();
}

bool BsdAreaDistributionPlot::canCompute() const
{
    return m_active && m_array && m_model && m_model->hasSpeaker();
}

// Caches the section line segments of the selected area. Without a selection the cache stays empty
// and recompute fetches the segments of each area itself. It must run before recompute whenever
// the selection, the array or the area's geometry changes.
void BsdAreaDistributionPlot::updateSegments()
{
    m_segments.clear();
    if (!m_model || !m_selected)
        return;
    m_segments = Pxl::listenerAreaLineSegments(m_selected.data(), m_model->sightLine());
}

// Puts evenly spaced points on every segment, both ends included, and records in gaps the index of
// the first point of each following segment. Segments of 10 m and 0.3 m give 40 and 2 points, so
// gaps holds just 40.
void BsdAreaDistributionPlot::sampleSegments(const std::vector<Pxl::AreaLineSegment> &segments,
                                             QVector<QVector3D> *points, QVector<int> *gaps)
{
    points->clear();
    gaps->clear();
    for (size_t s = 0; s < segments.size(); ++s) {
        const Pxl::AreaLineSegment &g = segments[s];
        const QVector3D p(float(g.startX), float(g.startY), float(g.startZ));
        const QVector3D q(float(g.endX), float(g.endY), float(g.endZ));
        // About four points per metre. The lower bound of 2 keeps the divisor n - 1 from becoming
        // zero on short segments, and the upper bound limits the work on long ones.
        const int n = std::clamp(int(std::lround(4.0 * double((q - p).length()))), 2, 1000);
        for (int i = 0; i < n; ++i)
            points->append(p + (q - p) * (float(i) / float(n - 1)));
        if (s + 1 < segments.size())
            gaps->append(points->size());
    }
}

// Pairs distances with levels relative to the reference. Without a reference the curve's own
// maximum is used, so levels -12, -6, -9 become -6, 0, -3 and the peak sits at 0 dB. Empty levels
// give no samples.
QVector<QPointF> BsdAreaDistributionPlot::curveSamples(const QVector<double> &distances, const QList<double> &levels,
                                                       const QVector<int> &gaps, std::optional<double> reference)
{
    if (!reference && !levels.isEmpty())
        reference = *std::max_element(levels.begin(), levels.end());
    const double ref = reference.value_or(0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QVector<QPointF> samples;
    const int n = std::min(distances.size(), levels.size());
    for (int i = 0; i < n; ++i) {
        // A NaN sample at the next segment's first distance marks the break between segments. The
        // gap indices count input points, not output samples, which grow by one at each break.
        if (gaps.contains(i))
            samples.append(QPointF(distances[i], nan));
        samples.append(QPointF(distances[i], levels[i] - ref));
    }
    return samples;
}

// Needs a model, which canCompute has checked for the caller. The height flag must be the result
// of updateXAxis, or the samples would not fit the axis.
QVector<double> BsdAreaDistributionPlot::distancesOf(const QVector<QVector3D> &points, bool height) const
{
    const Pxl::PlaneProjection plane = m_model->sectionPlane();
    QVector<double> distances;
    distances.reserve(points.size());
    for (const QVector3D &p : points) {
        const QPointF projected = plane.project(p);
        distances.append(height ? projected.y() : projected.x());
    }
    return distances;
}

// Scales the bottom axis to the longer of the two extents and returns true if that is the height.
// Areas from d 2 to 14 and z 0 to 3 use d, as 3 is not above 12; d 10 to 11 with z 0 to 4 uses z.
// A tie goes to d.
bool BsdAreaDistributionPlot::updateXAxis()
{
    if (!m_model || !m_model->hasSpeaker())
        return false;
    const Pxl::PlaneProjection plane = m_model->sectionPlane();
    double dmin = 1000.0, dmax = 0.0, zmin = 1000.0, zmax = 0.0;
    // Only the start of the first segment and the end of the last are projected, so the segments
    // must be in order along the line. An empty list yields the point (0, 0).
    const auto ends = [&](const std::vector<Pxl::AreaLineSegment> &segments, QPointF *first, QPointF *last) {
        *first = QPointF();
        *last = QPointF();
        if (segments.empty())
            return;
        const Pxl::AreaLineSegment &a = segments.front();
        const Pxl::AreaLineSegment &b = segments.back();
        *first = plane.project(QVector3D(float(a.startX), float(a.startY), float(a.startZ)));
        *last = plane.project(QVector3D(float(b.endX), float(b.endY), float(b.endZ)));
    };
    QPointF first, last;
    if (m_selected) {
        ends(m_segments, &first, &last);
        dmin = first.x();
        dmax = last.x();
        zmin = std::min(first.y(), last.y());
        zmax = std::max(first.y(), last.y());
    } else {
        for (Pxl::AbstractPersistentObject *object : m_model->areas()) {
            auto *area = qobject_cast<Pxl::ListenerAreaObject *>(object);
            ends(Pxl::listenerAreaLineSegments(area, m_model->sightLine()), &first, &last);
            dmin = std::min(dmin, first.x());
            dmax = std::max(dmax, last.x());
            zmin = std::min({zmin, first.y(), last.y()});
            zmax = std::max({zmax, first.y(), last.y()});
        }
    }
    // With no areas the minima still hold their start value of 1000, above the maxima of 0. Taking
    // the smaller of both makes such an extent zero instead of 1000.
    if (std::abs(zmax - std::min(zmin, zmax)) > std::abs(dmax - std::min(dmin, dmax))) {
        setAxisScale(QwtPlot::xBottom, std::min(zmin, zmax), zmax);
        setAxisTitle(QwtPlot::xBottom, tr("z [m]"));
        return true;
    }
    setAxisScale(QwtPlot::xBottom, std::min(dmin, dmax), dmax);
    setAxisTitle(QwtPlot::xBottom, tr("d [m]"));
    return false;
}

// Drops all running work and its records, then starts afresh for the current mode. It is cheap to
// call on any change, since the new levels arrive later through the watcher.
void BsdAreaDistributionPlot::recompute()
{
    for (QFuture<double> &future : m_singleFutures)
        future.cancel();
    m_singleFutures.clear();
    m_singleDistances.clear();
    m_singleGaps.clear();
    for (AreaRecord &record : m_records)
        record.future.cancel();
    m_records.clear();
    m_watcher->cancel();
    if (!canCompute()) {
        // The last curves stay; nothing is running.
        m_busy->setBusy(false);
        return;
    }
    // Must precede the sampling below, because distancesOf needs to know which coordinate the axis
    // shows.
    m_heightAxis = updateXAxis();
    Pxa::CombinedFuture combined(true);
    if (m_selected) {
        QVector<QVector3D> points;
        sampleSegments(m_segments, &points, &m_singleGaps);
        m_singleDistances = distancesOf(points, m_heightAxis);
        // Appended in the order of m_fixed: broadband first, then octave k at index k.
        m_singleFutures.append(Pxl::computeRelativeSpl(
            *m_array, points, Pxa::Din::bandFrequencies(Pxa::Din::Broadband, 0)));
        for (int k = 1; k <= kOctaveCurves; ++k)
            m_singleFutures.append(
                Pxl::computeRelativeSpl(*m_array, points, Pxa::Din::bandFrequencies(Pxa::Din::Octave, k)));
        for (const QFuture<double> &future : qAsConst(m_singleFutures))
            combined.add(this, future);
    } else {
        // The fixed curves vanish at once, while the area curves keep their old samples until the
        // new levels arrive.
        for (GappedQwtPlotCurve *curve : qAsConst(m_fixed))
            curve->setVisible(false);
        const auto type = Pxa::Din::BandType(m_selector ? m_selector->bandTypeIndex() : Pxa::Din::Octave);
        // Without a selector, octave band 5 is used.
        const int band = m_selector ? m_selector->bandIndex() : 5;
        const QVector<double> frequencies = Pxa::Din::bandFrequencies(type, band);
        for (Pxl::AbstractPersistentObject *object : m_model->areas()) {
            auto *area = qobject_cast<Pxl::ListenerAreaObject *>(object);
            if (!area)
                continue;
            AreaRecord record;
            record.area = area;
            QVector<QVector3D> points;
            sampleSegments(Pxl::listenerAreaLineSegments(area, m_model->sightLine()), &points, &record.gaps);
            record.distances = distancesOf(points, m_heightAxis);
            record.future = Pxl::computeRelativeSpl(*m_array, points, frequencies);
            combined.add(this, record.future);
            m_records.append(record);
        }
    }
    // Happens when the model has no areas: there is nothing to wait for, so the busy display must
    // not be left on.
    if (combined.count() == 0) {
        m_busy->setBusy(false);
        return;
    }
    m_busy->setBusy(true);
    m_watcher->setFuture(combined.future());
}

void BsdAreaDistributionPlot::onCurvesFinished()
{
    m_busy->setBusy(false);
    // A run that was replaced or stopped leaves the last curves as they are.
    if (m_watcher->future().isCanceled())
        return;
    if (!m_singleFutures.isEmpty()) {
        for (int i = 0; i < m_fixed.size() && i < m_singleFutures.size(); ++i) {
            const QFuture<double> &future = m_singleFutures[i];
            if (future.isCanceled()) {
                m_fixed[i]->setVisible(false);
                continue;
            }
            // No reference is passed, so each curve is scaled to its own peak and reaches 0 dB.
            // The curves show the shape per band, not the level differences between bands.
            m_fixed[i]->setSamples(curveSamples(m_singleDistances, future.results(), m_singleGaps));
            m_fixed[i]->setVisible(true);
        }
    } else {
        for (GappedQwtPlotCurve *curve : qAsConst(m_fixed))
            curve->setVisible(false);
    }
    if (!m_records.isEmpty()) {
        // All areas share the loudest level as their reference, which keeps them comparable. With
        // peaks of -6 and -10, the first area reaches 0 dB and the second -4 dB.
        double reference = std::numeric_limits<double>::lowest();
        for (const AreaRecord &record : qAsConst(m_records)) {
            if (record.future.isCanceled())
                continue;
            for (double level : record.future.results())
                reference = std::max(reference, level);
        }
        for (const AreaRecord &record : qAsConst(m_records)) {
            // recompute stores only non-null areas, so a null here means the area went away while
            // its levels were being computed.
            if (!record.area || record.future.isCanceled())
                continue;
            if (GappedQwtPlotCurve *curve = m_audienceMap->itemOf(record.area.data()))
                curve->setSamples(curveSamples(record.distances, record.future.results(), record.gaps, reference));
        }
    }
    replot();
}

void BsdAreaDistributionPlot::onAreaChanged()
{
    // The former area must stop triggering updates before the new one is connected. A null
    // selection means all areas are shown.
    QObject::disconnect(m_selectedConnection);
    m_selected = m_selector ? m_selector->currentArea() : nullptr;
    if (m_selected) {
        m_selectedConnection = connect(m_selected.data(), &Pxl::AbstractPersistentObject::somethingChanged, this,
                                       [this](const QString &key) {
                                           // Name and colour do not appear in this mode's curves,
                                           // and is_computed does not alter the geometry. Any
                                           // other key refreshes the cached segments first, since
                                           // recompute samples from them.
                                           if (isNameOrColourKey(key) || key == QLatin1String("is_computed"))
                                               return;
                                           updateSegments();
                                           recompute();
                                       });
    }
    updateSegments();
    recompute();
    m_audienceMap->updateAll();
}

QPen BsdAreaDistributionPlot::fixedCurvePen(int index, bool highlighted) const
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    if (index == 0)
        return QPen(style->primaryCurveColour(), highlighted ? 3 : 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Octave curve k takes cycle colour k - 1, because index 0 belongs to the broadband curve.
    return QPen(style->octaveCycleColour(index - 1, highlighted), highlighted ? 2 : 1, Qt::SolidLine, Qt::SquareCap,
                Qt::BevelJoin);
}

QPen BsdAreaDistributionPlot::areaCurvePen(Pxl::ListenerAreaObject *area, bool highlighted)
{
    QColor colour = area->colour();
    // Slight transparency in the normal state lets the highlighted curve stand out by opacity as
    // well as by width.
    if (!highlighted)
        colour.setAlphaF(0.8);
    return QPen(colour, highlighted ? 2 : 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Restores the previous curve before highlighting the hovered one, so an item passed as both ends
// up highlighted. Either may be null.
void BsdAreaDistributionPlot::onLegendHover(QwtPlotItem *hovered, QwtPlotItem *previous)
{
    const auto restyle = [this](QwtPlotItem *item, bool highlighted) {
        if (!item)
            return;
        // The cast serves only the pointer comparison; an item that is not a fixed curve gives -1
        // and is looked up among the area curves.
        const int index = m_fixed.indexOf(static_cast<GappedQwtPlotCurve *>(item));
        if (index >= 0) {
            m_fixed[index]->setPen(fixedCurvePen(index, highlighted));
            return;
        }
        const auto &items = m_audienceMap->items();
        for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
            if (static_cast<QwtPlotItem *>(it.value().get()) == item)
                it.value()->setPen(areaCurvePen(it.key(), highlighted));
        }
    };
    restyle(previous, false);
    restyle(hovered, true);
    replot();
}

GappedQwtPlotCurve *BsdAreaDistributionPlot::areaCurve(Pxl::ListenerAreaObject *area) const
{
    return m_audienceMap->itemOf(area);
}

QColor BsdAreaDistributionPlot::fontColor() const
{
    // The legend's pen stands for both, as setFontColor gives the legend and the picker the same
    // colour.
    return m_legend->textPen().color();
}

void BsdAreaDistributionPlot::setFontColor(const QColor &colour)
{
    m_legend->setTextPen(QPen(colour));
    m_picker->setTextColor(colour);
}

QBrush BsdAreaDistributionPlot::fontBackground() const
{
    return m_legend->backgroundBrush();
}

void BsdAreaDistributionPlot::setFontBackground(const QBrush &brush)
{
    m_legend->setBackgroundBrush(brush);
    m_picker->setBackgroundBrush(brush);
}
