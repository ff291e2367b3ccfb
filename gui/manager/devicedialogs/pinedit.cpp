#include "manager/devicedialogs/pinedit.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace Ovu {

PinEdit::PinEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(Digits);
    // Fewer digits are input on the way (intermediate), anything else is
    // refused. An input mask would do the same but draws its blanks, as dots
    // in Password mode: two digits would look like four.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{%1}").arg(Digits)), this));
}

void PinEdit::toFirstBlank()
{
    // A full edit keeps the cursor where the user put it.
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
