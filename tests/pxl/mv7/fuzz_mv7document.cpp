// Builds the MV7 FIR document of an MV7-family preset whose mapping and tree
// values come from the input: byte 0 the output count, bytes 1-4 the four
// mapping values, then per output a curve peak (float), extgain, delay, maxw,
// impedance and the two limiters' values (one byte each), a tap count and the
// taps (floats); the rest is the preset's name. The export either refuses with
// its own error or writes a document that reads back as XML with one channel
// element per mapped channel.
#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeitem.h"
#include "pxl/mv7/mv7firxmlexporter.h"
#include "pxl/registry/dcruniversal.h"
#include "support/fuzz/fuzzapp.h"

#include <QDir>
#include <QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

namespace {

class Mv7FuzzReader
{
public:
    Mv7FuzzReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    float number()
    {
        uint8_t raw[4] = {byte(), byte(), byte(), byte()};
        float v;
        std::memcpy(&v, raw, 4);
        return v;
    }
    QString rest() const
    {
        return m_pos < m_size ? QString::fromUtf8(reinterpret_cast<const char *>(m_data + m_pos), int(m_size - m_pos))
                              : QString();
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Sets a value the tree may refuse; a refusal keeps the old value.
void mv7FuzzSet(Pxa::TreeItem *item, const QVariant &value)
{
    try {
        item->setValue(value);
    } catch (const std::exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    static Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
    Mv7FuzzReader in(data, size);
    std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(2000));
    const int outputs = 1 + in.byte() % 6;
    try {
        preset->setChildCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"), outputs);
    } catch (const std::exception &) {
        return 0;
    }
    QList<int> mapping;
    for (int k = 0; k < 4; ++k)
        mapping.append(int(in.byte() % 8) - 1);
    QMap<int, double> peaks;
    const int realOutputs = preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
    for (int o = 0; o < realOutputs; ++o) {
        Pxa::TreeItem *out = preset->item(Pxa::TIAddr{"device", "output", o});
        peaks[o] = double(in.number());
        mv7FuzzSet(out->child("extgain"), double(in.byte()) / 4.0);
        mv7FuzzSet(out->child("delay"), int(in.byte()));
        mv7FuzzSet(out->child("maxw"), double(in.byte()) * 10.0);
        mv7FuzzSet(out->child("impedance"), double(in.byte()));
        mv7FuzzSet(out->child("rmslimiter")->child("powerthreshold"), double(in.byte()));
        mv7FuzzSet(out->child("rmslimiter")->child("timeconstant"), double(in.byte()) / 8.0);
        mv7FuzzSet(out->child("peaklimiter")->child("powerthreshold"), double(in.byte()));
        FloatVector taps;
        const int count = in.byte() % 16;
        for (int i = 0; i < count; ++i)
            taps.append(in.number());
        mv7FuzzSet(out->child("fir"), QVariant::fromValue(taps));
    }
    mv7FuzzSet(preset->item(Pxa::TIAddr{"device", "name"}), in.rest());

    QByteArray document;
    try {
        document = Pxl::Mv7FirXmlExporter().buildDocument(
            *preset, [&peaks](int o) { return peaks.value(o); }, mapping);
    } catch (const Pxl::Mv7ExportError &) {
        return 0;
    }
    QDomDocument parsed;
    if (!parsed.setContent(document))
        __builtin_trap();
    int mapped = 0;
    for (int m : mapping)
        mapped += m >= 0 ? 1 : 0;
    if (parsed.documentElement().elementsByTagName(QStringLiteral("channel-data")).size() != mapped)
        __builtin_trap();
    return 0;
}
