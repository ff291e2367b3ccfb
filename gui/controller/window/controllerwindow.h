#pragma once

#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include <deque>
#include <memory>

#include "common/modules/abstractcontrollerwindow.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/tree/tiaddr.h"

class AbstractConWindowFactory;
class PcCusConConnector;
class PcGlassOverlay;
class QAction;
class QPushButton;
class QTabWidget;

namespace Pxa {
class Device;
class DPreset;
} // namespace Pxa

namespace Pxl {
class DCRUniversal;
class DsdDddFacadeSma2;
class SpeakerLibrary;
class SyncCategoryDemand;
class SyncManagerAmp2;
namespace Cus {
class DeviceWatcher;
class Manager;
} // namespace Cus
} // namespace Pxl

namespace TarnixCon {

class ActionManager;
class StatusWidget;
class TabLogicalChannel;
class TabMain;
class Toolbar;

// The operating window of one second-generation amplifier: the dashboard with
// one strip per used logical channel, one tab per used channel, the toolbar
// and the status line. Everything it shows is the sync manager's live preset;
// the window itself sends nothing to the device. Closing only hides it, and
// while hidden it asks the device for nothing.
class ControllerWindow : public AbstractControllerWindow
{
    Q_OBJECT
public:
    // The custom-controller manager and the speaker library may be null.
    ControllerWindow(Pxl::DCRUniversal *deviceConfigRepo, Pxl::SyncManagerAmp2 *syncManager,
                     QAction *controllerAction, AbstractConWindowFactory *windowFactory,
                     Pxl::Cus::Manager *cusConManager, Pxl::SpeakerLibrary *speakerLibrary,
                     QWidget *parent = nullptr);
    ~ControllerWindow() override;

    Pxa::Device *controlledDevice() const;
    QTabWidget *tabWidget() const { return tabs; }
    TabMain *dashboard() const { return tabMain; }
    ActionManager *actionManager() const { return m_actionManager; }
    QSharedPointer<Pxl::DsdDddFacadeSma2> speakerPresetFacade() const { return presetLibraryFacade; }
    // Every channel tab, shown or not; entry i serves /device/input[i].
    const QList<TabLogicalChannel *> &channelTabList() const { return channelTabs; }
    QPushButton *addChannelButton() const { return m_addChannelButton; }
    QPushButton *loadFromFileButton() const { return m_loadFromFileButton; }
    Toolbar *toolbar() const { return m_toolbar; }
    StatusWidget *statusWidget() const { return m_statusWidget; }
    PcGlassOverlay *glassOverlay() const { return m_overlay; }
    // The input level histories: one queue per input level of the monitoring data.
    const QVector<std::deque<float>> &inputLevelHistories() const { return inLevelHist; }
    // The channel address a tab serves; empty for the dashboard and unknown widgets.
    Pxa::TIAddr channelAddressOf(const QWidget *tab) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildChannelTabs();
    void updateTabCaptions();
    void updateTitle();
    void onStructureChanged(const Pxa::TIAddr &parent);
    void onValueChanged(const Pxa::TIAddr &address);
    void onMonitoringData(Pxa::Device *device, const Pxa::MonitoringData &data, int componentId);
    void showTabContextMenu(const QPoint &position);
    void openTab(const Pxa::TIAddr &channel);
    void openInputSettings();
    void openOutputSettings();
    void addChannel();
    void changeSpeakerPreset(const Pxa::TIAddr &channel);
    void loadChannelFromFile();
    // Makes the channel's tab current unless the dashboard is.
    void followChannel(const Pxa::TIAddr &channel);
    int monitoringWindowLength() const;

    QTabWidget *tabs;
    QPointer<Pxl::SyncManagerAmp2> syncManager;
    QPointer<Pxa::DPreset> preset;
    QPointer<Pxa::Device> device;
    Pxl::DCRUniversal *deviceConfigRepo;
    // The device's speaker presets and those of the speaker library; null
    // when none could be made.
    QSharedPointer<Pxl::DsdDddFacadeSma2> presetLibraryFacade;
    ActionManager *m_actionManager = nullptr;
    TabMain *tabMain = nullptr;
    QList<TabLogicalChannel *> channelTabs;
    QPushButton *m_addChannelButton = nullptr;
    QPushButton *m_loadFromFileButton = nullptr;
    Toolbar *m_toolbar = nullptr;
    StatusWidget *m_statusWidget = nullptr;
    PcGlassOverlay *m_overlay = nullptr;
    Pxl::Cus::DeviceWatcher *m_watcher = nullptr;
    PcCusConConnector *m_cusConConnector = nullptr;
    QAction *m_showPhaseAction = nullptr;
    AbstractConWindowFactory *windowFactory;
    std::unique_ptr<Pxl::SyncCategoryDemand> categoryDemand;
    QVector<std::deque<float>> inLevelHist;
};

// The title of the controller window of the device: its display name, and
// " / " with the name of its current preset when there is one.
QString controllerWindowTitle(const Pxa::Device *device);

} // namespace TarnixCon
