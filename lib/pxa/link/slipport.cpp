#include "pxa/link/slipport.h"

#include <QDebug>
#include <QMetaEnum>

#include "pxa/core/logcategories.h"

namespace Pxa {

SlipPort::SlipPort(const QSerialPortInfo &port, QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    m_port->setPort(port);
    open();
}

SlipPort::SlipPort(const QString &systemLocation, QObject *parent)
    : QObject(parent), m_port(new QSerialPort(this))
{
    m_port->setPortName(systemLocation);
    open();
}

void SlipPort::open()
{
    m_port->setBaudRate(QSerialPort::Baud115200, QSerialPort::AllDirections);
    connect(m_port, &QSerialPort::readyRead, this, &SlipPort::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SlipPort::error);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QMetaEnum e = QMetaEnum::fromType<QSerialPort::SerialPortError>();
        qCWarning(lcLink).noquote() << "Open failed:" << e.valueToKey(m_port->error())
                             << QStringLiteral("(%1)").arg(m_port->errorString());
    }
}

qint64 SlipPort::write(const QByteArray &bytes)
{
    return m_port->write(bytes);
}

void SlipPort::onReadyRead()
{
    const QByteArray bytes = m_port->readAll();
    for (const QByteArray &frame : m_decoder.feed(bytes))
        emit packetReceived(frame);
}

} // namespace Pxa
