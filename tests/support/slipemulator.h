#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace Emu {

class EmulatedDevice;

// Puts an emulated device behind a pseudo-terminal: the program opens the
// slave side as its serial port; the device reads and writes SLIP frames with
// UDP headers on the master side (device port 5001). The framing and the
// checksum are written here from RFC 1055 and the one's-complement sum, apart
// from the program's own code, so that a fault there shows up on the line.
class SlipEmulator : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DevicePort = 5001;

    explicit SlipEmulator(EmulatedDevice *device, QObject *parent = nullptr);
    ~SlipEmulator() override;

    bool isOpen() const { return m_master >= 0; }
    // The system location of the slave side ("/dev/pts/N").
    QString portLocation() const { return m_slaveName; }
    // Writes raw bytes to the line (for garbage and hand-made frames).
    void writeRaw(const QByteArray &bytes);
    // A SLIP-encoded frame: UDP header (ports, length, checksum over header
    // and data, 0xFFFF for a zero complement) and data.
    static QByteArray frame(const QByteArray &data, quint16 sourcePort, quint16 destinationPort);
    // The one's-complement sum of big-endian 16-bit words, an odd last byte
    // taken as the high byte of a final word.
    static quint16 onesComplementSum(const QByteArray &bytes);
    // The port the program sent from in its last datagram (0 before any).
    quint16 peerPort() const { return m_peerPort; }
    int framesReceived() const { return m_frames; }
    // Frames from the program that the device refused: wrong port or length,
    // a bad checksum, or no checksum at all (the program always sends one).
    int badFrames() const { return m_badFrames; }

private:
    void onReadable();
    void onFrame(const QByteArray &frame);

    EmulatedDevice *m_device;
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_frame;
    bool m_escaped = false;
    quint16 m_peerPort = 0;
    int m_frames = 0;
    int m_badFrames = 0;
};

} // namespace Emu
