#pragma once

#include <QString>
#include <QValidator>

namespace Pxl {
namespace Cus {

class Manager;

// A custom controller's display name: at most 31 Latin-1 characters and not
// the name of another controller the manager knows; the name of the
// controller being edited is accepted.
class NameValidator : public QValidator
{
    Q_OBJECT
public:
    static constexpr int MaxLength = 31;

    explicit NameValidator(Manager *manager, QObject *parent = nullptr);

    void setOwnName(const QString &name);
    QString ownName() const { return m_ownName; }

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    Manager *m_manager;
    QString m_ownName;
};

// Fits a name to at most maxLength Latin-1 characters: a longer one is
// simplified and cut, characters outside Latin-1 become "?".
void fixupLatin1Name(QString &input, int maxLength);
// Whether Latin-1 can encode every character of the text.
bool isLatin1Encodable(const QString &text);

} // namespace Cus
} // namespace Pxl
