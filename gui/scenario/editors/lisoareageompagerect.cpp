/*
 * Builds the boxes for a rectangle, with the dimensions above a dividing line and two opposite
 * corners below it, and binds each box to a key of the area. The page does no arithmetic, and no
 * box here reads or limits another. Binding and refreshing are inherited from the base page
 * unchanged.
 */
#include "scenario/editors/lisoareageompagerect.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

#include "scenario/editors/lisoformparts.h"
#include "scenario/editors/widgetmodelconnector.h"

LisoAreaGeomPageRect::LisoAreaGeomPageRect(QWidget *parent)
    : LisoAreaGeomPage(parent)
{
    resize(337, 202);
    LisoFormParts::setThreeEqualColumns(m_gridLayout);
    const QString heightTip = tr("difference between highest and lowest point");
    // The heading spans the three columns of grid row 1; row 0 stays empty.
    m_gridLayout->addWidget(LisoFormParts::largeHeading(this, QStringLiteral("dimensionsLabel"), tr("Dimensions")), 1,
                            0, 1, 3);
    m_lengthBox = LisoFormParts::addBox(this, m_gridLayout, 2, 0,
                                        {tr("l<sub>prj</sub> = "), tr("length as seen from above"),
                                         QStringLiteral("lengthBox"), tr("length as seen from above"), 0.01, 500.0});
    m_widthBox = LisoFormParts::addBox(this, m_gridLayout, 2, 1,
                                       {tr("w = "), tr("width"), QStringLiteral("widthBox"), tr("width"), 0.01, 500.0});
    m_heightBox = LisoFormParts::addBox(this, m_gridLayout, 2, 2,
                                        {tr("Δz = "), heightTip, QStringLiteral("heightBox"), heightTip, 0.0, 100.0});
    LisoFormParts::BoxForm total{tr("l<sub>tot</sub> = "), tr("total length, including ascent"), QStringLiteral("totalLengthBox"),
                  tr("total length, including ascent"), 0.01, 500.0};
    // Without keyboard tracking, valueChanged waits until the entry is finished. Typing 12.5 then
    // reports 12.5 alone, and not 1 and 12 on the way.
    total.keyboardTracking = false;
    m_totalLengthBox = LisoFormParts::addBox(this, m_gridLayout, 3, 0, total);
    m_gridLayout->addWidget(LisoFormParts::sunkenLine(this, QStringLiteral("line")), 4, 0, 1, 3);
    m_gridLayout->addWidget(
        LisoFormParts::richHeading(this, QStringLiteral("frontLeftLabel"), tr("<h3>Front Left</h3>")), 5, 0);
    // Corners are positions and may be negative, so the range is symmetric: a limit of 1000 gives
    // -1000 to 1000. Like the total length, they report a typed value only when it is complete.
    const auto corner = [](const QString &label, const QString &name, double limit) {
        LisoFormParts::BoxForm form{label, QString(), name, QString(), -limit, limit};
        form.keyboardTracking = false;
        return form;
    };
    m_frontBox = LisoFormParts::addBox(this, m_gridLayout, 6, 0, corner(tr("x = "), QStringLiteral("frontBox"), 1000.0));
    m_leftBox = LisoFormParts::addBox(this, m_gridLayout, 6, 1, corner(tr("y = "), QStringLiteral("leftBox"), 1000.0));
    m_gridLayout->addWidget(
        LisoFormParts::richHeading(this, QStringLiteral("backRightLabel"), tr("<h3>Back Right</h3>")), 7, 0);
    m_rightBox = LisoFormParts::addBox(this, m_gridLayout, 8, 0, corner(tr("x = "), QStringLiteral("rightBox"), 100.0));
    m_backBox = LisoFormParts::addBox(this, m_gridLayout, 8, 1, corner(tr("y = "), QStringLiteral("backBox"), 100.0));

    // The dimensions use rect keys, whereas the sector and trapezium pages use geom keys for
    // theirs; a key copied from one page to another would not fit.
    m_connector->addDoubleSpinBox(QStringLiteral("rect.pos_x"), m_lengthBox);
    m_connector->addDoubleSpinBox(QStringLiteral("rect.pos_y"), m_widthBox);
    m_connector->addDoubleSpinBox(QStringLiteral("rect.pos_z"), m_heightBox);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.l_total"), m_totalLengthBox);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.fl_x"), m_frontBox);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.fl_y"), m_leftBox);
    // Take the axis from the key and the label, not from the member name: m_rightBox holds x and
    // m_backBox y, while in the other pair m_frontBox holds x and m_leftBox y.
    m_connector->addDoubleSpinBox(QStringLiteral("calc.br_x"), m_rightBox);
    m_connector->addDoubleSpinBox(QStringLiteral("calc.br_y"), m_backBox);
}
