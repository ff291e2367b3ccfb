#pragma once

#include "scenario/editors/lisoareageompage.h"

class QDoubleSpinBox;

// The dimensions of a circular sector: radius, central angle, rise and the
// sloped length from centre to arc.
class LisoAreaGeomPageSector : public LisoAreaGeomPage
{
    Q_OBJECT
public:
    explicit LisoAreaGeomPageSector(QWidget *parent = nullptr);

private:
    QDoubleSpinBox *m_radiusBox;
    QDoubleSpinBox *m_thetaBox;
    QDoubleSpinBox *m_heightBox;
    QDoubleSpinBox *m_totalLengthBox;
};
