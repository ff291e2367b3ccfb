/*
 * Checks and repairs controller names against a length limit, Latin-1 and the names the manager
 * knows. When those names or the own name change, changed() tells users to validate again.
 */
#include "pxl/cuscon/namevalidator.h"

#include <algorithm>

#include "pxl/cuscon/manager.h"

namespace Pxl {
namespace Cus {

bool isLatin1Encodable(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

void fixupLatin1Name(QString &input, int maxLength)
{
    // Simplifying first may drop enough surplus blanks to save characters from the cut. A name
    // that already fits keeps its blanks.
    if (input.size() > maxLength)
        input = input.simplified().left(maxLength);
    if (!isLatin1Encodable(input))
        input = QString::fromLatin1(input.toLatin1());
}

NameValidator::NameValidator(Manager *manager, QObject *parent)
    : QValidator(parent)
    , m_manager(manager)
{
    if (m_manager) {
        connect(m_manager, &Manager::cusConFound, this, &QValidator::changed);
        connect(m_manager, &Manager::cusConRemoved, this, &QValidator::changed);
    }
}

void NameValidator::setOwnName(const QString &name)
{
    m_ownName = name;
    emit changed();
}

QValidator::State NameValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Intermediate;
    if (input.size() > MaxLength || !isLatin1Encodable(input))
        return Invalid;
    // Intermediate, not Invalid, lets typing go on through a taken name: with "Main" in use, "Main
    // 2" can still be entered.
    if (input != m_ownName && m_manager && m_manager->cusConDisplayNames().contains(input))
        return Intermediate;
    return Acceptable;
}

void NameValidator::fixup(QString &input) const
{
    fixupLatin1Name(input, MaxLength);
}

} // namespace Cus
} // namespace Pxl
