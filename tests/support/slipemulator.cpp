#include "support/slipemulator.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "support/emulateddevice.h"

namespace Emu {

namespace {
constexpr char End = char(0xC0);
constexpr char Esc = char(0xDB);
constexpr char EscEnd = char(0xDC);
constexpr char EscEsc = char(0xDD);

quint16 be16(const QByteArray &b, int offset)
{
    return quint16((quint8(b.at(offset)) << 8) | quint8(b.at(offset + 1)));
}
void putBe16(QByteArray &b, int offset, quint16 v)
{
    b[offset] = char(v >> 8);
    b[offset + 1] = char(v & 0xFF);
}
} // namespace

quint16 SlipEmulator::onesComplementSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (int i = 0; i < bytes.size(); i += 2) {
        quint32 word = quint32(quint8(bytes.at(i))) << 8;
        if (i + 1 < bytes.size())
            word |= quint8(bytes.at(i + 1));
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return quint16(sum);
}

QByteArray SlipEmulator::frame(const QByteArray &data, quint16 sourcePort, quint16 destinationPort)
{
    QByteArray datagram(8, '\0');
    putBe16(datagram, 0, sourcePort);
    putBe16(datagram, 2, destinationPort);
    putBe16(datagram, 4, quint16(8 + data.size()));
    datagram.append(data);
    quint16 checksum = quint16(~onesComplementSum(datagram));
    if (checksum == 0)
        checksum = 0xFFFF;
    putBe16(datagram, 6, checksum);

    QByteArray out;
    out.append(End);
    for (char c : qAsConst(datagram)) {
        if (c == End)
            out.append(Esc).append(EscEnd);
        else if (c == Esc)
            out.append(Esc).append(EscEsc);
        else
            out.append(c);
    }
    out.append(End);
    return out;
}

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
        writeRaw(frame(data, DevicePort, m_peerPort ? m_peerPort : 5002));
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
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c == End) {
                if (!m_frame.isEmpty())
                    onFrame(m_frame);
                m_frame.clear();
                m_escaped = false;
            } else if (c == Esc) {
                m_escaped = true;
            } else {
                if (m_escaped)
                    m_frame.append(c == EscEnd ? End : c == EscEsc ? Esc : c);
                else
                    m_frame.append(c);
                m_escaped = false;
            }
        }
    }
}

void SlipEmulator::onFrame(const QByteArray &frame)
{
    if (frame.size() < 8 || be16(frame, 2) != DevicePort || be16(frame, 4) != frame.size() || be16(frame, 6) == 0
        || onesComplementSum(frame) != 0xFFFF) {
        ++m_badFrames;
        return;
    }
    ++m_frames;
    m_peerPort = be16(frame, 0);
    m_device->receive(frame.mid(8));
}

} // namespace Emu
