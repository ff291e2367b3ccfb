#include "pxa/core/exception.h"

namespace Pxa {

Exception::Exception(const QString &text)
    : m_message(text.toUtf8())
{
}

Exception::~Exception() = default;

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
    return new Exception(*this);
}

IllegalDeviceName::IllegalDeviceName(const QString &name)
    : Exception(QStringLiteral("Illegal device name \"%1\".").arg(name))
{
}

TreeImportFailure::TreeImportFailure(const QString &text)
    : Exception(text)
{
}

IllegalChildArraySizeError::IllegalChildArraySizeError(int requested, const QString &parent,
                                                       const QString &childTag, int minCount,
                                                       int maxCount)
{
    setMessage(QStringLiteral("Size %1 forbidden %2 > %3, allowed range is %4..%5")
                   .arg(QString::number(requested), parent, childTag, QString::number(minCount),
                        QString::number(maxCount)));
}

TreeItemDataOutOfRange::TreeItemDataOutOfRange(int value, const QString &tag)
{
    setMessage(QStringLiteral("Illegal value %1 on item of tag %2").arg(QString::number(value), tag));
}

IllegalItemData::IllegalItemData(const QVariant &value, const QString &tag)
{
    setMessage(QStringLiteral("Illegal data %1 (%2) for item of tag %3.")
                   .arg(value.toString(), QString::fromLatin1(value.typeName()), tag));
}

ChildNotFoundError::ChildNotFoundError(const QString &parent, const QString &tag)
{
    setMessage(QStringLiteral("ChildNotFoundError: %1 has not enough children named %2").arg(parent, tag));
}

FailedChildCreationError::FailedChildCreationError(const QString &parent, const QString &childTag,
                                                   const QString &reason)
{
    setMessage(QStringLiteral("FailedChildCreationError: %1 could not create %2: %3")
                   .arg(parent, childTag, reason));
}

TreeExportFailure::TreeExportFailure(const QString &text)
{
    setMessage(text);
}

PresetDescriptionError::PresetDescriptionError(const QString &where, const QString &what)
    : Exception(QStringLiteral("PresetDescriptionError in %1: %2").arg(where, what))
{
}

TreeItemAddressError::TreeItemAddressError(const QString &address, const QString &reason)
    : Exception(QStringLiteral("Address \"%1\" invalid: %2").arg(address, reason))
{
}

PresetSaveFailed::PresetSaveFailed(const QString &fileName)
    : Exception(QStringLiteral("Failed to save preset \"%1\".").arg(fileName))
{
}

IllegalCusConValue::IllegalCusConValue(const QString &text)
    : Exception(QStringLiteral("IllegalCusConValue: %1").arg(text))
{
}

// Concatenated without placeholders: a subject or detail holding "%1" is kept literally.
ConfigurationError::ConfigurationError(const QString &subject, const QString &detail)
    : Exception(QStringLiteral("ConfigurationError: Couldn't parse \"") + subject
                + QStringLiteral("\": ") + detail)
{
}

ConfigFileNotFoundError::ConfigFileNotFoundError(const QString &fileName)
    : ConfigurationError(fileName, QStringLiteral("Failed to open config file"))
{
}

ConfigurationErrorJP::ConfigurationErrorJP(const QString &jsonPath, const QString &detail)
    : ConfigurationError(jsonPath, detail)
{
}

UnsupportedFormatVersion::UnsupportedFormatVersion(int found, int supported)
    : ConfigurationError(QStringLiteral("config"),
                         QStringLiteral("Found format_version %1, supported is <= %2").arg(QString::number(found), QString::number(supported)))
{
}

PresetListParseFailed::PresetListParseFailed(const QString &text)
    : Exception(QStringLiteral("Failed to parse preset list: %1").arg(text))
{
}

SplitOffParseFailed::SplitOffParseFailed(qint64 wanted, qint64 left)
    : Exception(QStringLiteral("Failed parsing binary data: Tried reading %1 bytes, but only %2 bytes left")
                    .arg(QString::number(wanted), QString::number(left)))
{
}

DuplicateInfoException::DuplicateInfoException(const QString &first, const QString &second)
    : Exception(QStringLiteral("Duplicate xoverPrest encountered: %1 (%2)").arg(first, second))
    , m_first(first)
    , m_second(second)
{
}

DuplicateInfoException::~DuplicateInfoException() = default;

PresetUnprocessingError::PresetUnprocessingError(int number, const QString &text)
    : Exception(QStringLiteral("Error unprocessing \"%1\" preset parts: %2").arg(QString::number(number), text))
{
}

PresetIncompatible::PresetIncompatible(const QString &preset, const QString &device, const QString &reason)
    : Exception(QStringLiteral("Preset \"%1\" is not compatible to Device \"%2\": %3").arg(preset, device, reason))
{
}

SchedulePresetIdxFailed::SchedulePresetIdxFailed(const QString &text)
    : Exception(QStringLiteral("%1 failed to find free PresetIndex").arg(text))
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

ExtensionReplaceFailed::ExtensionReplaceFailed(const QString &text)
    : Exception(QStringLiteral("Failed to replace extension: %1.").arg(text))
{
}

} // namespace Pxa
