#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of XML presets.

class PresetSaveFailed : public Exception
{
public:
    explicit PresetSaveFailed(const QString &fileName);
};

class ParsingError : public std::exception
{
public:
    explicit ParsingError(const QString &text) : m_text(text.toUtf8()) {}
    const char *what() const noexcept override { return m_text.constData(); }

private:
    QByteArray m_text;
};

} // namespace Pxa
