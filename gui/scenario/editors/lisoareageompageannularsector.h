#pragma once

#include "scenario/editors/lisoareageompage.h"

class QDoubleSpinBox;

// The dimensions of an annular sector: central angle, rise, the two radii
// (kept at least 0.01 m apart) and the sloped distance between the rings.
class LisoAreaGeomPageAnnularSector : public LisoAreaGeomPage
{
    Q_OBJECT
public:
    explicit LisoAreaGeomPageAnnularSector(QWidget *parent = nullptr);

protected:
    void showValues() override;

private:
    void coupleRadii();

    QDoubleSpinBox *m_thetaBox;
    QDoubleSpinBox *m_heightBox;
    QDoubleSpinBox *m_innerRadiusBox;
    QDoubleSpinBox *m_outerRadiusBox;
    QDoubleSpinBox *m_totalLengthBox;
};
