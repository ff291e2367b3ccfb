/*
 * Draws a vertical section through a loudspeaker system: the cut listener areas, the virtual
 * segments, the speaker and a map of relative level over distance and height. updateSection
 * derives the section line and the extent, and the other parts are projected with them, so it runs
 * first when the system changes. The map is computed in the background by recomputeMap and taken
 * over in onMapFinished, using the size and extent noted at the start. Panning and zooming change
 * m_centre and m_scale, which applyScales turns into axis ranges; fitToView sets both anew. The
 * plot does not own its items, so they are deleted by hand.
 */
#include "scenario/beamsteering/beamsteeringsideview.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

#include <qwt_color_map.h>
#include <qwt_curve_fitter.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

#include "common/plots/axisadjuster.h"
#include "common/plots/gappedqwtplotcurve.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/acoustics/placement.h"
#include "pxa/tables/din.h"
#include "pxl/geometry/scenariogeometry.h"
#include "pxl/scenario/beamrelativespl.h"
#include "pxl/scenario/beamsteeringarray.h"
#include "pxl/scenario/listenerareageometry.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/synchronizedmap.h"
#include "pxl/scenario/synchronizer.h"
#include "pxl/scenario/systemgeometry.h"
#include "scenario/beamsteering/beamsteeringareamodel.h"
#include "scenario/beamsteering/beamsteeringsideviewplotcontrol.h"
#include "scenario/venue/listenerareasideplotitem.h"
#include "scenario/venue/mappingdata.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/venue/speakersideplotitem.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.3 gives
// 0.15.
QColor withAlphaF(QColor colour, double factor)
{
    colour.setAlphaF(colour.alphaF() * factor);
    return colour;
}

} // namespace

// The two curves carry the same points. The wider border lies beneath the colour curve and shows
// as a rim on both sides of it.
struct BeamsteeringSideView::AreaCurves
{
    std::unique_ptr<GappedQwtPlotCurve> border;
    std::unique_ptr<GappedQwtPlotCurve> colour;
};

// Keeps a pair of curves per listener area. It holds a plain pointer to the view, so the view's
// destructor clears the map while the plot still exists.
class BeamsteeringSideView::AudienceMap : public Pxl::SynchronizedMap<Pxl::ListenerAreaObject, AreaCurves>
{
public:
    explicit AudienceMap(BeamsteeringSideView *view) : m_view(view) {}

protected:
    // The curves are attached without points or pens; updateItem supplies both. The pair is
    // returned as a raw pointer with no other owner, so the caller has to take it over.
    AreaCurves *createItem(Pxl::ListenerAreaObject *) override
    {
        auto *item = new AreaCurves;
        item->border = std::make_unique<GappedQwtPlotCurve>(QString());
        item->colour = std::make_unique<GappedQwtPlotCurve>(QString());
        // The border gets 40 and the colour 41, so the colour is painted on top.
        int z = 40;
        for (GappedQwtPlotCurve *curve : {item->border.get(), item->colour.get()}) {
            curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
            curve->setZ(z++);
            curve->attach(m_view);
        }
        return item;
    }

    // Cuts the area with the section plane and styles the curves by the area's role. It reads the
    // view's current section, so it has to be repeated after the section changes. Redrawing is
    // left to refresh().
    void updateItem(Pxl::ListenerAreaObject *area, AreaCurves *item) override
    {
        const QLineF &section = m_view->m_section;
        const QPointF direction = section.p2() - section.p1();
        // Extends the section 5000 times its length both ways, so areas behind the system are cut
        // too. For the section (0,0) to (1,0) that is x from -5000 to 5000.
        const QLineF longLine(section.p1() - 5000.0 * direction, section.p1() + 5000.0 * direction);
        const QPolygonF outline = area->outline();
        const QVector<QPointF> crossings =
            Pxl::linePolylineIntersections(longLine, QVector<QPointF>(outline.begin(), outline.end()));
        bool odd = false;
        const QVector<QPointF> hits = ListenerAreaSidePlotItem::pieceEnds(crossings, &odd);
        // With no usable piece the curves are hidden rather than removed, so that they can
        // reappear when the area moves back into the section. An odd number of crossings is
        // logged.
        if (hits.isEmpty()) {
            item->border->setVisible(false);
            item->colour->setVisible(false);
            if (odd)
                qCWarning(lcScenarioViews) << "Listener Area" << area->name() << "has" << crossings.size()
                                           << "intersecs :" << crossings << "NOT IMPLEMENTED";
            return;
        }
        if (!m_view->m_areaModel)
            return;
        const Pxl::Mom::AreaType role = m_view->m_areaModel->areaTypeOf(area);
        item->border->setVisible(true);
        item->colour->setVisible(true);
        const QVector<QPointF> profile = ListenerAreaSidePlotItem::profileAlong(area, section, hits);
        const bool planar = area->isPolygonal();
        for (GappedQwtPlotCurve *curve : {item->border.get(), item->colour.get()}) {
            // Polygonal areas give straight pieces, which a spline would round off; other shapes
            // are smoothed. A curve deletes its own fitter, so the two cannot share one.
            curve->setCurveAttribute(QwtPlotCurve::Fitted, !planar);
            if (!planar)
                curve->setCurveFitter(new QwtSplineCurveFitter);
            curve->setSamples(profile);
        }
        const QColor colour = area->colour();
        // Sound has a 7 wide border under a 3 wide line, leaving a rim of 2 on each side. Silence
        // is dashed with a rim of 1, and other roles are drawn faintly.
        switch (role) {
        case Pxl::Mom::AreaType::Sound:
            item->border->setPen(QPen(m_view->m_activeBorderColour, 7, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
            item->colour->setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
            break;
        case Pxl::Mom::AreaType::Silence:
            item->border->setPen(QPen(m_view->m_borderColour, 5, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
            item->colour->setPen(QPen(colour, 3, Qt::DashLine, Qt::RoundCap, Qt::BevelJoin));
            break;
        default:
            item->border->setPen(
                QPen(withAlphaF(m_view->m_borderColour, 0.3), 5, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
            QColor faint = colour;
            faint.setAlphaF(0.4);
            item->colour->setPen(QPen(faint, 3, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
            break;
        }
    }

    void refresh() override { m_view->replot(); }

private:
    BeamsteeringSideView *m_view;
};

BeamsteeringSideView::BeamsteeringSideView(QWidget *parent) : QwtPlot(parent)
{
    setObjectName(QStringLiteral("BeamsteeringSideView"));
    // The curves, the grid, the spectrogram and the speaker item are deleted by this class, so the
    // plot must not delete them as well.
    setAutoDelete(false);
    m_control = new BeamsteeringSideViewPlotControl(canvas());
    m_adjuster = new AxisAdjuster(QwtPlot::yRight, -300.0, 100.0, 5.0, this);
    m_grid = new QwtPlotGrid();
    m_watcher = new QFutureWatcher<double>(this);
    m_audienceMap = std::make_shared<AudienceMap>(this);
    m_raster = new MappingData();
    // A matrix of 2 by 2 zeros gives the spectrogram valid data until the first map arrives.
    m_raster->setValueMatrix(QVector<double>(4, 0.0), 2);
    m_raster->setResampleMode(QwtMatrixRasterData::BilinearInterpolation);
    m_spectrogram = new QwtPlotSpectrogram(QString());

    m_grid->attach(this);
    setAxisTitle(QwtPlot::xBottom, tr("d [m]"));
    setAxisTitle(QwtPlot::yLeft, tr("z [m]"));
    axisWidget(QwtPlot::xBottom)->setMargin(1);
    axisWidget(QwtPlot::yLeft)->setMargin(1);
    // The spectrogram takes ownership of its colour map and the colour bar does the same with its
    // own, so a new map is created for each.
    m_spectrogram->setColorMap(GlobalStyleParams::instance()->createMappingColourMap());
    m_spectrogram->attach(this);
    // The spectrogram now owns the raster, so the destructor does not delete m_raster itself. The
    // pointer stays in use for new values.
    m_spectrogram->setData(m_raster);
    enableAxis(QwtPlot::yRight);
    axisWidget(QwtPlot::yRight)->setColorBarEnabled(true);
    setAxisTitle(QwtPlot::yRight, tr("Relative SPL [dB]"));
    // This needs the adjuster and the raster, and it runs before limitsChanged is connected, so
    // setting the first limits does not come back as a change.
    applyColourRange();
    m_progress = new MappingProgressIndicator(canvas());
    m_progress->addWatcher(m_watcher);

    connect(m_watcher, &QFutureWatcher<double>::finished, this, &BeamsteeringSideView::onMapFinished);
    connect(m_control, &BeamsteeringSideViewPlotControl::bandSelectionChanged, this,
            &BeamsteeringSideView::recomputeMap);
    connect(m_adjuster, &AxisAdjuster::limitsChanged, this, &BeamsteeringSideView::onColourLimitsChanged);
    applyScales();
}

// Deletes by hand what the plot was told not to own. Deleting the spectrogram also frees the
// raster.
BeamsteeringSideView::~BeamsteeringSideView()
{
    m_watcher->cancel();
    // The curves go before the plot that draws them.
    m_audienceMap->clear();
    qDeleteAll(m_virtualCurves);
    m_virtualCurves.clear();
    m_speakerItem.reset();
    delete m_spectrogram;
    delete m_grid;
}

void BeamsteeringSideView::setAreaModel(BeamsteeringAreaModel *model)
{
    m_areaModel = model;
    if (!model)
        return;
    m_synchronizer = new Pxl::Synchronizer(model, this);
    m_synchronizer->addMap(m_audienceMap);
    // A change of role alters pens and not geometry, but one update path covers both, so the areas
    // are simply updated again.
    connect(model, &QAbstractItemModel::dataChanged, this, [this]() { m_audienceMap->updateAll(); });
}

// Returns early if nothing changed, which avoids a new map computation. A null system is accepted:
// the speaker item goes and updateSection falls back to a default section.
void BeamsteeringSideView::setSystem(Pxl::LoudspeakerSystemObject *system,
                                     std::shared_ptr<Pxl::BeamsteeringArray> array)
{
    if (system == m_system.data() && array == m_array)
        return;
    m_system = system;
    m_array = std::move(array);
    m_speakerItem.reset();
    if (system) {
        m_speakerItem = std::make_unique<SpeakerSidePlotItem>(system);
        m_speakerItem->setAimLinesVisible(false);
        m_speakerItem->attach(this);
    }
    // Must come before the calls below, because the area curves, the speaker position and the map
    // points are all derived from the section.
    updateSection();
    m_audienceMap->updateAll();
    updateSpeakerItem();
    recomputeMap();
    replot();
}

// Replaces the virtual curves. Their end points are projected with the section in force at this
// moment, so the system has to be set first.
void BeamsteeringSideView::setVirtualAreas(const QVector<Pxl::BeamEvaluationSegment> &segments)
{
    qDeleteAll(m_virtualCurves);
    m_virtualCurves.clear();
    for (const Pxl::BeamEvaluationSegment &segment : segments) {
        auto *curve = new QwtPlotCurve();
        curve->setStyle(QwtPlotCurve::Lines);
        const QPointF a(along(float(segment.p1.x), float(segment.p1.y)), segment.p1.z);
        const QPointF b(along(float(segment.p2.x), float(segment.p2.y)), segment.p2.z);
        curve->setSamples(QVector<QPointF>{a, b});
        curve->attach(this);
        m_virtualCurves.append(curve);
    }
    applyVirtualAreaPens();
    // The new curves count towards the extent, so the view is fitted again after they are in the
    // list.
    updateSection();
    replot();
}

// Projects a ground point onto the section by a dot product; the sideways offset is lost and
// points behind the start are negative. With the start at (2,1) and direction (0,1), the point
// (5,4) gives 3. The result is in metres because the section is one metre long.
double BeamsteeringSideView::along(double x, double y) const
{
    const QPointF start = m_section.p1();
    const QPointF direction = m_section.p2() - m_section.p1();
    return (x - start.x()) * direction.x() + (y - start.y()) * direction.y();
}

void BeamsteeringSideView::applyVirtualAreaPens()
{
    for (QwtPlotCurve *curve : qAsConst(m_virtualCurves))
        curve->setPen(QPen(m_virtAreaColour, 3, Qt::DashLine, Qt::RoundCap, Qt::BevelJoin));
}

void BeamsteeringSideView::setVirtAreaColor(const QColor &colour)
{
    m_virtAreaColour = colour;
    applyVirtualAreaPens();
}

// Recomputes the section and the extent to be shown, then refits the view, which drops the user's
// pan and zoom. Without a system it sets defaults and leaves the view alone.
void BeamsteeringSideView::updateSection()
{
    if (!m_system) {
        m_section = QLineF(0.0, 0.0, 1.0, 0.0);
        m_extent = QSizeF(30.0, 10.0);
        return;
    }
    m_section = m_system->directionLine(1.0);
    const QPointF direction = m_section.p2() - m_section.p1();
    // Runs forward from the system only, so areas behind it do not widen the extent.
    const QLineF longLine(m_section.p1(), m_section.p1() + 5000.0 * direction);
    QVector<Pxl::ListenerAreaObject *> areas;
    if (m_areaModel) {
        for (Pxl::AbstractPersistentObject *object : m_areaModel->allAreas()) {
            if (auto *area = qobject_cast<Pxl::ListenerAreaObject *>(object))
                areas.append(area);
        }
    }
    const std::optional<QPointF> far = Pxl::farthestAreaIntersection(longLine, areas);
    const double systemHeight = Pxl::systemTotalLength(m_system.data());
    const double areaHeight = Pxl::maxAreaHeightAlongLine(longLine, areas);
    double bottom = 0.0;
    double right = 0.0;
    for (QwtPlotCurve *curve : qAsConst(m_virtualCurves)) {
        const QRectF r = curve->boundingRect();
        // In plot coordinates z grows upwards, so bottom(), which is y plus height, is the highest
        // point of the curve.
        bottom = std::max(bottom, r.bottom());
        right = std::max(right, r.right());
    }
    double width = m_extent.width();
    if (far) {
        // The picture starts at -1 m, so 2 m more leave one metre on either side: an area ending
        // at 24 m gives 26, shown from -1 to 25. A virtual curve ending at 27 m raises that to 28.
        // Without a crossing the previous width stays.
        width = QLineF(m_section.p1(), *far).length() + 2.0;
        width = std::max(right + 1.0, width);
    }
    m_extent = QSizeF(width, std::max(bottom, std::max(areaHeight, systemHeight) + 1.0));
    fitToView();
}

// Enlarges the shorter side until the extent has the widget's proportions. For 800 by 400 pixels
// and an extent of 26 by 7 m, the height becomes 13 m, the centre (12.5, 6.5) and the scale 400 /
// 13, about 30.8 pixels per metre.
void BeamsteeringSideView::fitToView()
{
    const double aspect = width() > 0 ? double(height()) / double(width()) : 1.0;
    double w = std::ceil(m_extent.width() - 1.0) + 1.0;
    double h = std::ceil(m_extent.height());
    if (h > w * aspect)
        w = h / aspect;
    else
        h = w * aspect;
    m_centre = QRectF(-1.0, 0.0, w + 1.0, h).center();
    // A widget without height keeps the old scale, as a scale of 0 would make applyScales divide
    // by zero.
    if (h > 0.0 && height() > 0)
        m_scale = height() / h;
    applyScales();
}

// One scale serves both axes, so a metre is equally long in both directions. 800 pixels at 40
// pixels per metre show 20 m around the centre. Callers have to replot.
void BeamsteeringSideView::applyScales()
{
    const float w = float(width()) / float(m_scale);
    const float h = float(height()) / float(m_scale);
    setAxisScale(QwtPlot::xBottom, m_centre.x() - w / 2.0, m_centre.x() + w / 2.0);
    setAxisScale(QwtPlot::yLeft, m_centre.y() - h / 2.0, m_centre.y() + h / 2.0);
}

// Hands the same range to the colour bar, its axis, the adjuster and the raster; if one were left
// out, the colours would no longer match the numbers beside them.
void BeamsteeringSideView::applyColourRange()
{
    axisWidget(QwtPlot::yRight)->setColorMap(m_colourRange, GlobalStyleParams::instance()->createMappingColourMap());
    setAxisScale(QwtPlot::yRight, m_colourRange.minValue(), m_colourRange.maxValue());
    m_adjuster->setLimits(m_colourRange.minValue(), m_colourRange.maxValue());
    m_raster->setInterval(Qt::ZAxis, m_colourRange);
}

// The levels stay the same and just their colouring changes, so a replot is enough and no map is
// computed.
void BeamsteeringSideView::onColourLimitsChanged(double lower, double upper)
{
    m_colourRange = QwtInterval(lower, upper);
    applyColourRange();
    replot();
}

// Uses five cells per metre within 20 to 300 per side: 30 by 10 m gives 150 by 50 cells. Beyond 60
// m the cells grow instead of their number.
QSize BeamsteeringSideView::mapSize(const QSizeF &extent)
{
    const int nx = std::clamp(int(std::lround(extent.width() * 5.0)), 20, 300);
    const int ny = std::clamp(int(std::lround(extent.height() * 5.0)), 20, 300);
    return QSize(nx, ny);
}

// Returns the cell centres row by row from the bottom, the order setValueMatrix expects. With 30
// by 10 m and 150 by 50 cells, point 0 lies at d = -0.9, z = 0.1, and point 151 (column 1, row 1)
// at d = -0.7, z = 0.3.
QVector<QVector3D> BeamsteeringSideView::mapPoints(const QLineF &section, const QSizeF &extent, const QSize &size)
{
    const int nx = size.width();
    const int ny = size.height();
    QVector<QVector3D> points;
    points.reserve(nx * ny);
    for (int k = 0; k < nx * ny; ++k) {
        const int c = k % nx;
        const int r = k / nx;
        const double d = (c + 0.5) * extent.width() / nx - 1.0;
        const double z = (r + 0.5) * extent.height() / ny;
        // pointAt takes a fraction of the line, hence the division; the section must not have zero
        // length.
        const QPointF p = section.pointAt(d / section.length());
        points.append(QVector3D(float(p.x()), float(p.y()), float(z)));
    }
    return points;
}

void BeamsteeringSideView::recomputeMap()
{
    if (!m_array)
        return;
    m_watcher->cancel();
    // Lets queued events, including those of the cancelled run, be handled before the pending size
    // is changed. Other handlers may run here as well, so the extent and the section are read
    // afterwards.
    QCoreApplication::processEvents();
    m_pendingSize = mapSize(m_extent);
    // The extent can change while the computation runs, so the result is later placed with this
    // copy.
    m_pendingExtent = m_extent;
    m_columns = m_pendingSize.width();
    const QVector<QVector3D> points = mapPoints(m_section, m_extent, m_pendingSize);
    const QVector<double> frequencies =
        Pxa::Din::bandFrequencies(Pxa::Din::BandType(m_control->bandTypeIndex()), m_control->bandIndex());
    m_watcher->setFuture(Pxl::computeRelativeSpl(*m_array, points, frequencies));
}

void BeamsteeringSideView::onMapFinished()
{
    const QFuture<double> future = m_watcher->future();
    // The watcher also reports cancelled runs as finished, and their results may be incomplete.
    if (future.isCanceled())
        return;
    const QList<double> results = future.results();
    const int nx = m_pendingSize.width();
    if (nx <= 0 || results.size() != nx * m_pendingSize.height())
        return;
    // Matches the offset of -1 m in mapPoints: a width of 30 m covers -1 to 29.
    m_raster->setInterval(Qt::XAxis, QwtInterval(-1.0, m_pendingExtent.width() - 1.0));
    m_raster->setInterval(Qt::YAxis, QwtInterval(0.0, m_pendingExtent.height()));
    m_raster->setValueMatrix(results.toVector(), nx);
    replot();
}

// Projects the speaker onto the section's direction and the z axis, turned by dirPhi, which is
// converted from degrees to radians. The origin goes through along(), as the virtual curves do, so
// both share one distance scale. The item is rebuilt once axes and origin are set.
void BeamsteeringSideView::updateSpeakerItem()
{
    if (!m_speakerItem || !m_system)
        return;
    m_speakerItem->setVisible(true);
    const QPointF direction = m_section.p2() - m_section.p1();
    const Pxl::PlaneProjection plane(QVector3D(float(direction.x()), float(direction.y()), 0.0f),
                                     QVector3D(0.0f, 0.0f, 1.0f));
    const Pxa::Placement turn(0.0, m_system->dirPhi() * M_PI / 180.0, 0.0, Pxa::Point{0.0, 0.0, 0.0}, false);
    m_speakerItem->setPlaneAxes(Pxl::rotatedProjection(plane, turn));
    const QVector3D position = m_system->position();
    m_speakerItem->setPlaneOrigin(QPointF(along(position.x(), position.y()), position.z()));
    m_speakerItem->rebuild();
}

// Gives nullptr for an area without curves. The curve still belongs to the map, so the caller must
// not delete or keep it.
GappedQwtPlotCurve *BeamsteeringSideView::borderCurve(Pxl::ListenerAreaObject *area) const
{
    AreaCurves *item = m_audienceMap->itemOf(area);
    return item ? item->border.get() : nullptr;
}

GappedQwtPlotCurve *BeamsteeringSideView::colourCurve(Pxl::ListenerAreaObject *area) const
{
    AreaCurves *item = m_audienceMap->itemOf(area);
    return item ? item->colour.get() : nullptr;
}

QColor BeamsteeringSideView::gridColor() const
{
    return m_grid->majorPen().color();
}

void BeamsteeringSideView::setGridColor(const QColor &colour)
{
    // Sets the major and the minor lines together; a width of 0 draws one pixel wide at any scale.
    m_grid->setPen(colour, 0.0, Qt::SolidLine);
}

// Mouse positions refer to the whole widget, while the axis maps start at the canvas, so the
// offset of the axes has to be removed first.
QPointF BeamsteeringSideView::toPlot(const QPoint &viewPosition) const
{
    const QPoint p = canvas()->mapFrom(this, viewPosition);
    return QPointF(canvasMap(QwtPlot::xBottom).invTransform(p.x()), canvasMap(QwtPlot::yLeft).invTransform(p.y()));
}

void BeamsteeringSideView::mousePressEvent(QMouseEvent *event)
{
    m_dragging = true;
    m_lastMouse = event->pos();
}

void BeamsteeringSideView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPointF from = toPlot(m_lastMouse);
    const QPointF to = toPlot(event->pos());
    // Moving the centre against the mouse keeps the grabbed point under it: a drag from 10 m to 12
    // m shifts the centre by -2 m. Both points are converted before the axes change.
    m_centre -= to - from;
    m_lastMouse = event->pos();
    applyScales();
    replot();
}

void BeamsteeringSideView::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

// Zooms around the cursor. A usual wheel notch of 120 gives 2^0.25, about 1.19, so four notches
// double the scale.
void BeamsteeringSideView::wheelEvent(QWheelEvent *event)
{
    const double wanted = std::pow(2.0, event->angleDelta().y() / 480.0);
    const double scale = std::clamp(m_scale * wanted, 0.1, 1000.0);
    // At a limit the view stays where it is instead of sliding.
    const double f = scale / m_scale;
    const QPointF p = toPlot(event->position().toPoint());
    const QwtInterval x = axisInterval(QwtPlot::xBottom);
    const QwtInterval y = axisInterval(QwtPlot::yLeft);
    // Keeps the cursor's point in place. With an axis from 0 to 20, the cursor at 5 and f = 2, the
    // centre becomes 5 + (15 - 5) / 4 = 7.5. The new range is 2.5 to 12.5, with 5 still a quarter
    // of the way along.
    m_centre = QPointF(p.x() + ((x.maxValue() - p.x()) - (p.x() - x.minValue())) / (2.0 * f),
                       p.y() + ((y.maxValue() - p.y()) - (p.y() - y.minValue())) / (2.0 * f));
    m_scale = scale;
    applyScales();
    replot();
}

// Fits the whole extent again, so a resize discards the user's pan and zoom.
void BeamsteeringSideView::resizeEvent(QResizeEvent *event)
{
    fitToView();
    QwtPlot::resizeEvent(event);
    replot();
}
