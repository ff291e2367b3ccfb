#include "pxa/dsp/spkreader.h"

#include "pxa/core/exception.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Pxa {

namespace {

const char spkHeaderError[] = "Could not read spk header.";
const char spkChannelError[] = "Could not read channel.";

// Reads exactly count bytes into a buffer that grows in blocks as the bytes
// arrive, so that a count claimed by a short file allocates no more than
// about twice what the file holds. False when the stream ends first.
bool readGrowing(std::istream &in, uint64_t count, std::vector<char> &out)
{
    out.clear();
    uint64_t block = std::min<uint64_t>(count, 64 * 1024);
    while (out.size() < count) {
        const uint64_t n = std::min<uint64_t>(block, count - out.size());
        const size_t at = out.size();
        out.resize(at + size_t(n));
        in.read(out.data() + at, std::streamsize(n));
        if (uint64_t(in.gcount()) != n)
            return false;
        block *= 2;
    }
    return true;
}

float floatAt(const char *p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

SpkReader::SpkReader(std::unique_ptr<std::istream> stream) : m_stream(std::move(stream))
{
    if (!m_stream)
        throw SpkReadError(spkHeaderError);
    char header[headerSize];
    m_stream->read(header, headerSize);
    if (m_stream->gcount() != headerSize || !*m_stream)
        throw SpkReadError(spkHeaderError);
    const quint32 n = qFromLittleEndian<quint32>(header);
    const quint64 rateBits = qFromLittleEndian<quint64>(header + 4);
    double rate;
    std::memcpy(&rate, &rateBits, sizeof rate);
    // A spectrum of fewer than two points has no frequency step.
    if (n < 2 || n > maxPointCount || !std::isfinite(rate) || !(rate > 0.0))
        throw SpkReadError(spkHeaderError);
    m_grid = SpectrumGrid::withPoints(rate, n);
    m_channelCount = uint8_t(header[14]);
}

arma::cx_fvec SpkReader::readChannel()
{
    const uint64_t n = m_grid.pointCount;
    std::vector<char> bytes;
    if (m_channelsRead >= m_channelCount || !*m_stream || !readGrowing(*m_stream, 8 * n, bytes))
        throw SpkReadError(spkChannelError);
    ++m_channelsRead;
    arma::cx_fvec out(n);
    const char *re = bytes.data();
    const char *im = bytes.data() + 4 * n;
    for (uint64_t i = 0; i < n; ++i)
        out[i] = std::complex<float>(floatAt(re + 4 * i), floatAt(im + 4 * i));
    return out;
}

} // namespace Pxa
