#pragma once

#include "threadtime.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cstring>
#include <ctime>

#include "pxa/core/crc16.h"

namespace HalcyraBench {

// The plain work an image conversion is measured against: copying the image's
// bytes and taking the CRC-16/CCITT-FALSE of the copy.
inline quint16 copyAndCrc(const QByteArray &image, QByteArray &copy)
{
    std::memcpy(copy.data(), image.constData(), std::size_t(image.size()));
    benchmark::ClobberMemory();
    return Pxa::Crc16CcittFalse::compute(copy);
}

// Runs a conversion and its anchor (copyAndCrc over the image) in turn in
// every iteration, each timed on its own in thread CPU time, so that both
// meet the same load. The benchmark's time is the conversion's (register with
// UseManualTime()); the counters give the anchor's time per pass
// ("anchor_us") and the ratio of the two ("x_anchor").
template<typename Convert>
void runAgainstAnchor(benchmark::State &state, const QByteArray &image, Convert &&convert)
{
    QByteArray copy(image.size(), Qt::Uninitialized);
    double conversion = 0.0;
    double anchor = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        convert();
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(copyAndCrc(image, copy));
        const double t2 = threadSeconds();
        conversion += t1 - t0;
        anchor += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    state.counters["anchor_us"] = benchmark::Counter(anchor * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["x_anchor"] = anchor > 0.0 ? conversion / anchor : 0.0;
    state.counters["image_bytes"] = double(image.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * image.size());
}

} // namespace HalcyraBench
