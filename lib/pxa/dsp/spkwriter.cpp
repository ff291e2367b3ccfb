#include "pxa/dsp/spkwriter.h"
#include "pxa/core/savefiles.h"

#include <QSaveFile>
#include <QtEndian>

#include <cstring>
#include <string>
#include <vector>

namespace Pxa {

namespace {

std::string spkWriteFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("Could not write spk file %1: %2").arg(path, reason).toStdString();
}

void checkSpkChannelCount(int channelCount)
{
    if (channelCount < 0 || channelCount > 255)
        throw SpkWriteError("Could not write spk file: " + std::to_string(channelCount)
                            + " channels do not fit the header (at most 255).");
}

void spkPutDouble(char *at, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian<quint64>(bits, at);
}

} // namespace

SpkWriter::SpkWriter(const QString &path, const SpectrumGrid &grid, int channelCount)
    : m_grid(grid), m_path(path)
{
    checkSpkChannelCount(channelCount);
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly))
        throw SpkWriteError(spkWriteFailure(path, m_file->errorString()));
    writeHeader(channelCount);
}

SpkWriter::SpkWriter(std::ostream &stream, const SpectrumGrid &grid, int channelCount)
    : m_grid(grid), m_stream(&stream)
{
    checkSpkChannelCount(channelCount);
    writeHeader(channelCount);
}

SpkWriter::~SpkWriter()
{
    if (m_file && !m_finished)
        m_file->cancelWriting();
}

void SpkWriter::put(const char *data, qint64 size)
{
    if (m_finished)
        throw SpkWriteError(spkWriteFailure(m_path, QStringLiteral("the file is already complete")));
    if (m_file) {
        if (m_file->write(data, size) != size)
            throw SpkWriteError(spkWriteFailure(m_path, m_file->errorString()));
        return;
    }
    m_stream->write(data, std::streamsize(size));
    if (!*m_stream)
        throw SpkWriteError(spkWriteFailure(QStringLiteral("(stream)"), QStringLiteral("the stream failed")));
}

void SpkWriter::writeHeader(int channelCount)
{
    char h[256] = {};
    qToLittleEndian<quint32>(m_grid.pointCount, h);
    spkPutDouble(h + 4, m_grid.sampleRate);
    h[14] = char(uint8_t(channelCount));
    h[16] = 1;
    h[27] = 1;
    h[28] = 1;
    spkPutDouble(h + 31, 1.0);
    spkPutDouble(h + 135, 100.0);
    spkPutDouble(h + 143, 100.0);
    spkPutDouble(h + 151, 1.0);
    put(h, sizeof h);
}

void SpkWriter::writeChannel(const arma::cx_fvec &values)
{
    const arma::uword n = m_grid.pointCount;
    if (values.n_elem != n)
        throw SpkWriteError("Could not write spk channel: " + std::to_string(values.n_elem)
                            + " values for a grid of " + std::to_string(n) + " points.");
    std::vector<char> bytes(size_t(8 * n));
    for (arma::uword i = 0; i < n; ++i) {
        float re = values[i].real(), im = values[i].imag();
        quint32 a, b;
        std::memcpy(&a, &re, 4);
        std::memcpy(&b, &im, 4);
        qToLittleEndian<quint32>(a, bytes.data() + 4 * i);
        qToLittleEndian<quint32>(b, bytes.data() + 4 * (n + i));
    }
    put(bytes.data(), qint64(bytes.size()));
}

void SpkWriter::finish()
{
    if (m_finished)
        return;
    if (m_file) {
        QString reason;
        if (!commitSaveFile(*m_file, &reason))
            throw SpkWriteError(spkWriteFailure(m_path, reason));
    } else {
        m_stream->flush();
        if (!*m_stream)
            throw SpkWriteError(spkWriteFailure(QStringLiteral("(stream)"), QStringLiteral("the stream failed")));
    }
    m_finished = true;
}

} // namespace Pxa
