#pragma once

#include "scenario/sync/syncdirectiondialog.h"

namespace Pxl {
class MappedAmplifier;
}

// The sync direction dialog of a first-generation amplifier: name, audio
// settings, input and master gain, with a button that reads the device's
// state again.
class OrvSyncDialog : public SyncDirectionDialog
{
    Q_OBJECT
public:
    OrvSyncDialog(Pxl::MappedAmplifier *mapped, QWidget *parent = nullptr);

protected:
    void showDeviceState() override;
    void updateControls() override;
    QString syncFromRefusal() const override { return QString(); }
    bool deviceAudioUsable() const override { return true; }
    bool applyChoices(const QVector<bool> &fromDevice) override;
    int itemCount() const override { return 4; }

private:
    Pxl::MappedAmplifier *amp() const;
    // Whether the device offers the object's user input.
    bool offersUserInput() const;

    QPushButton *m_refetchButton;
    Row *m_nameRow;
    Row *m_inputRow;
    Row *m_gainRow;
};
