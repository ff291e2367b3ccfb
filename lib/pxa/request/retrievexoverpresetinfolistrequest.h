#pragma once

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

// Reads the crossover preset information list of a second-generation amplifier.
class RetrieveXoverPresetInfoListRequest : public DeviceRequest
{
    Q_OBJECT
public:
    explicit RetrieveXoverPresetInfoListRequest(Device *device);

    const XoverPresetInfoList &list() const { return m_list; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    XoverPresetInfoList m_list;
};

} // namespace Pxa
