#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <memory>

#include "pxa/identity/modelrecords.h"
#include "pxa/daglobalbin/daglobalbinpresetbinaryfilemapper.h"
#include "pxa/daxoverbin/daxoverbinpresetbinaryfilemapper.h"
#include "pxa/geskbin/geskbinaddressschemer.h"
#include "pxa/geskbin/geskbindeviceblock.h"
#include "pxa/geskbin/geskbinpresetbinaryfilemapper.h"
#include "pxa/rqbin/rqbinpresetbinaryfilemapper.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "imageanchor.h"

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
    // The writers note every child they have no field for; keep the report clean.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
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

// Up to six of each listed device child (as many as the description allows),
// and below each of them every listed child count at its most.
std::unique_ptr<Pxa::DPreset> sixChannelPreset(Pxa::PresetDescription *d, int pti, const QStringList &deviceTags,
                                               const QStringList &channelTags)
{
    std::unique_ptr<Pxa::DPreset> preset(new Pxa::DPreset(d, nullptr));
    preset->setPresetTypeId(pti);
    const QString device = QStringLiteral("device");
    Pxa::TreeItem *root = preset->item(Pxa::TIAddr{device});
    for (const QString &tag : deviceTags)
        root->setChildCount(tag, std::min(6, d->maxChildCount(device, tag)));
    for (Pxa::TreeItem *channel : root->children()) {
        for (const QString &tag : channelTags) {
            const int most = d->maxChildCount(channel->xmlTag(), tag);
            if (most > 0)
                channel->setChildCount(tag, most);
        }
    }
    return preset;
}

// Both directions beside their anchor: memcpy + CRC over the image's bytes.
template<typename Mapper>
void presetToImage(benchmark::State &state, Pxa::PresetDescription *d, const Pxa::DPreset &preset)
{
    Mapper mapper(d);
    const QByteArray image = mapper.writeImage(preset);
    HalcyraBench::runAgainstAnchor(state, image, [&] { benchmark::DoNotOptimize(mapper.writeImage(preset)); });
}

template<typename Mapper>
void imageToPreset(benchmark::State &state, Pxa::PresetDescription *d, const Pxa::DPreset &preset)
{
    Mapper mapper(d);
    const QByteArray image = mapper.writeImage(preset);
    HalcyraBench::runAgainstAnchor(state, image, [&] {
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        benchmark::DoNotOptimize(back.get());
    });
}

template<typename Mapper>
void sixOutputs(benchmark::State &state, const char *faxFile, int pti, int eqs, bool write)
{
    std::unique_ptr<Pxa::PresetDescription> d(description(faxFile));
    const std::unique_ptr<Pxa::DPreset> preset = fullPreset(d.get(), pti, eqs);
    if (write)
        presetToImage<Mapper>(state, d.get(), *preset);
    else
        imageToPreset<Mapper>(state, d.get(), *preset);
}

void BM_GeskPresetToImageSixOutputs(benchmark::State &state)
{
    sixOutputs<GeskBin::PresetBinaryFileMapper>(state, ":/fax/gesk.fax", 252, 6, true);
}
BENCHMARK(BM_GeskPresetToImageSixOutputs)->UseManualTime();

void BM_GeskImageToPresetSixOutputs(benchmark::State &state)
{
    sixOutputs<GeskBin::PresetBinaryFileMapper>(state, ":/fax/gesk.fax", 252, 6, false);
}
BENCHMARK(BM_GeskImageToPresetSixOutputs)->UseManualTime();

void BM_XoverPresetToImageSixOutputs(benchmark::State &state)
{
    sixOutputs<DAXoverBin::PresetBinaryFileMapper>(state, ":/fax/dsp_amp_xover.fax", 4000, 20, true);
}
BENCHMARK(BM_XoverPresetToImageSixOutputs)->UseManualTime();

void BM_XoverImageToPresetSixOutputs(benchmark::State &state)
{
    sixOutputs<DAXoverBin::PresetBinaryFileMapper>(state, ":/fax/dsp_amp_xover.fax", 4000, 20, false);
}
BENCHMARK(BM_XoverImageToPresetSixOutputs)->UseManualTime();

// RQ presets (type 251): six outputs, every hardware input and EQ slot used.
std::unique_ptr<Pxa::DPreset> sixOutputRqPreset(Pxa::PresetDescription *d)
{
    return sixChannelPreset(d, 251, {QStringLiteral("input"), QStringLiteral("output"), QStringLiteral("xhardwareinput")},
                         {QStringLiteral("eq")});
}

void BM_RqPresetToImageSixOutputs(benchmark::State &state)
{
    std::unique_ptr<Pxa::PresetDescription> d(description(":/fax/rq.fax"));
    presetToImage<RqBin::PresetBinaryFileMapper>(state, d.get(), *sixOutputRqPreset(d.get()));
}
BENCHMARK(BM_RqPresetToImageSixOutputs)->UseManualTime();

void BM_RqImageToPresetSixOutputs(benchmark::State &state)
{
    std::unique_ptr<Pxa::PresetDescription> d(description(":/fax/rq.fax"));
    imageToPreset<RqBin::PresetBinaryFileMapper>(state, d.get(), *sixOutputRqPreset(d.get()));
}
BENCHMARK(BM_RqImageToPresetSixOutputs)->UseManualTime();

// Global presets (type 4001): six outputs, as many inputs and amplifier
// modules as allowed up to six, every input EQ slot used.
std::unique_ptr<Pxa::DPreset> sixOutputGlobalPreset(Pxa::PresetDescription *d)
{
    return sixChannelPreset(d, 4001, {QStringLiteral("input"), QStringLiteral("output"), QStringLiteral("amp")},
                         {QStringLiteral("eq")});
}

void BM_GlobalPresetToImageSixOutputs(benchmark::State &state)
{
    std::unique_ptr<Pxa::PresetDescription> d(description(":/fax/dsp_amp_global.fax"));
    presetToImage<DAGlobalBin::PresetBinaryFileMapper>(state, d.get(), *sixOutputGlobalPreset(d.get()));
}
BENCHMARK(BM_GlobalPresetToImageSixOutputs)->UseManualTime();

void BM_GlobalImageToPresetSixOutputs(benchmark::State &state)
{
    std::unique_ptr<Pxa::PresetDescription> d(description(":/fax/dsp_amp_global.fax"));
    imageToPreset<DAGlobalBin::PresetBinaryFileMapper>(state, d.get(), *sixOutputGlobalPreset(d.get()));
}
BENCHMARK(BM_GlobalImageToPresetSixOutputs)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
