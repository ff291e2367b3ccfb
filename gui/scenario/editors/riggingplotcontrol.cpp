/*
 * Fills a small overlay on the plot's canvas with a perspective box and passes each new choice to
 * the plot.
 */
#include "scenario/editors/riggingplotcontrol.h"

#include <QComboBox>
#include <QHBoxLayout>

RiggingPlotControl::RiggingPlotControl(RiggingPlot *plot)
    : PlotControl(plot->canvas())
{
    setObjectName(QStringLiteral("RiggingPlotControl"));
    setWindowTitle(QStringLiteral("Form"));
    setToolTip(QStringLiteral("Perspective"));
    resize(87, 38);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_perspectiveBox = new QComboBox(this);
    m_perspectiveBox->setObjectName(QStringLiteral("perspectiveBox"));
    // The order must match RiggingPlot::Perspective, as only the index is passed on: Top is entry
    // 1 and value 1.
    m_perspectiveBox->addItems({QStringLiteral("Side"), QStringLiteral("Top"), QStringLiteral("Oblique")});
    layout->addWidget(m_perspectiveBox);
    // With the plot as context, the connection ends when the plot is destroyed.
    connect(m_perspectiveBox, QOverload<int>::of(&QComboBox::currentIndexChanged), plot,
            [plot, this] { plot->setPerspective(m_perspectiveBox->currentIndex()); });
}
