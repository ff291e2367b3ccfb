/*
 * Selects tree addresses by pattern, where index -1 in a pattern stands for any index. The parser
 * turns text into a list of patterns, and the two tests walk that list until one pattern fits, so
 * an empty list selects nothing.
 */
#include "pxa/tree/tiba.h"

#include <QRegularExpression>
#include <QStringList>

#include "pxa/tree/treeerrors.h"

namespace Pxa {

namespace {

bool partMatches(const TIAddr::Part &pattern, const TIAddr::Part &part)
{
    return pattern.tag == part.tag && (pattern.index == -1 || pattern.index == part.index);
}

bool prefixMatches(const TIAddr &pattern, const TIAddr &address)
{
    // Runs over the address, not the pattern, so the pattern must have at least as many parts;
    // both callers compare sizes first.
    for (int i = 0; i < address.size(); ++i) {
        if (!partMatches(pattern.at(i), address.at(i)))
            return false;
    }
    return true;
}

} // namespace

bool TIBA::matches(const TIAddr &address) const
{
    for (const TIAddr &pattern : *this) {
        if (pattern.size() == address.size() && prefixMatches(pattern, address))
            return true;
    }
    return false;
}

bool TIBA::covers(const TIAddr &address) const
{
    for (const TIAddr &pattern : *this) {
        if (pattern.size() >= address.size() && prefixMatches(pattern, address))
            return true;
    }
    return false;
}

TIBA parseAddressPatterns(const QString &text)
{
    static const QRegularExpression partPattern(QStringLiteral("^([\\w-]+)(?:\\[(\\d+|\\*)\\])?$"));
    TIBA result;
    // Empty pieces are kept so that an empty text or a trailing comma fails the check for a
    // leading slash instead of being dropped.
    const QStringList pieces = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &rawPiece : pieces) {
        const QString piece = rawPiece.trimmed();
        if (!piece.startsWith(QLatin1Char('/')))
            throw TreeItemAddressError(text, QStringLiteral("must start with a '/'"));
        const QString rest = piece.mid(1);
        TIAddr pattern;
        const QStringList parts = rest.split(QLatin1Char('/'), Qt::KeepEmptyParts);
        for (const QString &part : parts) {
            const QRegularExpressionMatch match = partPattern.match(part);
            bool ok = match.hasMatch();
            int index = 0;
            // Without brackets the index stays 0: "/a[*]/b" gives (a, -1) and (b, 0). Digits too
            // large for an int clear ok and end in the error below.
            if (ok && match.capturedLength(2) > 0) {
                const QString captured = match.captured(2);
                index = captured == QLatin1String("*") ? -1 : captured.toInt(&ok);
            }
            if (!ok)
                throw TreeItemAddressError(rest, QStringLiteral("TIBA parse error"));
            pattern.appendPart(TIAddr::Part{match.captured(1), index});
        }
        result.append(pattern);
    }
    return result;
}

TIBA makeAddressPatternList(std::initializer_list<TIAddr::Element> parts)
{
    return TIBA{TIAddr(parts)};
}

} // namespace Pxa
