#include "manager/devicedialogs/pinedit.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace Ovu {

PinEdit::PinEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(Digits);
    // Connected first, so that every other receiver sees the tidied text.
    connect(this, &QLineEdit::textChanged, this, &PinEdit::tidy);
}

QString PinEdit::mask()
{
    return QString(Digits, QLatin1Char('9'));
}

void PinEdit::tidy()
{
    // Changing the mask or the text emits textChanged again.
    if (m_tidying)
        return;
    const QScopedValueRollback<bool> tidying(m_tidying, true);
    const int cursor = cursorPosition();
    if (inputMask().isEmpty()) {
        if (text().isEmpty())
            return;
        // The first input of an empty edit (a key, a paste, a drop): the mask
        // keeps its digits.
        const QString entered = text();
        setInputMask(mask());
        setText(entered);
    }
    const QString digits = text();
    if (digits.isEmpty()) {
        // Removing a mask also lifts the length limit.
        setInputMask(QString());
        setMaxLength(Digits);
        return;
    }
    // A digit deleted between others leaves a blank there: the digits after
    // it move up, as in any edit.
    setText(digits);
    setCursorPosition(qMin(cursor, int(digits.size())));
}

void PinEdit::toFirstBlank()
{
    // The digits are at the front; a full edit keeps the cursor where the
    // user put it, to overwrite a digit.
    if (text().size() < Digits)
        setCursorPosition(text().size());
}

void PinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    toFirstBlank();
}

void PinEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        toFirstBlank();
}

} // namespace Ovu
