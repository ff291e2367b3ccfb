#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every log line written while it lives, with its level, so that a test
// can assert that a call logs exactly the expected lines, or nothing at all.
class LogCapture
{
public:
    LogCapture()
    {
        m_previous = qInstallMessageHandler(&LogCapture::handler);
        QMutexLocker lock(&mutex());
        instance() = this;
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QMutexLocker lock(&mutex());
        instance() = nullptr;
    }

    // Pool tasks log too, several at once: the lines are taken under a lock.
    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return m_lines;
    }
    void clear()
    {
        QMutexLocker lock(&mutex());
        m_lines.clear();
    }

private:
    static LogCapture *&instance()
    {
        static LogCapture *current = nullptr;
        return current;
    }
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        static const char *const names[] = {"debug", "warning", "critical", "fatal", "info"};
        QMutexLocker lock(&mutex());
        if (LogCapture *self = instance())
            self->m_lines.append(QString::fromLatin1(names[type]) + QStringLiteral(": ") + text);
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
