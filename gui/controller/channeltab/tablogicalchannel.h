#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

class Amp2EqTableModel;
class PcCusConConnector;
class QAction;
class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class UiPresetConnector;

namespace Pxa {
class DeviceConfigRepo;
class DPreset;
class MonitoringData;
} // namespace Pxa

namespace Pxl {
class SyncManagerAmp2;
namespace Cus {
class DeviceWatcher;
}
} // namespace Pxl

namespace TarnixCon {

class ActionManager;

// The page of one logical channel (/device/input[n]) of a second-generation
// amplifier: name and colour, gain with fader and input meter, mute of the
// outputs the channel feeds, the channel's EQ as plot and table, delay,
// polarity, the output meters, the footer with input and speaker preset, and
// the channel's actions. Every edit goes into the device's live preset.
class TabLogicalChannel : public QWidget
{
    Q_OBJECT

public:
    // showPhaseAction is the window's checkable "Show Phase" action, shared by
    // every tab; watcher, cusConConnector, showPhaseAction and actionManager
    // may be null (their parts then do nothing).
    TabLogicalChannel(Pxa::DPreset *preset, Pxl::SyncManagerAmp2 *syncManager, Pxl::Cus::DeviceWatcher *watcher,
                      PcCusConConnector *cusConConnector, Pxa::DeviceConfigRepo *deviceConfigRepo,
                      QAction *showPhaseAction, ActionManager *actionManager, Pxa::TIAddr channelAddress,
                      QWidget *parent = nullptr);
    ~TabLogicalChannel() override;

    // The window passes each monitoring message while the tab is visible;
    // inputLevelDb is the channel's input level from the window's peaks.
    void updateMonitoring(const Pxa::MonitoringData &data, double inputLevelDb);
    // Reads everything again. Throws TreeItemDataOutOfRange for an input
    // type outside 0 to 25.
    void refresh();

    const Pxa::TIAddr &channelAddress() const { return channelAddress_; }
    Amp2EqTableModel *eqModel() const { return eqModel_; }
    QAction *addEqAction() const { return addEqAction_; }
    QLabel *toast() const { return toast_; }
    QPropertyAnimation *toastAnimation() const { return toastAnimation_; }

    // The footer's text for an input type (Pxa::Inputtype) and the fallbacks.
    static QString inputText(int inputType, bool analogFallback, bool aesFallback);

signals:
    void inputSettingsRequested();
    void outputSettingsRequested();
    void changeSpeakerPresetRequested(const Pxa::TIAddr &channelAddress);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Form;
    // The actions of the channel's menu that the copy button and keys trigger (null without them).
    struct CopyPasteActions
    {
        QAction *copy = nullptr;
        QAction *paste = nullptr;
    };

    void setUpForm();
    // The parts of the page, made in this order by the constructor.
    CopyPasteActions setUpChannelMenu();
    void setUpEqView(Pxl::Cus::DeviceWatcher *watcher);
    void setUpChannelControls();
    void bindChannelValues();
    void setUpCopyPaste(const CopyPasteActions &actions);
    void connectSignals();
    bool channelExists() const;
    // refresh for the preset's signals: a failure is logged, not thrown.
    void refreshFromSignal();
    void onStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child);
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void updateInputType();
    void updateWayLabels();
    void updateSpeakerPreset();
    void updateMuteState();
    void updateAddEqEnabled();
    void onMuteClicked(bool checked);
    void updateEqBypassLook();
    void flattenEq();
    void toggleEq();
    void showEqContextMenu(const QPoint &position);
    void showToast();
    bool networkInputsAvailable() const;

    std::unique_ptr<Form> ui;
    QCheckBox *showPhaseBox;
    QLabel *toast_;
    QGraphicsOpacityEffect *toastEffect;
    QPropertyAnimation *toastAnimation_;
    QPointer<Pxl::SyncManagerAmp2> syncManager;
    QPointer<Pxa::DPreset> preset;
    Pxa::TIAddr channelAddress_;
    Amp2EqTableModel *eqModel_;
    UiPresetConnector *connector;
    QPointer<PcCusConConnector> cusConConnector;
    Pxa::DeviceConfigRepo *deviceConfigRepo;
    QPointer<ActionManager> actionManager;
    QPointer<QAction> showPhaseAction;
    QAction *addEqAction_;
    bool updatingMute = false;
};

} // namespace TarnixCon
