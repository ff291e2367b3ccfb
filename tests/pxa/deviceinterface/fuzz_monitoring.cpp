#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "pxa/deviceinterface/monitoringdata.h"

// Input: one monitoring payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Pxa::MonitoringData m(QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)));
    volatile double sink = 0;
    for (float f : m.firstValues())
        sink = sink + f;
    for (float f : m.secondValues())
        sink = sink + f;
    for (int i = 0; i < 256; ++i)
        sink = sink + m.outputRecord(i).size();
    sink = sink + m.block2Byte0() + m.block2Byte1() + m.block2Float4() + m.block2Float8() + m.block2Float12();
    for (int i = -1; i < 40; ++i) {
        sink = sink + m.block6Byte(i) + m.block6Status(i) + m.block7Flag(i) + m.block7Word4(i)
            + m.block7Word8(i) + m.block7Byte(i);
    }
    return 0;
}
