/*
 * Reports a cancelled edit to the owner and leaves restoring the text to it.
 */
#include "common/inputs/lineedit.h"

#include <QKeyEvent>

namespace PxaGui {

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void LineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Emitted before clearFocus, so that a directly connected owner can restore the text
        // first; a text still unacceptable then makes focusOutEvent emit a second time.
        emit editingCancelled();
        clearFocus();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineEdit::focusOutEvent(QFocusEvent *event)
{
    // Asked before the base class handles the focus loss, which can run the validator's fixup and
    // emit editingFinished.
    if (!hasAcceptableInput())
        emit editingCancelled();
    QLineEdit::focusOutEvent(event);
}

} // namespace PxaGui
