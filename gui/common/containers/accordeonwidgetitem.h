#pragma once

#include <QWidget>

class QPushButton;

// One section of an AccordeonWidget: a checkable title button above the
// content widget. The accordion that holds it shows the content while the
// button is checked.
class AccordeonWidgetItem : public QWidget
{
    Q_OBJECT

public:
    AccordeonWidgetItem(QWidget *content, const QString &title, QWidget *parent);

    QPushButton *titleButton() const { return m_title; }
    QWidget *content() const { return m_content; }

private:
    QPushButton *m_title;
    QWidget *m_content;
};
