#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "pxa/tree/tiaddr.h"

class PcCusConConnector;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QwtScaleWidget;
class UiPresetConnector;

namespace Pxa {
class DPreset;
class MonitoringData;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace Pxl {
class SyncManagerAmp2;
}

namespace PxaGui {
class FancySlider;
}

namespace TarnixCon {

class ActionManager;
class ChannelFooterWidget;
class OutputMeterGridWidget;

// The dashboard's vertical strip of one logical channel (/device/input[n]):
// a header in the channel's colour with its output letters and name, a gain
// fader with a scale and a gain box, the meters of the outputs the channel
// feeds, mute and phase-invert buttons, and the channel footer. Edits go
// straight into the live preset, whose live syncer sends them to the device.
class LogicalChannelControl : public QWidget
{
    Q_OBJECT

public:
    // None of the arguments is owned; cusConConnector and actionManager may be null.
    LogicalChannelControl(Pxa::DPreset *preset, Pxl::SyncManagerAmp2 *syncManager, const Pxa::TIAddr &channelAddress,
                          PcCusConConnector *cusConConnector, ActionManager *actionManager,
                          QWidget *parent = nullptr);
    ~LogicalChannelControl() override;

    // Re-reads everything; the provider names the speaker presets the meters are labelled by.
    void refresh(const Pxa::XoverPresetInfoProvider &infoProvider);
    // inputLevelDb: the channel's input level.
    void updateMonitoring(const Pxa::MonitoringData &data, double inputLevelDb);

    const Pxa::TIAddr &channelAddress() const { return m_channelAddress; }

signals:
    void openTabRequested(const Pxa::TIAddr &channelAddress);
    void inputSettingsRequested();
    void outputSettingsRequested();
    void changeSpeakerPresetRequested(const Pxa::TIAddr &channelAddress);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void onMuteClicked(bool checked);
    void updateHeader();
    void updateInputType();
    void updateSpeakerPreset();
    void updateMuteState();
    void updateWayLabels();
    bool channelExists() const;
    const Pxa::XoverPresetInfoProvider &deviceSpeakerPresets() const;

    QPointer<Pxa::DPreset> m_preset;
    Pxa::TIAddr m_channelAddress;
    QPointer<Pxl::SyncManagerAmp2> m_syncManager;
    UiPresetConnector *m_connector = nullptr;
    QPointer<PcCusConConnector> m_cusConConnector;
    bool m_updatingMute = false;
    std::unique_ptr<Pxa::XoverPresetInfoProvider> m_deviceSpeakerPresets;

    QFrame *m_headFrame = nullptr;
    QLabel *m_letterLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QFrame *m_bodyFrame = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QLabel *m_gainLabel = nullptr;
    OutputMeterGridWidget *m_meterGrid = nullptr;
    QDoubleSpinBox *m_gainBox = nullptr;
    QSpacerItem *m_gainBoxSpacer = nullptr;
    QwtScaleWidget *m_gainScale = nullptr;
    PxaGui::FancySlider *m_gainSlider = nullptr;
    QPushButton *m_muteButton = nullptr;
    QPushButton *m_phaseInvertButton = nullptr;
    ChannelFooterWidget *m_footer = nullptr;
};

} // namespace TarnixCon
