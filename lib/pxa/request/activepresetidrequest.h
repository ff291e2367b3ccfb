#pragma once

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

// Reads which preset is running on the device, its base preset and whether
// it has been changed since it was recalled.
class ActivePresetIdRequest : public DeviceRequest
{
    Q_OBJECT
public:
    explicit ActivePresetIdRequest(Device *device);

    PresetInfoList::Index idx() const { return m_idx; }
    PresetInfoList::Index baseIdx() const { return m_baseIdx; }
    bool dirty() const { return m_dirty; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    PresetInfoList::Index m_idx;
    PresetInfoList::Index m_baseIdx;
    bool m_dirty = false;
};

} // namespace Pxa
