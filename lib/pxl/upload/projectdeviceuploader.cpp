#include "pxl/upload/projectdeviceuploader.h"

#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxl/db/presetlistsqlmodel.h"

namespace Pxl {

ProjectDeviceUploader::ProjectDeviceUploader(PresetListSqlModel *presetTable, Pxa::Device *device)
    : m_presetTable(presetTable)
    , m_syncer(device ? device->presetListSyncer : nullptr)
{
}

} // namespace Pxl
