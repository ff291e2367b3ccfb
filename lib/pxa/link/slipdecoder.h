#pragma once

#include <QByteArray>
#include <QList>

namespace Pxa {

// Turns a SLIP (RFC 1055) byte stream into frames. Frames of 7 bytes or less,
// including the empty ones between two END bytes, are dropped.
class SlipDecoder
{
public:
    static constexpr quint8 END = 0xC0;
    static constexpr quint8 ESC = 0xDB;
    static constexpr quint8 ESC_END = 0xDC;
    static constexpr quint8 ESC_ESC = 0xDD;
    static constexpr int MinFrameSize = 8;
    // No frame can be longer than a UDP datagram's 16-bit length allows; the
    // bytes of a longer one are not kept, and the frame is dropped.
    static constexpr int MaxFrameSize = 65535;

    // Feeds bytes; returns the frames completed by them.
    QList<QByteArray> feed(const char *data, qint64 size);
    QList<QByteArray> feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }

    // END, the frame with C0 and DB escaped, END.
    static QByteArray encode(const QByteArray &frame);

private:
    quint8 m_last = 0;
    QByteArray m_frame;
    bool m_overflow = false;
};

} // namespace Pxa
