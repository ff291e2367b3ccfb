#pragma once

#include <QVector>
#include <optional>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

class DPreset;

// Reads the binary images of the preset in one slot, one per answer. In raw
// mode only the images are kept; otherwise each becomes a preset through the
// device's binary converter and the parts are joined by its preprocessor.
// The presets are children of the request: a receiver that keeps preset()
// gives it a parent of its own inside its finished() slot.
class RetrievePresetRequest : public DeviceRequest
{
    Q_OBJECT
public:
    RetrievePresetRequest(Device *device, const PresetInfoList::Index &idx, std::optional<quint8> component,
                          bool rawOnly);

    const QVector<QByteArray> &images() const { return m_images; }
    PresetInfoList::Index idx() const { return m_idx; }
    bool rawOnly() const { return m_rawOnly; }
    const QList<DPreset *> &presets() const { return m_presets; }
    DPreset *preset() const { return m_preset; }

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;
    double mapProgress(double progress) override;

private:
    std::optional<quint8> m_component;
    QVector<QByteArray> m_images;
    QList<DPreset *> m_presets;
    DPreset *m_preset = nullptr;
    PresetInfoList::Index m_idx;
    bool m_rawOnly = true;
    int m_receivedCount = 0;
};

} // namespace Pxa
