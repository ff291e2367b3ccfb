// Reads arbitrary bytes as an MLSSA, a CLIO MLS and a CLIO Pocket file in
// turn: each reader's header, then its data. Input: the file's bytes, written
// to a temporary file per run, since the readers open files by path.
#include <QDir>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/dsp/cliocrpreader.h"
#include "pxa/dsp/cliomlsreader.h"
#include "pxa/dsp/mlssareader.h"

namespace {

// The data of a header that claims more points is not read: an MLSSA file
// reads missing points as zeros, so a 12-byte file claiming the readers'
// limit of ten million points would allocate and fill 80 MB on every run
// (the limit itself is tested by the readers' tests). Real files hold a few
// thousand points.
constexpr uint32_t pointCap = 1u << 16;

template<typename Reader, typename Error>
void fuzzMeasurementReader(const QString &path, volatile float &sink)
{
    try {
        Reader reader(path);
        sink = sink + float(reader.grid().angularStep);
        if (reader.grid().pointCount > pointCap)
            return;
        const arma::cx_fvec values = reader.readData();
        if (!values.is_empty())
            sink = sink + values[values.n_elem - 1].real();
    } catch (const Error &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fuzz_measurementreaders_XXXXXX"));
    if (!file.open())
        return 0;
    if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size) || !file.flush())
        return 0;
    file.close();
    volatile float sink = 0.0f;
    fuzzMeasurementReader<Pxa::MlssaReader, Pxa::MlssaReadError>(file.fileName(), sink);
    fuzzMeasurementReader<Pxa::ClioMlsReader, Pxa::ClioMlsReadError>(file.fileName(), sink);
    fuzzMeasurementReader<Pxa::ClioCrpReader, Pxa::ClioCrpReadError>(file.fileName(), sink);
    return 0;
}
