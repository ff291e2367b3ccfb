/*
 * Reads a gated impulse response from a binary file and transforms it to a spectrum. The
 * constructor opens the file, decodes one little-endian record into m_record and throws unless its
 * rate, length and window limits pass the checks, so grid() and readData() can rely on them.
 * readData() then loads the samples, multiplies them by the weights window() builds and runs a
 * real FFT.
 */
#include "pxa/dsp/cliocrpreader.h"

#include "pxa/core/exception.h"
#include "pxa/dsp/realfftplan.h"
#include "pxa/dsp/spkreader.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <ios>

namespace Pxa {

namespace {

const char clioCrpDataError[] = "Failed to read CLIO CRP data.";

ClioCrpReadError clioCrpHeaderError(const QString &reason)
{
    return ClioCrpReadError(QStringLiteral("Failed to read CLIO CRP header: %1").arg(reason).toStdString());
}

} // namespace

ClioCrpReader::ClioCrpReader(const QString &path) : m_file(std::make_unique<QFile>(path))
{
    if (!m_file->open(QIODevice::ReadOnly))
        throw ClioCrpReadError(QStringLiteral("Could not open %1.").arg(path).toStdString());
    // Zero-filled, so a file too short for the record decodes its missing fields as 0 instead of
    // stray memory.
    char bytes[recordSize] = {};
    const qint64 size = m_file->size();
    if (m_file->seek(recordOffset))
        m_file->read(bytes, recordSize);
    m_record.length = qFromLittleEndian<quint32>(bytes + 4);
    m_record.sampleRate = qFromLittleEndian<quint32>(bytes + 8);
    m_record.windowKind = quint8(bytes[12]);
    m_record.windowStart = qFromLittleEndian<quint32>(bytes + 13);
    m_record.windowEnd = qFromLittleEndian<quint32>(bytes + 17);
    if (m_record.sampleRate < 32000)
        throw clioCrpHeaderError(QStringLiteral("%1 is not a valid sampling rate").arg(m_record.sampleRate));
    const quint32 s = m_record.length;
    if (s < 16 || s % 2 || quint64(s / 2) + 1 > SpkReader::maxPointCount)
        throw clioCrpHeaderError(QStringLiteral("%1 is not a valid size").arg(s));
    // The state a stream would be left in: the record cut short fails the
    // read (end of file and failure), a short skip after it ends the file.
    std::ios::iostate state = std::ios::goodbit;
    if (size < recordOffset + recordSize)
        state = std::ios::eofbit | std::ios::failbit;
    else if (size < samplesOffset)
        state = std::ios::eofbit;
    if (state != std::ios::goodbit)
        throw clioCrpHeaderError(QStringLiteral("file readstate = %1").arg(int(state)));
    // A gate end at or beyond the impulse keeps every sample from the start;
    // a start beyond it, or the end the half-Hann window falls to, lies
    // outside the samples.
    if (m_record.windowStart > s || (m_record.windowKind == 1 && m_record.windowEnd > s))
        throw clioCrpHeaderError(QStringLiteral("window outside the impulse"));
}

ClioCrpReader::~ClioCrpReader() = default;

SpectrumGrid ClioCrpReader::grid() const
{
    // A real transform of even length s has s / 2 + 1 distinct bins: 16 samples give 9.
    return SpectrumGrid::withPoints(double(m_record.sampleRate), m_record.length / 2 + 1);
}

arma::fvec ClioCrpReader::window(const Record &record, const arma::fvec &samples)
{
    const arma::uword s = samples.n_elem;
    const arma::uword start = std::min<arma::uword>(record.windowStart, s);
    // Clamped because the constructor lets windowEnd exceed the impulse for every kind but 1. With
    // 16 samples, start 2 and end 10, the ones left are samples 2 to 9.
    const arma::uword end = std::min<arma::uword>(record.windowEnd, s);
    arma::fvec w(s, arma::fill::ones);
    for (arma::uword i = 0; i < start; ++i)
        w[i] = 0.0f;
    for (arma::uword i = end; i < s; ++i)
        w[i] = 0.0f;
    if (record.windowKind == 0)
        return w;
    // An unknown kind passes the constructor and is refused only here, when the data is read.
    if (record.windowKind != 1) {
        const char kind = char(record.windowKind);
        throw ClioCrpReadError("Failed to read CLIO CRP: " + std::string(1, kind) + " is not supported");
    }
    arma::uword m = 0;
    // Lies below any magnitude, so even a 0 at sample 0 is taken; the strict comparison keeps the
    // first of equal peaks.
    float largest = -1.0f;
    for (arma::uword i = 0; i < s; ++i) {
        const float a = std::fabs(samples[i]);
        if (a > largest) {
            largest = a;
            m = i;
        }
    }
    // The peak is sought over the whole impulse, so one outside the gate is an error rather than
    // being ignored.
    if (m > end || m < record.windowStart)
        throw ClioCrpReadError("Auto HalfHann: Maximum outside window");
    const arma::uword l = end - m;
    // Falls from the peak to 0 at end - 1. With l = 4 the angles are 5/7, 6/7 and 7/7 of pi,
    // giving about 0.61, 0.19 and 0; the peak itself is not touched. With l of 0 or 1 the loop
    // does not run.
    for (arma::uword k = m + 1; k < end; ++k) {
        const float arg = float(M_PI * double(k - m + l) / double(2 * l - 1));
        const float sine = std::sin(arg);
        w[k] = sine * sine;
    }
    return w;
}

arma::cx_fvec ClioCrpReader::readData()
{
    const qint64 s = m_record.length;
    if (m_file->size() < samplesOffset + 4 * s || !m_file->seek(samplesOffset))
        throw ClioCrpReadError(clioCrpDataError);
    const QByteArray bytes = m_file->read(4 * s);
    if (bytes.size() != 4 * s)
        throw ClioCrpReadError(clioCrpDataError);
    arma::fvec samples(arma::uword(s), arma::fill::none);
    for (qint64 i = 0; i < s; ++i) {
        const quint32 bits = qFromLittleEndian<quint32>(bytes.constData() + 4 * i);
        // Copies the bits, already in host byte order, into the float without converting the
        // value.
        std::memcpy(&samples[arma::uword(i)], &bits, 4);
    }
    const arma::fvec w = window(m_record, samples);
    // In Armadillo % is the element-wise product, so each sample gets its own weight.
    return RealFftPlan(arma::uword(s)).forward(arma::fvec(samples % w));
}

} // namespace Pxa
