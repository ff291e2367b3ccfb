#pragma once

#include "scenario/editors/lisoareageompage.h"

class QDoubleSpinBox;

// The dimensions of a trapezium or right trapezium: length, the two widths,
// rise and sloped length.
class LisoAreaGeomPageTrapez : public LisoAreaGeomPage
{
    Q_OBJECT
public:
    explicit LisoAreaGeomPageTrapez(QWidget *parent = nullptr);

private:
    QDoubleSpinBox *m_lengthBox;
    QDoubleSpinBox *m_w1Box;
    QDoubleSpinBox *m_w2Box;
    QDoubleSpinBox *m_totalLengthBox;
    QDoubleSpinBox *m_heightBox;
};
