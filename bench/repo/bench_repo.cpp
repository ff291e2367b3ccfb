#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxl/registry/dcruniversal.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

Pxl::DCRUniversal &registry()
{
    static Pxl::DCRUniversal instance(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    return instance;
}

// The largest tree of the type: every input and output at its maximum count
// and every child list below them at its maximum.
std::unique_ptr<Pxa::DPreset> largestPreset(int pti)
{
    std::unique_ptr<Pxa::DPreset> preset(registry().createPreset(pti));
    const Pxa::PresetDescription *d = preset->description();
    const Pxa::TIAddr device = Pxa::TIAddr::fromString("/device");
    for (const char *tag : {"input", "output"}) {
        const int n = d->maxChildCount("device", tag);
        if (n > 0)
            preset->setChildCount(device, tag, qMin(n, 64));
    }
    for (const char *tag : {"input", "output"}) {
        for (int i = 0; i < preset->childCount(device, tag); ++i) {
            const Pxa::TIAddr parent = device.child(tag, i);
            for (const char *childTag : {"eq", "filter"}) {
                const int n = d->maxChildCount(tag, childTag);
                if (n > preset->childCount(parent, childTag))
                    preset->setChildCount(parent, childTag, qMin(n, 64));
            }
        }
    }
    return preset;
}


void BM_RegistryStartUp(benchmark::State &state)
{
    for (auto _ : state) {
        Pxl::DCRUniversal repo(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
        benchmark::DoNotOptimize(repo.presetDescriptionForPti(6500));
    }
}
BENCHMARK(BM_RegistryStartUp)->Unit(benchmark::kMillisecond);

void BM_CreateDefaultPreset(benchmark::State &state)
{
    const int pti = int(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<Pxa::DPreset> preset(registry().createPreset(pti));
        benchmark::DoNotOptimize(preset.get());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_CreateDefaultPreset)->Arg(6500)->Arg(6501)->Arg(4000)->Arg(251)->Unit(benchmark::kMicrosecond);

void BM_CloneLargestPreset(benchmark::State &state)
{
    std::unique_ptr<Pxa::DPreset> preset = largestPreset(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<Pxa::DPreset> copy(preset->clone());
        benchmark::DoNotOptimize(copy.get());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_CloneLargestPreset)->Arg(6500)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_CopyFromLargestPreset(benchmark::State &state)
{
    std::unique_ptr<Pxa::DPreset> source = largestPreset(int(state.range(0)));
    std::unique_ptr<Pxa::DPreset> target(registry().createPreset(int(state.range(0))));
    for (auto _ : state) {
        target->copyFrom(*source, true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_CopyFromLargestPreset)->Arg(6500)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_XmlWriteReadLargestPreset(benchmark::State &state)
{
    std::unique_ptr<Pxa::DPreset> preset = largestPreset(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray xml = Pxa::presetToXmlBytes(preset.get());
        QBuffer buffer(&xml);
        std::unique_ptr<Pxa::DPreset> read(Pxa::readPresetXml(&buffer, &registry()));
        benchmark::DoNotOptimize(read.get());
        bytes += xml.size();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_XmlWriteReadLargestPreset)->Arg(6500)->Arg(6401)->Arg(6501)->Arg(4000)->Arg(251)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
