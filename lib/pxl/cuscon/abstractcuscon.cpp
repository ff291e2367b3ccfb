/*
 * Answers questions about a controller's controls from the definition that the subclass supplies.
 */
#include "pxl/cuscon/abstractcuscon.h"

namespace Pxl {
namespace Cus {

AbstractCusCon::AbstractCusCon(QObject *parent)
    : QObject(parent)
{
}

QString AbstractCusCon::controlName(int ctlIndex) const
{
    if (ctlIndex == -1)
        return tr("Bypass");
    return definition().controls().at(ctlIndex).nameText();
}

// Unlike controlName(), this has no case for -1: the index must lie within the controls.
Pxa::CusConCtlType AbstractCusCon::controlType(int ctlIndex) const
{
    return definition().controls().at(ctlIndex).type;
}

int AbstractCusCon::controlCount() const
{
    return definition().controls().size();
}

} // namespace Cus
} // namespace Pxl
