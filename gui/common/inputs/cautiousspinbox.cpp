/*
 * Leaves wheel turns to the parent unless the spin box already has the focus.
 */
#include "common/inputs/cautiousspinbox.h"

#include <QWheelEvent>

CautiousSpinBox::CautiousSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    // With the default WheelFocus the turn would focus the box first and the test in wheelEvent
    // would pass.
    setFocusPolicy(Qt::StrongFocus);
}

void CautiousSpinBox::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QSpinBox::wheelEvent(event);
    else
        event->ignore();
}
