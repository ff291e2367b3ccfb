#pragma once

#include <QPointer>

#include <memory>

#include <QBrush>
#include <QColor>
#include <QRectF>

#include "common/plots/eqgui.h"
#include "pxa/tables/din.h"
#include "scenario/analysis/alignmentsimulation.h"
#include "scenario/venue/spectrumcurvehost.h"
#include "scenario/venue/venuesimulation.h"


class AxisAdjuster;
class CurvePlotCurve;
class EqGuiPlotPicker;
class HideableLegend;
class ListenerCurve;
class MappingProgressIndicator;
class QAction;
class QPainter;
class QResizeEvent;
class QShowEvent;
class QwtScaleMap;
class QwtPlotCurve;
class QwtPlotItem;
class SpectrumControls;

namespace Pxa {
class Filter;
}

// The "Spectrum" tab: the predicted SPL spectrum of every listener object of
// the scenario, per band of the type chosen over the plot while the
// simulation is on with an input signal, else narrowband; the EQ of the DSP
// being edited (drawn by the EQ plot this is) and the magnitude of its FIR
// filter on a right axis of relative gain with the same span; a legend whose
// hovered entry is drawn at full strength; the SPL range edited on the axis
// and stored in the scenario; and a right-click menu that exports the curves.
class Spectrum : public EqGui, public SpectrumCurveHost
{
    Q_OBJECT
    Q_PROPERTY(QColor firCurveColor READ firCurveColor WRITE setFirCurveColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)
public:
    class ListenerMap;

    // The lowest and highest level a stored range that is unusable gives way to.
    static constexpr double kDefaultLow = 60.0;
    static constexpr double kDefaultHigh = 110.0;

    Spectrum(Pxl::ScenarioDbManager *manager, VenueSimulation *venue, AlignmentSimulation *simulation,
             QWidget *parent = nullptr);
    ~Spectrum() override;

    QObject *hostObject() override { return this; }
    bool isBandMode() const override { return m_bandEngaged; }
    Pxa::Din::BandType bandType() const override { return m_bandType; }
    VenueSimulation *simulation() const override { return m_venue; }
    Pxl::ScenarioDbManager *scenarioDbManager() const override { return m_manager; }
    void updateActionsUnlessSuppressed() override;
    // False while the plot or a widget it lies in (a tab page not current)
    // is hidden: its curves then wait until it shows again.
    bool isShowingCurves() const override;

    void setFirFilter(const std::shared_ptr<Pxa::Filter> &filter);
    void updateActions();
    void loadSplRange();

    SpectrumControls *controls() const { return m_controls; }
    QAction *csvAction() const { return m_csv; }
    QAction *areaSpkAction() const { return m_areaSpk; }
    QAction *positionSpkAction() const { return m_positionSpk; }
    QAction *firSpkAction() const { return m_firSpk; }
    QwtPlotCurve *firCurve() const;
    // The listener curves in map order.
    QList<ListenerCurve *> listenerCurves() const;
    // The listener curve that draws the plot item, or null.
    ListenerCurve *listenerCurveFor(const QwtPlotItem *item) const;
    HideableLegend *legend() const { return m_legend; }

    QColor firCurveColor() const { return m_firColour; }
    void setFirCurveColor(const QColor &colour);
    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);
    // "<f> Hz\n<level> dB (abs) | <gain> dB (rel)" at a point of the left axis.
    QString trackerText(const QPointF &point) const;

    void exportCsv();
    void exportPositionSpk();
    void exportFirSpk();

    // The part of the canvas the curves are drawn in: above the legend's
    // band while the legend shows, else the whole canvas.
    QRectF curveArea() const;

public slots:
    void replot() override;

protected:
    // The EQ curve is drawn dimmed except while its legend entry is hovered.
    void applyMainCurvePen() override;
    // The curves stay above the legend's band; the legend is drawn in it.
    void drawItems(QPainter *painter, const QRectF &canvasRect, const QwtScaleMap maps[]) const override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The band at the canvas's bottom that the shown legend needs, 0 while
    // it is hidden.
    int legendBand() const;
    // Ends the level axes above the legend's band (nothing covers a curve).
    void keepCurvesClearOfTheLegend();
    void onInputSignalChanged();
    void onLegendHoverChanged(QwtPlotItem *hovered, QwtPlotItem *left);
    void onBandTypeSelected(std::optional<Pxa::Din::BandType> type);
    void onLimitsChanged(double low, double high);
    void updateSplAxisTitle();

    // Set at the end of construction: the legend exists.
    bool m_built = false;
    Pxl::ScenarioDbManager *m_manager;
    QPointer<VenueSimulation> m_venue;
    QPointer<AlignmentSimulation> m_simulation;
    AxisAdjuster *m_adjuster;
    SpectrumControls *m_controls;
    MappingProgressIndicator *m_progress;
    std::shared_ptr<ListenerMap> m_map;
    QObject *m_synchronizer = nullptr;
    CurvePlotCurve *m_firCurve = nullptr;
    Pxa::Din::BandType m_bandType = Pxa::Din::TwelfthOctave;
    bool m_bandEngaged = false;
    QAction *m_csv;
    QAction *m_areaSpk;
    QAction *m_positionSpk;
    QAction *m_firSpk;
    std::shared_ptr<Pxa::Filter> m_fir;
    QColor m_firColour = Qt::white;
    EqGuiPlotPicker *m_picker;
    HideableLegend *m_legend;
    bool m_loading = false;
    bool m_destroying = false;
};
