#include "pxa/link/slipdecoder.h"

namespace Pxa {

QList<QByteArray> SlipDecoder::feed(const char *data, qint64 size)
{
    QList<QByteArray> frames;
    for (qint64 i = 0; i < size; ++i) {
        const quint8 b = static_cast<quint8>(data[i]);
        if (b == END) {
            m_last = END;
            if (m_frame.size() >= MinFrameSize && !m_overflow)
                frames.append(m_frame);
            m_frame.clear();
            m_overflow = false;
        } else if (b == ESC) {
            m_last = ESC;
        } else if (m_frame.size() >= MaxFrameSize) {
            m_overflow = true;
            m_last = b;
        } else {
            if (m_last == ESC) {
                if (b == ESC_END)
                    m_frame.append(char(END));
                else if (b == ESC_ESC)
                    m_frame.append(char(ESC));
                else
                    m_frame.append(char(b));
            } else {
                m_frame.append(char(b));
            }
            m_last = b;
        }
    }
    return frames;
}

QByteArray SlipDecoder::encode(const QByteArray &frame)
{
    QByteArray out;
    out.reserve(frame.size() + frame.size() / 8 + 2);
    out.append(char(END));
    for (char c : frame) {
        const quint8 b = static_cast<quint8>(c);
        if (b == END)
            out.append(char(ESC)).append(char(ESC_END));
        else if (b == ESC)
            out.append(char(ESC)).append(char(ESC_ESC));
        else
            out.append(c);
    }
    out.append(char(END));
    return out;
}

} // namespace Pxa
