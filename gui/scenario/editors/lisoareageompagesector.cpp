/*
 * Builds the boxes for a circular sector and binds them to the area's keys through the connector
 * of the base page, whose setObject() and showValues() serve unchanged. With a single radius there
 * is no pair of boxes to keep apart, so the ranges set here stay fixed.
 */
#include "scenario/editors/lisoareageompagesector.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

#include "scenario/editors/lisoformparts.h"
#include "scenario/editors/widgetmodelconnector.h"

LisoAreaGeomPageSector::LisoAreaGeomPageSector(QWidget *parent)
    : LisoAreaGeomPage(parent)
{
    resize(366, 176);
    LisoFormParts::setThreeEqualColumns(m_gridLayout);
    const QString heightTip = tr("difference between highest and lowest point");
    m_gridLayout->addWidget(
        LisoFormParts::richHeading(this, QStringLiteral("sectorShapeLabel"), tr("<h3>Sector Shape</h3>")), 0, 0);
    m_radiusBox = LisoFormParts::addBox(this, m_gridLayout, 1, 0,
                                        {tr("r<sub>prj</sub> = "), tr("length as seen from above"),
                                         QStringLiteral("radiusBox"), tr("radius as seen from above"), 0.01, 500.0});
    LisoFormParts::BoxForm theta{tr("θ = "), tr("central angle"), QStringLiteral("thetaBox"), tr("central angle"), 0.0, 360.0, 1.0, 0,
                  QStringLiteral("°")};
    m_thetaBox = LisoFormParts::addBox(this, m_gridLayout, 1, 1, theta);
    // The angle runs round: stepping up from 360 gives 0, and stepping down from 0 gives 360.
    m_thetaBox->setWrapping(true);
    m_heightBox = LisoFormParts::addBox(this, m_gridLayout, 1, 2,
                                        {tr("Δz = "), heightTip, QStringLiteral("heightBox"), heightTip, 0.0, 100.0});
    LisoFormParts::BoxForm total{tr("l<sub>tot</sub> = "), tr("total length from centre to arc"), QStringLiteral("totalLengthBox"),
                  tr("total length, including ascent"), 0.01, 500.0};
    // A typed length is reported once the entry is finished, so typing 25 does not first report 2.
    total.keyboardTracking = false;
    m_totalLengthBox = LisoFormParts::addBox(this, m_gridLayout, 2, 0, total);

    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_x"), m_radiusBox);
    // This key holds an angle for a sector, although the trapezium page uses the same key for a
    // width.
    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_y"), m_thetaBox);
    m_connector->addDoubleSpinBox(QStringLiteral("geom.pos_z"), m_heightBox);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.l_total"), m_totalLengthBox);
}
