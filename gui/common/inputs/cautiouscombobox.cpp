/*
 * Leaves wheel turns to the parent unless the combo box already has the focus.
 */
#include "common/inputs/cautiouscombobox.h"

#include <QWheelEvent>

CautiousComboBox::CautiousComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // StrongFocus leaves out focus by wheel; otherwise the turn itself could focus the box before
    // wheelEvent asks hasFocus.
    setFocusPolicy(Qt::StrongFocus);
}

void CautiousComboBox::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}
