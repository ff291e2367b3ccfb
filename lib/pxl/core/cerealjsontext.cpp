/*
 * Copies a JSON document byte by byte into the text for the parser, replacing only the number
 * tokens on the way. The loop keeps track of strings, so that digits and brackets inside them are
 * neither rewritten nor counted. Outside strings it counts the nesting depth, and it hands each
 * run of number characters first to the grammar check and then to the rewriting.
 */
#include "pxl/core/cerealjsontext.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "pxa/core/exception.h"

namespace Pxl {

namespace {

std::string cerealJsonStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Whether the bytes are a number as JSON writes it:
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(const char *p, const char *end)
{
    // Moves p past a run of digits and tells whether there was at least one, which is what refuses
    // "1." and "1e".
    auto digits = [&p, end] {
        const char *from = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > from;
    };
    if (p < end && *p == '-')
        ++p;
    // A leading zero is the whole integer part: for "012" p stops at the 1, and the final
    // comparison with end fails.
    if (p < end && *p == '0')
        ++p;
    else if (!digits())
        return false;
    if (p < end && *p == '.') {
        ++p;
        if (!digits())
            return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (!digits())
            return false;
    }
    return p == end;
}

// The form in which the archive's parser gets one number of the document.
std::string numberForParser(const QByteArray &token)
{
    // 18446744073709551615 still fits 64 bits and is passed on unchanged; 18446744073709551616
    // does not and goes on as the double 1.8446744073709552e+19.
    const bool integral = !token.contains('.') && !token.contains('e') && !token.contains('E');
    if (integral) {
        bool fits = false;
        if (token.startsWith('-'))
            token.toLongLong(&fits);
        else
            token.toULongLong(&fits);
        if (fits)
            return cerealJsonStd(token);
    }
    bool ok = false;
    double value = token.toDouble(&ok);
    // Qt reports failure for both ends of the range: an overflow comes with infinity and is
    // refused, an underflow comes with 0. The sign is then taken from the text, so "-1e-400"
    // becomes -0.0.
    if (!ok) {
        if (value != 0.0 || std::isnan(value))
            throw Pxa::Exception(QStringLiteral("number %1 out of range")
                                     .arg(QString::fromLatin1(token.left(40) + (token.size() > 40 ? "..." : ""))));
        value = token.startsWith('-') ? -0.0 : 0.0;
    }
    char text[64];
    // Without a precision argument to_chars writes the shortest digits that read back as the same
    // double, so 0.150 becomes 1.5e-01. It adds no terminating zero, hence the string is built up
    // to written.ptr.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return std::string(text, written.ptr);
}

} // namespace

std::string jsonTextForCereal(const QByteArray &document, int maxNesting)
{
    std::string text;
    text.reserve(size_t(document.size()));
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    const char *const begin = document.constData();
    const char *const end = begin + document.size();
    for (const char *p = begin; p < end;) {
        const char c = *p;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxNesting)
                throw Pxa::Exception(QStringLiteral("nested more than %1 levels deep").arg(maxNesting));
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const char *q = p;
            // The run takes signs and points at any position, so "1-2" is judged as one token and
            // refused, not split into two numbers.
            while (q < end && ((*q >= '0' && *q <= '9') || *q == '-' || *q == '+' || *q == '.' || *q == 'e'
                               || *q == 'E'))
                ++q;
            // A malformed number is refused here: the parser would read a
            // prefix of it with the same faults as above before refusing it.
            if (!isJsonNumber(p, q))
                throw Pxa::Exception(QStringLiteral("malformed number %1")
                                         .arg(QString::fromLatin1(QByteArray(p, int(std::min<qptrdiff>(q - p, 40)))
                                                                  + (q - p > 40 ? "..." : ""))));
            text += numberForParser(QByteArray::fromRawData(p, int(q - p)));
            // p already stands behind the token, so the copy and the step at the end of the loop
            // must be skipped.
            p = q;
            continue;
        }
        text += c;
        ++p;
    }
    return text;
}

} // namespace Pxl
