#pragma once

#include "common/containers/plotcontrol.h"

class QComboBox;
class QHBoxLayout;

// The band selector over the beam-steering side view: the band type and the
// band whose level the map shows. A new band type keeps the nearest band
// whose centre is not above the one chosen before.
class BeamsteeringSideViewPlotControl : public PlotControl
{
    Q_OBJECT
public:
    explicit BeamsteeringSideViewPlotControl(QWidget *canvas);

    int bandTypeIndex() const;
    int bandIndex() const;
    // Hz; -1 until a band is chosen.
    double selectedFrequency() const { return m_frequency; }

    QComboBox *bandSelectorBox() const { return m_bandSelector; }
    QComboBox *bandTypeBox() const { return m_bandType; }

signals:
    void bandSelectionChanged();

private:
    void refillBands();
    void onBandChanged(int index);

    QHBoxLayout *m_layout;
    QComboBox *m_bandSelector;
    QComboBox *m_bandType;
    double m_frequency = -1.0;
};
