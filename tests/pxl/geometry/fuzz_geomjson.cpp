#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxl/geometry/geomjsonrenderer.h"

// Reads a component geometry file and, when it is accepted, takes its extent
// under two projections and draws it into a small image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    try {
        const Pxl::GeomJsonRenderer renderer(Pxa::parseJsonObject(bytes, QStringLiteral("fuzz.json")));
        const Pxl::PlaneProjection side;
        const Pxl::PlaneProjection top({1, 0, 0}, {0, 1, 0});
        volatile bool empty = renderer.boundingRect(side).isNull() && renderer.boundingRect(top).isNull();
        (void)empty;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(0);
        QPainter painter(&image);
        renderer.draw(&painter, top, QTransform(4, 0, 0, -4, 8, 8));
    } catch (const Pxa::Exception &e) {
        volatile auto n = e.message().size();
        (void)n;
    }
    return 0;
}
