#pragma once

#include <optional>

#include "common/containers/plotcontrol.h"
#include "pxa/tables/din.h"

class QComboBox;

// The band-type box over the spectrum plot: the band types "3 octaves" to
// "1/24 octave", "1/12 octave" chosen at the start.
class SpectrumControls : public PlotControl
{
    Q_OBJECT
public:
    explicit SpectrumControls(QWidget *parent = nullptr);

    // The current item's band type and whether it is engaged (data >= 0).
    std::pair<Pxa::Din::BandType, bool> currentBandType() const;
    void setBandTypeEnabled(bool enabled);
    QComboBox *bandTypeBox() const { return m_box; }

signals:
    void bandTypeSelected(std::optional<Pxa::Din::BandType> type);

private:
    void onBandTypeBoxChanged();

    QComboBox *m_box;
};
