/*
 * Leaves wheel turns to the parent unless the double spin box already has the focus.
 */
#include "common/inputs/cautiousdoublespinbox.h"

#include <QWheelEvent>

CautiousDoubleSpinBox::CautiousDoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    // The spin box default, WheelFocus, would let the turn itself focus the box, and hasFocus in
    // wheelEvent would then be true.
    setFocusPolicy(Qt::StrongFocus);
}

void CautiousDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QDoubleSpinBox::wheelEvent(event);
    else
        event->ignore();
}
