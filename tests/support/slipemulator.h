#pragma once

#include <QObject>
#include <QString>

#include "pxa/link/slipdecoder.h"

class QSocketNotifier;

namespace Emu {

class EmulatedDevice;

// Puts an emulated device behind a pseudo-terminal: the program opens the
// slave side as its serial port; the device reads and writes SLIP frames with
// UDP headers on the master side (device port 5001).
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
    // The port the program sent from in its last datagram (0 before any).
    quint16 peerPort() const { return m_peerPort; }
    int framesReceived() const { return m_frames; }

private:
    void onReadable();

    EmulatedDevice *m_device;
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    QSocketNotifier *m_notifier = nullptr;
    Pxa::SlipDecoder m_decoder;
    quint16 m_peerPort = 0;
    int m_frames = 0;
};

} // namespace Emu
