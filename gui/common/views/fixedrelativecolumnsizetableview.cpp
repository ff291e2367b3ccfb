/*
 * Divides the viewport's width among a table's columns by stored fractions, then moves pixels from
 * wider columns to those below their least width. A changed setting recomputes all widths at once,
 * and an event filter on the viewport does so again at each resize once fractions are set.
 * leastWidth() joins the demands on a column: the requested width, the header's minimum section
 * size and, if asked for, the title's width.
 */
#include "common/views/fixedrelativecolumnsizetableview.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

#include "common/views/headertitlewidth.h"

FixedRelativeColumnSizeTableView::FixedRelativeColumnSizeTableView(QWidget *parent)
    : QTableView(parent)
{
    viewport()->installEventFilter(this);
}

void FixedRelativeColumnSizeTableView::setRelativeColumnSizes(const QVector<double> &sizes)
{
    m_relativeSizes = sizes;
    applyRelativeColumnSizes();
}

void FixedRelativeColumnSizeTableView::applyRelativeColumnSizes()
{
    if (!model())
        return;
    const int columns = model()->columnCount(rootIndex());
    if (columns <= 0)
        return;
    if (m_headerTitlesWhole) {
        // The viewport is narrower than the view by the frame and a shown scroll bar, so both
        // count towards the view's minimum width, which is raised here but never lowered.
        int least = 2 * frameWidth();
        for (int i = 0; i < columns; ++i)
            least += horizontalHeader()->isSectionHidden(i) ? 0 : leastWidth(i);
        if (verticalScrollBar()->isVisible())
            least += verticalScrollBar()->width();
        if (minimumWidth() < least)
            setMinimumWidth(least);
    }
    const int width = viewport()->width();
    QVector<int> widths(columns, 0);
    int used = 0;
    for (int i = 0; i < columns - 1; ++i) {
        widths[i] = qRound(width * m_relativeSizes.value(i));
        used += widths[i];
    }
    widths[columns - 1] = width - used;

    // Columns below their least width take it from the others, each of which
    // gives in proportion to its width, down to its own least width.
    QVector<int> least(columns, 0);
    int missing = 0;
    for (int i = 0; i < columns; ++i) {
        least[i] = leastWidth(i);
        if (widths.at(i) < least.at(i)) {
            missing += least.at(i) - widths.at(i);
            widths[i] = least.at(i);
        }
    }
    // With widths 200, 100, 160 and least widths 30, 30, 160 in a viewport of 400, 60 are missing:
    // the first two columns give 60 * 200 / 300 = 40 and 60 * 100 / 300 = 20, which leaves 160,
    // 80, 160.
    while (missing > 0) {
        qint64 giving = 0;
        for (int i = 0; i < columns; ++i) {
            if (widths.at(i) > least.at(i))
                giving += widths.at(i);
        }
        // No column has width to spare, so the total stays wider than the viewport.
        if (giving == 0)
            break;
        int taken = 0;
        int lastGiving = -1;
        for (int i = 0; i < columns; ++i) {
            if (widths.at(i) <= least.at(i))
                continue;
            // The cap keeps a column from falling below its least width; the product is taken in
            // 64 bits so that it cannot overflow an int.
            const int share = std::min(widths.at(i) - least.at(i), int(qint64(missing) * widths.at(i) / giving));
            widths[i] -= share;
            taken += share;
            lastGiving = i;
        }
        // What the shares' rounding left, from the last column that can give.
        if (taken == 0 && lastGiving >= 0) {
            // One missing pixel between two columns of 100 gives two shares of 0; taking it here
            // lets the loop end.
            widths[lastGiving] -= 1;
            taken = 1;
        }
        missing -= taken;
    }
    for (int i = 0; i < columns; ++i)
        setColumnWidth(i, qMax(0, widths.at(i)));
}

void FixedRelativeColumnSizeTableView::requireColumnWidth(int column, int width)
{
    // A column without an entry reads as 0, so a width of 0 or less is ignored too.
    if (column < 0 || width <= m_minimumWidths.value(column))
        return;
    if (m_minimumWidths.size() <= column)
        m_minimumWidths.resize(column + 1);
    m_minimumWidths[column] = width;
    applyRelativeColumnSizes();
}

void FixedRelativeColumnSizeTableView::keepHeaderTitlesWhole()
{
    m_headerTitlesWhole = true;
    applyRelativeColumnSizes();
}

int FixedRelativeColumnSizeTableView::leastWidth(int column) const
{
    int least = m_minimumWidths.value(column);
    // The header makes no shown section narrower than its minimum section size.
    if (!horizontalHeader()->isSectionHidden(column))
        least = std::max(least, horizontalHeader()->minimumSectionSize());
    if (m_headerTitlesWhole && model()
        && !model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty())
        least = std::max(least, PxaGui::headerTitleWidth(horizontalHeader(), column));
    return least;
}

bool FixedRelativeColumnSizeTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Resize && !m_relativeSizes.isEmpty())
        applyRelativeColumnSizes();
    return QTableView::eventFilter(watched, event);
}
