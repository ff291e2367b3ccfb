#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

class PcCusConConnector;
class QHBoxLayout;

namespace Pxa {
class Device;
class DPreset;
class MonitoringData;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace Pxl {
class SyncManagerAmp2;
}

namespace TarnixCon {

class ActionManager;
class EmptyPresetOverlay;
class LogicalChannelControl;

// The controller window's dashboard: one strip per used logical channel, side
// by side in input order, or a hint when there is none. It keeps no device
// state: the strips are rebuilt from the live preset whenever the channels
// may have changed.
class TabMain : public QWidget
{
    Q_OBJECT

public:
    // None of the arguments is owned; cusConConnector and actionManager may be null.
    TabMain(Pxa::DPreset *preset, Pxl::SyncManagerAmp2 *syncManager, PcCusConConnector *cusConConnector,
            ActionManager *actionManager, QWidget *parent = nullptr);
    ~TabMain() override;

    void rebuildStrips();
    // peaks: the linear input levels of the physical inputs.
    void updateMonitoring(const Pxa::MonitoringData &data, const QVector<float> &peaks);

    const QList<LogicalChannelControl *> &strips() const { return m_strips; }
    EmptyPresetOverlay *emptyOverlay() const { return m_emptyOverlay; }

signals:
    void openTabRequested(const Pxa::TIAddr &channelAddress);
    void inputSettingsRequested();
    void outputSettingsRequested();
    void changeSpeakerPresetRequested(const Pxa::TIAddr &channelAddress);

private:
    // The empty dashboard's hint names what the device allows now.
    void updateEmptyHint();
    void onStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child);

    QHBoxLayout *m_layout;
    QList<LogicalChannelControl *> m_strips;
    EmptyPresetOverlay *m_emptyOverlay;
    QPointer<Pxl::SyncManagerAmp2> m_syncManager;
    QPointer<Pxa::Device> m_device;
    QPointer<Pxa::DPreset> m_preset;
    QPointer<PcCusConConnector> m_cusConConnector;
    QPointer<ActionManager> m_actionManager;
    std::unique_ptr<Pxa::XoverPresetInfoProvider> m_deviceSpeakerPresets;
};

} // namespace TarnixCon
