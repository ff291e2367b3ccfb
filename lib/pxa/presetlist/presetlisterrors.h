/*
 * Declares the exceptions for malformed preset list data and for a repeated entry.
 */
#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of the preset lists that devices report.

class PresetListParseFailed : public Exception
{
public:
    explicit PresetListParseFailed(const QString &text);
};

// The accessors return references into the exception, so copy the strings if they must outlive the
// handler.
class DuplicateInfoException : public Exception
{
public:
    DuplicateInfoException(const QString &first, const QString &second);
    ~DuplicateInfoException() override;
    const QString &first() const { return m_first; }
    const QString &second() const { return m_second; }

private:
    QString m_first;
    QString m_second;
};

} // namespace Pxa
