#include "pxa/image/idcheck.h"

#include <QRegularExpression>
#include <QStringList>

namespace Pxa {

int idCheck(const QString &id, const QString &prefix)
{
    if (id.size() >= 32)
        return 1;
    if (id.isEmpty())
        return 2;
    static const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9_.+-]+\\z"));
    if (!allowed.match(id).hasMatch())
        return 3;
    const QStringList sections = id.split(QLatin1Char('.'));
    for (const QString &s : sections) {
        if (s.size() >= 16)
            return 4;
        if (s.isEmpty())
            return 5;
    }
    if (sections.first().size() >= 10)
        return 6;
    if (!prefix.isEmpty() && !id.startsWith(prefix + QLatin1Char('.')))
        return 7;
    return 0;
}

} // namespace Pxa
