/*
 * Runs the model record lookups on two elements cut from arbitrary bytes, so that damaged records
 * and lengths get exercised.
 */
#include <cstddef>
#include <cstdint>

#include "pxa/identity/modelrecords.h"

// The first byte splits the rest into two device data elements.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int rest = int(size - 1);
    // Limited to what is left: a first byte of 200 before 10 bytes gives elements of 10 and 0
    // bytes.
    const int cut = std::min<int>(data[0], rest);
    const char *p = reinterpret_cast<const char *>(data) + 1;
    const QVector<QByteArray> elements{QByteArray(p, cut), QByteArray(p + cut, rest - cut)};
    // Index 2 lies past the two elements on purpose.
    for (int c = 0; c < 3; ++c) {
        (void)Pxa::modelInfoLength(elements, c);
        (void)Pxa::modelIdOf(elements, c);
        (void)Pxa::modelNameOf(elements, c);
        (void)Pxa::findDataElementRecord(elements.value(c), 5);
    }
    (void)Pxa::modelSummary(elements);
    return 0;
}
