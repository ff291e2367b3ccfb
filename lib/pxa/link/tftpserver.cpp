#include "pxa/link/tftpserver.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSettings>
#include <QUdpSocket>
#include <QtEndian>

#include "pxa/core/logcategories.h"
#include "pxa/link/tftpserverprotocol.h"

namespace Pxa {

namespace {

const char PortKey[] = "tftp/port";

// Read requests are examined in a buffer of this size; longer datagrams are
// cut to it and so always count as too long.
constexpr int RequestBufferSize = 128;
constexpr int MinRequestSize = 10;
constexpr int MaxRequestSize = 127;
constexpr quint16 OpcodeReadRequest = 1;

} // namespace

TftpServer::Request TftpServer::parseRequest(const QByteArray &datagram, const QByteArray &servedName)
{
    Request r;
    const int size = std::min(datagram.size(), RequestBufferSize);
    if (size < MinRequestSize || size > MaxRequestSize) {
        r.verdict = Request::ErroneousSize;
        return r;
    }
    r.opcode = qFromBigEndian<quint16>(datagram.constData());
    if (r.opcode != OpcodeReadRequest) {
        r.verdict = Request::UnsupportedOpcode;
        return r;
    }
    // File name, zero, mode, zero; whatever follows (options) is ignored.
    const QList<QByteArray> parts = datagram.mid(2, size - 2).split('\0');
    if (parts.size() < 2) {
        r.verdict = Request::Malformed;
        return r;
    }
    r.fileName = parts.at(0);
    r.mode = parts.at(1);
    if (r.mode.toLower() != "octet")
        r.verdict = Request::UnsupportedMode;
    else if (r.fileName.isEmpty() || r.fileName != servedName)
        r.verdict = Request::UnknownFile;
    else
        r.verdict = Request::Serve;
    return r;
}

quint16 TftpServer::configuredPort()
{
    QSettings settings;
    const QVariant v = settings.value(QLatin1String(PortKey));
    if (!v.isValid())
        return DefaultPort;
    bool ok = false;
    const uint port = v.toUInt(&ok);
    if (ok && port <= 65535)
        return quint16(port);
    qCWarning(lcLink).noquote() << QStringLiteral("Ignoring setting %1: expected a port number from 0 to 65535")
                                       .arg(QLatin1String(PortKey));
    return DefaultPort;
}

bool TftpServer::canListen(const QHostAddress &address, quint16 port, QString *why)
{
    if (port == 0)
        return true;
    QUdpSocket probe;
    if (probe.bind(address, port, QUdpSocket::DontShareAddress)) {
        probe.close();
        return true;
    }
    if (why)
        *why = probe.errorString();
    return false;
}

TftpServer::TftpServer(const QString &filePath, const QHostAddress &address, const QHostAddress &peer)
    : QObject(nullptr)
    , m_address(address)
    , m_peer(peer)
    , m_socket(new QUdpSocket(this))
    , m_filePath(filePath)
    , m_servedName(QFile::encodeName(QFileInfo(filePath).fileName()))
{
    // The transfer signals reach the uploader in another thread.
    qRegisterMetaType<QHostAddress>("QHostAddress");

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLink).noquote() << QStringLiteral("Failed to open file: %1").arg(filePath);
        return;
    }
    const qint64 size = file.size();
    if (size > MaxFileSize) {
        qCWarning(lcLink).noquote() << QStringLiteral("File too large for TFTP: %1 (%2 bytes, at most %3)")
                                           .arg(filePath, QString::number(size), QString::number(MaxFileSize));
        return;
    }
    m_data = file.readAll();
    if (m_data.size() != size || file.error() != QFileDevice::NoError) {
        qCWarning(lcLink).noquote() << QStringLiteral("Failed to read file: %1").arg(filePath);
        m_data.clear();
        return;
    }
    m_hasFile = true;
}

TftpServer::~TftpServer() = default;

quint16 TftpServer::serverPort() const
{
    return m_socket->state() == QAbstractSocket::BoundState ? m_socket->localPort() : 0;
}

void TftpServer::start()
{
    qCDebug(lcLink).noquote() << "Starting server on" << m_address.toString() << "...";
    if (!m_hasFile) {
        qCWarning(lcLink).noquote() << "No file to serve, not starting the TFTP server";
        emit startFailed();
        return;
    }
    const quint16 port = configuredPort();
    // Exclusive: a second server on this address and port must fail, not
    // share the datagrams of the first.
    if (!m_socket->bind(m_address, port, QUdpSocket::DontShareAddress)) {
        qCWarning(lcLink).noquote() << "Failed to bind TFTP socket on port" << port << ":" << m_socket->errorString();
        emit startFailed();
        return;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &TftpServer::processIncomingRequest);
    emit started();
}

void TftpServer::stop()
{
    m_socket->disconnect();
    m_socket->close();
    emit finished();
}

void TftpServer::processIncomingRequest()
{
    while (m_socket->hasPendingDatagrams()) {
        char buffer[RequestBufferSize];
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = m_socket->readDatagram(buffer, sizeof buffer, &sender, &senderPort);
        if (size < 0)
            break;
        handleRequest(QByteArray(buffer, int(size)), sender, senderPort);
    }
}

void TftpServer::handleRequest(const QByteArray &datagram, const QHostAddress &sender, quint16 senderPort)
{
    qCDebug(lcLink).noquote() << "Received request from" << sender.toString() << ":" << senderPort;
    if (!m_peer.isNull() && !sender.isEqual(m_peer)) {
        qCWarning(lcLink).noquote() << "Refusing request from" << sender.toString() << ": this server serves only"
                                    << m_peer.toString();
        return;
    }
    const Request r = parseRequest(datagram, m_servedName);
    switch (r.verdict) {
    case Request::ErroneousSize:
        qCWarning(lcLink).noquote() << "Ignoring request, erroneous size:" << datagram.size();
        return;
    case Request::UnsupportedOpcode:
        qCWarning(lcLink).noquote() << "Received unsupported request, opcode:" << r.opcode;
        return;
    case Request::Malformed:
        qCWarning(lcLink).noquote() << "Malformed request, ignoring:" << datagram.toHex();
        return;
    default:
        break;
    }
    // Names and modes come from the device: logged quoted, with escapes.
    qCDebug(lcLink) << "Received RRQ, filename:" << r.fileName << ", mode:" << r.mode;
    if (r.verdict == Request::UnsupportedMode) {
        qCWarning(lcLink) << "Unsupported transfer mode, ignoring:" << r.mode;
        return;
    }
    if (r.verdict == Request::UnknownFile) {
        qCWarning(lcLink) << "Request for unknown file:" << r.fileName;
        return;
    }
    if (m_activePeers.contains(sender)) {
        qCWarning(lcLink).noquote() << "There is already one transfer going on to" << sender.toString()
                                    << ". Ignoring this request";
        return;
    }
    m_activePeers.insert(sender);
    auto *protocol = new TftpServerProtocol(sender, senderPort, &m_data, m_address, this);
    connect(protocol, &TftpServerProtocol::finished, this, &TftpServer::onProtocolFinished, Qt::DirectConnection);
    connect(protocol, &TftpServerProtocol::failed, this, &TftpServer::onProtocolFailed, Qt::DirectConnection);
    connect(protocol, &TftpServerProtocol::progressed, this, &TftpServer::onProtocolProgressed, Qt::DirectConnection);
    emit startingTransfer(sender);
}

void TftpServer::endTransfer(TftpServerProtocol *protocol)
{
    m_activePeers.remove(protocol->peer());
    protocol->deleteLater();
}

void TftpServer::onProtocolFinished(TftpServerProtocol *protocol)
{
    const QHostAddress peer = protocol->peer();
    endTransfer(protocol);
    emit transferFinished(peer);
}

void TftpServer::onProtocolFailed(TftpServerProtocol *protocol)
{
    const QHostAddress peer = protocol->peer();
    endTransfer(protocol);
    emit transferFailed(peer);
}

void TftpServer::onProtocolProgressed(TftpServerProtocol *protocol, double fraction)
{
    emit transferProgressed(fraction, protocol->peer());
}

} // namespace Pxa
