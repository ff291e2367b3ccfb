#pragma once

#include <QByteArray>
#include <QtEndian>

#include "pxa/image/imageview.h"

// Little-endian fields of an image, read and patched where a test expects them.
inline quint8 u8At(const QByteArray &b, qint64 at)
{
    return quint8(b[int(at)]);
}

inline quint16 u16At(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

inline quint32 u32At(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

inline void putU16(QByteArray &b, qint64 at, quint16 v)
{
    char bytes[2];
    qToLittleEndian(v, bytes);
    b.replace(int(at), 2, bytes, 2);
}

inline void putU32(QByteArray &b, qint64 at, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.replace(int(at), 4, bytes, 4);
}

// The bytes of an image and the bounds that record views over them take.
struct ImageBuffer
{
    explicit ImageBuffer(const QByteArray &b) : bytes(b)
    {
        bounds.data = bytes.data();
        bounds.size = bytes.size();
    }
    ImageBuffer(const ImageBuffer &) = delete; // bounds point into bytes
    ImageBuffer &operator=(const ImageBuffer &) = delete;

    quint32 u32At(int at) const { return ::u32At(bytes, at); }
    quint16 u16At(int at) const { return ::u16At(bytes, at); }

    QByteArray bytes;
    Pxa::ImageBounds bounds;
};

// A zeroed image of the address schemer's size in which only the device block
// (at 60) has written its layout: the links and counts, no values.
//   const LaidOutImage<RqBin::DeviceBlock> image(schemer);
template<typename DeviceBlock>
struct LaidOutImage : ImageBuffer
{
    template<typename Schemer>
    explicit LaidOutImage(const Schemer &s) : ImageBuffer(QByteArray(int(s.imageSize()), '\0'))
    {
        DeviceBlock(bounds, quint32(60)).writeLayout(s);
    }
};
