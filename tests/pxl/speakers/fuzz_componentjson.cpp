// Reads arbitrary bytes as the JSON of a speaker component and constructs its
// description, which walks the radiator structure for every filter setting in
// test mode. Input: the component object's JSON text. The speaker library
// holds a cabinet geometry, a picture and a recorded response, the filters
// "lo" and "hi", the limiter "lim" and the measured definition "lib1".
#include <QBuffer>
#include <QImage>

#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/dsp/gaindelayphasefilter.h"
#include "pxa/json/jsonfile.h"
#include "pxl/speakers/speakercomponentdescription.h"
#include "support/fakespeakerlibrary.h"
#include "support/fuzz/fuzzapp.h"
#include "support/measurementfiles.h"

namespace {

HalcyraTest::FakeSpeakerLibrary &fuzzComponentLibrary()
{
    static HalcyraTest::FakeSpeakerLibrary library = []() {
        HalcyraTest::FakeSpeakerLibrary l;
        l.archive = QStringLiteral("lib1.zip");
        l.files.insert(QStringLiteral("cab.json"),
                       QByteArrayLiteral(R"({"format_version": 1, "edges": [[[0, 0, 0], [0, 0, 0.5]]]})"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        l.files.insert(QStringLiteral("box.png"), png);
        arma::cx_fvec values(33);
        values.fill(std::complex<float>(0.5f, 0.0f));
        const std::string spk = HalcyraTest::measurementSpkBytes(values, 48000.0);
        l.files.insert(QStringLiteral("lf.spk"), QByteArray(spk.data(), int(spk.size())));
        l.filters.insert({QStringLiteral("lib1"), QStringLiteral("lo")}, std::make_shared<Pxa::GainDelayPhaseFilter>());
        l.filters.insert({QStringLiteral("lib1"), QStringLiteral("hi")}, std::make_shared<Pxa::GainDelayPhaseFilter>());
        l.limiters.insert({QStringLiteral("lib1"), QStringLiteral("lim")},
                          std::make_shared<Pxl::SpeakerComponentDescription::Limiter>());
        l.measuredDefinitions.insert(QStringLiteral("lib1"));
        return l;
    }();
    return library;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    HalcyraTest::FakeSpeakerLibrary &library = fuzzComponentLibrary();
    library.measurementRequests.clear();
    try {
        const Pxa::JsonPathObject json =
            Pxa::parseJsonObject(QByteArray(reinterpret_cast<const char *>(data), int(size)), QStringLiteral("c.json"));
        const Pxl::SpeakerComponentDescription description(json, QStringLiteral("lib1"), QStringLiteral("lib1.box"),
                                                           library.archive, &library);
        volatile int sink = description.elementCount() + description.dspChannelCount()
            + description.aliasFilterNames().size() + description.elementName(description.elementCount()).size();
        (void)sink;
    } catch (const Pxa::Exception &) {
    }
    return 0;
}
