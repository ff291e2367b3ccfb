#include "common/views/htmldelegate.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace {

// A document that resolves no reference of its text.
class ResourcelessHtmlDocument : public QTextDocument
{
public:
    explicit ResourcelessHtmlDocument(bool loads) : m_loads(loads) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        return m_loads ? QTextDocument::loadResource(type, name) : QVariant();
    }

private:
    bool m_loads;
};

} // namespace

void HtmlDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    ResourcelessHtmlDocument document(m_loadsResources);
    document.setHtml(cell.text);
    cell.text.clear();
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    painter->save();
    painter->translate(textRect.topLeft());
    painter->setClipRect(textRect.translated(-textRect.topLeft()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = cell.palette;
    // Selected cells read in the highlighted text colour, as plain cells do.
    if (cell.state & QStyle::State_Selected)
        context.palette.setColor(QPalette::Text, cell.palette.color(QPalette::HighlightedText));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize HtmlDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ResourcelessHtmlDocument document(m_loadsResources);
    document.setHtml(index.data(Qt::DisplayRole).toString());
    // Asked without a cell (a view fitting its columns to their contents):
    // the lines as they are drawn, unbroken; the cell draws its text within
    // the style's text margins.
    const int width = option.rect.width();
    document.setTextWidth(width > 0 ? width : -1);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1);
    const QSize size(int(std::ceil(document.idealWidth())) + margins, int(std::ceil(document.size().height())));
    return size.expandedTo(option.decorationSize);
}
