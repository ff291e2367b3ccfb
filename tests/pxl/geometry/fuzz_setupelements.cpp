#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "pxa/core/exception.h"
#include "pxa/json/jsonfile.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/geometry/clustersetupelement.h"

// Reads the "elements" array of a cluster setup as the definition reader does:
// an array of objects, each read as one element with local ids expanded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    try {
        const Pxa::JsonPathObject setup = Pxa::parseJsonObject(bytes, QStringLiteral("fuzz.json"));
        const QVector<Pxl::ClusterSetupElement> elements = Pxl::readClusterSetupElements(
            setup.requireArray(QStringLiteral("elements")).requireObjects(),
            [](const QString &id) { return id.size() > 3 ? id.left(3) : QString(); }, QStringLiteral("def.fuzz"));
        volatile int n = elements.size();
        (void)n;
    } catch (const Pxa::Exception &e) {
        volatile auto n = e.message().size();
        (void)n;
    }
    return 0;
}
