/*
 * Tests a dotted id against a fixed sequence of rules and returns the number of the first broken
 * one. Length, emptiness and characters come first, then the sections, then the prefix, so the
 * order of the tests decides which code an id with several faults gets.
 */
#include "pxa/image/idcheck.h"

namespace Pxa {

namespace {

bool isIdCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.'
        || u == '+' || u == '-';
}

} // namespace

// One pass over the characters, without a copy: definitions check every id
// they hold while they load.
int idCheck(const QString &id, const QString &prefix)
{
    if (id.size() >= 32)
        return 1;
    if (id.isEmpty())
        return 2;
    for (const QChar c : id) {
        if (!isIdCharacter(c))
            return 3;
    }
    int firstSection = -1;
    int start = 0;
    // The loop runs one step past the last character so that the end closes the last section like
    // a dot does: "a." gives an empty second section and code 5.
    for (int i = 0; i <= id.size(); ++i) {
        if (i < id.size() && id.at(i) != QLatin1Char('.'))
            continue;
        const int length = i - start;
        if (length >= 16)
            return 4;
        if (length == 0)
            return 5;
        if (firstSection < 0)
            firstSection = length;
        start = i + 1;
    }
    if (firstSection >= 10)
        return 6;
    // With prefix "ab", "ab.x" passes while "ab" and "abc.x" give 7; the size test keeps at() in
    // range.
    if (!prefix.isEmpty()
        && !(id.size() > prefix.size() && id.startsWith(prefix) && id.at(prefix.size()) == QLatin1Char('.')))
        return 7;
    return 0;
}

} // namespace Pxa
