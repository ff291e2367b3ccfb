#pragma once

#include <QLineEdit>

class QFocusEvent;
class QMouseEvent;

namespace Ovu {

// An edit for a four-digit PIN under the input mask "9999". The mask is on
// while the edit holds a digit; an empty edit has none, so that its
// placeholder shows alone (the mask's blanks would be drawn over it: as dots
// in Password mode, and its block cursor in every mode). The digits stay at
// the front, and a click or the focus puts the cursor on the first blank, so
// that typing always enters the next digit.
class PinEdit : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int Digits = 4;

    explicit PinEdit(QWidget *parent = nullptr);

    // The mask of an edit that holds a digit.
    static QString mask();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void tidy();
    void toFirstBlank();

    bool m_tidying = false;
};

} // namespace Ovu
