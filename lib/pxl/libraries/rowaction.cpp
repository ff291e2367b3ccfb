/*
 * Updates the checked state before emitting, so a slot that reads isChecked sees the value passed.
 */
#include "pxl/libraries/rowaction.h"

namespace Pxl {

RowAction::RowAction(QObject *parent)
    : QObject(parent)
{
}

void RowAction::trigger()
{
    if (!m_enabled || m_separator)
        return;
    if (m_checkable)
        m_checked = !m_checked;
    emit triggered(m_checked);
}

} // namespace Pxl
