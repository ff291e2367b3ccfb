#include "pxl/beam/boundeduncompress.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

#include "pxl/beam/beamerrors.h"

namespace Pxl {

namespace {

// Where an output buffer with an unknown or too small stated length starts.
constexpr qint64 boundedUncompressFirstChunk = 64 * 1024;

class BoundedInflateStream
{
public:
    BoundedInflateStream()
    {
        if (inflateInit(&m_stream) != Z_OK)
            throw BeamBlobUnreadable(QStringLiteral("zlib cannot be initialised"));
    }
    ~BoundedInflateStream() { inflateEnd(&m_stream); }
    BoundedInflateStream(const BoundedInflateStream &) = delete;
    BoundedInflateStream &operator=(const BoundedInflateStream &) = delete;

    z_stream *operator->() { return &m_stream; }
    z_stream *get() { return &m_stream; }

private:
    z_stream m_stream{};
};

} // namespace

QByteArray boundedUncompress(const QByteArray &data, int cap)
{
    if (data.size() < 5)
        throw BeamBlobUnreadable(QStringLiteral("compressed data of %1 bytes is too short").arg(data.size()));
    const quint32 stated = qFromBigEndian<quint32>(data.constData());
    if (stated > quint32(cap)) {
        throw BeamBlobUnreadable(
            QStringLiteral("uncompressed length %1 exceeds the limit of %2 bytes").arg(stated).arg(cap));
    }

    QByteArray out;
    out.resize(int(std::max<qint64>(std::min<qint64>(stated, cap), std::min<qint64>(boundedUncompressFirstChunk, cap))));
    BoundedInflateStream stream;
    stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData() + 4));
    stream->avail_in = uInt(data.size() - 4);
    qint64 produced = 0;
    for (;;) {
        stream->next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        stream->avail_out = uInt(out.size() - produced);
        const int status = inflate(stream.get(), Z_NO_FLUSH);
        produced = out.size() - stream->avail_out;
        if (status == Z_STREAM_END)
            break;
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
            const char *message = stream->msg ? stream->msg : "damaged zlib stream";
            throw BeamBlobUnreadable(QStringLiteral("compressed data is damaged: %1").arg(QString::fromLatin1(message)));
        }
        if (stream->avail_out > 0) {
            // No progress with room left: the input ended before the stream did.
            if (stream->avail_in == 0)
                throw BeamBlobUnreadable(QStringLiteral("compressed data ends before its stream"));
            continue;
        }
        if (out.size() >= cap) {
            // Full at the limit: only the end of the stream may follow.
            char probe = 0;
            stream->next_out = reinterpret_cast<Bytef *>(&probe);
            stream->avail_out = 1;
            if (inflate(stream.get(), Z_NO_FLUSH) == Z_STREAM_END && stream->avail_out == 1)
                break;
            throw BeamBlobUnreadable(
                QStringLiteral("uncompressed data exceeds the limit of %1 bytes").arg(cap));
        }
        out.resize(int(std::min<qint64>(qint64(out.size()) * 2, cap)));
    }
    out.resize(int(produced));
    return out;
}

} // namespace Pxl
