#pragma once

#include <QWidget>

class AccordeonWidget;
class QPushButton;

// One section of an AccordeonWidget: a checkable title button above the
// content widget, which shows while the button is checked.
class AccordeonWidgetItem : public QWidget
{
    Q_OBJECT

public:
    AccordeonWidgetItem(QWidget *content, const QString &title, AccordeonWidget *owner);

    QPushButton *titleButton() const { return m_title; }
    QWidget *content() const { return m_content; }
    AccordeonWidget *owner() const { return m_owner; }

private:
    QPushButton *m_title;
    QWidget *m_content;
    AccordeonWidget *m_owner;
};
