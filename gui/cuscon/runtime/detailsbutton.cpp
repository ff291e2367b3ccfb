/*
 * Wraps a checkable push button in a plot control placed at the bottom right and passes its
 * toggled signal on as its own.
 */
#include "cuscon/runtime/detailsbutton.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "common/styleparams/globalstyleparams.h"

DetailsButton::DetailsButton(QWidget *parent)
    : PlotControl(PlotControl::BottomRight, parent)
{
    setObjectName(QStringLiteral("detailsButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(tr("Details"), this);
    m_button->setObjectName(QStringLiteral("detailsPushButton"));
    m_button->setCheckable(true);
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_button->setIcon(style->icon(QStringLiteral("arrow-right"), false, QStringLiteral("arrow-left")));
    // Right-to-left direction puts the icon behind the text.
    m_button->setLayoutDirection(Qt::RightToLeft);
    layout->addWidget(m_button);
    // Signal to signal: listeners need not know the inner button.
    connect(m_button, &QPushButton::toggled, this, &DetailsButton::toggled);
}
