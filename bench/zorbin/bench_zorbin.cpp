#include <benchmark/benchmark.h>

#include <QByteArray>
#include <memory>

#include "pxa/core/crc16.h"
#include "pxa/image/binarymapperbase.h"
#include "imageanchor.h"
#include "pxa/image/genericbinaryfile.h"
#include "pxa/zorbin/zorbinaddressschemer.h"
#include "pxa/zorbin/zorbindeviceblock.h"
#include "pxa/zorbin/zorbinpresetbinaryfilemapper.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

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
    m.filters = 3;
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

Pxa::PresetDescription *description6500()
{
    static Pxa::PresetDescription *d = [] {
        auto *desc = new Pxa::PresetDescription;
        Pxa::PresetDescriptionReader reader;
        reader.readBaseFile(QStringLiteral(":/fax/system_base.fax"));
        reader.readFile(QStringLiteral(":/fax/dsp.fax"), desc);
        return desc;
    }();
    return d;
}

// The largest 6500 preset: 8 inputs with 20 EQs, 6 outputs with 20 EQs, an
// active crossover filter and FIR taps up to the image's 65535 in all.
std::unique_ptr<Pxa::DPreset> maximalPreset()
{
    // The writer notes every child it has no field for; keep the report clean.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    auto p = std::make_unique<Pxa::DPreset>(description6500());
    p->setPresetTypeId(6500);
    const Pxa::TIAddr device{"device"};
    p->setChildCount(device, "input", 8);
    p->setChildCount(device, "output", 6);
    p->setChildCount(device, "hardwareoutput", 6);
    for (Pxa::TreeItem *in : p->deviceItem()->children("input"))
        for (int k = 0; k < 20; ++k)
            in->addChild("eq")->setChildValue("active", true);
    int o = 0;
    for (Pxa::TreeItem *out : p->deviceItem()->children("output")) {
        for (int k = 0; k < 20; ++k)
            out->addChild("eq")->setChildValue("active", true);
        Pxa::TreeItem *f = out->addChild("filter");
        f->setChildValue("active", true);
        f->setChildValue("order", QString("8"));
        FloatVector taps(o < 3 ? 10923 : 10922);
        for (int i = 0; i < taps.size(); ++i)
            taps[i] = float(i % 101) * 0.001f;
        out->setChildValue("fir", QVariant::fromValue(taps));
        ++o;
    }
    return p;
}

// Both directions beside their anchor: memcpy + CRC over the image's bytes.
void BM_ZorBinPresetToImageMaximal(benchmark::State &state)
{
    const auto preset = maximalPreset();
    ZorBin::PresetBinaryFileMapper mapper(description6500());
    const QByteArray image = mapper.writeImage(*preset);
    HalcyraBench::runAgainstAnchor(state, image,
                                   [&] { benchmark::DoNotOptimize(mapper.writeImage(*preset).constData()); });
}
BENCHMARK(BM_ZorBinPresetToImageMaximal)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ZorBinImageToPresetMaximal(benchmark::State &state)
{
    ZorBin::PresetBinaryFileMapper mapper(description6500());
    const QByteArray image = mapper.writeImage(*maximalPreset());
    HalcyraBench::runAgainstAnchor(state, image, [&] {
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        benchmark::DoNotOptimize(back.get());
    });
}
BENCHMARK(BM_ZorBinImageToPresetMaximal)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
