#pragma once

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QFutureWatcher>
#include <QPointer>
#include <QSizeF>
#include <QTimer>

#include <memory>

#include <qwt_interval.h>
#include <qwt_plot.h>

#include "pxl/core/orv.h"
#include "scenario/venue/sideplane.h"

class AbstractSideViewMode;
class ListenerAreaSidePlotItem;
class MappingData;
class MappingProgressIndicator;
class PositionSidePlotItem;
class QwtPlotGrid;
class QwtPlotSpectrogram;
class ScenarioPlotItem;
class SideViewPlotControl;
class SpeakerSideScenarioPlotItem;
class VenueSimulation;

namespace Pxl {
class AbstractPersistentObject;
class DeviceObject;
class DevicesModel;
class ListenerObject;
class ListenerObjectsModel;
class ScenarioDbManager;
class Synchronizer;
} // namespace Pxl

// A vertical cut through the venue along a line of the top view chosen in the
// plane selector (a loudspeaker system, a listener position or none): the
// predicted SPL of the plane as a raster of five samples per metre, the
// profiles of the audience areas, the loudspeaker systems and listener
// positions near the plane. The user pans, zooms, hovers, opens objects and
// drags them within the plane (move mode, Ctrl).
class SideViewWidget : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor)
    Q_PROPERTY(QColor fontColor MEMBER m_fontColor)
    Q_PROPERTY(QBrush fontBackground MEMBER m_fontBackground)
    Q_PROPERTY(QColor listenerObjectActiveBorderColor READ listenerObjectActiveBorderColor WRITE
                   setListenerObjectActiveBorderColor)
    Q_PROPERTY(QColor listenerObjectBorderColor READ listenerObjectBorderColor WRITE setListenerObjectBorderColor)
    Q_PROPERTY(QColor speakerEdgeColor MEMBER m_speakerEdgeColor)
    Q_PROPERTY(QColor speakerEdgeInactiveColor MEMBER m_speakerEdgeInactiveColor)
    Q_PROPERTY(QColor aimLineBaseColor MEMBER m_aimLineBaseColor)

public:
    class ListenerMap;
    class AudienceMap;
    class SpeakerMap;

    // The raster of one computation: its size and the plane extent it covers.
    struct RasterLayout
    {
        int columns = 0;
        int rows = 0;
        QSizeF extent;
    };

    SideViewWidget(Pxl::ScenarioDbManager *manager, VenueSimulation *simulation, QWidget *parent = nullptr);
    ~SideViewWidget() override;

    void setEditedObject(Pxl::AbstractPersistentObject *object);
    Pxl::AbstractPersistentObject *editedObject() const { return m_edited.data(); }
    void setSplRange(const QwtInterval &range);
    void setMode(Pxl::Orv::UiMode mode);
    AbstractSideViewMode *mode() const { return m_mode.get(); }

    ScenarioPlotItem *itemFor(QObject *object) const;
    ScenarioPlotItem *itemAt(const QPointF &point) const;
    // Listener positions, then audience areas, then loudspeaker systems.
    QList<ScenarioPlotItem *> allItems() const;
    void setHoveredItem(ScenarioPlotItem *item);
    ScenarioPlotItem *hoveredItem() const;
    QObject *hoveredObject() const;
    PositionSidePlotItem *positionItem(QObject *position) const;
    ListenerAreaSidePlotItem *areaItem(QObject *area) const;
    SpeakerSideScenarioPlotItem *speakerItem(QObject *system) const;

    QPointF canvasToPlot(const QPoint &canvasPosition) const;
    QPoint widgetPointOf(const QPointF &plotPoint) const;
    const SidePlane &plane() const { return m_plane; }
    QPointF toPlane(const QVector3D &point) const { return m_plane.toPlane(point); }
    QVector3D fromPlane(const QPointF &point) const { return m_plane.fromPlane(point); }
    QSizeF planeExtent() const { return m_extent; }

    void updatePlane();
    void fitToPlane();
    // A replot in the next turn of the event loop; many requests make one.
    void scheduleReplot();
    void applyAxes();

    // The raster size for a plane extent: five samples per metre, 20 to 300
    // per axis.
    static RasterLayout rasterLayout(const QSizeF &extent);
    // The sample points of the raster (cell centres, row-major) in the plane.
    static QVector<QVector3D> rasterPoints(const SidePlane &plane, const RasterLayout &layout);

    QPointF viewCentre() const { return m_centre; }
    void setViewCentre(const QPointF &centre) { m_centre = centre; }
    float viewScale() const { return m_scale; }
    const QCursor &savedCanvasCursor() const { return m_savedCursor; }
    SideViewPlotControl *plotControl() const { return m_control; }
    MappingProgressIndicator *progressIndicator() const { return m_progress; }
    const MappingData &raster() const { return *m_raster; }
    RasterLayout appliedLayout() const { return m_appliedLayout; }
    QFutureWatcher<double> *watcher() { return &m_watcher; }

    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    QColor listenerObjectActiveBorderColor() const { return m_listenerActiveBorder; }
    void setListenerObjectActiveBorderColor(const QColor &colour);
    QColor listenerObjectBorderColor() const { return m_listenerBorder; }
    void setListenerObjectBorderColor(const QColor &colour);

signals:
    void listenerDoubleClicked(Pxl::ListenerObject *object);
    void deviceDoubleClicked(Pxl::DeviceObject *object);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void computeMap();
    void applyMapResult();
    void scheduleMapUpdate();
    void updateAllMaps();
    void refreshAreas();
    std::shared_ptr<ScenarioPlotItem> sharedItem(ScenarioPlotItem *item) const;

    QCursor m_savedCursor;
    SideViewPlotControl *m_control;
    QwtPlotGrid *m_grid;
    QColor m_fontColor;
    QBrush m_fontBackground;
    QColor m_listenerActiveBorder;
    QColor m_listenerBorder;
    QColor m_speakerEdgeColor{Qt::white};
    QColor m_speakerEdgeInactiveColor{Qt::lightGray};
    QColor m_aimLineBaseColor{Qt::blue};
    Pxl::DevicesModel *m_devices;
    Pxl::ListenerObjectsModel *m_listeners;
    VenueSimulation *m_simulation;
    QPointer<Pxl::AbstractPersistentObject> m_edited;
    std::unique_ptr<AbstractSideViewMode> m_mode;
    QFutureWatcher<double> m_watcher;
    MappingData *m_raster;
    RasterLayout m_pendingLayout;
    RasterLayout m_appliedLayout;
    SidePlane m_plane;
    QSizeF m_extent{50.0, 10.0};
    QwtPlotSpectrogram *m_spectrogram;
    std::shared_ptr<ListenerMap> m_listenerMap;
    std::shared_ptr<AudienceMap> m_audienceMap;
    std::shared_ptr<SpeakerMap> m_speakerMap;
    std::weak_ptr<ScenarioPlotItem> m_hovered;
    QTimer m_timer;
    QTimer m_planeTimer;
    QTimer m_replotTimer;
    QPointF m_centre;
    float m_scale = 10.0f;
    MappingProgressIndicator *m_progress = nullptr;
    Pxl::Synchronizer *m_deviceSync = nullptr;
    Pxl::Synchronizer *m_listenerSync = nullptr;
};
