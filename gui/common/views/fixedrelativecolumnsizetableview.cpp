#include "common/views/fixedrelativecolumnsizetableview.h"

#include <QEvent>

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
    const int width = viewport()->width();
    int used = 0;
    for (int i = 0; i < columns - 1; ++i) {
        const int columnWidth = qRound(width * m_relativeSizes.value(i));
        setColumnWidth(i, columnWidth);
        used += columnWidth;
    }
    setColumnWidth(columns - 1, width - used);
}

bool FixedRelativeColumnSizeTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Resize && !m_relativeSizes.isEmpty())
        applyRelativeColumnSizes();
    return QTableView::eventFilter(watched, event);
}
