#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>

#include "pxa/crypto/crcblob.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/limits/modellimits.h"
#include "pxa/json/jsonfile.h"
#include "pxa/tree/tiaddr.h"
#include "benchmain.h"

namespace {

const QByteArray Pass("bench pass phrase");
const QByteArray Iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

QByteArray presetXml(int size)
{
    QByteArray xml("<?xml version=\"1.0\"?><configuration preset-type-id=\"4001\"><device>");
    while (xml.size() < size)
        xml.append("<eq><eqtype>1</eqtype><frequency>1000</frequency><gain>0</gain></eq>");
    xml.resize(size);
    return xml;
}

void BM_EncryptCrcBlob(benchmark::State &state)
{
    const QByteArray plain = presetXml(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Pxa::encryptCrcBlob(plain, Pass, Iv));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncryptCrcBlob)->Arg(1024)->Arg(64 * 1024);

void BM_DecryptCrcBlob(benchmark::State &state)
{
    const QByteArray blob = Pxa::encryptCrcBlob(presetXml(int(state.range(0))), Pass, Iv);
    for (auto _ : state)
        benchmark::DoNotOptimize(Pxa::decryptCrcBlob(blob, Pass, Iv));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecryptCrcBlob)->Arg(1024)->Arg(64 * 1024);

void BM_DeviceIdentityFromFourComponents(benchmark::State &state)
{
    QByteArray entry(Pxa::DeviceData::EntrySize, '\0');
    entry[0] = char(0x11);
    entry[1] = char(0x01);
    entry[27] = 4;
    entry[65] = 29;
    Pxa::DeviceData data;
    for (int i = 0; i < 4; ++i)
        data.append(entry);
    QByteArray record(50, '\0');
    record[0] = 4;
    record[1] = 50;
    record[26] = 7;
    const QVector<QByteArray> elements(4, QByteArray::fromHex("0904000000") + record);
    for (auto _ : state)
        benchmark::DoNotOptimize(Pxa::DeviceIdentity::fromDeviceData(data, elements));
}
BENCHMARK(BM_DeviceIdentityFromFourComponents);

void BM_ModelLimitsValueRangeLookup(benchmark::State &state)
{
    Pxa::ModelLimits limits;
    limits.load(QStringLiteral(":/fax/model_config.json"));
    const Pxa::DeviceIdentity identity(4, 176, {1});
    const Pxa::TIAddr address = Pxa::TIAddr::fromString(QStringLiteral("/device/input[2]/eq[3]/gain"));
    for (auto _ : state)
        benchmark::DoNotOptimize(limits.valueRange(4001, identity, address));
}
BENCHMARK(BM_ModelLimitsValueRangeLookup);

void BM_ModelLimitsLoadEmbeddedFile(benchmark::State &state)
{
    for (auto _ : state) {
        Pxa::ModelLimits limits;
        limits.load(QStringLiteral(":/fax/model_config.json"));
        benchmark::DoNotOptimize(limits);
    }
}
BENCHMARK(BM_ModelLimitsLoadEmbeddedFile);

} // namespace

HALCYRA_BENCH_MAIN()
