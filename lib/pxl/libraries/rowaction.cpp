#include "pxl/libraries/rowaction.h"

namespace Pxl {

RowAction::RowAction(QObject *parent)
    : QObject(parent)
{
}

void RowAction::trigger()
{
    if (m_enabled && !m_separator)
        emit triggered(false);
}

} // namespace Pxl
