#pragma once

#include "pxa/dsp/frequencygrid.h"

#include <QString>

#include <armadillo>
#include <memory>

class QFile;

namespace Pxa {

// Reads MLSSA frequency-domain files (.frq): a 12-byte header (identification
// tag -17186, resolution in kHz as a float, point count N) followed by N pairs
// of single-precision floats (real, imaginary), each value scaled by 0.001.
// The sample rate is (2000 N - 2000) times the resolution, in single
// precision. The file is untrusted: the resolution must be a finite positive
// number and N at most the SPK reader's 10,000,000 points. Data that ends
// early reads as zeros. Failures throw MlssaReadError.
class MlssaReader
{
public:
    static constexpr qint32 identificationTag = -17186;
    static constexpr qint64 headerSize = 12;

    // Opens the file and reads its header at once.
    explicit MlssaReader(const QString &path);
    ~MlssaReader();

    MlssaReader(const MlssaReader &) = delete;
    MlssaReader &operator=(const MlssaReader &) = delete;

    const SpectrumGrid &grid() const { return m_grid; }
    // N complex values; values missing at the end of the file are 0.
    arma::cx_fvec readData();

private:
    std::unique_ptr<QFile> m_file;
    SpectrumGrid m_grid{-1.0, 8193u, M_PI * -1.0 / 8192.0, 0.0};
};

} // namespace Pxa
