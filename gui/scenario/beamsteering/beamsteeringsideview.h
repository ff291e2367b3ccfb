#pragma once

#include <QColor>
#include <QFutureWatcher>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVector3D>
#include <QVector>

#include <memory>

#include <qwt_interval.h>
#include <qwt_plot.h>

#include "pxl/scenario/beamevaluationgeometry.h"

class AxisAdjuster;
class BeamsteeringAreaModel;
class BeamsteeringSideViewPlotControl;
class GappedQwtPlotCurve;
class MappingData;
class MappingProgressIndicator;
class QwtPlotCurve;
class QwtPlotGrid;
class QwtPlotSpectrogram;
class SpeakerSidePlotItem;

namespace Pxl {
class BeamsteeringArray;
class ListenerAreaObject;
class LoudspeakerSystemObject;
class Synchronizer;
} // namespace Pxl

// A vertical section through the venue along the aiming direction of a
// beam-steering loudspeaker system: the relative level of its array in one
// band as a colour map (computed on the thread pool, replacing the previous
// map when complete), the profiles of the audience areas drawn by their role,
// the optimiser's extra lines and the system itself. Plot coordinates are d
// (the signed horizontal distance from the system along its direction) and
// z (the height), both in metres. Dragging pans, the wheel zooms about the
// mouse, the colour bar edits the colour range.
class BeamsteeringSideView : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor)
    Q_PROPERTY(QColor listenerObjectActiveBorderColor READ listenerObjectActiveBorderColor WRITE
                   setListenerObjectActiveBorderColor)
    Q_PROPERTY(QColor listenerObjectBorderColor READ listenerObjectBorderColor WRITE setListenerObjectBorderColor)
    Q_PROPERTY(QColor virtAreaColor READ virtAreaColor WRITE setVirtAreaColor)

public:
    class AudienceMap;
    // The two curves of an area's profile: a broad border under the area's colour.
    struct AreaCurves;

    explicit BeamsteeringSideView(QWidget *parent = nullptr);
    ~BeamsteeringSideView() override;

    void setAreaModel(BeamsteeringAreaModel *model);
    void setSystem(Pxl::LoudspeakerSystemObject *system, std::shared_ptr<Pxl::BeamsteeringArray> array);
    void setVirtualAreas(const QVector<Pxl::BeamEvaluationSegment> &segments);
    void updateSection();
    void recomputeMap();

    // The map's column and row counts for a section: 5 per metre, each
    // between 20 and 300.
    static QSize mapSize(const QSizeF &extent);
    // The map's points in row-major order (rows along z), cell centres of the
    // rectangle from d = -1 and z = 0 of the extent's size along the line.
    static QVector<QVector3D> mapPoints(const QLineF &section, const QSizeF &extent, const QSize &size);

    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    QColor listenerObjectActiveBorderColor() const { return m_activeBorderColour; }
    void setListenerObjectActiveBorderColor(const QColor &colour) { m_activeBorderColour = colour; }
    QColor listenerObjectBorderColor() const { return m_borderColour; }
    void setListenerObjectBorderColor(const QColor &colour) { m_borderColour = colour; }
    QColor virtAreaColor() const { return m_virtAreaColour; }
    void setVirtAreaColor(const QColor &colour);

    BeamsteeringSideViewPlotControl *plotControl() const { return m_control; }
    AxisAdjuster *colourAdjuster() const { return m_adjuster; }
    const QLineF &sectionLine() const { return m_section; }
    const QSizeF &extent() const { return m_extent; }
    const QPointF &viewCentre() const { return m_centre; }
    double scale() const { return m_scale; }
    const QwtInterval &colourRange() const { return m_colourRange; }
    int mapColumns() const { return m_columns; }
    MappingData *raster() const { return m_raster; }
    QFutureWatcher<double> *mapWatcher() const { return m_watcher; }
    const std::shared_ptr<AudienceMap> &audienceMap() const { return m_audienceMap; }
    const QList<QwtPlotCurve *> &virtualAreaCurves() const { return m_virtualCurves; }
    SpeakerSidePlotItem *speakerItem() const { return m_speakerItem.get(); }
    // The border and colour curves of an area; null for an area without them.
    GappedQwtPlotCurve *borderCurve(Pxl::ListenerAreaObject *area) const;
    GappedQwtPlotCurve *colourCurve(Pxl::ListenerAreaObject *area) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class AudienceMap;

    void fitToView();
    void applyScales();
    void applyColourRange();
    void applyVirtualAreaPens();
    void onColourLimitsChanged(double lower, double upper);
    void onMapFinished();
    void updateSpeakerItem();
    QPointF toPlot(const QPoint &viewPosition) const;
    double along(double x, double y) const;

    BeamsteeringSideViewPlotControl *m_control;
    AxisAdjuster *m_adjuster;
    QwtPlotGrid *m_grid;
    BeamsteeringAreaModel *m_areaModel = nullptr;
    Pxl::Synchronizer *m_synchronizer = nullptr;
    QPointer<Pxl::LoudspeakerSystemObject> m_system;
    std::shared_ptr<Pxl::BeamsteeringArray> m_array;
    QFutureWatcher<double> *m_watcher;
    std::unique_ptr<SpeakerSidePlotItem> m_speakerItem;
    std::shared_ptr<AudienceMap> m_audienceMap;
    QList<QwtPlotCurve *> m_virtualCurves;
    MappingData *m_raster;
    QwtPlotSpectrogram *m_spectrogram;
    MappingProgressIndicator *m_progress;
    QLineF m_section{0.0, 0.0, 1.0, 0.0};
    QSizeF m_extent{30.0, 10.0};
    QPointF m_centre{0.0, 0.0};
    double m_scale = 10.0;
    bool m_dragging = false;
    QPoint m_lastMouse;
    QwtInterval m_colourRange{-30.0, 0.0};
    QColor m_activeBorderColour{Qt::white};
    QColor m_borderColour{Qt::lightGray};
    QColor m_virtAreaColour{Qt::gray};
    int m_columns = 0;
    // The geometry of the running map, applied with its values.
    QSize m_pendingSize;
    QSizeF m_pendingExtent;
};
