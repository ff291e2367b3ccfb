/*
 * Translates the result of the shared system id check into validator states; the mode is cast
 * unchecked, so callers must pass a valid kind.
 */
#include "common/inputs/systemidvalidator.h"

#include "pxl/rules/systemids.h"

namespace Pxl {

SystemIdValidator::SystemIdValidator(int mode, QObject *parent)
    : QValidator(parent)
    , m_mode(mode)
{
}

QValidator::State SystemIdValidator::validate(QString &input, int &) const
{
    switch (validateSystemId(input, static_cast<SystemIdKind>(m_mode))) {
    case 0:
        return Acceptable;
    case 1:
        return Intermediate;
    // Any result other than 0 and 1 refuses the input.
    default:
        return Invalid;
    }
}

} // namespace Pxl
