#pragma once

#include <QHash>
#include <QWidget>

class AccordeonWidgetItem;
class QVBoxLayout;

// A vertical stack of collapsible sections, each a title button above its
// content. An expanded section takes its recorded share of the space, a
// collapsed one none.
class AccordeonWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AccordeonWidget(QWidget *parent = nullptr);

    // Adds a section around the content, expanded, below the others.
    AccordeonWidgetItem *addItem(QWidget *content, const QString &title, int stretch = 0);
    // Expands or collapses the section of the content widget.
    void setItemExpanded(QWidget *content, bool expanded);

private:
    void setSectionExpanded(AccordeonWidgetItem *item, bool expanded);
    AccordeonWidgetItem *itemOf(QWidget *content) const;

    QVBoxLayout *m_layout;
    QHash<AccordeonWidgetItem *, int> m_stretch;
};
