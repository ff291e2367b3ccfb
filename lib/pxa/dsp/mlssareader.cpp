#include "pxa/dsp/mlssareader.h"

#include "pxa/core/exception.h"
#include "pxa/dsp/spkreader.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pxa {

namespace {

float mlssaFloatAt(const char *p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

MlssaReader::MlssaReader(const QString &path) : m_file(std::make_unique<QFile>(path))
{
    if (!m_file->open(QIODevice::ReadOnly))
        throw MlssaReadError(QStringLiteral("Could not open %1.").arg(path).toStdString());
    // A header cut short reads its missing bytes as zeros, which the checks
    // below refuse.
    char header[headerSize] = {};
    m_file->read(header, headerSize);
    if (qFromLittleEndian<qint32>(header) != identificationTag)
        throw MlssaReadError("Wrong IdentificationTag.");
    const float resolution = mlssaFloatAt(header + 4);
    const qint32 count = qFromLittleEndian<qint32>(header + 8);
    if (!std::isfinite(resolution) || !(resolution > 0.0f) || count < 2
        || quint32(count) > SpkReader::maxPointCount)
        throw MlssaReadError("Failed to read MLSSA FRQ header.");
    const qint64 span = 2000 * qint64(count) - 2000;
    const float rate = float(span) * resolution;
    m_grid = SpectrumGrid::withPoints(double(rate), quint32(count));
}

MlssaReader::~MlssaReader() = default;

arma::cx_fvec MlssaReader::readData()
{
    const qint64 n = m_grid.pointCount;
    // Only the bytes that are there are read; the count is capped, so the
    // values themselves are a bounded allocation.
    const qint64 available = std::max<qint64>(0, m_file->size() - headerSize);
    const qint64 wanted = std::min<qint64>(8 * n, available);
    m_file->seek(headerSize);
    const QByteArray bytes = m_file->read(wanted);
    arma::cx_fvec out(arma::uword(n), arma::fill::zeros);
    const qint64 floats = bytes.size() / 4;
    for (qint64 i = 0; i < floats; ++i) {
        const float v = mlssaFloatAt(bytes.constData() + 4 * i) * 0.001f;
        std::complex<float> &z = out[arma::uword(i / 2)];
        if (i % 2 == 0)
            z.real(v);
        else
            z.imag(v);
    }
    return out;
}

} // namespace Pxa
