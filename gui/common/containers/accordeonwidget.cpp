#include "common/containers/accordeonwidget.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "common/containers/accordeonwidgetitem.h"

AccordeonWidget::AccordeonWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 7, 0, 0);
    m_layout->setSpacing(7);
    m_layout->addStretch();
}

AccordeonWidgetItem *AccordeonWidget::addItem(QWidget *content, const QString &title, int stretch)
{
    auto *item = new AccordeonWidgetItem(content, title, this);
    connect(item->titleButton(), &QPushButton::toggled, this,
            [this, item](bool expanded) { setSectionExpanded(item, expanded); });
    m_layout->insertWidget(m_layout->count() - 1, item, stretch);
    m_stretch.insert(item, stretch);
    return item;
}

void AccordeonWidget::setSectionExpanded(AccordeonWidgetItem *item, bool expanded)
{
    item->content()->setVisible(expanded);
    m_layout->setStretchFactor(item, expanded ? m_stretch.value(item, 0) : 0);
}

AccordeonWidgetItem *AccordeonWidget::itemOf(QWidget *content) const
{
    for (auto it = m_stretch.constBegin(); it != m_stretch.constEnd(); ++it) {
        if (it.key()->content() == content)
            return it.key();
    }
    return nullptr;
}

void AccordeonWidget::setItemExpanded(QWidget *content, bool expanded)
{
    if (AccordeonWidgetItem *item = itemOf(content))
        item->titleButton()->setChecked(expanded);
}
