#pragma once

#include "common/containers/plotcontrol.h"
#include "pxa/tables/din.h"

class AreasInSightPlusExtraRowProxyModel;
class QAbstractItemModel;
class QComboBox;

namespace Pxl {
class ListenerAreaObject;
}

// The selector over the SPL distribution plot: "All Areas" or one area in
// sight, and for "All Areas" the band type and band.
class AreaDistributionPlotControl : public PlotControl
{
    Q_OBJECT
public:
    // Over the in-sight model, which is not owned.
    AreaDistributionPlotControl(QAbstractItemModel *inSight, QWidget *canvas);

    // Null for "All Areas".
    Pxl::ListenerAreaObject *currentArea() const;
    int bandIndex() const;
    int bandTypeIndex() const;
    double selectedFrequency() const { return m_frequency; }

    QComboBox *areaBox() const { return m_areaBox; }
    QComboBox *bandBox() const { return m_bandBox; }
    QComboBox *bandTypeBox() const { return m_bandTypeBox; }

signals:
    void areaChanged(Pxl::ListenerAreaObject *area);
    void bandChanged(Pxa::Din::BandType type, int band);

private:
    void onAreaIndexChanged(int index);
    void onBandTypeChanged();
    void onBandChanged(int index);

    AreasInSightPlusExtraRowProxyModel *m_areas;
    QComboBox *m_areaBox;
    QComboBox *m_bandTypeBox;
    QComboBox *m_bandBox;
    double m_frequency = -1.0;
};
