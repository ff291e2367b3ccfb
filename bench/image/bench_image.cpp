#include <benchmark/benchmark.h>

#include <QByteArray>

#include "core/crc16.h"
#include "image/binarymapperbase.h"
#include "image/genericbinaryfile.h"
#include "image/zorbinaddressschemer.h"
#include "image/zorbindeviceblock.h"

namespace {

// CRC-16/CCITT-FALSE over an image of the given size, as the writer stores it.
void BM_ImageCrcThroughput(benchmark::State &state)
{
    QByteArray bytes(int(state.range(0)), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + 7);
    Pxa::GenericBinaryFile image(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.computeCrc(quint32(bytes.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImageCrcThroughput)->Arg(4096)->Arg(1 << 20);

// Layout and address fill of a maximal ZorBin image (8 inputs, 6 outputs,
// 6 hardware outputs, 65535 FIR taps in all).
void BM_ZorBinLayoutMaximal(benchmark::State &state)
{
    ZorBin::AddressSchemer::Maxima m;
    m.eqIn = 20;
    m.filt = 3;
    m.peak = 2;
    m.rms = 2;
    const QVector<int> taps{10923, 10923, 10923, 10922, 10922, 10922};
    for (auto _ : state) {
        const ZorBin::AddressSchemer s(m, 8, 6, 6, taps);
        Pxa::ExtendedBinaryFile<ZorBin::AddressSchemer, ZorBin::DeviceBlock> image(s.imageSize());
        image.fileBlock().writeLayout(s);
        image.deviceBlock().writeLayout(s);
        benchmark::DoNotOptimize(image.bytes().constData());
    }
}
BENCHMARK(BM_ZorBinLayoutMaximal);

// Scrambling the FIR words of one output.
void BM_FirScramble(benchmark::State &state)
{
    QVector<quint32> words(int(state.range(0)), 0x3f800000u);
    for (auto _ : state) {
        Pxa::BinaryMapperBase::scrambleWords(words, 0x4B2D7C19u);
        benchmark::DoNotOptimize(words.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FirScramble)->Arg(65535);

} // namespace

BENCHMARK_MAIN();
