#pragma once

// Measurement files of the external measurement systems written byte by byte
// as their layouts lie on disk: MLSSA .frq, CLIO .mls and CLIO Pocket .crp.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <QtEndian>

#include <cstring>

namespace HalcyraTest {

inline void putLe32At(QByteArray &bytes, int at, quint32 value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

inline void putFloatAt(QByteArray &bytes, int at, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    putLe32At(bytes, at, bits);
}

// Tag, resolution in kHz, count, then the stored (real, imaginary) pairs as
// given; fewer pairs than the count make a file that ends early.
inline QByteArray frqFileBytes(qint32 tag, float resolutionKHz, qint32 count, const QVector<float> &storedValues)
{
    QByteArray bytes(12, '\0');
    putLe32At(bytes, 0, quint32(tag));
    putFloatAt(bytes, 4, resolutionKHz);
    putLe32At(bytes, 8, quint32(count));
    for (int i = 0; i < storedValues.size(); ++i)
        putFloatAt(bytes, 12 + 4 * i, storedValues[i]);
    return bytes;
}

// The length at 808 and the rate at 812; with N = length / 2 + 1 the real
// parts at 940 + 16 N, the imaginary parts 4 N - 8 bytes after them and
// 4 N - 8 bytes of padding after those. Other bytes hold the filler, so that a
// reader that looks elsewhere reads rubbish.
inline QByteArray mlsFileBytes(quint32 length, quint16 rate, const QVector<float> &re, const QVector<float> &im,
                               char filler = char(0x5a))
{
    QByteArray bytes(816, filler);
    putLe32At(bytes, 808, length);
    bytes[812] = char(rate & 0xff);
    bytes[813] = char(rate >> 8);
    const int n = re.size();
    if (n == 0)
        return bytes;
    const int realAt = 940 + 16 * n;
    const int imagAt = realAt + 8 * n - 8;
    bytes.resize(imagAt + 8 * n - 8);
    std::memset(bytes.data() + 816, filler, size_t(bytes.size() - 816));
    for (int i = 0; i < n; ++i) {
        putFloatAt(bytes, realAt + 4 * i, re[i]);
        putFloatAt(bytes, imagAt + 4 * i, im[i]);
    }
    return bytes;
}

// The 23-byte record at 824 (length, rate, window kind, start, end), the
// samples from 1110.
inline QByteArray crpFileBytes(quint32 length, quint32 rate, quint8 kind, quint32 start, quint32 end,
                               const QVector<float> &samples, char filler = char(0x5a))
{
    QByteArray bytes(1110, filler);
    putLe32At(bytes, 824, 0xdeadbeef);
    putLe32At(bytes, 828, length);
    putLe32At(bytes, 832, rate);
    bytes[836] = char(kind);
    putLe32At(bytes, 837, start);
    putLe32At(bytes, 841, end);
    for (int i = 0; i < samples.size(); ++i)
        putFloatAt(bytes, 1110 + 4 * i, samples[i]);
    return bytes;
}

inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace HalcyraTest
