/*
 * Stacks three vertical Qwt scales whose axes serve as the template for the meters of an output
 * meter widget. The constructor does all the work, and the spacings and stretch factors decide
 * where the axes end up.
 */
#include "controller/meters/logicalchanneloutputmeterscalewidget.h"

#include <QVBoxLayout>
#include <qwt_scale_engine.h>
#include <qwt_scale_widget.h>

#include "common/plots/nobackbonescaledraw.h"
#include "common/utils/uiscaler.h"
#include "controller/views/decibelscaledraw.h"

namespace TarnixCon {

namespace {

// The returned widget owns draw and deletes it, so each scale needs a draw object of its own.
QwtScaleWidget *makeScale(QwtScaleDraw *draw, const QwtScaleDiv &division, QWidget *parent)
{
    auto *scale = new QwtScaleWidget(QwtScaleDraw::LeftScale, parent);
    scale->setScaleDraw(draw);
    scale->setScaleDiv(division);
    scale->setMargin(0);
    scale->setMinBorderDist(PxaGui::px(5), PxaGui::px(5));
    return scale;
}

} // namespace

LogicalChannelOutputMeterScaleWidget::LogicalChannelOutputMeterScaleWidget(QWidget *parent)
    : QWidget(parent)
{
    gainReductionScale =
        makeScale(new PxaGui::NoBackboneScaleDraw, makeLinearScaleDiv(-12.0, 0.0, 6.0, 1, 2), this);
    rmsScale = makeScale(new PxaGui::NoBackboneScaleDraw, makeLinearScaleDiv(0.0, 100.0, 100.0, 1, 1), this);
    // At most 7 major steps are allowed over 60 dB: 60 / 7 is about 8.6, which the engine rounds
    // up to a step of 10 dB.
    QwtLinearScaleEngine engine(10);
    levelScale = makeScale(new PxaGui::DecibelScaleDraw(true, QColor(170, 170, 170)),
                           engine.divideScale(-60.0, 0.0, 7, 5), this);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(PxaGui::px(4));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMaximumSize);
    // Room above each meter for its lamp (6) and below for its label (4 + 15).
    layout->addSpacing(PxaGui::px(6));
    layout->addWidget(gainReductionScale, 1, Qt::AlignRight);
    // This gap holds the label of the upper meter and the lamp of the lower one: 4 + 15 + 6 = 25.
    layout->addSpacing(PxaGui::px(25));
    layout->addWidget(rmsScale, 1, Qt::AlignRight);
    layout->addSpacing(PxaGui::px(15));
    layout->addWidget(levelScale, 3);
}

} // namespace TarnixCon
