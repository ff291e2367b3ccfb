#pragma once

#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QList>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

#include "common/plots/curveplot.h"
#include "common/plots/eqbandplot.h"
#include "common/plots/eqguiplotpicker.h"
#include "common/plots/eqresponse.h"

namespace Pxa {
class Filter;
}

class CurvePlotCurve;
class EqMarker;
class QAction;

// The interactive response plot of a parametric EQ: the combined response of
// the bands of an item model (one row per band), a draggable numbered marker per
// switched-on band and the filled curve of the band under the mouse. Dragging a
// marker sets the band's frequency and gain, a Ctrl-drag its Q; the marker's
// context menu switches the band and changes its type. Every edit goes into the
// model.
class EqGui : public CurvePlot, public EqBandPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor mainCurveColor READ mainCurveColor WRITE setMainCurveColor)
    Q_PROPERTY(double mainCurveWidth READ mainCurveWidth WRITE setMainCurveWidth)
    Q_PROPERTY(QColor phaseCurveColor READ phaseCurveColor WRITE setPhaseCurveColor)
    Q_PROPERTY(double phaseCurveWidth READ phaseCurveWidth WRITE setPhaseCurveWidth)
    Q_PROPERTY(QColor highlightCurveColor READ highlightCurveColor WRITE setHighlightCurveColor)
    Q_PROPERTY(double highlightCurveWidth READ highlightCurveWidth WRITE setHighlightCurveWidth)
    Q_PROPERTY(QBrush highlightCurveBrush READ highlightCurveBrush WRITE setHighlightCurveBrush)

public:
    explicit EqGui(QWidget *parent = nullptr);
    ~EqGui() override;

    // Owners that want every drag step written at once set this.
    bool liveEditing = false;

    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const override { return m_model; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setBypassed(bool bypassed);
    bool isBypassed() const { return m_bypassed; }
    void setShowPhase(bool show);
    void setForcePhaseAxis(bool force);
    void setCurveYAxis(int axis);
    int curveYAxis() const { return m_curveYAxis; }
    void setOwnsCurves(bool owns) { m_ownsCurves = owns; }
    void setHighlightedBand(int row);
    // Hidden: no markers, and the model's bands are left out of the main curve
    // (which then shows the additional filter alone).
    void setModelHidden(bool hidden);
    bool isModelHidden() const { return m_modelHidden; }

    void updateCurves();
    void syncBandActions();
    void setBandType(int row, int type);
    void refreshHover();

    EqMarker *activeMarker() const override;
    EqGuiPlotPicker *picker() const { return m_picker; }
    void setPicker(EqGuiPlotPicker *picker) override { m_picker = picker; }

    // Band positions on the canvas: the frequency on the bottom axis, the gain
    // on the curves' y axis.
    QWidget *bandCanvas() override { return canvas(); }
    QPoint bandPoint(double frequency, double gain) const override;
    double frequencyAt(int canvasX) const override;
    double gainAt(int canvasY) const override;

    CurvePlotCurve *mainCurve() const { return m_mainCurve; }
    CurvePlotCurve *phaseCurve() const { return m_phaseCurve; }
    CurvePlotCurve *highlightCurve() const { return m_highlightCurve; }
    const QList<EqMarker *> &markers() const { return m_markers; }
    const QList<QAction *> &bandActions() const { return m_bandActions; }
    const std::vector<double> &magnitudes() const { return m_magnitudes; }
    // The Q of a running Ctrl-drag.
    std::optional<double> draggedQ() const;

    QColor mainCurveColor() const { return m_mainPen.color(); }
    void setMainCurveColor(const QColor &colour);
    double mainCurveWidth() const { return m_mainPen.widthF(); }
    void setMainCurveWidth(double width);
    QColor phaseCurveColor() const { return m_phasePen.color(); }
    void setPhaseCurveColor(const QColor &colour);
    double phaseCurveWidth() const { return m_phasePen.widthF(); }
    void setPhaseCurveWidth(double width);
    QColor highlightCurveColor() const;
    void setHighlightCurveColor(const QColor &colour);
    double highlightCurveWidth() const;
    void setHighlightCurveWidth(double width);
    QBrush highlightCurveBrush() const;
    void setHighlightCurveBrush(const QBrush &brush);

signals:
    void eqHovered(int row);

protected:
    virtual void applyMainCurvePen();
    // Multiplied into the main curve; the default passes everything.
    virtual std::unique_ptr<Pxa::Filter> additionalFilter();
    virtual void curvesUpdated() {}

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPen m_mainPen;
    QPen m_phasePen;

private:
    struct QDragState
    {
        EqMarker *marker;
        double logQStart;
        double logQ;
    };

    void onModelChanged();
    void onMarkerHoverChanged(bool hovered);
    void updateMarkers();
    void hoverRule();
    void updateHighlight(EqMarker *marker);
    void updatePhaseAxis();
    void refreshAfterWrite();
    void commitMarkerMove(int row);
    void commitQDrag();
    void rebuildBandActions();
    bool bandIsOn(int row) const;
    // The centre and band edges of every switched-on bell of the model.
    QVector<double> bellBandPoints() const;
    // The switched-on bands' product at the frequencies (none while
    // bypassed), times the extra filter when there is one.
    ComplexResponse mainResponse(const std::vector<double> &frequencies, const Pxa::Filter *extra) const;
    QPoint canvasPos(const QMouseEvent *event) const;

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    QPointer<EqGuiPlotPicker> m_picker;
    CurvePlotCurve *m_mainCurve;
    CurvePlotCurve *m_phaseCurve;
    CurvePlotCurve *m_highlightCurve;
    QList<EqMarker *> m_markers;
    QList<QAction *> m_bandActions;
    EqMarker *m_draggedMarker = nullptr;
    std::optional<QDragState> m_qDrag;
    std::vector<double> m_magnitudes;
    int m_curveYAxis = QwtPlot::yLeft;
    int m_hoveredRow = -1;
    int m_highlightedRow = -1;
    bool m_active = true;
    bool m_showPhase = false;
    bool m_forcePhaseAxis = false;
    bool m_bypassed = false;
    bool m_modelHidden = false;
    bool m_ownsCurves = false;
    bool m_updating = false;
    bool m_cursorOverridden = false;
};
