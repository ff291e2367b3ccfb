#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QVector3D>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include <qwt_interval.h>

#include "pxa/core/quiettimer.h"
#include "scenario/venue/mappingdata.h"
#include "scenario/venue/objectcontextactions.h"
#include "scenario/venue/plotitemlabel.h"
#include "scenario/venue/scenarioplotitem.h"
#include "scenario/venue/splmappasses.h"

class QwtPlotCurve;
class QwtPlotMarker;
class QwtPlotSpectrogram;
class QwtSymbol;
class VenueSimulation;

namespace Pxl {
class ListenerAreaObject;
}

// An audience area in the top view: its outline filled with its own SPL map
// (clipped to the outline), a direction marker, its name while hovered and,
// in the modify mode, its vertex handles (priority 1) and rotation handle.
// The map is computed 10 ms after the last change of the area or of the
// simulation, only while the area is computed, a coarse raster first unless
// the simulation answers it at once (SplMapPasses); a running computation is
// cancelled by the next one and by the item's destruction, which does not
// wait for it.
class ListenerAreaPlotItem : public QObject, public ScenarioPlotItem
{
    Q_OBJECT
public:
    // Samples per side of the map raster.
    static constexpr int rasterSide = 200;
    // Pixels between the anchor and the rotation handle.
    static constexpr double rotationHandleDistance = 22.0;

    ListenerAreaPlotItem(QObject *area, VenueSimulation *simulation, QwtPlot *plot);
    ~ListenerAreaPlotItem() override;

    void setHandlesVisible(bool visible) override;
    void setHoveredHandle(int index) override;
    bool hitTest(const QPointF &point) override;
    Handle handleAt(const QPointF &point) override;
    double z() const override;
    QList<QAction *> contextActions() override;
    void viewChanged() override;
    QObject *object() const override;
    void refresh() override { updateMarkers(); }

    // The map's update: outline, label, z order, markers, a new map.
    void updateGeometry();
    void updateMarkers();
    void setSplRange(const QwtInterval &range);

    // The full map's computation; mapPasses() also has the coarse raster's.
    QFutureWatcher<double> *watcher() { return m_passes.watcher(); }
    SplMapPasses *mapPasses() { return &m_passes; }
    const MappingData &raster() const { return *m_raster; }
    int rasterColumns() const { return m_columns; }
    bool isMapEnabled() const;
    // The map on screen was computed for another band or input signal than
    // the chosen one (drawn dimmed until the chosen one's map comes).
    bool showsMapOfAnotherBand() const;
    // The opacity of such a map.
    static constexpr double otherBandOpacity = 0.3;
    int hoveredHandle() const { return m_hoveredHandle; }
    const std::vector<std::unique_ptr<QwtPlotMarker>> &handleMarkers() const { return m_handles; }
    QwtPlotMarker *directionMarker() const { return m_direction.get(); }
    PlotItemLabel *label() const { return m_label.get(); }
    const QPainterPath &outlinePath() const { return m_path; }

    // The sample points of a map over the rectangle: side x side cells,
    // row-major, each at its cell's lower corner, at the surface height.
    static QVector<QVector3D> mapPoints(const QRectF &rect, int side,
                                        const std::function<double(const QPointF &)> &heightAt);

private:
    class InternalItem;

    void computeMap();
    void markMapOfAnotherBand();
    bool showMap(const QVector<double> &levels, int columns, bool full);
    // The raster's intervals for a full map or its coarse raster.
    void placeRaster(bool full);
    // A change: a new map after the views' quiet time. A change of the
    // model alone leaves a running coarse pass to end (the points stay).
    void scheduleMapUpdate(bool modelOnly = false);
    void placeRotationHandle(const QPointF &anchor);
    void updateHandleSymbols();
    QwtSymbol *directionSymbol() const;

    QPainterPath m_path;
    VenueSimulation *m_simulation;
    MappingData *m_raster;
    std::unique_ptr<PlotItemLabel> m_label;
    std::unique_ptr<QwtPlotMarker> m_direction;
    std::unique_ptr<InternalItem> m_mapItem;
    std::vector<std::unique_ptr<QwtPlotMarker>> m_handles;
    std::unique_ptr<QwtPlotCurve> m_rotationLine;
    int m_columns = rasterSide;
    // The full raster's points of the area as it is now (every map of
    // another band or model asks for the same points); empty after a
    // change of the area.
    QVector<QVector3D> m_points;
    // The points being made on the pool, and the area's change (counted by
    // updateGeometry) they are made of.
    QFutureWatcher<QVector<QVector3D>> m_pointsWatcher;
    quint64 m_geometryChanges = 0;
    quint64 m_pointsOf = 0;
    SplMapPasses m_passes;
    // The first map (SplMapPasses numbering) of the chosen band and signal.
    quint64 m_firstMapOfBand = 0;
    QPointer<Pxl::ListenerAreaObject> m_area;
    int m_hoveredHandle = -1;
    Pxa::QuietTimer m_timer{SplMapPasses::quietMs, SplMapPasses::longestWaitMs};
    ObjectContextActions m_actions;
};
