#pragma once

#include <QDialog>

class QRadioButton;

// Asks for the target hardware of a flash image: the first module generations
// ("ZOR DSP v1..v3", the default) or the fourth.
class ChoseHwVersionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChoseHwVersionDialog(QWidget *parent = nullptr);

    bool isV4() const;
    QRadioButton *v1Button() const { return m_v1; }
    QRadioButton *v4Button() const { return m_v4; }

private:
    QRadioButton *m_v1;
    QRadioButton *m_v4;
};
