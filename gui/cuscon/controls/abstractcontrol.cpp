/*
 * Hands the parent to QObject, which then owns the control.
 */
#include "cuscon/controls/abstractcontrol.h"

namespace CusConUI {

AbstractControl::AbstractControl(QObject *parent)
    : QObject(parent)
{
}

} // namespace CusConUI
