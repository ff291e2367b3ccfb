#pragma once

#include <QPointer>
#include <QString>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/sequentialrequest.h"

namespace Pxa {

class Device;

// Renames a stored preset: reads its image, writes the new name into it,
// stores it again in the same slot and, when it is the preset the device
// runs, recalls it silently. Starts at construction.
class RenamePresetRequest : public SequentialRequest
{
    Q_OBJECT
public:
    enum State {
        ReceivingPreset = 0,
        SendingPreset = 1,
        SilentRecalling = 2,
        Finished = 3,
        Failed = 4,
    };
    Q_ENUM(State)

    RenamePresetRequest(Device *device, const PresetInfoList::Index &idx, const QString &name);

    PresetInfoList::Index idx() const { return m_idx; }
    QString name() const { return m_name; }
    bool recallAfter() const { return m_recallAfter; }
    State state() const { return m_state; }

protected:
    void onSubRequestFinished(AbstractRequest *request) override;

private:
    void presetReceived(AbstractRequest *request);

    PresetInfoList::Index m_idx;
    QString m_name;
    QPointer<Device> m_device;
    bool m_recallAfter = false;
    State m_state = ReceivingPreset;
};

} // namespace Pxa
