/*
 * Holds the result of a device request whose answers build up in m_list; list() returns a
 * reference, so the data lives only as long as the request.
 */
#pragma once

#include <optional>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

// Reads the device's preset list, one answer per component.
class RetrievePresetListRequest : public DeviceRequest
{
    Q_OBJECT
public:
    explicit RetrievePresetListRequest(Device *device);

    const PresetInfoList &list() const { return m_list; }
    std::optional<quint8> listVersion() const { return m_listVersion; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    PresetInfoList m_list;
    int m_answers = 0;
    // Empty until a version is set, so a reader can tell "no version" from version 0.
    std::optional<quint8> m_listVersion;
};

} // namespace Pxa
