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

class ConfigurationError : public Exception
{
public:
    ConfigurationError(const QString &subject, const QString &detail);
};

class UnsupportedFormatVersion : public ConfigurationError
{
public:
    UnsupportedFormatVersion(int found, int supported);
};

class SplitOffParseFailed : public Exception
{
public:
    SplitOffParseFailed(qint64 wanted, qint64 left);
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

} // namespace Pxa
