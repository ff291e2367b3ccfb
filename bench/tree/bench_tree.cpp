#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "benchmain.h"

// Reading the configuration files and building default trees is measured in
// bench/fax; this benchmark covers the address operations only.

// Parses and prints a typical parameter address.
static void BM_AddressParseAndPrint(benchmark::State &state)
{
    const QString text = QStringLiteral("/device/output[3]/eq[7]/frequency");
    for (auto _ : state) {
        const Pxa::TIAddr a = Pxa::TIAddr::fromString(text);
        benchmark::DoNotOptimize(a.toString());
    }
}
BENCHMARK(BM_AddressParseAndPrint);

// Matches an address against a list of wildcard patterns.
static void BM_PatternListMatch(benchmark::State &state)
{
    const Pxa::TIBA patterns = Pxa::parseAddressPatterns(
        "/device/input[*]/eq[*]/gain, /device/output[*]/eq[*]/gain, /device/output[*]/gain");
    const Pxa::TIAddr address = Pxa::TIAddr::fromString("/device/output[3]/eq[7]/gain");
    for (auto _ : state)
        benchmark::DoNotOptimize(patterns.matches(address));
}
BENCHMARK(BM_PatternListMatch);

HALCYRA_BENCH_MAIN()
