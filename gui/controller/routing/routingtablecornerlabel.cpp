/*
 * Keeps a caption fitted to the corner between a table's two headers, recomputing its geometry and
 * font on each header change.
 */
#include "controller/routing/routingtablecornerlabel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

namespace TarnixCon {

RoutingTableCornerLabel::RoutingTableCornerLabel(QTableView *table)
    : QLabel(tr("LOGICAL CHANNELS"), table)
    , m_table(table)
{
    setObjectName(QStringLiteral("cornerLabel"));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(table->horizontalHeader(), &QHeaderView::geometriesChanged, this, &RoutingTableCornerLabel::place);
    connect(table->verticalHeader(), &QHeaderView::geometriesChanged, this, &RoutingTableCornerLabel::place);
    place();
}

void RoutingTableCornerLabel::place()
{
    const int width = m_table->verticalHeader()->width() - 7;
    setGeometry(7, 0, width, m_table->horizontalHeader()->height());

    QFont f = m_table->font();
    // Starting from the table's font lets the caption grow back when the header widens. Half-point
    // steps stop at 6 points, even if the text is still too wide.
    while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(text()) > width)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    setFont(f);
}

} // namespace TarnixCon
