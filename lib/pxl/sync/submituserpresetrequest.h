#pragma once

#include <QPointer>
#include <memory>

#include "pxa/request/sequentialrequest.h"

namespace Pxa {
class DPreset;
class PresetListSyncer;
} // namespace Pxa

namespace Pxl {

// Stores a user preset in a device that keeps its user presets in one bank-0
// list. A user preset is stored relative to a base preset of the device: when
// its context does not hold that base preset yet, it is read from the device
// first (half the progress) and put into a new user preset context of the
// user preset; then the user preset is uploaded to a free user-preset place
// that the preset-list syncer reserves, and the syncer re-reads its list.
class SubmitUserPresetRequest : public Pxa::SequentialRequest
{
    Q_OBJECT
public:
    // Takes ownership of the user preset. The steps are running when the
    // constructor returns. Throws SchedulePresetIdxFailed when the device
    // has no free user-preset place.
    SubmitUserPresetRequest(Pxa::DPreset *userPreset, Pxa::PresetListSyncer *syncer);
    ~SubmitUserPresetRequest() override;

    // 0 while the base preset is read, 1 once the upload has started: tells
    // a failed read from a failed upload.
    int phase() const { return m_phase; }
    Pxa::DPreset *userPreset() const { return m_userPreset.get(); }

protected:
    void onSubRequestFinished(Pxa::AbstractRequest *request) override;

private:
    void startUpload(double weight);

    int m_phase = 0;
    std::unique_ptr<Pxa::DPreset> m_userPreset;
    QPointer<Pxa::PresetListSyncer> m_syncer;
};

} // namespace Pxl
