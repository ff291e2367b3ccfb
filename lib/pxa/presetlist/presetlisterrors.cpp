/*
 * Composes the message texts of the preset list errors; the duplicate error also keeps its two
 * strings so a handler can report them separately.
 */
#include "pxa/presetlist/presetlisterrors.h"

namespace Pxa {

PresetListParseFailed::PresetListParseFailed(const QString &text)
    : Exception(QStringLiteral("Failed to parse preset list: %1").arg(text))
{
}

DuplicateInfoException::DuplicateInfoException(const QString &first, const QString &second)
    : Exception(QStringLiteral("Duplicate xoverPrest encountered: %1 (%2)").arg(first, second))
    , m_first(first)
    , m_second(second)
{
}

DuplicateInfoException::~DuplicateInfoException() = default;

} // namespace Pxa
