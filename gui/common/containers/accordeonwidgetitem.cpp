#include "common/containers/accordeonwidgetitem.h"

#include <QPushButton>
#include <QVBoxLayout>

AccordeonWidgetItem::AccordeonWidgetItem(QWidget *content, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QPushButton(title, this))
    , m_content(content)
{
    m_title->setCheckable(true);
    m_title->setChecked(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(content);
}
