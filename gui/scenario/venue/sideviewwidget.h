#pragma once

#include <QBrush>
#include <QColor>
#include <QFutureWatcher>
#include <QPointer>
#include <QSizeF>
#include <QTimer>

#include <memory>

#include <qwt_interval.h>

#include "pxa/core/quiettimer.h"
#include "pxl/core/orv.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "scenario/venue/sideplane.h"
#include "scenario/venue/splmappasses.h"
#include "scenario/venue/venueplotwidget.h"

class AbstractSideViewMode;
class ListenerAreaSidePlotItem;
class MappingData;
class MappingProgressIndicator;
class PositionSidePlotItem;
class QwtPlotSpectrogram;
class ScenarioPlotItem;
class SideViewPlotControl;
class SpeakerSideScenarioPlotItem;
class VenueSimulation;

namespace Pxl {
class AbstractPersistentObject;
class DeviceObject;
class ListenerObject;
class ScenarioDbManager;
} // namespace Pxl

// A vertical cut through the venue along a line of the top view chosen in the
// plane selector (a loudspeaker system, a listener position or none): the
// predicted SPL of the plane as a raster of five samples per metre (a coarse
// raster first unless the simulation answers it at once), the
// profiles of the audience areas, the loudspeaker systems and listener
// positions near the plane. The user pans, zooms, hovers, opens objects and
// drags them within the plane (move mode, Ctrl).
class SideViewWidget : public VenuePlotWidget
{
    Q_OBJECT
    // The items' labels and aim lines read these when they draw; the top view
    // keeps its font colours in its picker and re-applies its aim-line pens.
    Q_PROPERTY(QColor fontColor MEMBER m_fontColor)
    Q_PROPERTY(QBrush fontBackground MEMBER m_fontBackground)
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
    // Listener positions, then audience areas, then loudspeaker systems.
    QList<ScenarioPlotItem *> allItems() const override;
    std::shared_ptr<ScenarioPlotItem> sharedItem(ScenarioPlotItem *item) const override;
    PositionSidePlotItem *positionItem(QObject *position) const;
    ListenerAreaSidePlotItem *areaItem(QObject *area) const;
    SpeakerSideScenarioPlotItem *speakerItem(QObject *system) const;

    const SidePlane &plane() const { return m_plane; }
    QPointF toPlane(const QVector3D &point) const { return m_plane.toPlane(point); }
    QVector3D fromPlane(const QPointF &point) const { return m_plane.fromPlane(point); }
    QSizeF planeExtent() const { return m_extent; }

    void updatePlane();
    void fitToPlane();

    // The raster size for a plane extent: five samples per metre, 20 to 300
    // per axis.
    static RasterLayout rasterLayout(const QSizeF &extent);
    // The sample points of the raster (cell centres, row-major) in the plane.
    static QVector<QVector3D> rasterPoints(const SidePlane &plane, const RasterLayout &layout);

    SideViewPlotControl *plotControl() const { return m_control; }
    MappingProgressIndicator *progressIndicator() const { return m_progress; }
    const MappingData &raster() const { return *m_raster; }
    RasterLayout appliedLayout() const { return m_appliedLayout; }
    // The full map's computation; mapPasses() also has the coarse raster's.
    QFutureWatcher<double> *watcher() { return m_passes.watcher(); }
    SplMapPasses *mapPasses() { return &m_passes; }
    // The map on screen was computed for another band or input signal than
    // the chosen one (drawn dimmed until the chosen one's map comes).
    bool showsMapOfAnotherBand() const;
    // The opacity of such a map (of 255).
    static constexpr int otherBandAlpha = 77;

signals:
    void listenerDoubleClicked(Pxl::ListenerObject *object);
    void deviceDoubleClicked(Pxl::DeviceObject *object);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void listenerBordersChanged() override;

private:
    void computeMap();
    bool showMap(const QVector<double> &levels, int columns, bool full);
    // A change: a new map after the views' quiet time. A change of the
    // model alone leaves a running coarse pass to end (the points stay).
    void scheduleMapUpdate(bool modelOnly = false);
    void updateAllMaps();
    void markMapOfAnotherBand();
    void setMapOfAnotherBand(bool other);

    SideViewPlotControl *m_control;
    QColor m_fontColor;
    QBrush m_fontBackground;
    QColor m_aimLineBaseColor{Qt::blue};
    QPointer<Pxl::AbstractPersistentObject> m_edited;
    std::unique_ptr<AbstractSideViewMode> m_mode;
    SplMapPasses m_passes;
    MappingData *m_raster;
    RasterLayout m_pendingLayout;
    RasterLayout m_appliedLayout;
    SidePlane m_plane;
    QSizeF m_extent{50.0, 10.0};
    QwtPlotSpectrogram *m_spectrogram;
    // The first map (SplMapPasses numbering) of the chosen band and signal,
    // and whether the map on screen is older.
    quint64 m_firstMapOfBand = 0;
    bool m_otherBand = false;
    std::shared_ptr<ListenerMap> m_listenerMap;
    std::shared_ptr<AudienceMap> m_audienceMap;
    std::shared_ptr<SpeakerMap> m_speakerMap;
    Pxa::QuietTimer m_timer{SplMapPasses::quietMs, SplMapPasses::longestWaitMs};
    QTimer m_planeTimer;
    MappingProgressIndicator *m_progress = nullptr;
};
