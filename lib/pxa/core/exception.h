#pragma once

#include <QByteArray>
#include <QException>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace Pxa {

// Root of the program's exception family. The message is held as UTF-8 and
// never changes after construction. clone() and raise() always produce a
// Pxa::Exception, so a failure carried through a future keeps its message but
// not its class.
class Exception : public QException
{
public:
    explicit Exception(const QString &text);
    Exception(const Exception &other) = default;
    ~Exception() override;

    const char *what() const noexcept override;
    void raise() const override;
    Exception *clone() const override;

    QString message() const { return QString::fromUtf8(m_message); }

protected:
    Exception() = default;
    void setMessage(const QString &text) { m_message = text.toUtf8(); }

private:
    QByteArray m_message;
};

class IllegalDeviceName : public Exception
{
public:
    explicit IllegalDeviceName(const QString &name);
};

class TreeImportFailure : public Exception
{
public:
    explicit TreeImportFailure(const QString &text);
};

class TreeItemError : public Exception
{
protected:
    TreeItemError() = default;
};

// Refused child count. The child's rule is passed as its xml tag and the
// minimum and maximum count the parent's description allows.
class IllegalChildArraySizeError : public TreeItemError
{
public:
    IllegalChildArraySizeError(int requested, const QString &parent, const QString &childTag,
                               int minCount, int maxCount);
};

class TreeItemDataOutOfRange : public TreeItemError
{
public:
    TreeItemDataOutOfRange(int value, const QString &tag);
};

class IllegalItemData : public TreeItemError
{
public:
    IllegalItemData(const QVariant &value, const QString &tag);
};

class ChildNotFoundError : public TreeItemError
{
public:
    ChildNotFoundError(const QString &parent, const QString &tag);
};

class FailedChildCreationError : public TreeItemError
{
public:
    FailedChildCreationError(const QString &parent, const QString &childTag, const QString &reason);
};

class TreeExportFailure : public TreeItemError
{
public:
    explicit TreeExportFailure(const QString &text);
};

class PresetDescriptionError : public Exception
{
public:
    PresetDescriptionError(const QString &where, const QString &what);
};

class TreeItemAddressError : public Exception
{
public:
    TreeItemAddressError(const QString &address, const QString &reason);
};

class PresetSaveFailed : public Exception
{
public:
    explicit PresetSaveFailed(const QString &fileName);
};

class IllegalCusConValue : public Exception
{
public:
    explicit IllegalCusConValue(const QString &text);
};

class ConfigurationError : public Exception
{
public:
    ConfigurationError(const QString &subject, const QString &detail);
};

class ConfigFileNotFoundError : public ConfigurationError
{
public:
    explicit ConfigFileNotFoundError(const QString &fileName);
};

// Configuration error at a position of a JSON document; the position is passed
// in its text form.
class ConfigurationErrorJP : public ConfigurationError
{
public:
    ConfigurationErrorJP(const QString &jsonPath, const QString &detail);
};

class UnsupportedFormatVersion : public ConfigurationError
{
public:
    UnsupportedFormatVersion(int found, int supported);
};

class PresetListParseFailed : public Exception
{
public:
    explicit PresetListParseFailed(const QString &text);
};

class SplitOffParseFailed : public Exception
{
public:
    SplitOffParseFailed(qint64 wanted, qint64 left);
};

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

class PresetUnprocessingError : public Exception
{
public:
    PresetUnprocessingError(int number, const QString &text);
};

class PresetIncompatible : public Exception
{
public:
    PresetIncompatible(const QString &preset, const QString &device, const QString &reason);
};

class SchedulePresetIdxFailed : public Exception
{
public:
    explicit SchedulePresetIdxFailed(const QString &text);
};

class DbSelectFailed : public Exception
{
public:
    explicit DbSelectFailed(const QString &text);
};

class DbTransactionFailed : public Exception
{
public:
    explicit DbTransactionFailed(const QString &text);
};

class ExtensionReplaceFailed : public Exception
{
public:
    explicit ExtensionReplaceFailed(const QString &text);
};

// Exceptions outside the family: thrown and caught inside their own areas.
class MeasurementInconsistency : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class AudioSystemInconsistency : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class SpkReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class MlssaReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ClioMlsReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ClioCrpReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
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
