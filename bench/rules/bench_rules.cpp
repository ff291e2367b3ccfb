#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMap>
#include <QSharedPointer>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/preset/presetcontext.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/registry/dcruniversal.h"

// The developer rules on the largest preset of type 6500: every list of
// outputs, inputs, filters, eqs and locks at the schema's maximum count.

namespace {

Pxl::DCRUniversal &registry()
{
    static Pxl::DCRUniversal instance(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    return instance;
}

// Measured delays for the measurement ids the outputs use.
class BenchContext : public Pxa::PresetContext
{
public:
    QVariant value(const Pxa::TIAddr &address) const override
    {
        if (address.size() == 2 && address.at(1).tag == QLatin1String("measurement-delay")
            && address.at(1).index >= 0 && address.at(1).index < 8)
            return 1.0 + address.at(1).index;
        return QVariant();
    }
    bool accepts(const Pxa::TIAddr &address) const override { return value(address).isValid(); }
};

std::unique_ptr<Pxa::DPreset> maximalPreset()
{
    std::unique_ptr<Pxa::DPreset> preset(registry().createPreset(6500));
    preset->setContext(QSharedPointer<BenchContext>::create());
    const Pxa::PresetDescription *d = preset->description();
    const Pxa::TIAddr device{"device"};
    for (const char *tag : {"input", "output", "hardwareoutput", "xover-lock", "stereo-link"})
        preset->setChildCount(device, tag, d->maxChildCount("device", tag));
    for (const char *tag : {"input", "output"}) {
        for (int i = 0; i < preset->childCount(device, tag); ++i) {
            const Pxa::TIAddr parent = device.child(tag, i);
            for (const char *childTag : {"eq", "filter"}) {
                const int n = d->maxChildCount(tag, childTag);
                if (n > 0)
                    preset->setChildCount(parent, childTag, n);
            }
        }
    }
    const int outputs = preset->childCount(device, "output");
    for (int i = 0; i < outputs; ++i) {
        const Pxa::TIAddr fir{device, "output", i, "crossover-fir"};
        preset->setChildCount(fir, "eq", d->maxChildCount("crossover-fir", "eq"));
    }
    return preset;
}

// Items written in turn, with two values each, so that every call changes one.
struct Write
{
    Pxa::TIAddr address;
    QVariant a;
    QVariant b;
};

QList<Write> writes()
{
    return {
        {Pxa::TIAddr{"device", "output", 2, "eq", 7, "gain"}, 3.0, -3.0},
        {Pxa::TIAddr{"device", "output", 1, "filter", 1, "order"}, 5, 2},
        {Pxa::TIAddr{"device", "output", 3, "crossover-fir", "taps"}, 1024, 512},
        {Pxa::TIAddr{"device", "output", 0, "crossover-fir", "characteristic", 0}, 3, 1},
        {Pxa::TIAddr{"device", "output", 4, "iirs-configurable"}, false, true},
        {Pxa::TIAddr{"device", "output", 5, "pre-fir-delay"}, 40, 0},
        {Pxa::TIAddr{"device", "xover-type"}, 2, 4},
    };
}

} // namespace

// One write through the rules, cycling over items of several kinds (an eq
// gain, a filter order, FIR taps, a characteristic, an output flag, a partial
// delay and the crossover type).
static void BM_SetValueThroughRules_Maximal6500(benchmark::State &state)
{
    std::unique_ptr<Pxa::DPreset> preset = maximalPreset();
    const QList<Write> list = writes();
    int i = 0;
    for (auto _ : state) {
        const Write &w = list.at(i % list.size());
        const bool second = (i / list.size()) % 2 == 1;
        benchmark::DoNotOptimize(preset->setValue(w.address, second ? w.b : w.a));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetValueThroughRules_Maximal6500)->Unit(benchmark::kMicrosecond);

// The most frequent write: one eq gain, which no rule but the locks looks at.
static void BM_SetValueThroughRules_EqGain_Maximal6500(benchmark::State &state)
{
    std::unique_ptr<Pxa::DPreset> preset = maximalPreset();
    const Pxa::TIAddr gain{"device", "output", 2, "eq", 7, "gain"};
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(preset->setValue(gain, flip ? 3.0 : -3.0));
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetValueThroughRules_EqGain_Maximal6500)->Unit(benchmark::kMicrosecond);

// The full error list of the largest preset.
static void BM_PresetErrors_Maximal6500(benchmark::State &state)
{
    std::unique_ptr<Pxa::DPreset> preset = maximalPreset();
    int records = 0;
    for (auto _ : state) {
        const QList<Pxa::PresetError> errors = preset->presetErrors();
        records = errors.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
}
BENCHMARK(BM_PresetErrors_Maximal6500)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
