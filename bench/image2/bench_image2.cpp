#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtEndian>

#include "image2/geskbinaddressschemer.h"
#include "image2/geskbindeviceblock.h"
#include "device/modelrecords.h"
#include "image2/xoverpresetinfolist.h"

namespace {

// One 152-byte crossover record with four channel words.
QByteArray xoverRecord(int n)
{
    QByteArray b(152, '\0');
    b[1] = char(n & 0xFF);
    b[2] = 4;
    const QByteArray line = "line" + QByteArray::number(n % 8);
    const QByteArray component = "comp" + QByteArray::number(n % 5);
    const QByteArray preset = "preset" + QByteArray::number(n);
    b.replace(8, line.size(), line);
    b.replace(48, component.size(), component);
    b.replace(88, preset.size(), preset);
    b.append(QByteArray(16, '\x03'));
    return b;
}

// Parsing a device's crossover preset list of n records.
void BM_XoverPresetInfoListParse(benchmark::State &state)
{
    QByteArray bytes;
    for (int i = 0; i < state.range(0); ++i)
        bytes += xoverRecord(i);
    for (auto _ : state) {
        const Pxa::XoverPresetInfoList list(bytes);
        benchmark::DoNotOptimize(list.presetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XoverPresetInfoListParse)->Arg(16)->Arg(255);

// Looking up the last key of a list of n presets.
void BM_XoverPresetInfoListFind(benchmark::State &state)
{
    QByteArray bytes;
    for (int i = 0; i < state.range(0); ++i)
        bytes += xoverRecord(i);
    const Pxa::XoverPresetInfoList list(bytes);
    const int last = int(state.range(0)) - 1;
    const Pxa::XoverPresetInfoList::Key key{QStringLiteral("preset%1").arg(last), QStringLiteral("comp%1").arg(last % 5),
                                            QStringLiteral("line%1").arg(last % 8)};
    for (auto _ : state)
        benchmark::DoNotOptimize(list.findInfo(key));
}
BENCHMARK(BM_XoverPresetInfoListFind)->Arg(255);

// Model ids of four data elements, each with a resource record before its model record.
void BM_ModelIdsOfDataElements(benchmark::State &state)
{
    QByteArray element(4 + 50, '\0');
    element[0] = 5;
    element[1] = 4;
    element[4] = 4;
    element[5] = 50;
    element[30] = 0x12;
    const QVector<QByteArray> elements(4, element);
    for (auto _ : state) {
        for (int c = 0; c < 4; ++c)
            benchmark::DoNotOptimize(Pxa::modelIdOf(elements, c));
    }
}
BENCHMARK(BM_ModelIdsOfDataElements);

// Laying out a six-output GESK image with 1024 taps per channel, links included.
void BM_GeskLayoutWrite(benchmark::State &state)
{
    const GeskBin::AddressSchemer::Maxima maxima{8, 3, 2, 2};
    for (auto _ : state) {
        const GeskBin::AddressSchemer s(maxima, QVector<int>(6, 1024), 1024, 256, QVector<int>(12, 4),
                                        QVector<int>(12, 4));
        QByteArray bytes(int(s.imageSize()), '\0');
        Pxa::ImageBounds bounds{bytes.data(), bytes.size(), 0};
        GeskBin::DeviceBlock(bounds, quint32(60)).writeLayout(s);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_GeskLayoutWrite);

} // namespace

BENCHMARK_MAIN();
