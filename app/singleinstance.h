#pragma once

#include <QByteArray>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// Keeps the program to one running instance per user. The first instance holds
// a lock file in the user's runtime folder (a lock left by a crashed instance is
// recognised by its dead process id and taken over) and listens on a local
// socket beside it; a later instance hands its start request over that socket.
// A message is everything written on one connection: the bytes are collected
// until the peer disconnects and then emitted once.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxMessageSize = 64 * 1024;
    static constexpr int DefaultIdleTimeoutMs = 2000;

    // "PxaApplication" + organisation + application (UTF-8), SHA-256, Base64
    // with "/" replaced by "_".
    static QString key(const QString &organisation, const QString &application);

    // Decides first or later instance for the key in the folder (the user's
    // runtime folder when empty).
    SingleInstance(const QString &key, const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    bool isPrimary() const { return m_primary; }
    bool isListening() const;
    QString serverPath() const { return m_serverPath; }
    QString lockPath() const { return m_lockPath; }

    // A connection that sends nothing for this long is dropped.
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }

    // Writes a message to the first instance; false when the connection is not
    // made or the bytes are not written within the timeout each.
    bool sendMessage(const QByteArray &message, int timeoutMs) const;

    // Takes no more requests: the first instance keeps its lock, so later
    // starts stay later ones, but their connections are refused and their
    // sendMessage fails. Requests whose connections were made but not yet
    // taken are read (waiting up to waitMs for each to end) and returned,
    // for the caller to tell that nobody serves them.
    QList<QByteArray> stopListening(int waitMs);

signals:
    void receivedMessage(QByteArray message);

private:
    void onNewConnection();
    void watch(QLocalSocket *socket);

    QString m_serverPath;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_primary = false;
    int m_idleTimeoutMs = DefaultIdleTimeoutMs;
};
