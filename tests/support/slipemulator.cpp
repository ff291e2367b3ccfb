#include "support/slipemulator.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "pxa/link/slipudpport.h"
#include "support/emulateddevice.h"

namespace Emu {

SlipEmulator::SlipEmulator(EmulatedDevice *device, QObject *parent) : QObject(parent), m_device(device)
{
    char name[256] = {};
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    // The slave stays open here as well, so that the master never sees a
    // hang-up while the program closes and reopens the port.
    m_slave = slave;
    m_slaveName = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SlipEmulator::onReadable);
    m_device->setSender([this](const QByteArray &data) {
        writeRaw(Pxa::SlipDecoder::encode(Pxa::SlipUdpPort::makeDatagram(data, DevicePort, m_peerPort ? m_peerPort : 5002)));
    });
}

SlipEmulator::~SlipEmulator()
{
    m_device->setSender(nullptr);
    delete m_notifier;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

void SlipEmulator::writeRaw(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0 && m_master >= 0) {
        const ssize_t n = ::write(m_master, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                fd_set w;
                FD_ZERO(&w);
                FD_SET(m_master, &w);
                timeval tv{1, 0};
                ::select(m_master + 1, nullptr, &w, nullptr, &tv);
                continue;
            }
            return;
        }
        p += n;
        left -= n;
    }
}

void SlipEmulator::onReadable()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        for (const QByteArray &frame : m_decoder.feed(buf, n)) {
            auto datagram = Pxa::SlipUdpPort::checkDatagram(frame, DevicePort);
            if (!datagram)
                continue;
            ++m_frames;
            m_peerPort = datagram->sourcePort;
            m_device->receive(datagram->data);
        }
    }
}

} // namespace Emu
