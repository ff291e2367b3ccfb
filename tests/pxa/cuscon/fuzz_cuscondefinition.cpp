#include <cstddef>
#include <cstdint>

#include "pxa/core/exception.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "support/cusconvaluefixture.h"

namespace {

const Pxa::DeviceConfigRepo &repository()
{
    static CusConValueRepo *repo = new CusConValueRepo;
    return *repo;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

// The bytes are one device's share of a custom controller announced as
// "Panel" with a 36-byte trailer. A share that merges consistently must
// write back to a share that merges again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(quiet);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QByteArray announcement(64, '\0');
    announcement[0] = 1;
    announcement.replace(7, 2, "id");
    announcement[30] = 36;
    announcement.replace(32, 5, "Panel");
    Pxa::CusConDefinition definition(announcement);
    try {
        definition.mergeDevicePart(7, bytes, repository());
    } catch (const Pxa::Exception &) {
        return 0;
    }
    if (!definition.isConsistent())
        return 0;
    Pxa::CusConDefinition again(announcement);
    try {
        again.mergeDevicePart(7, definition.devicePart(7, repository()), repository());
    } catch (const Pxa::Exception &) {
        __builtin_trap();
    }
    if (again.controls().size() != definition.controls().size())
        __builtin_trap();
    return 0;
}
