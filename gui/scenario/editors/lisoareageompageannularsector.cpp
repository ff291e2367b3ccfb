/*
 * Builds the boxes for a ring segment and binds each to a key of the area through the base page's
 * connector. The two radius boxes limit each other: a change in one moves the range of the other.
 * showValues() opens both ranges, lets the base class put in the values and then couples the
 * ranges again.
 */
#include "scenario/editors/lisoareageompageannularsector.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

#include "scenario/editors/lisoformparts.h"
#include "scenario/editors/widgetmodelconnector.h"

LisoAreaGeomPageAnnularSector::LisoAreaGeomPageAnnularSector(QWidget *parent)
    : LisoAreaGeomPage(parent)
{
    resize(366, 176);
    LisoFormParts::setThreeEqualColumns(m_gridLayout);
    const QString heightTip = tr("difference between highest and lowest point");
    m_gridLayout->addWidget(
        LisoFormParts::richHeading(this, QStringLiteral("sectorShapeLabel"), tr("<h3>Sector Shape</h3>")), 0, 0);
    LisoFormParts::BoxForm theta{tr("θ = "), tr("central angle"), QStringLiteral("thetaBox"), tr("central angle"), 0.0, 360.0, 1.0, 0,
                  QStringLiteral("°")};
    m_thetaBox = LisoFormParts::addBox(this, m_gridLayout, 1, 1, theta);
    // Wrapping joins the ends of the range: a step up from 360 leads to 0, and a step down from 0
    // to 360.
    m_thetaBox->setWrapping(true);
    m_heightBox = LisoFormParts::addBox(this, m_gridLayout, 1, 2,
                                        {tr("Δz = "), heightTip, QStringLiteral("heightBox"), heightTip, 0.0, 100.0});
    m_innerRadiusBox = LisoFormParts::addBox(this, m_gridLayout, 2, 0,
                                             {tr("r<sub>in</sub> = "), tr("length as seen from above"),
                                              QStringLiteral("innerRadiusBox"), tr("inner radius (as seen from above)"),
                                              0.0, 500.0});
    m_outerRadiusBox = LisoFormParts::addBox(this, m_gridLayout, 2, 1,
                                             {tr("r<sub>out</sub> = "), tr("length as seen from above"),
                                              QStringLiteral("outerRadiusBox"), tr("outer radius (as seen from above)"),
                                              0.0, 500.0});
    m_totalLengthBox = LisoFormParts::addBox(this, m_gridLayout, 2, 2,
                                             {tr("l<sub>tot</sub> = "), tr("total distance from inner to outer ring"),
                                              QStringLiteral("totalLengthBox"),
                                              tr("total distance from inner to outer ring"), 0.0, 500.0});

    // An outer radius of 12 lets the inner one go up to 11.99. An outer radius of 0 would give
    // -0.01, and a maximum below the minimum pulls the minimum down with it; qMax prevents that.
    connect(m_outerRadiusBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double outer) { m_innerRadiusBox->setMaximum(qMax(0.0, outer - 0.01)); });
    connect(m_innerRadiusBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double inner) { m_outerRadiusBox->setMinimum(inner + 0.01); });
    // The two handlers run only on a change, so the ranges for the starting values are set here.
    coupleRadii();

    // The key names do not tell the quantity: geom.pos_y carries the central angle here, and the
    // two radii are geom.pos_x and geom2.pos_x.
    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_y"), m_thetaBox);
    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_z"), m_heightBox);
    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_x"), m_innerRadiusBox);
    m_connector->addDoubleSpinBox(QStringLiteral("geom2.pos_x"), m_outerRadiusBox);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.l_total"), m_totalLengthBox);
}

void LisoAreaGeomPageAnnularSector::coupleRadii()
{
    // If this clamps the inner radius, the next line already reads the clamped value. Radii of 4
    // and 10 give a maximum of 9.99 and a minimum of 4.01.
    m_innerRadiusBox->setMaximum(qMax(0.0, m_outerRadiusBox->value() - 0.01));
    m_outerRadiusBox->setMinimum(m_innerRadiusBox->value() + 0.01);
}

void LisoAreaGeomPageAnnularSector::showValues()
{
    // The previous area's radii must not clamp the new ones while they are
    // put into the boxes one after the other.
    m_innerRadiusBox->setMaximum(500.0);
    m_outerRadiusBox->setMinimum(0.0);
    LisoAreaGeomPage::showValues();
    // Needed even with the handlers connected: a spin box does not emit valueChanged for an
    // unchanged value, so an area with the same radii would leave the ranges wide open.
    coupleRadii();
}
