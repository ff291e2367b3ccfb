#pragma once

#include "scenario/sync/syncdirectiondialog.h"

namespace Pxl {
class MappedAmplifier2;
}

// The sync direction dialog of a second-generation amplifier: preset library,
// name and audio settings. The preset library goes to the device only when it
// differs from the scenario's, never on "Sync from Device", and only after the
// user agreed to replace it.
class OrvSyncAmp2Dialog : public SyncDirectionDialog
{
    Q_OBJECT
public:
    OrvSyncAmp2Dialog(Pxl::MappedAmplifier2 *mapped, QWidget *parent = nullptr);

protected:
    void showDeviceState() override;
    QString syncFromRefusal() const override;
    bool deviceAudioUsable() const override;
    bool applyChoices(const QVector<bool> &fromDevice) override;
    int itemCount() const override { return 2; }

private:
    Pxl::MappedAmplifier2 *amp() const;
    Row *m_libraryRow;
    Row *m_nameRow;
};
