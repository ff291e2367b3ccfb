/*
 * Builds the boxes for length, two widths, sloped length and height difference of a trapezium and
 * binds each to a key of the area. Filling them is left to the base page, and the boxes do not
 * influence one another here.
 */
#include "scenario/editors/lisoareageompagetrapez.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

#include "scenario/editors/lisoformparts.h"
#include "scenario/editors/widgetmodelconnector.h"

LisoAreaGeomPageTrapez::LisoAreaGeomPageTrapez(QWidget *parent)
    : LisoAreaGeomPage(parent)
{
    resize(324, 184);
    LisoFormParts::setThreeEqualColumns(m_gridLayout);
    const QString heightTip = tr("difference between highest and lowest point");
    m_gridLayout->addWidget(LisoFormParts::largeHeading(this, QStringLiteral("dimensionsLabel"), tr("Dimensions")), 1,
                            0, 1, 3);
    m_lengthBox = LisoFormParts::addBox(this, m_gridLayout, 2, 0,
                                        {tr("l<sub>prj</sub> = "), tr("length as seen from above"),
                                         QStringLiteral("lengthBox"), tr("length as seen from above"), 0.01, 500.0});
    // Both widths start at 0.01, so neither side can shrink to a point, whereas the height
    // difference below may be 0 for a level area. The tips of the two width boxes are the same;
    // only the index in the label tells them apart.
    m_w1Box = LisoFormParts::addBox(this, m_gridLayout, 2, 1,
                                    {tr("w<sub>1</sub> = "), tr("width"), QStringLiteral("w1Box"), tr("width"), 0.01,
                                     500.0});
    m_w2Box = LisoFormParts::addBox(this, m_gridLayout, 2, 2,
                                    {tr("w<sub>2</sub> = "), tr("width"), QStringLiteral("w2Box"), tr("width"), 0.01,
                                     500.0});
    LisoFormParts::BoxForm total{tr("l<sub>tot</sub> = "), tr("total length, including ascent"), QStringLiteral("totalLengthBox"),
                  tr("total length, including ascent"), 0.01, 500.0};
    // Keeps half-typed numbers back: valueChanged comes when the entry is finished, not after each
    // digit.
    total.keyboardTracking = false;
    m_totalLengthBox = LisoFormParts::addBox(this, m_gridLayout, 3, 0, total);
    m_heightBox = LisoFormParts::addBox(this, m_gridLayout, 3, 1,
                                        {tr("Δz = "), heightTip, QStringLiteral("heightBox"), heightTip, 0.0, 100.0});

    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_x"), m_lengthBox);
    // The two widths share the component pos_y and differ in the prefix, geom for the first and
    // geom2 for the second; swapping them would exchange the two sides.
    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_y"), m_w1Box);
    m_connector->addDoubleSpinBox(QStringLiteral("geom2.pos_y"), m_w2Box);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.l_total"), m_totalLengthBox);
    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_z"), m_heightBox);
}
