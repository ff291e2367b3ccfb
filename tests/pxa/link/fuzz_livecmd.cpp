// Live command groups from device notifications.
#include <QtGlobal>

#include "fuzzpackets.h"
#include "pxa/link/livecmdgroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSetUp();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const Pxa::LiveCmdGroup g = Pxa::LiveCmdGroup::parse(bytes);
    qint64 used = 0;
    for (const auto &r : g.records()) {
        if (r.bytes.size() != Pxa::LiveCmdGroup::RecordSize)
            __builtin_trap();
        r.value();
        r.tagIdPath();
        used += r.bytes.size() + r.text.size();
    }
    if (used > bytes.size())
        __builtin_trap();
    return 0;
}
