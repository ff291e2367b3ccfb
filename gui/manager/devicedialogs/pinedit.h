#pragma once

#include <QLineEdit>

class QFocusEvent;
class QMouseEvent;

namespace Ovu {

// An edit for a four-digit PIN. It takes digits only, at most four, and its
// input is acceptable with all four. It draws exactly what is typed (one dot
// per digit in Password mode), so that the user sees how many digits are
// missing; an empty edit shows its placeholder alone. A click or the focus
// puts the cursor after the digits, so that typing always enters the next
// one.
class PinEdit : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int Digits = 4;

    explicit PinEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void toFirstBlank();
};

} // namespace Ovu
