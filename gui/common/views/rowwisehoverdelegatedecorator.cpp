/*
 * Stands between a table view and its real delegate: sizes, editors and events pass straight
 * through, while painting first adjusts the hover state to the view's hovered row. Calls go from
 * the view through the decorator to the inner delegate, and the inner delegate's signals come back
 * the same way. Selected alert cells are the exception, as they are drawn here through the view's
 * style.
 */
#include "common/views/rowwisehoverdelegatedecorator.h"

#include <QPainter>

#include "common/styleparams/globalstyleparams.h"
#include "common/views/delegateroles.h"
#include "common/views/rowwisehovertableview.h"

namespace PxaGui {

RowWiseHoverDelegateDecorator::RowWiseHoverDelegateDecorator(QAbstractItemDelegate *inner,
                                                             RowWiseHoverTableView *view)
    : QAbstractItemDelegate(inner)
    , m_inner(inner)
    , m_view(view)
{
    // The view listens to the delegate it was given, which is the decorator. Without these
    // connections an editor's commit or close request from the inner delegate would not reach it.
    connect(inner, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
    connect(inner, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
    connect(inner, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
}

void RowWiseHoverDelegateDecorator::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    // A selectable cell outside the hovered row keeps the state it came with; a cell that cannot
    // be selected never paints as hovered.
    if (index.flags() & Qt::ItemIsSelectable) {
        if (m_view && m_view->hoveredRow() == index.row())
            cell.state |= QStyle::State_MouseOver;
    } else {
        cell.state &= ~QStyle::State_MouseOver;
    }

    if ((cell.state & QStyle::State_Selected) && index.data(AlertWhenSelectedRole).toBool()) {
        cell.state &= ~QStyle::State_MouseOver;
        // This branch bypasses the inner delegate, which would otherwise fetch the text, so the
        // display text and its feature flag have to be filled in here. Icons and check marks are
        // not fetched.
        cell.text = index.data(Qt::DisplayRole).toString();
        cell.features |= QStyleOptionViewItem::HasDisplay;
        const GlobalStyleParams *params = GlobalStyleParams::instance();
        const QColor alert = params ? params->alertFontColor() : QColor(Qt::red);
        // Styles draw a selected item's text in HighlightedText, so setting Text alone would not
        // be enough. Without style parameters the cell is red on black.
        cell.palette.setBrush(QPalette::All, QPalette::Text, alert);
        cell.palette.setBrush(QPalette::All, QPalette::HighlightedText, alert);
        cell.palette.setBrush(QPalette::All, QPalette::Highlight,
                              params ? params->alertSelectedBackground() : QColor(Qt::black));
        QStyle *style = m_view ? m_view->style() : nullptr;
        // Without a view there is no style to draw with, and the alert cell stays unpainted.
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, m_view);
        return;
    }
    m_inner->paint(painter, cell, index);
}

QSize RowWiseHoverDelegateDecorator::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return m_inner->sizeHint(option, index);
}

QWidget *RowWiseHoverDelegateDecorator::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                     const QModelIndex &index) const
{
    return m_inner->createEditor(parent, option, index);
}

void RowWiseHoverDelegateDecorator::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    m_inner->destroyEditor(editor, index);
}

void RowWiseHoverDelegateDecorator::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    m_inner->setEditorData(editor, index);
}

void RowWiseHoverDelegateDecorator::setModelData(QWidget *editor, QAbstractItemModel *model,
                                                 const QModelIndex &index) const
{
    m_inner->setModelData(editor, model, index);
}

void RowWiseHoverDelegateDecorator::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                         const QModelIndex &index) const
{
    m_inner->updateEditorGeometry(editor, option, index);
}

bool RowWiseHoverDelegateDecorator::editorEvent(QEvent *event, QAbstractItemModel *model,
                                                const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return m_inner->editorEvent(event, model, option, index);
}

bool RowWiseHoverDelegateDecorator::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                              const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return m_inner->helpEvent(event, view, option, index);
}

QVector<int> RowWiseHoverDelegateDecorator::paintingRoles() const
{
    return m_inner->paintingRoles();
}

// The call goes through QObject, where eventFilter() is public, because delegate classes may
// declare their override protected; being virtual, it still reaches the inner delegate's version.
bool RowWiseHoverDelegateDecorator::eventFilter(QObject *watched, QEvent *event)
{
    // The view installs the decorator on its editors; the inner delegate knows
    // what Tab, Enter and Escape mean there.
    return static_cast<QObject *>(m_inner)->eventFilter(watched, event);
}

} // namespace PxaGui
