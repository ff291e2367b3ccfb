#include "pxa/dsp/cliomlsreader.h"

#include "pxa/core/exception.h"
#include "pxa/dsp/spkreader.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <ios>

namespace Pxa {

namespace {

const char clioMlsDataError[] = "Failed to read CLIO MLS data.";

constexpr qint64 clioMlsBlockOffset = 797;
constexpr qint64 clioMlsBlockSize = 19;
constexpr qint64 clioMlsHeaderEnd = clioMlsBlockOffset + clioMlsBlockSize + 140;

ClioMlsReadError clioMlsHeaderError(const QString &reason)
{
    return ClioMlsReadError(QStringLiteral("Failed to read CLIO MLS header: %1").arg(reason).toStdString());
}

void readClioMlsFloats(QFile &file, qint64 offset, qint64 count, arma::fvec &out)
{
    out.set_size(arma::uword(count));
    if (!file.seek(offset))
        throw ClioMlsReadError(clioMlsDataError);
    const QByteArray bytes = file.read(4 * count);
    if (bytes.size() != 4 * count)
        throw ClioMlsReadError(clioMlsDataError);
    for (qint64 i = 0; i < count; ++i) {
        const quint32 bits = qFromLittleEndian<quint32>(bytes.constData() + 4 * i);
        std::memcpy(&out[arma::uword(i)], &bits, 4);
    }
}

} // namespace

ClioMlsReader::ClioMlsReader(const QString &path) : m_file(std::make_unique<QFile>(path))
{
    if (!m_file->open(QIODevice::ReadOnly))
        throw ClioMlsReadError(QStringLiteral("Could not open %1.").arg(path).toStdString());
    char block[clioMlsBlockSize] = {};
    const qint64 size = m_file->size();
    if (m_file->seek(clioMlsBlockOffset))
        m_file->read(block, clioMlsBlockSize);
    const quint32 length = qFromLittleEndian<quint32>(block + 11);
    const quint16 rate = qFromLittleEndian<quint16>(block + 15);
    if (rate < 32000)
        throw clioMlsHeaderError(QStringLiteral("%1 is not a valid sampling rate").arg(rate));
    if (length < 16 || length % 2 || quint64(length / 2) + 1 > SpkReader::maxPointCount)
        throw clioMlsHeaderError(QStringLiteral("%1 is not a valid size").arg(length));
    // The state a stream would be left in: the block cut short fails the
    // read (end of file and failure), a short skip after it ends the file.
    std::ios::iostate state = std::ios::goodbit;
    if (size < clioMlsBlockOffset + clioMlsBlockSize)
        state = std::ios::eofbit | std::ios::failbit;
    else if (size < clioMlsHeaderEnd)
        state = std::ios::eofbit;
    if (state != std::ios::goodbit)
        throw clioMlsHeaderError(QStringLiteral("file readstate = %1").arg(int(state)));
    m_grid = SpectrumGrid::withPoints(double(rate), length / 2 + 1);
}

ClioMlsReader::~ClioMlsReader() = default;

arma::cx_fvec ClioMlsReader::readData()
{
    const qint64 n = m_grid.pointCount;
    if (m_file->size() < requiredSize(n))
        throw ClioMlsReadError(clioMlsDataError);
    arma::fvec re;
    arma::fvec im;
    readClioMlsFloats(*m_file, realPartsOffset(n), n, re);
    readClioMlsFloats(*m_file, imaginaryPartsOffset(n), n, im);
    return arma::cx_fvec(re, im);
}

} // namespace Pxa
