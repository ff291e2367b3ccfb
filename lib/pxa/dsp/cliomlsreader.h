#pragma once

#include "pxa/dsp/frequencygrid.h"

#include <QString>

#include <armadillo>
#include <memory>

class QFile;

namespace Pxa {

// Reads CLIO MLS files (.mls). The header's impulse length S (32 bits at 808,
// even, at least 16) and sampling rate (16 bits at 812, at least 32000 Hz)
// give N = S / 2 + 1 points; the real parts follow at 956 + 8 S, the imaginary
// parts 4 N - 8 bytes after them, and 4 N - 8 bytes follow those. The file is
// untrusted: N is at most the SPK reader's 10,000,000 points, and the file must
// hold every block before anything is allocated. Failures throw
// ClioMlsReadError.
class ClioMlsReader
{
public:
    // Opens the file and reads its header at once.
    explicit ClioMlsReader(const QString &path);
    ~ClioMlsReader();

    ClioMlsReader(const ClioMlsReader &) = delete;
    ClioMlsReader &operator=(const ClioMlsReader &) = delete;

    const SpectrumGrid &grid() const { return m_grid; }
    arma::cx_fvec readData();

    // Where the blocks of a file with N points lie, and how long it must be.
    static qint64 realPartsOffset(qint64 pointCount) { return 940 + 16 * pointCount; }
    static qint64 imaginaryPartsOffset(qint64 pointCount) { return realPartsOffset(pointCount) + 8 * pointCount - 8; }
    static qint64 requiredSize(qint64 pointCount) { return imaginaryPartsOffset(pointCount) + 8 * pointCount - 8; }

private:
    std::unique_ptr<QFile> m_file;
    SpectrumGrid m_grid{-1.0, 8193u, M_PI * -1.0 / 8192.0, 0.0};
};

} // namespace Pxa
