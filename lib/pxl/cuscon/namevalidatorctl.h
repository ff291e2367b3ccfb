#pragma once

#include <QValidator>

#include "pxa/cuscon/cuscontypes.h"

namespace Pxl {
namespace Cus {

class DefinitionModel;

// The name of one control: at most 23 Latin-1 characters and not the name of
// another control of the same type in the definition being designed.
class NameValidatorCtl : public QValidator
{
    Q_OBJECT
public:
    static constexpr int MaxLength = 23;

    explicit NameValidatorCtl(DefinitionModel *model, QObject *parent = nullptr);

    void setCtlType(Pxa::CusConCtlType type);
    Pxa::CusConCtlType ctlType() const { return m_ctlType; }

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    DefinitionModel *m_model;
    Pxa::CusConCtlType m_ctlType = Pxa::NOTSET;
};

} // namespace Cus
} // namespace Pxl
