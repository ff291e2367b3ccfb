/*
 * Decodes and builds binary records in memory. The reader walks a cursor over bytes it does not
 * own: typed and block reads go through one private length check, copy the value out, put it in
 * host byte order and only then advance, so a read that throws leaves the position where it was.
 * The writer appends to a byte array, its own or one the caller supplies, and returns itself so
 * that calls chain. Neither side stores tags or lengths, so reading code must follow the field
 * order and widths of the data exactly.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <type_traits>

#include "pxa/core/exception.h"

namespace Pxa {

// Bounds-checked sequential reader over bytes from outside (devices, files).
// Every read checks the remaining length first and throws SplitOffParseFailed
// when the bytes are not there; offsets are 64-bit. Multi-byte integers are
// little-endian unless the Big variants are used.
class ByteReader
{
public:
    ByteReader() = default;
    // Only the pointer is kept, so the bytes must outlive this reader and its sub-readers. A
    // negative size counts as zero.
    ByteReader(const char *data, qint64 size) : m_data(data), m_size(size < 0 ? 0 : size) {}
    // Points into the array's own storage: keep the array alive and unchanged while reading.
    explicit ByteReader(const QByteArray &bytes) : ByteReader(bytes.constData(), bytes.size()) {}

    qint64 size() const { return m_size; }
    qint64 pos() const { return m_pos; }
    qint64 remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    bool canRead(qint64 n) const { return n >= 0 && n <= remaining(); }

    void seek(qint64 pos)
    {
        // The end itself is a valid position. From position 4 of 10, seek(12) throws with 8 wanted
        // and 6 left.
        if (pos < 0 || pos > m_size)
            throw SplitOffParseFailed(pos - m_pos, remaining());
        m_pos = pos;
    }
    void skip(qint64 n) { require(n); m_pos += n; }

    template<typename T>
    T read()
    {
        static_assert(std::is_integral<T>::value || std::is_floating_point<T>::value, "plain numbers only");
        require(sizeof(T));
        T v;
        // Copied rather than cast, because the cursor may stand at an address not aligned for T.
        std::memcpy(&v, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return fromLittle(v);
    }
    template<typename T>
    T readBig()
    {
        static_assert(std::is_integral<T>::value, "integers only");
        require(sizeof(T));
        T v;
        std::memcpy(&v, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return qFromBigEndian(v);
    }

    quint8 u8() { return read<quint8>(); }
    qint8 i8() { return read<qint8>(); }
    quint16 u16() { return read<quint16>(); }
    qint16 i16() { return read<qint16>(); }
    quint32 u32() { return read<quint32>(); }
    qint32 i32() { return read<qint32>(); }
    float f32() { return read<float>(); }

    QByteArray bytes(qint64 n)
    {
        require(n);
        // This constructor copies, so the result stays usable after the source bytes are gone.
        QByteArray r(m_data + m_pos, static_cast<int>(n));
        m_pos += n;
        return r;
    }
    // A fixed-width text field: the bytes up to the first NUL (or the whole field).
    QByteArray fixedText(qint64 width)
    {
        // The whole width is consumed wherever the NUL stands: a field of 8 holding "AB" and zeros
        // returns 2 bytes and moves the cursor by 8.
        const QByteArray raw = bytes(width);
        const int nul = raw.indexOf('\0');
        return nul < 0 ? raw : raw.left(nul);
    }
    // A sub-reader over the next n bytes; this reader moves past them.
    ByteReader sub(qint64 n)
    {
        require(n);
        // The sub-reader counts its positions from 0 and cannot read past n, so a damaged inner
        // record cannot run into the data after it.
        ByteReader r(m_data + m_pos, n);
        m_pos += n;
        return r;
    }

private:
    void require(qint64 n) const
    {
        // Compared with what is left instead of adding n to the position, which could overflow for
        // a huge n.
        if (n < 0 || n > remaining())
            throw SplitOffParseFailed(n, remaining());
    }
    template<typename T>
    static T fromLittle(T v)
    {
        if constexpr (std::is_integral<T>::value) {
            return qFromLittleEndian(v);
        } else {
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
            char b[sizeof(T)];
            std::memcpy(b, &v, sizeof(T));
            std::reverse(b, b + sizeof(T));
            std::memcpy(&v, b, sizeof(T));
#endif
            return v;
        }
    }

    const char *m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_pos = 0;
};

// Appending little-endian writer.
class ByteWriter
{
public:
    ByteWriter() = default;
    // The target is not owned and must outlive the writer. Output goes after what it already
    // holds, and size() counts those earlier bytes too.
    explicit ByteWriter(QByteArray *target) : m_ext(target) {}

    QByteArray &buffer() { return m_ext ? *m_ext : m_own; }
    const QByteArray &data() const { return m_ext ? *m_ext : m_own; }
    qint64 size() const { return data().size(); }

    template<typename T>
    ByteWriter &write(T v)
    {
        static_assert(std::is_integral<T>::value || std::is_floating_point<T>::value, "plain numbers only");
        char b[sizeof(T)];
        if constexpr (std::is_integral<T>::value) {
            qToLittleEndian(v, b);
        } else {
            std::memcpy(b, &v, sizeof(T));
        }
        buffer().append(b, sizeof(T));
        return *this;
    }
    template<typename T>
    ByteWriter &writeBig(T v)
    {
        char b[sizeof(T)];
        qToBigEndian(v, b);
        buffer().append(b, sizeof(T));
        return *this;
    }
    ByteWriter &u8(quint8 v) { return write(v); }
    ByteWriter &u16(quint16 v) { return write(v); }
    ByteWriter &u32(quint32 v) { return write(v); }
    ByteWriter &i16(qint16 v) { return write(v); }
    ByteWriter &i32(qint32 v) { return write(v); }
    ByteWriter &f32(float v) { return write(v); }
    ByteWriter &bytes(const QByteArray &b) { buffer().append(b); return *this; }
    ByteWriter &zeros(qint64 n) { buffer().append(QByteArray(static_cast<int>(n), '\0')); return *this; }
    // A fixed-width text field that always keeps a terminating NUL: at most
    // width - 1 bytes of text, the rest zero.
    ByteWriter &fixedText(const QByteArray &text, qint64 width)
    {
        if (width <= 0)
            return *this;
        // With width 8, a text of 10 bytes gives 7 bytes and one NUL, and a text of 3 bytes gives
        // 3 bytes and five NULs.
        QByteArray field = text.left(static_cast<int>(width - 1));
        field.append(QByteArray(static_cast<int>(width - field.size()), '\0'));
        buffer().append(field);
        return *this;
    }

private:
    QByteArray *m_ext = nullptr;
    QByteArray m_own;
};

} // namespace Pxa
