#pragma once

#include "scenario/sync/syncdirectiondialog.h"

namespace Pxl {
class MappedSpeaker;
}

// The sync direction dialog of a beam-steering system: name and audio settings.
class OrvSyncSpeakerDialog : public SyncDirectionDialog
{
    Q_OBJECT
public:
    OrvSyncSpeakerDialog(Pxl::MappedSpeaker *mapped, QWidget *parent = nullptr);

protected:
    void showDeviceState() override;
    QString syncFromRefusal() const override;
    bool deviceAudioUsable() const override;
    bool applyChoices(const QVector<bool> &fromDevice) override;
    int itemCount() const override { return 2; }

private:
    Pxl::MappedSpeaker *speaker() const;
    Row *m_nameRow;
};
