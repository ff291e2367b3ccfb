/*
 * Validates a control's name against the names the definition model lists for the current control
 * type. Model data changes and setCtlType() emit changed(), since either can alter the verdict on
 * an unchanged text.
 */
#include "pxl/cuscon/namevalidatorctl.h"

#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/namevalidator.h"

namespace Pxl {
namespace Cus {

NameValidatorCtl::NameValidatorCtl(DefinitionModel *model, QObject *parent)
    : QValidator(parent)
    , m_model(model)
{
    if (m_model)
        connect(m_model, &QAbstractItemModel::dataChanged, this, &QValidator::changed);
}

void NameValidatorCtl::setCtlType(Pxa::CusConCtlType type)
{
    m_ctlType = type;
    emit changed();
}

QValidator::State NameValidatorCtl::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Intermediate;
    if (input.size() > MaxLength || !isLatin1Encodable(input))
        return Invalid;
    // A taken name is Intermediate so that the user can type past it, for example from "Gain" to
    // "Gain 2".
    if (m_model && m_model->controlNames(m_ctlType).contains(input))
        return Intermediate;
    return Acceptable;
}

// Repairs length and encoding only; an empty or taken name stays as it is and is still not
// acceptable afterwards.
void NameValidatorCtl::fixup(QString &input) const
{
    fixupLatin1Name(input, MaxLength);
}

} // namespace Cus
} // namespace Pxl
