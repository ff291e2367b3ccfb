/*
 * Times the parsing of two binary payloads held in memory, a monitoring message and a short preset
 * record. Each benchmark builds its payload before the timed loop, so only parsing and reading are
 * measured.
 */
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtEndian>

#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/request/activepresetrecord.h"

namespace {

// A monitoring payload as a four-output amplifier sends it: speaker summary,
// output records, input and system status, eight inputs and four outputs.
QByteArray amplifierPayload()
{
    QByteArray p = QByteArray::fromHex("01080404" "0210" "0400" "0614" "0720");
    // The block sizes 16, 20 and 32 match the bytes 0x10, 0x14 and 0x20 in the header above, so
    // change them together.
    p += QByteArray(16 + 20 + 32, '\x01');
    for (int i = 0; i < 12; ++i) {
        char f[4];
        // Fixes the byte order, so the payload is the same on every host.
        qToLittleEndian(0.5f, f);
        p.append(f, 4);
    }
    p += QByteArray(12 * 4, '\x02');
    return p;
}

void BM_MonitoringParseAndReadAll(benchmark::State &state)
{
    const QByteArray payload = amplifierPayload();
    for (auto _ : state) {
        const Pxa::MonitoringData m(payload);
        double sum = 0;
        for (float f : m.firstValues())
            sum += f;
        for (float f : m.secondValues())
            sum += f;
        for (int i = 0; i < 4; ++i)
            sum += m.outputRecord(i).size() + m.block7Byte(i) + m.block7Word8(i) + m.block7Flag(6 + i);
        sum += m.block2Float4() + m.block6Status(0) + m.block6Byte(0);
        // Using the sum keeps the compiler from dropping the reads above.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MonitoringParseAndReadAll);

void BM_ActivePresetRecordParse(benchmark::State &state)
{
    const QByteArray payload = QByteArray::fromHex("000C05090203");
    for (auto _ : state) {
        // A fresh record per iteration keeps earlier results out of the parse.
        Pxa::ActivePresetRecord r;
        benchmark::DoNotOptimize(Pxa::ActivePresetRecord::parse(payload, r));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ActivePresetRecordParse);

} // namespace

BENCHMARK_MAIN();
