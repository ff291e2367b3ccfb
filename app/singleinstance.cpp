/*
 * Decides by a lock file which process is the first instance, and lets later ones send it a
 * message over a local socket. The holder of the lock listens; a later instance only uses
 * sendMessage. One connection carries one message, and its end is marked by the sender
 * disconnecting, so watch gathers bytes until then and emits them in one piece. stopListening
 * closes the server and returns messages from connections not yet being watched.
 */
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include "logcategories.h"

QString SingleInstance::key(const QString &organisation, const QString &application)
{
    const QByteArray bytes = QByteArrayLiteral("PxaApplication") + organisation.toUtf8() + application.toUtf8();
    QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64());
    // The key becomes a file name, where a slash would separate folders. The underscore is not in
    // the standard Base64 alphabet, so different digests still give different keys.
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    return key;
}

SingleInstance::SingleInstance(const QString &key, const QString &folder, QObject *parent)
    : QObject(parent)
{
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        qCWarning(lcInstance) << "No runtime folder; using the temporary folder for the single-instance lock";
        dir = QDir::tempPath();
    }
    m_serverPath = QDir(dir).filePath(key);
    m_lockPath = m_serverPath + QStringLiteral(".lock");

    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // The lock of a process that no longer runs is stale at once.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Only a lock held by someone else makes this instance secondary. Other errors, such as a
        // folder that cannot be written to, still let the program start as the first.
        if (m_lock->error() == QLockFile::LockFailedError)
            return; // another instance holds it
        qCWarning(lcInstance) << "Cannot create the single-instance lock" << m_lockPath
                              << "; starting as the first instance";
    }
    m_primary = true;
    // A crashed instance can leave its socket file behind, which would make listen fail. An
    // instance that found the lock held has already returned, so it does not remove the first
    // one's socket.
    QLocalServer::removeServer(m_serverPath);
    m_server = new QLocalServer(this);
    // Has to be set before listen, which applies the access rights when it creates the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverPath)) {
        qCWarning(lcInstance) << "Cannot listen for later instances on" << m_serverPath << ":"
                              << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::onNewConnection()
{
    // Several connections may be waiting by the time the slot runs, so all of them are taken.
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        watch(socket);
}

void SingleInstance::watch(QLocalSocket *socket)
{
    struct State
    {
        QByteArray bytes;
        bool overflow = false;
        bool done = false;
    };
    // Shared by the handlers below, which outlive this call; the state goes away with the last of
    // them.
    auto state = std::make_shared<State>();
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeoutMs);

    auto read = [socket, state, idle] {
        const QByteArray chunk = socket->readAll();
        // With 10 bytes of room and a chunk of 25, 10 are kept and 15 dropped. After that the room
        // is 0, so further chunks are read and discarded, and the warning is not repeated.
        const int room = MaxMessageSize - state->bytes.size();
        if (chunk.size() > room) {
            state->bytes.append(chunk.constData(), room);
            if (!state->overflow)
                qCWarning(lcInstance) << "A message of a later instance is longer than" << MaxMessageSize
                                      << "bytes; the rest is dropped";
            state->overflow = true;
        } else {
            state->bytes.append(chunk);
        }
        // Restarted on every read, so the limit applies to silence, not to the length of the whole
        // transfer.
        idle->start();
    };
    auto finish = [this, socket, state, read] {
        if (state->done)
            return;
        // Set first because finish can be reached both from the disconnected signal and from the
        // direct call below.
        state->done = true;
        if (socket->bytesAvailable() > 0)
            read();
        socket->deleteLater();
        if (!state->bytes.isEmpty())
            emit receivedMessage(state->bytes);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, this, finish);
    connect(idle, &QTimer::timeout, this, [socket, state, idle] {
        if (state->done)
            return;
        // abort can emit disconnected at once; with done already set, finish then returns and the
        // partial message is not delivered.
        state->done = true;
        qCWarning(lcInstance) << "Dropping a connection of a later instance that sent nothing for"
                              << idle->interval() << "ms";
        socket->abort();
        socket->deleteLater();
    });
    idle->start();
    // Data, or even the disconnection, may have come before the handlers were connected, in which
    // case no signal would follow. Both are handled by hand, data first.
    if (socket->bytesAvailable() > 0)
        read();
    if (socket->state() == QLocalSocket::UnconnectedState)
        finish();
}

QList<QByteArray> SingleInstance::stopListening(int waitMs)
{
    QList<QByteArray> unread;
    // A secondary instance never created a server, so it has nothing to return.
    if (!m_server)
        return unread;
    // Connections that the system made but the event loop has not yet taken
    // are taken here, without handing them to the watch.
    disconnect(m_server, &QLocalServer::newConnection, this, nullptr);
    QList<QLocalSocket *> pending;
    do {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            pending.append(socket);
    } while (m_server->waitForNewConnection(0));
    // Closed before the reading below, so that new senders are turned away while it waits.
    m_server->close();
    for (QLocalSocket *socket : pending) {
        QByteArray bytes = socket->readAll();
        // The wait applies to each arrival anew, so a sender that keeps delivering pieces can hold
        // this longer than waitMs in total, until it passes the size limit.
        while (bytes.size() <= MaxMessageSize && socket->state() == QLocalSocket::ConnectedState
               && socket->waitForReadyRead(waitMs))
            bytes += socket->readAll();
        bytes += socket->readAll();
        if (!bytes.isEmpty())
            unread.append(bytes.left(MaxMessageSize));
        socket->abort();
        socket->deleteLater();
    }
    return unread;
}

// Blocks the caller; the timeout applies to each wait separately, so the call can take up to three
// times as long. True means that bytes were written, not that the first instance acted on them.
bool SingleInstance::sendMessage(const QByteArray &message, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverPath, QIODevice::ReadWrite);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    // Disconnecting is what completes the message for the receiver. It may finish at once, so the
    // wait is made only if the socket is still closing.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}
