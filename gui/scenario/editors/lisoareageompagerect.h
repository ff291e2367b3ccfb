#pragma once

#include "scenario/editors/lisoareageompage.h"

class QDoubleSpinBox;

// The dimensions of a rectangular audience area: length, width, rise and
// sloped length, and its front-left and back-right corners.
class LisoAreaGeomPageRect : public LisoAreaGeomPage
{
    Q_OBJECT
public:
    explicit LisoAreaGeomPageRect(QWidget *parent = nullptr);

private:
    QDoubleSpinBox *m_lengthBox;
    QDoubleSpinBox *m_widthBox;
    QDoubleSpinBox *m_heightBox;
    QDoubleSpinBox *m_totalLengthBox;
    QDoubleSpinBox *m_frontBox;
    QDoubleSpinBox *m_leftBox;
    QDoubleSpinBox *m_rightBox;
    QDoubleSpinBox *m_backBox;
};
