#pragma once

#include <QVector>

#include "common/containers/plotcontrol.h"
#include "pxl/core/orv.h"

class QComboBox;
class QEvent;
class QPushButton;
class QVBoxLayout;
class VenueSimulation;

// The bar over the top view's canvas: zoom and fit buttons, the simulation
// switch, the band type and band of the SPL maps, and the move, modify and
// select mode buttons (at most one of them checked). It sets the
// simulation's band and switch itself and tells the view what the user asked
// for through its signals.
class TopViewPlotControl : public PlotControl
{
    Q_OBJECT
public:
    TopViewPlotControl(VenueSimulation *simulation, QWidget *parent);

    // Checks the button of the mode (none for 0), then announces the mode.
    void setMode(Pxl::Orv::UiMode mode);
    double bandCentre() const { return m_bandCentre; }
    // How many rows the strip's parts take.
    int rowCount() const;
    // The width the strip takes in one row, with its margins.
    int oneRowWidth() const;

    // The run of points k of the grid of 24 points per octave around 1 kHz
    // (point k at 1000 * 10^(0.3 k / 24) Hz) that a band of the type covers:
    // (point count, first point).
    static std::pair<int, int> bandGridPoints(int bandType, int band);

signals:
    void modeChanged(Pxl::Orv::UiMode mode);
    void fitToScenarioRequested();
    void zoomInRequested();
    void zoomOutRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts the parts (zoom buttons, the three boxes, mode buttons) into as
    // few rows as fit the width.
    void arrangeWithin(int width);
    void emitModeChanged();
    void onModeToggled(QPushButton *button, bool checked);
    void onBandTypeChanged(int type);
    void onBandChanged(int band);
    void applyFrequencyBand();
    void followSimulationSwitch();

    VenueSimulation *m_simulation;
    QPushButton *m_zoomIn;
    QPushButton *m_zoomOut;
    QPushButton *m_fit;
    QComboBox *m_signalBox;
    QComboBox *m_bandSelector;
    QComboBox *m_bandType;
    QPushButton *m_move;
    QPushButton *m_modify;
    QPushButton *m_select;
    QVBoxLayout *m_rows = nullptr;
    QVector<QWidget *> m_parts;
    QVector<int> m_rowOf;
    double m_bandCentre = -1.0;
    bool m_guard = false;
};
