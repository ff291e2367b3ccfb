#pragma once

#include <QWidget>

class QPushButton;

// A pair of flat icon buttons, minus and plus, for the corner of a tab bar.
// It only reports the clicks; the owner enables or disables each button.
class PlusMinusWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlusMinusWidget(QWidget *parent = nullptr);
    ~PlusMinusWidget() override;

    void setMinusEnabled(bool enabled);
    void setPlusEnabled(bool enabled);

signals:
    void plusClicked();
    void minusClicked();

private:
    QPushButton *m_minusButton;
    QPushButton *m_plusButton;
};
