#include "common/views/fixedrelativecolumnsizetableview.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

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

    // Columns below their least width take it from the others.
    int missing = 0;
    int flexible = 0;
    for (int i = 0; i < columns; ++i) {
        const int least = leastWidth(i);
        if (least > 0 && widths.at(i) < least) {
            missing += least - widths.at(i);
            widths[i] = least;
        } else if (least == 0) {
            flexible += qMax(0, widths.at(i));
        }
    }
    if (missing > 0 && flexible > 0) {
        int taken = 0;
        int lastFlexible = -1;
        for (int i = 0; i < columns; ++i) {
            if (leastWidth(i) > 0 || widths.at(i) <= 0)
                continue;
            const int share = int(qint64(missing) * widths.at(i) / flexible);
            widths[i] -= share;
            taken += share;
            lastFlexible = i;
        }
        if (lastFlexible >= 0)
            widths[lastFlexible] = qMax(0, widths.at(lastFlexible) - (missing - taken));
    }
    for (int i = 0; i < columns; ++i)
        setColumnWidth(i, qMax(0, widths.at(i)));
}

void FixedRelativeColumnSizeTableView::requireColumnWidth(int column, int width)
{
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
    if (m_headerTitlesWhole && model()
        && !model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty())
        least = std::max(least, horizontalHeader()->sectionSizeHint(column));
    return least;
}

bool FixedRelativeColumnSizeTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Resize && !m_relativeSizes.isEmpty())
        applyRelativeColumnSizes();
    return QTableView::eventFilter(watched, event);
}
