#pragma once

#include <QVector>
#include <optional>

#include "image/presetinfolist.h"
#include "request/devicerequest.h"

namespace Pxa {

// Reads the binary images of the preset in one slot, one per answer. In raw
// mode only the images are kept; converting them into a preset needs the
// device's binary converter.
class RetrievePresetRequest : public DeviceRequest
{
    Q_OBJECT
public:
    RetrievePresetRequest(Device *device, const PresetInfoList::Index &idx, std::optional<quint8> component,
                          bool rawOnly);

    const QVector<QByteArray> &images() const { return m_images; }
    PresetInfoList::Index idx() const { return m_idx; }
    bool rawOnly() const { return m_rawOnly; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;
    double mapProgress(double progress) override;

private:
    std::optional<quint8> m_component;
    QVector<QByteArray> m_images;
    PresetInfoList::Index m_idx;
    bool m_rawOnly = true;
    int m_receivedCount = 0;
};

} // namespace Pxa
