#pragma once

#include "pxa/dsp/frequencygrid.h"

#include <QString>

#include <armadillo>
#include <cstdint>
#include <memory>

class QFile;

namespace Pxa {

// Reads CLIO Pocket impulse files (.crp): a 23-byte record at 824 (impulse
// length S, sampling rate, window kind, window start and end), then S
// single-precision samples at 1110. The samples are gated by the stored window
// (kind 0: the gate alone; kind 1: a half-Hann fall from the largest sample to
// the window end) and transformed into N = S / 2 + 1 bins. The file is
// untrusted: N is at most the SPK reader's 10,000,000 points, the window must
// lie inside the impulse, and the file must hold every sample before anything
// is allocated. Failures throw ClioCrpReadError.
class ClioCrpReader
{
public:
    static constexpr qint64 recordOffset = 824;
    static constexpr qint64 recordSize = 23;
    static constexpr qint64 samplesOffset = recordOffset + recordSize + 263;

    // The header record as stored.
    struct Record
    {
        quint32 length = 0;
        quint32 sampleRate = 0;
        quint8 windowKind = 0;
        quint32 windowStart = 0;
        quint32 windowEnd = 0;
    };

    // Opens the file and reads its header at once.
    explicit ClioCrpReader(const QString &path);
    ~ClioCrpReader();

    ClioCrpReader(const ClioCrpReader &) = delete;
    ClioCrpReader &operator=(const ClioCrpReader &) = delete;

    SpectrumGrid grid() const;
    const Record &record() const { return m_record; }
    // The windowed impulse's spectrum, N bins.
    arma::cx_fvec readData();

    // The window of the record for the given samples (S values).
    static arma::fvec window(const Record &record, const arma::fvec &samples);

private:
    std::unique_ptr<QFile> m_file;
    Record m_record;
};

} // namespace Pxa
