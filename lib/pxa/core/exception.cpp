/*
 * Composes the message texts of the exception family and implements the hooks through which Qt
 * carries an exception between threads. Derived constructors pass a finished text to the base,
 * which stores it as UTF-8 so that what() needs no conversion.
 */
#include "pxa/core/exception.h"

namespace Pxa {

Exception::Exception(const QString &text)
    : m_message(text.toUtf8())
{
}

Exception::~Exception() = default;

// The pointer is valid only as long as this exception object.
const char *Exception::what() const noexcept
{
    // QByteArray::constData() is always NUL-terminated, also when empty.
    return m_message.constData();
}

void Exception::raise() const
{
    throw Exception(*this);
}

Exception *Exception::clone() const
{
    // The caller owns the copy.
    return new Exception(*this);
}

// Concatenated without placeholders: a subject or detail holding "%1" is kept literally.
ConfigurationError::ConfigurationError(const QString &subject, const QString &detail)
    : Exception(QStringLiteral("ConfigurationError: Couldn't parse \"") + subject
                + QStringLiteral("\": ") + detail)
{
}

UnsupportedFormatVersion::UnsupportedFormatVersion(int found, int supported)
    : ConfigurationError(QStringLiteral("config"),
                         QStringLiteral("Found format_version %1, supported is <= %2").arg(QString::number(found), QString::number(supported)))
{
}

// The wanted count can be negative: ByteReader::seek passes the distance from the current
// position, and a negative length is reported as given.
SplitOffParseFailed::SplitOffParseFailed(qint64 wanted, qint64 left)
    : Exception(QStringLiteral("Failed parsing binary data: Tried reading %1 bytes, but only %2 bytes left")
                    .arg(QString::number(wanted), QString::number(left)))
{
}

DbSelectFailed::DbSelectFailed(const QString &text)
    : Exception(QStringLiteral("DB query failed: %1").arg(text))
{
}

DbTransactionFailed::DbTransactionFailed(const QString &text)
    : Exception(QStringLiteral("DB transaction failed: %1").arg(text))
{
}

} // namespace Pxa
