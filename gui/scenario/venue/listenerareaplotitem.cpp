#include "scenario/venue/listenerareaplotitem.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>


#include <qwt_color_map.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_symbol.h>

#include <QThreadPool>

#include <exception>

#include "common/styleparams/globalstyleparams.h"
#include "pxa/future/deferredfuture.h"
#include "pxl/geometry/scenariogeometry.h"
#include "pxl/scenario/areashape.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/soundfield/splmapping.h"
#include "scenario/venue/mapspectrogram.h"
#include "scenario/venue/venuelabels.h"
#include "scenario/venue/venueplotwidget.h"
#include "scenario/venue/venuesimulation.h"
#include <qwt_text.h>

namespace {

QColor areaPlotColour(QwtPlot *plot, const char *name)
{
    const QVariant value = plot ? plot->property(name) : QVariant();
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
}

QBrush areaPlotBrush(QwtPlot *plot, const char *name)
{
    const QVariant value = plot ? plot->property(name) : QVariant();
    return value.canConvert<QBrush>() ? value.value<QBrush>() : QBrush();
}

QwtColorMap *areaColourMap()
{
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        return style->createMappingColourMap();
    return new QwtLinearColorMap();
}

// A change of the map alone: a venue view keeps the layer above the maps.
void replotMaps(QwtPlot *plot)
{
    if (auto *view = qobject_cast<VenuePlotWidget *>(plot))
        view->replotMaps();
    else if (plot)
        plot->replot();
}

} // namespace

// The map and outline of the area, drawn as one plot item so that the map is
// clipped to the outline.
class ListenerAreaPlotItem::InternalItem : public QwtPlotItem
{
public:
    explicit InternalItem(ListenerAreaPlotItem *owner)
        : m_owner(owner)
    {
        m_spectrogram.setData(owner->m_raster);
        m_spectrogram.setColorMap(areaColourMap());
        // Moving other objects replots with unchanged maps: the drawn map is
        // kept until the raster or the view changes.
        m_spectrogram.setCachePolicy(QwtPlotRasterItem::PaintCache);
        // Rendered in tiles, on the thread pool where it has threads free;
        // the painting thread renders every tile no thread took.
        m_spectrogram.setRenderThreadCount(0);
        setRenderHint(QwtPlotItem::RenderAntialiased, true);
    }

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override
    {
        const QPainterPath &path = m_owner->m_path;
        const double sx = xMap.s2() - xMap.s1();
        const double sy = yMap.s2() - yMap.s1();
        const double kx = sx == 0.0 ? 0.0 : (xMap.p2() - xMap.p1()) / sx;
        const double ky = sy == 0.0 ? 0.0 : (yMap.p2() - yMap.p1()) / sy;
        const QTransform toPixels(kx, 0, 0, ky, xMap.p1() - xMap.s1() * kx, yMap.p1() - yMap.s1() * ky);
        const QPainterPath pixels = toPixels.map(path);
        if (mapEnabled && hasMap) {
            painter->save();
            const QPolygon polygon = pixels.toFillPolygon().toPolygon();
            painter->setClipRegion(QRegion(polygon, Qt::OddEvenFill), Qt::ReplaceClip);
            // A map of another band or input signal than the one chosen now
            // is drawn dimmed until the chosen one's map comes.
            if (otherBand)
                painter->setOpacity(otherBandOpacity);
            m_spectrogram.draw(painter, xMap, yMap, canvasRect);
            painter->restore();
        }
        QwtPlot *owner = plot();
        const bool emphasised = m_owner->isHovered() || m_owner->isActive();
        painter->save();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(areaPlotColour(owner, emphasised ? "listenerObjectActiveBorderColor"
                                                              : "listenerObjectBorderColor"),
                             emphasised ? 5 : 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->drawPath(pixels);
        if (m_owner->m_area) {
            painter->setPen(QPen(m_owner->m_area->colour(), emphasised ? 3 : 1, Qt::SolidLine, Qt::SquareCap,
                                 Qt::MiterJoin));
            painter->drawPath(pixels);
        }
        painter->restore();
    }

    QRectF boundingRect() const override { return m_owner->m_path.boundingRect(); }

    MapSpectrogram m_spectrogram{QString()};
    bool mapEnabled = true;
    // A computed map is in the raster (its first zeros are none).
    bool hasMap = false;
    // The map in the raster belongs to a band or input signal that is no
    // longer chosen.
    bool otherBand = false;

private:
    ListenerAreaPlotItem *m_owner;
};

ListenerAreaPlotItem::ListenerAreaPlotItem(QObject *area, VenueSimulation *simulation, QwtPlot *plot)
    : ScenarioPlotItem(plot)
    , m_simulation(simulation)
    , m_raster(new MappingData)
    , m_label(std::make_unique<PlotItemLabel>(PlotItemLabel::CentredOnPlotRect))
    , m_direction(std::make_unique<QwtPlotMarker>())
    , m_rotationLine(std::make_unique<QwtPlotCurve>(QString()))
    , m_passes([this](const QVector<double> &levels, int columns, bool full) { return showMap(levels, columns, full); })
    , m_area(qobject_cast<Pxl::ListenerAreaObject *>(area))
{
    m_raster->setValueMatrix(QVector<double>(4, 0.0), 2);
    m_raster->setResampleMode(QwtMatrixRasterData::BilinearInterpolation);
    m_raster->setInterval(Qt::ZAxis, QwtInterval(70, 120));
    m_mapItem = std::make_unique<InternalItem>(this);
    if (m_area)
        m_direction->setTitle(QwtText(m_area->valueAt(2).toString(), QwtText::PlainText));
    const int handleCount = m_area ? m_area->handlePoints().size() : 0;
    for (int i = 0; i < handleCount; ++i) {
        m_handles.push_back(std::make_unique<QwtPlotMarker>());
        m_handles.back()->setVisible(false);
    }
    m_rotationLine->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    m_rotationLine->setVisible(false);

    m_label->attach(plot);
    m_direction->attach(plot);
    m_mapItem->attach(plot);
    for (auto &handle : m_handles)
        handle->attach(plot);
    m_rotationLine->attach(plot);

    if (m_simulation) {
        const auto newChoice = [this]() {
            markMapOfAnotherBand();
            scheduleMapUpdate();
        };
        connect(m_simulation, &VenueSimulation::inputSignalChanged, this, newChoice);
        connect(m_simulation, &VenueSimulation::frequencyBandChanged, this, newChoice);
        connect(m_simulation, &VenueSimulation::audioSystemChanged, this, [this]() { scheduleMapUpdate(true); });
    }
    connect(&m_timer, &Pxa::QuietTimer::timeout, this, &ListenerAreaPlotItem::computeMap);
    connect(&m_pointsWatcher, &QFutureWatcherBase::finished, this, [this]() {
        // Points of the area as it was before its last change are dropped:
        // the next map asks for the area's points anew.
        const QFuture<QVector<QVector3D>> made = m_pointsWatcher.future();
        if (m_pointsOf != m_geometryChanges || made.resultCount() == 0)
            return;
        m_points = made.result();
        // A change waiting for its quiet time maps them then.
        if (!m_timer.isActive())
            computeMap();
    });
    connect(&m_passes, &SplMapPasses::mapShown, this, [this](quint64 map) {
        const bool otherBand = map < m_firstMapOfBand;
        if (otherBand == m_mapItem->otherBand)
            return;
        m_mapItem->otherBand = otherBand;
        replotMaps(this->plot());
    });
}

ListenerAreaPlotItem::~ListenerAreaPlotItem()
{
    // The computation works on points copied here and on the simulation's own
    // data: it is cancelled and left to end on its own (SplMapPasses). Waiting
    // here would run the event loop inside a destructor.
    m_timer.stop();
}

void ListenerAreaPlotItem::setHandlesVisible(bool visible)
{
    for (auto &handle : m_handles)
        handle->setVisible(visible);
    m_rotationLine->setVisible(visible);
    if (visible)
        updateHandleSymbols();
}

void ListenerAreaPlotItem::setHoveredHandle(int index)
{
    if (index == m_hoveredHandle)
        return;
    m_hoveredHandle = index;
    updateHandleSymbols();
}

bool ListenerAreaPlotItem::hitTest(const QPointF &point)
{
    if (!m_area)
        return false;
    const QPolygonF outline = m_area->outline();
    const float metres = Pxl::pointPolylineDistance(point, QVector<QPointF>(outline.begin(), outline.end()));
    return metresToPixels(metres) < 20.0;
}

ScenarioPlotItem::Handle ListenerAreaPlotItem::handleAt(const QPointF &point)
{
    const QwtScaleMap xm = xMap();
    const QwtScaleMap ym = yMap();
    const QPointF p(xm.transform(point.x()), ym.transform(point.y()));
    for (int i = 0; i < int(m_handles.size()); ++i) {
        const QwtPlotMarker *marker = m_handles.at(size_t(i)).get();
        const QwtSymbol *symbol = marker->symbol();
        QRectF box = symbol ? QRectF(symbol->boundingRect()) : QRectF(-5.5, -5.5, 11, 11);
        box.adjust(-2, -2, 2, 2);
        const QPointF at(xm.transform(marker->xValue()), ym.transform(marker->yValue()));
        if (box.contains(p - at))
            return {i, 1};
    }
    return {};
}

double ListenerAreaPlotItem::z() const
{
    return m_mapItem->z();
}

QList<QAction *> ListenerAreaPlotItem::contextActions()
{
    return m_actions.actionsFor(m_area.data());
}

void ListenerAreaPlotItem::viewChanged()
{
    if (m_area && !m_handles.empty()) {
        const QVector<QPointF> points = m_area->handlePoints();
        if (!points.isEmpty())
            placeRotationHandle(points.first());
    }
}

QObject *ListenerAreaPlotItem::object() const
{
    return m_area.data();
}

bool ListenerAreaPlotItem::isMapEnabled() const
{
    return m_mapItem->mapEnabled;
}

bool ListenerAreaPlotItem::showsMapOfAnotherBand() const
{
    return m_mapItem->hasMap && m_mapItem->otherBand;
}

void ListenerAreaPlotItem::markMapOfAnotherBand()
{
    // Maps started from now on are the new band's; the one on screen (and a
    // finished one of the old band still to come) is not.
    m_firstMapOfBand = m_passes.lastStarted() + 1;
    if (m_mapItem->otherBand)
        return;
    m_mapItem->otherBand = true;
    if (m_mapItem->hasMap)
        replotMaps(plot());
}

void ListenerAreaPlotItem::updateGeometry()
{
    if (!m_area)
        return;
    m_path = m_area->outlinePath();
    m_points.clear();
    ++m_geometryChanges;
    m_label->setText(VenueLabels::boldName(m_area->valueAt(2).toString()), QwtText::RichText);
    placeRaster(m_passes.shownMap() == 0 || m_passes.isShownFull());
    m_mapItem->m_spectrogram.invalidateCache();
    const double baseZ = 20.0 + 0.001 * m_area->zOrderIndex();
    m_direction->setZ(baseZ + 0.0001);
    for (auto &handle : m_handles)
        handle->setZ(baseZ + 0.0001);
    m_mapItem->setZ(baseZ);
    updateMarkers();
    scheduleMapUpdate();
}

void ListenerAreaPlotItem::updateMarkers()
{
    if (!m_area)
        return;
    m_direction->setSymbol(directionSymbol());
    m_direction->setValue(m_area->centre());
    m_label->setRect(m_path.boundingRect());
    m_label->setVisible(isHovered());
    m_rotationLine->setPen(QPen(areaPlotColour(plot(), "listenerObjectActiveBorderColor"), 0, Qt::SolidLine));
    if (m_handles.empty())
        return;
    const QVector<QPointF> points = m_area->handlePoints();
    if (points.isEmpty())
        return;
    placeRotationHandle(points.first());
    for (int i = 1; i < int(m_handles.size()) && i < points.size(); ++i)
        m_handles.at(size_t(i))->setValue(points.at(i));
}

void ListenerAreaPlotItem::setSplRange(const QwtInterval &range)
{
    m_raster->setInterval(Qt::ZAxis, range);
    m_mapItem->m_spectrogram.invalidateCache();
}

QVector<QVector3D> ListenerAreaPlotItem::mapPoints(const QRectF &rect, int side,
                                                   const std::function<double(const QPointF &)> &heightAt)
{
    QVector<QVector3D> points;
    points.reserve(side * side);
    for (int k = 0; k < side * side; ++k) {
        const int i = k % side;
        const int j = k / side;
        const double x = rect.left() + i * rect.width() / side;
        const double y = rect.top() + j * rect.height() / side;
        points.append(QVector3D(float(x), float(y), float(heightAt(QPointF(x, y)))));
    }
    return points;
}

void ListenerAreaPlotItem::computeMap()
{
    // The simulation may have been switched off while the timer ran.
    if (!m_area || !m_simulation || !m_simulation->isSimulationEnabled())
        return;
    if (m_points.isEmpty()) {
        // The points are made on the pool, ahead of the maps' blocks, from
        // the full raster's rectangle (the raster may show a coarse one) and
        // the area's shape read here once (through the object's values by
        // name); the map starts once they are there. Their 40,000 heights
        // and their new memory cost the GUI thread milliseconds per area.
        if (m_pointsWatcher.isRunning() && m_pointsOf == m_geometryChanges)
            return;
        const QRectF rect = m_path.boundingRect();
        const Pxl::AreaShape shape = m_area->shape();
        Pxa::DeferredFuture<QVector<QVector3D>> made;
        QThreadPool::globalInstance()->start(
            [made, rect, shape]() mutable {
                try {
                    made.complete(mapPoints(rect, rasterSide, [&shape](const QPointF &q) { return shape.heightAt(q); }));
                } catch (...) {
                    made.failWithCurrentException();
                }
            },
            Pxl::kSplMapAheadPriority + 1);
        m_pointsOf = m_geometryChanges;
        m_pointsWatcher.setFuture(made.future());
        return;
    }
    m_columns = rasterSide;
    m_passes.start(m_simulation, m_points, rasterSide);
}

bool ListenerAreaPlotItem::showMap(const QVector<double> &levels, int columns, bool full)
{
    // A complete map (or coarse raster) is shown even when the next change
    // cancelled it after it ended (until that change's map arrives); no map
    // is once the simulation is off or the area not computed.
    if (!m_mapItem->mapEnabled || !m_simulation || !m_simulation->isSimulationEnabled())
        return false;
    placeRaster(full);
    m_raster->setValueMatrix(levels, columns);
    m_mapItem->m_spectrogram.invalidateCache();
    m_mapItem->hasMap = true;
    replotMaps(plot());
    return true;
}

void ListenerAreaPlotItem::placeRaster(bool full)
{
    // The raster spans the area's bounding rectangle; the coarse raster, of
    // every fourth sample, is shifted so that each of its samples sits where
    // the full raster draws it.
    const QRectF bounds = m_path.boundingRect();
    QwtInterval xs(bounds.left(), bounds.right());
    QwtInterval ys(bounds.top(), bounds.bottom());
    if (!full) {
        xs = SplMapPasses::coarseInterval(xs, rasterSide);
        ys = SplMapPasses::coarseInterval(ys, rasterSide);
    }
    m_raster->setInterval(Qt::XAxis, xs);
    m_raster->setInterval(Qt::YAxis, ys);
}

void ListenerAreaPlotItem::scheduleMapUpdate(bool modelOnly)
{
    if (modelOnly)
        m_passes.cancelFullPass();
    else
        m_passes.cancel();
    m_mapItem->mapEnabled = m_area && m_area->isComputed();
    // With the simulation off the area has no map: outline only, as before
    // any map was computed, never the scale's lowest colour.
    if (!m_simulation || !m_simulation->isSimulationEnabled()) {
        m_timer.stop();
        m_mapItem->hasMap = false;
        return;
    }
    if (m_mapItem->mapEnabled)
        m_timer.restart();
}

void ListenerAreaPlotItem::placeRotationHandle(const QPointF &anchor)
{
    if (m_handles.empty() || !m_area)
        return;
    const double phi = m_area->valueAt(6).toDouble();
    const QPointF v = QTransform().rotate(-phi).map(QPointF(rotationHandleDistance, 0.0));
    const QwtScaleMap xm = xMap();
    const QwtScaleMap ym = yMap();
    const QPointF pixel(xm.transform(anchor.x()), ym.transform(anchor.y()));
    const QPointF handle(xm.invTransform(pixel.x() + v.x()), ym.invTransform(pixel.y() + v.y()));
    m_handles.front()->setValue(handle);
    m_rotationLine->setSamples(QVector<QPointF>{anchor, handle});
}

void ListenerAreaPlotItem::updateHandleSymbols()
{
    QwtPlot *owner = plot();
    const QColor border = areaPlotColour(owner, "handleBorderColor");
    for (int i = 0; i < int(m_handles.size()); ++i) {
        const QBrush brush = areaPlotBrush(owner, i == m_hoveredHandle ? "handleBrushHighlight" : "handleBrush");
        m_handles.at(size_t(i))->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, brush, QPen(border), QSize(11, 11)));
    }
    owner->replot();
}

QwtSymbol *ListenerAreaPlotItem::directionSymbol() const
{
    QPainterPath path;
    path.moveTo(-10, 0);
    path.lineTo(10, 5);
    path.lineTo(8, 0);
    path.lineTo(10, -5);
    path.lineTo(-10, 0);
    const double phi = m_area ? m_area->valueAt(6).toDouble() : 0.0;
    path = QTransform().rotate(-phi).map(path);
    const bool emphasised = isHovered() || isActive();
    QColor fill = m_area ? m_area->colour() : QColor(Qt::gray);
    fill.setAlpha(emphasised ? 230 : 180);
    auto *symbol = new QwtSymbol(QwtSymbol::Path);
    symbol->setPath(path);
    symbol->setBrush(fill);
    symbol->setPen(QPen(areaPlotColour(plot(), emphasised ? "listenerObjectActiveBorderColor"
                                                          : "listenerObjectBorderColor"),
                        1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    return symbol;
}
