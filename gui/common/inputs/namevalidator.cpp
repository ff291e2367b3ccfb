/*
 * Keeps names below a length limit and within Latin-1. The validator only judges the input; fixup
 * repairs it through sanitizeName, which other code can call directly as well.
 */
#include "common/inputs/namevalidator.h"

#include <algorithm>

namespace {

bool isLatin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

} // namespace

QString sanitizeName(const QString &text, int maximumLength)
{
    QString name = text;
    // The limit itself is already too long: with a maximum of 5, "ab  cde" becomes "ab cde" and
    // then "ab c". qMax matters for a maximum of 0, because left with a negative length returns
    // the whole text.
    if (name.size() >= maximumLength)
        name = name.simplified().left(qMax(0, maximumLength - 1));
    if (!isLatin1(name))
        name = QString::fromLatin1(name.toLatin1());
    return name;
}

namespace PxaGui {

NameValidator::NameValidator(int maximumLength, QObject *parent)
    : QValidator(parent)
    , m_maximumLength(maximumLength)
{
}

QValidator::State NameValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Intermediate;
    if (input.size() < m_maximumLength && isLatin1(input))
        return Acceptable;
    return Invalid;
}

void NameValidator::fixup(QString &input) const
{
    input = sanitizeName(input, m_maximumLength);
}

} // namespace PxaGui
