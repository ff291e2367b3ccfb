#include "scenario/venue/sideviewwidget.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <qwt_color_map.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_widget.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareageometry.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/synchronizedmap.h"
#include "pxl/scenario/synchronizer.h"
#include "pxl/scenario/systemgeometry.h"
#include "scenario/venue/listenerareasideplotitem.h"
#include "scenario/venue/mappingdata.h"
#include "scenario/venue/mappingprogressindicator.h"
#include "scenario/venue/mapspectrogram.h"
#include "scenario/venue/positionsideplotitem.h"
#include "scenario/venue/sideviewmodes.h"
#include "scenario/venue/sideviewplotcontrol.h"
#include "scenario/venue/speakersidescenarioplotitem.h"
#include "scenario/venue/venuesimulation.h"

class SideViewWidget::ListenerMap : public Pxl::SynchronizedMap<Pxl::ListenerPosition, PositionSidePlotItem>
{
public:
    explicit ListenerMap(SideViewWidget *view) : m_view(view) {}

protected:
    PositionSidePlotItem *createItem(Pxl::ListenerPosition *object) override
    {
        return new PositionSidePlotItem(object, m_view);
    }
    void updateItem(Pxl::ListenerPosition *, PositionSidePlotItem *item) override { item->update(); }
    void refresh() override { m_view->scheduleReplot(); }
    void onChange(Pxl::ListenerPosition *, PositionSidePlotItem *item, const QString &key) override
    {
        if (item->takeChange(key) && !structuralRefreshOnly())
            refresh();
    }

private:
    SideViewWidget *m_view;
};

class SideViewWidget::AudienceMap : public Pxl::SynchronizedMap<Pxl::ListenerAreaObject, ListenerAreaSidePlotItem>
{
public:
    explicit AudienceMap(SideViewWidget *view) : m_view(view) {}

protected:
    ListenerAreaSidePlotItem *createItem(Pxl::ListenerAreaObject *object) override
    {
        return new ListenerAreaSidePlotItem(object, m_view);
    }
    void updateItem(Pxl::ListenerAreaObject *, ListenerAreaSidePlotItem *item) override { item->refresh(); }
    void refresh() override { m_view->scheduleReplot(); }

private:
    SideViewWidget *m_view;
};

class SideViewWidget::SpeakerMap
    : public Pxl::SynchronizedMap<Pxl::LoudspeakerSystemObject, SpeakerSideScenarioPlotItem>
{
public:
    explicit SpeakerMap(SideViewWidget *view) : m_view(view) {}

protected:
    SpeakerSideScenarioPlotItem *createItem(Pxl::LoudspeakerSystemObject *object) override
    {
        return new SpeakerSideScenarioPlotItem(object, m_view);
    }
    void updateItem(Pxl::LoudspeakerSystemObject *, SpeakerSideScenarioPlotItem *item) override { item->refresh(); }
    void refresh() override {}

private:
    SideViewWidget *m_view;
};

namespace {

bool sideExtentEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

SideViewWidget::SideViewWidget(Pxl::ScenarioDbManager *manager, VenueSimulation *simulation, QWidget *parent)
    : VenuePlotWidget(manager, simulation, parent)
    , m_passes([this](const QVector<double> &levels, int columns, bool full) { return showMap(levels, columns, full); })
    , m_raster(new MappingData)
{
    setObjectName(QStringLiteral("SideViewWidget"));
    m_control = new SideViewPlotControl(manager, canvas());
    m_mode = std::make_unique<SideViewModeDefault>(this);
    m_raster->setValueMatrix(QVector<double>(4, 0.0), 2);
    m_spectrogram = new MapSpectrogram(QString());
    m_listenerMap = std::make_shared<ListenerMap>(this);
    m_audienceMap = std::make_shared<AudienceMap>(this);
    m_speakerMap = std::make_shared<SpeakerMap>(this);

    setAxisTitle(QwtPlot::xBottom, tr("d [m]"));
    setAxisTitle(QwtPlot::yLeft, tr("z [m]"));
    axisWidget(QwtPlot::xBottom)->setMargin(1);
    axisWidget(QwtPlot::yLeft)->setMargin(1);
    m_spectrogram->attach(this);
    m_spectrogram->setColorMap(GlobalStyleParams::instance() ? GlobalStyleParams::instance()->createMappingColourMap()
                                                             : new QwtLinearColorMap);
    m_spectrogram->setData(m_raster);
    m_spectrogram->setCachePolicy(QwtPlotRasterItem::PaintCache);
    // The map's image is rendered in tiles, on the thread pool where it has
    // threads free; the painting thread renders every tile no thread took.
    m_spectrogram->setRenderThreadCount(0);
    // No map until one is computed: the raster's zeros would read as a
    // computed map in the scale's lowest colour.
    m_spectrogram->setVisible(false);
    m_raster->setResampleMode(QwtMatrixRasterData::BilinearInterpolation);
    m_raster->setInterval(Qt::ZAxis, QwtInterval(70, 110));

    m_deviceSync = synchronize(m_devices, {m_speakerMap});
    m_listenerSync = synchronize(m_listeners, {m_listenerMap, m_audienceMap});
    m_progress = new MappingProgressIndicator(canvas());
    m_progress->addWatcher(m_passes.watcher());
    // From the user's action: the model's build comes before any map.
    if (m_simulation)
        m_progress->addWatcher(m_simulation->modelWatcher());

    if (m_simulation) {
        const auto newChoice = [this]() {
            markMapOfAnotherBand();
            scheduleMapUpdate();
        };
        connect(m_simulation, &VenueSimulation::inputSignalChanged, this, newChoice);
        connect(m_simulation, &VenueSimulation::frequencyBandChanged, this, newChoice);
        connect(m_simulation, &VenueSimulation::audioSystemChanged, this, [this]() { scheduleMapUpdate(true); });
    }
    connect(&m_passes, &SplMapPasses::mapShown, this,
            [this](quint64 map) { setMapOfAnotherBand(map < m_firstMapOfBand); });
    for (QAbstractItemModel *model :
         {static_cast<QAbstractItemModel *>(m_devices), static_cast<QAbstractItemModel *>(m_listeners)}) {
        if (!model)
            continue;
        // The keys of one edit (x and y of a drag) arrive one by one: the
        // plane follows them once, in the next turn of the event loop.
        connect(model, &QAbstractItemModel::rowsInserted, &m_planeTimer, QOverload<>::of(&QTimer::start));
        connect(model, &QAbstractItemModel::rowsRemoved, &m_planeTimer, QOverload<>::of(&QTimer::start));
        connect(model, &QAbstractItemModel::modelReset, &m_planeTimer, QOverload<>::of(&QTimer::start));
        if (auto *objects = qobject_cast<Pxl::AbstractPersistentObjectsModel *>(model))
            connect(objects, &Pxl::AbstractPersistentObjectsModel::objectChanged, &m_planeTimer,
                    QOverload<>::of(&QTimer::start));
    }
    connect(m_control, &SideViewPlotControl::planeSelected, this, &SideViewWidget::updatePlane);
    connect(m_control, &SideViewPlotControl::modeChanged, this, &SideViewWidget::setMode);
    connect(&m_timer, &Pxa::QuietTimer::timeout, this, &SideViewWidget::computeMap);
    m_planeTimer.setSingleShot(true);
    m_planeTimer.setInterval(0);
    connect(&m_planeTimer, &QTimer::timeout, this, &SideViewWidget::updatePlane);
    updatePlane();
}

SideViewWidget::~SideViewWidget()
{
    // The computation works on points copied here and on the simulation's own
    // data: it is cancelled and left to end on its own, so that no event loop
    // runs inside this destructor.
    m_timer.stop();
    m_planeTimer.stop();
    m_replotTimer.stop();
    if (m_progress)
        m_progress->clearWatchers();
    m_passes.cancel();
    if (QWidget *top = window())
        top->removeEventFilter(this);
    releaseSynchronizers();
    m_listenerMap.reset();
    m_audienceMap.reset();
    m_speakerMap.reset();
    delete m_spectrogram;
    m_mode.reset();
}

QList<ScenarioPlotItem *> SideViewWidget::allItems() const
{
    return scenarioPlotItemsOf(m_listenerMap, m_audienceMap, m_speakerMap);
}

std::shared_ptr<ScenarioPlotItem> SideViewWidget::sharedItem(ScenarioPlotItem *item) const
{
    return sharedScenarioPlotItem(item, m_listenerMap, m_audienceMap, m_speakerMap);
}

PositionSidePlotItem *SideViewWidget::positionItem(QObject *position) const
{
    return scenarioPlotItemFor(m_listenerMap, position);
}

ListenerAreaSidePlotItem *SideViewWidget::areaItem(QObject *area) const
{
    return scenarioPlotItemFor(m_audienceMap, area);
}

SpeakerSideScenarioPlotItem *SideViewWidget::speakerItem(QObject *system) const
{
    return scenarioPlotItemFor(m_speakerMap, system);
}

ScenarioPlotItem *SideViewWidget::itemFor(QObject *object) const
{
    return firstScenarioPlotItemFor(object, m_listenerMap, m_audienceMap, m_speakerMap);
}

void SideViewWidget::setEditedObject(Pxl::AbstractPersistentObject *object)
{
    m_control->setEditedObject(object);
    if (object == m_edited.data())
        return;
    if (ScenarioPlotItem *old = itemFor(m_edited.data()))
        old->setActive(false);
    m_edited = object;
    if (ScenarioPlotItem *item = itemFor(object))
        item->setActive(true);
    updateAllMaps();
}

void SideViewWidget::updateAllMaps()
{
    // The systems themselves did not change: their outlines follow the plane.
    if (m_speakerMap) {
        for (const auto &item : m_speakerMap->items())
            item->followPlane();
    }
    if (m_listenerMap)
        m_listenerMap->updateAll();
    if (m_audienceMap)
        m_audienceMap->updateAll();
}

void SideViewWidget::setSplRange(const QwtInterval &range)
{
    m_raster->setInterval(Qt::ZAxis, range);
    m_spectrogram->invalidateCache();
    replot();
}

void SideViewWidget::setMode(Pxl::Orv::UiMode mode)
{
    if (m_mode && m_mode->mode() == mode)
        return;
    std::unique_ptr<AbstractSideViewMode> next;
    if (mode == Pxl::Orv::MoveMode)
        next = std::make_unique<SideViewModeMove>(this);
    else
        next = std::make_unique<SideViewModeDefault>(this);
    std::swap(next, m_mode);
    next.reset();
    m_control->setMode(mode);
}

void SideViewWidget::updatePlane()
{
    if (m_mode && m_mode->isBusy())
        return;
    QLineF line(0.0, 0.0, 1.0, 0.0);
    const int kind = m_control->planeKind();
    Pxl::LoudspeakerSystemObject *system = kind == 0 ? m_control->selectedSpeaker() : nullptr;
    Pxl::ListenerPosition *position = kind == 1 ? m_control->selectedListener() : nullptr;
    if (system)
        line = system->directionLine(1.0);
    else if (position)
        line = position->directionLine(1.0);
    bool changed = false;
    if (line != m_plane.line()) {
        m_plane = SidePlane(line);
        changed = true;
    }
    QSizeF extent(30.0, 10.0);
    const QLineF ray(line.p1(), line.p1() + 5000.0 * (line.p2() - line.p1()));
    QVector<Pxl::ListenerAreaObject *> crossed;
    if (m_listeners)
        crossed = Pxl::areasCrossedByLine(ray, m_listeners);
    if (const std::optional<QPointF> far = Pxl::farthestAreaIntersection(ray, crossed))
        extent.setWidth(QLineF(line.p1(), *far).length() + 2.0);
    if (system) {
        extent.setHeight(1.0 + std::max(Pxl::systemTotalLength(system), Pxl::maxAreaHeightAlongLine(ray, crossed)));
    } else if (position) {
        extent.setHeight(double(std::max(5.0f, position->position().z() + 1.0f)));
    }
    if (sideExtentEqual(extent.width(), m_extent.width()) && sideExtentEqual(extent.height(), m_extent.height()) &&
        !changed)
        return;
    m_extent = extent;
    updateAllMaps();
    fitToPlane();
    m_passes.cancel();
    m_timer.restart();
}

void SideViewWidget::fitToPlane()
{
    const double cw = std::max(1, canvas()->width());
    const double ch = std::max(1, canvas()->height());
    const double a = ch / cw;
    double w = std::ceil(m_extent.width() - 1.0) + 1.0;
    double h = std::ceil(m_extent.height());
    if (h > w * a)
        w = h / a;
    else
        h = w * a;
    m_centre = QRectF(-1.0, 0.0, w + 1.0, h).center();
    m_scale = float(ch / h);
    applyAxes();
    replot();
}

SideViewWidget::RasterLayout SideViewWidget::rasterLayout(const QSizeF &extent)
{
    RasterLayout layout;
    layout.columns = int(std::max(20L, std::min(300L, std::lround(extent.width() * 5.0))));
    layout.rows = int(std::max(20L, std::min(300L, std::lround(extent.height() * 5.0))));
    layout.extent = extent;
    return layout;
}

QVector<QVector3D> SideViewWidget::rasterPoints(const SidePlane &plane, const RasterLayout &layout)
{
    QVector<QVector3D> points;
    const int count = layout.columns * layout.rows;
    points.reserve(count);
    for (int k = 0; k < count; ++k) {
        const int i = k % layout.columns;
        const int j = k / layout.columns;
        const double d = (i + 0.5) * layout.extent.width() / layout.columns - 1.0;
        const double z = (j + 0.5) * layout.extent.height() / layout.rows;
        points.append(plane.fromPlane(QPointF(d, z)));
    }
    return points;
}

void SideViewWidget::computeMap()
{
    if (!m_simulation || !m_simulation->isSimulationEnabled())
        return;
    // The layout travels with its computation and is applied with its
    // results, so a computation still running never stretches old values
    // over a new plane.
    m_pendingLayout = rasterLayout(m_extent);
    m_passes.start(m_simulation, rasterPoints(m_plane, m_pendingLayout), m_pendingLayout.columns);
}

bool SideViewWidget::showMap(const QVector<double> &levels, int columns, bool full)
{
    // A complete map (or coarse raster) is shown even when the next change
    // cancelled it after it ended (until that change's map arrives); no map
    // is once the simulation is off.
    if (!m_simulation || !m_simulation->isSimulationEnabled())
        return false;
    RasterLayout layout = m_pendingLayout;
    QwtInterval ds(-1.0, -1.0 + layout.extent.width());
    QwtInterval zs(0.0, layout.extent.height());
    if (!full) {
        // The coarse raster, of every fourth sample, is shifted so that each
        // of its samples sits where the full raster draws it.
        ds = SplMapPasses::coarseInterval(ds, layout.columns);
        zs = SplMapPasses::coarseInterval(zs, layout.rows);
        layout.columns = columns;
        layout.rows = SplMapPasses::coarseSize(layout.rows);
    }
    m_raster->setInterval(Qt::XAxis, ds);
    m_raster->setInterval(Qt::YAxis, zs);
    m_raster->setValueMatrix(levels, layout.columns);
    m_spectrogram->invalidateCache();
    m_spectrogram->setVisible(true);
    m_appliedLayout = layout;
    replotMaps();
    return true;
}

bool SideViewWidget::showsMapOfAnotherBand() const
{
    return m_spectrogram->isVisible() && m_otherBand;
}

void SideViewWidget::markMapOfAnotherBand()
{
    // Maps started from now on are the new band's; the one on screen (and a
    // finished one of the old band still to come) is not.
    m_firstMapOfBand = m_passes.lastStarted() + 1;
    setMapOfAnotherBand(true);
}

void SideViewWidget::setMapOfAnotherBand(bool other)
{
    if (other == m_otherBand)
        return;
    m_otherBand = other;
    m_spectrogram->setAlpha(other ? otherBandAlpha : -1);
    // The paint cache holds the map as drawn with the old opacity.
    m_spectrogram->invalidateCache();
    if (m_spectrogram->isVisible())
        replotMaps();
}

void SideViewWidget::scheduleMapUpdate(bool modelOnly)
{
    if (modelOnly)
        m_passes.cancelFullPass();
    else
        m_passes.cancel();
    // With the simulation off there is no map: the plane is drawn as before
    // any map was computed.
    if (!m_simulation || !m_simulation->isSimulationEnabled()) {
        m_timer.stop();
        if (m_spectrogram->isVisible()) {
            m_spectrogram->setVisible(false);
            scheduleReplot();
        }
        return;
    }
    m_timer.restart();
}

// The side view's modes repaint at once and take every button; the top view
// keeps the right button for the context menu and repaints in the next turn.
void SideViewWidget::mousePressEvent(QMouseEvent *event)
{
    if (!canvas()->geometry().contains(event->pos()))
        return;
    m_mode->mousePress(event);
    replot();
}

void SideViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!canvas()->geometry().contains(event->pos()))
        return;
    m_mode->mouseMove(event);
    replot();
}

void SideViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_mode->mouseRelease(event);
    replot();
}

void SideViewWidget::mouseDoubleClickEvent(QMouseEvent *)
{
    QObject *object = hoveredObject();
    if (auto *listener = qobject_cast<Pxl::ListenerObject *>(object))
        emit listenerDoubleClicked(listener);
    else if (auto *device = qobject_cast<Pxl::DeviceObject *>(object))
        emit deviceDoubleClicked(device);
}

// The menu of the item hovered last; the top view hovers the item under the
// click first and opens its menu with a separator.
void SideViewWidget::contextMenuEvent(QContextMenuEvent *event)
{
    ScenarioPlotItem *item = hoveredItem();
    if (!item)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("sideViewContextMenu"));
    menu.addActions(item->contextActions());
    menu.exec(event->globalPos());
}

// Every resize fits the plane; the top view fits its scenario on the first
// resize only and keeps its scale after.
void SideViewWidget::resizeEvent(QResizeEvent *event)
{
    QwtPlot::resizeEvent(event);
    fitToPlane();
}

void SideViewWidget::leaveEvent(QEvent *event)
{
    QwtPlot::leaveEvent(event);
    if (m_mode->mode() == Pxl::Orv::MoveMode) {
        std::unique_ptr<AbstractSideViewMode> next = std::make_unique<SideViewModeDefault>(this);
        std::swap(next, m_mode);
        next.reset();
        m_control->setMode(Pxl::Orv::DefaultMode);
    }
}

// Only Ctrl (move) and Escape: the side view has no modify or select mode.
bool SideViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !testAttribute(Qt::WA_UnderMouse))
        return QwtPlot::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyPress) {
        if (key->key() == Qt::Key_Control) {
            if (m_mode->mode() == Pxl::Orv::MoveMode || m_mode->isBusy())
                return QwtPlot::eventFilter(watched, event);
            setMode(Pxl::Orv::MoveMode);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_mode->cancel();
            replot();
            return false;
        }
        return QwtPlot::eventFilter(watched, event);
    }
    if ((key->key() == Qt::Key_Control || key->key() == Qt::Key_Escape) && !m_mode->isBusy()) {
        setMode(Pxl::Orv::DefaultMode);
        return true;
    }
    return QwtPlot::eventFilter(watched, event);
}

void SideViewWidget::listenerBordersChanged()
{
    if (m_audienceMap) {
        for (const auto &item : m_audienceMap->items())
            item->refresh();
    }
}
