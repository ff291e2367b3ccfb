#pragma once

#include <QBrush>
#include <QColor>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointF>
#include <QPointer>
#include <QVector3D>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

#include "common/plots/curveplot.h"
#include "pxl/geometry/scenariogeometry.h"

class AreaDistributionPlotControl;
class AudienceInSightOfSpeakerModel;
class AxisAdjuster;
class ExtendedBusyAnimation;
class GappedQwtPlotCurve;
class HideableLegend;
class StylablePlotPicker;
class QwtPlotItem;

namespace Pxl {
class BeamsteeringArray;
class ListenerAreaObject;
class Synchronizer;
} // namespace Pxl

// The relative level of a beam-steering array along the audience areas its
// aiming line crosses: for "All Areas" one curve per area in one band, all
// relative to the loudest point of all; for one area the broadband curve and
// eight octave curves (63 Hz to 8 kHz, each titled with its band) along it,
// each relative to its own loudest point. The horizontal axis is the distance
// along the aiming direction or the height, whichever varies more. Levels
// are computed on the thread pool, and only while the plot is active.
class BsdAreaDistributionPlot : public CurvePlot
{
    Q_OBJECT
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)

public:
    class AudienceMap;

    explicit BsdAreaDistributionPlot(QWidget *parent = nullptr);
    ~BsdAreaDistributionPlot() override;

    void setAreaModel(AudienceInSightOfSpeakerModel *model);
    void setArray(std::shared_ptr<Pxl::BeamsteeringArray> array);
    void setActive(bool active);
    void recompute();

    // Points every quarter metre (2 to 1000 per segment, ends included) and
    // the index of the first point of every segment after the first.
    static void sampleSegments(const std::vector<Pxl::AreaLineSegment> &segments, QVector<QVector3D> *points,
                               QVector<int> *gaps);
    // (distance, level - reference) with a NaN point before every gap index;
    // the reference defaults to the largest level.
    static QVector<QPointF> curveSamples(const QVector<double> &distances, const QList<double> &levels,
                                         const QVector<int> &gaps, std::optional<double> reference = {});

    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);

    AreaDistributionPlotControl *selector() const { return m_selector; }
    const QVector<GappedQwtPlotCurve *> &fixedCurves() const { return m_fixed; }
    GappedQwtPlotCurve *areaCurve(Pxl::ListenerAreaObject *area) const;
    ExtendedBusyAnimation *busyAnimation() const { return m_busy; }
    HideableLegend *legend() const { return m_legend; }
    QFutureWatcher<void> *watcher() const { return m_watcher; }
    bool isActive() const { return m_active; }
    const std::vector<Pxl::AreaLineSegment> &segments() const { return m_segments; }

private:
    friend class AudienceMap;

    struct AreaRecord
    {
        QPointer<Pxl::ListenerAreaObject> area;
        QVector<double> distances;
        QVector<int> gaps;
        QFuture<double> future;
    };

    void onAreaChanged();
    void onLegendHover(QwtPlotItem *hovered, QwtPlotItem *previous);
    void onCurvesFinished();
    void updateSegments();
    bool updateXAxis();
    bool canCompute() const;
    QVector<double> distancesOf(const QVector<QVector3D> &points, bool height) const;
    QPen fixedCurvePen(int index, bool highlighted) const;
    static QPen areaCurvePen(Pxl::ListenerAreaObject *area, bool highlighted);

    AudienceInSightOfSpeakerModel *m_model = nullptr;
    HideableLegend *m_legend;
    StylablePlotPicker *m_picker;
    ExtendedBusyAnimation *m_busy;
    AxisAdjuster *m_adjuster;
    AreaDistributionPlotControl *m_selector = nullptr;
    QPointer<Pxl::ListenerAreaObject> m_selected;
    QMetaObject::Connection m_selectedConnection;
    std::vector<Pxl::AreaLineSegment> m_segments;
    std::shared_ptr<Pxl::BeamsteeringArray> m_array;
    std::shared_ptr<AudienceMap> m_audienceMap;
    Pxl::Synchronizer *m_synchronizer = nullptr;
    QVector<GappedQwtPlotCurve *> m_fixed;
    QVector<double> m_singleDistances;
    QVector<int> m_singleGaps;
    QVector<QFuture<double>> m_singleFutures;
    QVector<AreaRecord> m_records;
    QFutureWatcher<void> *m_watcher;
    bool m_active = false;
    bool m_heightAxis = false;
};
