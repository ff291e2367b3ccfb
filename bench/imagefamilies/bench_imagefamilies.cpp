#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtEndian>

#include <memory>

#include "pxa/identity/modelrecords.h"
#include "pxa/daxoverbin/daxoverbinpresetbinaryfilemapper.h"
#include "pxa/geskbin/geskbinaddressschemer.h"
#include "pxa/geskbin/geskbindeviceblock.h"
#include "pxa/geskbin/geskbinpresetbinaryfilemapper.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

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

Pxa::PresetDescription *description(const char *faxFile)
{
    auto *d = new Pxa::PresetDescription;
    Pxa::PresetDescriptionReader reader;
    reader.readBaseFile(QStringLiteral(":/fax/system_base.fax"));
    reader.readFile(QLatin1String(faxFile), d);
    return d;
}

// Six outputs of 1024 taps, each with its EQs, three active 4th-order
// crossover filters and one EQ per band limiter.
std::unique_ptr<Pxa::DPreset> fullPreset(Pxa::PresetDescription *d, int pti, int eqs)
{
    std::unique_ptr<Pxa::DPreset> preset(new Pxa::DPreset(d, nullptr));
    preset->setPresetTypeId(pti);
    const Pxa::TIAddr root{QStringLiteral("device")};
    preset->setChildCount(root, QStringLiteral("output"), 6);
    for (Pxa::TreeItem *output : preset->item(root)->children(QStringLiteral("output"))) {
        output->setChildValue(QStringLiteral("fir"), QVariant::fromValue(FloatVector(1024, 0.25f)));
        output->setChildCount(QStringLiteral("eq"), eqs);
        output->setChildCount(QStringLiteral("filter"), 3);
        for (Pxa::TreeItem *filter : output->children(QStringLiteral("filter"))) {
            filter->child(QStringLiteral("order"))->setBinaryValue(3);
            filter->setChildValue(QStringLiteral("active"), true);
        }
        for (const char *kind : {"band-peaklimiter", "band-rmslimiter"}) {
            for (Pxa::TreeItem *limiter : output->children(QLatin1String(kind)))
                limiter->setChildCount(QStringLiteral("eq"), 1);
        }
    }
    return preset;
}

template<typename Mapper>
void presetToImage(benchmark::State &state, const char *faxFile, int pti, int eqs)
{
    std::unique_ptr<Pxa::PresetDescription> d(description(faxFile));
    const std::unique_ptr<Pxa::DPreset> preset = fullPreset(d.get(), pti, eqs);
    Mapper mapper(d.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(mapper.writeImage(*preset));
}

template<typename Mapper>
void imageToPreset(benchmark::State &state, const char *faxFile, int pti, int eqs)
{
    std::unique_ptr<Pxa::PresetDescription> d(description(faxFile));
    Mapper mapper(d.get());
    const QByteArray image = mapper.writeImage(*fullPreset(d.get(), pti, eqs));
    for (auto _ : state)
        std::unique_ptr<Pxa::DPreset>(mapper.readImage(image));
}

void BM_GeskPresetToImageSixOutputs(benchmark::State &state)
{
    presetToImage<GeskBin::PresetBinaryFileMapper>(state, ":/fax/gesk.fax", 252, 6);
}
BENCHMARK(BM_GeskPresetToImageSixOutputs);

void BM_GeskImageToPresetSixOutputs(benchmark::State &state)
{
    imageToPreset<GeskBin::PresetBinaryFileMapper>(state, ":/fax/gesk.fax", 252, 6);
}
BENCHMARK(BM_GeskImageToPresetSixOutputs);

void BM_XoverPresetToImageSixOutputs(benchmark::State &state)
{
    presetToImage<DAXoverBin::PresetBinaryFileMapper>(state, ":/fax/dsp_amp_xover.fax", 4000, 20);
}
BENCHMARK(BM_XoverPresetToImageSixOutputs);

void BM_XoverImageToPresetSixOutputs(benchmark::State &state)
{
    imageToPreset<DAXoverBin::PresetBinaryFileMapper>(state, ":/fax/dsp_amp_xover.fax", 4000, 20);
}
BENCHMARK(BM_XoverImageToPresetSixOutputs);

} // namespace

BENCHMARK_MAIN();
