#pragma once

#include <QStyledItemDelegate>

// Paints and measures a cell's display text as HTML.
class HtmlDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Off: the texts' images, style sheets and other references are not
    // loaded, for texts that come from devices or definitions.
    void setLoadsResources(bool loads) { m_loadsResources = loads; }
    bool loadsResources() const { return m_loadsResources; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_loadsResources = true;
};
