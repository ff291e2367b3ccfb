#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QtEndian>
#include <QtGlobal>

#include "pxl/scenario/areashape.h"

// Audience areas as a scenario file may hold them: any stored values of one
// shape (a byte picks the shape, then reference point, height, direction, the
// three values of vertex 0 and the used value of vertex 1, then the density
// and a handle with its target, each a little-endian double). What the areas
// derive from them stays finite and within the point cap, and a drag to a
// point of the views gives numbers.
namespace {

double fuzzAreaDouble(const uint8_t *data, size_t size, size_t &offset)
{
    double value = 0.0;
    if (offset + sizeof(double) <= size) {
        quint64 bits = 0;
        std::memcpy(&bits, data + offset, sizeof(bits));
        bits = qFromLittleEndian(bits);
        std::memcpy(&value, &bits, sizeof(value));
    }
    offset += sizeof(double);
    return value;
}

void fuzzAreaRequire(bool condition)
{
    if (!condition)
        std::abort();
}

bool fuzzAreaFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    size_t offset = 1;
    Pxl::AreaShape stored;
    stored.shape = Pxl::AreaShape::Shape(1 + data[0] % 5);
    const double px = fuzzAreaDouble(data, size, offset);
    const double py = fuzzAreaDouble(data, size, offset);
    stored.p = QPointF(px, py);
    stored.z0 = fuzzAreaDouble(data, size, offset);
    stored.phi = fuzzAreaDouble(data, size, offset);
    stored.a = fuzzAreaDouble(data, size, offset);
    stored.b = fuzzAreaDouble(data, size, offset);
    stored.rise = fuzzAreaDouble(data, size, offset);
    stored.c = fuzzAreaDouble(data, size, offset);
    // Densities of the views: up to 10 points per metre.
    const double density = std::fmod(std::fabs(fuzzAreaDouble(data, size, offset)), 10.0);
    // A handle from -1 to 10 (not a number or infinite: -1, no handle).
    const double handleValue = std::fmod(std::fabs(fuzzAreaDouble(data, size, offset)), 12.0);
    const int handle = std::isfinite(handleValue) ? int(handleValue) - 1 : -1;
    const double tx = fuzzAreaDouble(data, size, offset);
    const double ty = fuzzAreaDouble(data, size, offset);
    const QPointF target(tx, ty);

    const Pxl::AreaShape area = stored.sanitised();
    fuzzAreaRequire(std::isfinite(area.surfaceArea()) && area.surfaceArea() >= 0.0);
    fuzzAreaRequire(std::isfinite(area.slopeLength()));
    fuzzAreaRequire(std::isfinite(area.heightAt(QPointF(1.0, 2.0))));
    fuzzAreaRequire(fuzzAreaFinite(area.centre()));
    for (const QPointF &p : area.handlePoints())
        fuzzAreaRequire(fuzzAreaFinite(p));
    const QVector<QVector3D> points = area.samplePoints(std::isfinite(density) ? density : 1.0);
    fuzzAreaRequire(points.size() <= Pxl::AreaShape::maxSamplePoints);
    for (const QVector3D &p : points)
        fuzzAreaRequire(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
    // Handles are dragged to points of the views: finite, within 1000 km.
    if (fuzzAreaFinite(target) && std::abs(tx) < 1e6 && std::abs(ty) < 1e6) {
        for (const Pxl::AreaShape::KeyValue &kv : area.handleMove(handle, target))
            fuzzAreaRequire(!std::isnan(kv.second));
    }
    return 0;
}
