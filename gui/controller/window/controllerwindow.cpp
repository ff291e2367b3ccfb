#include "controller/window/controllerwindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "common/containers/contentscrollarea.h"
#include "common/core/logcategories.h"
#include "common/modules/abstractconwindowfactory.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/uiscaler.h"
#include "controller/actions/actionmanager.h"
#include "controller/channeltab/tablogicalchannel.h"
#include "controller/cusconn/pccusconconnector.h"
#include "controller/dashboard/tabmain.h"
#include "controller/cusconn/pcglassoverlay.h"
#include "controller/status/statuswidget.h"
#include "controller/toolbar/toolbar.h"
#include "controller/wizard/addchannelwizarddirect.h"
#include "controller/wizard/channelsource.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/sync/connectionpulser.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/devicewatcher.h"
#include "pxl/definitions/dsdddfacadesma2.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/devicemanager/synccategorydemand.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/channeltexts.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/devicexoverpresets.h"
#include "pxl/sync/syncmanageramp2.h"

using PxaGui::lcController;

namespace TarnixCon {

namespace {

const QString controllerWindowInputTag = QStringLiteral("input");
const QString controllerWindowDeviceTag = QStringLiteral("device");

// The longest input level history, in samples.
constexpr int MaxHistoryLength = 1000;

// How many logical channels the preset's description allows.
int maxChannelCount(const Pxa::DPreset *preset)
{
    const Pxa::PresetDescription *description = preset ? preset->description() : nullptr;
    const Pxa::TreeItemDescription *device = description ? description->itemDescription(controllerWindowDeviceTag) : nullptr;
    return device ? std::max(0, device->childSpec(controllerWindowInputTag).maxCount) : 0;
}

} // namespace

QString controllerWindowTitle(const Pxa::Device *device)
{
    if (!device)
        return QString();
    const QString name = device->displayName();
    const QString current =
        device->presetListSyncer ? Pxl::currentPresetDisplayText(device->presetListSyncer, QString()) : QString();
    return current.isEmpty() ? name : name + QStringLiteral(" / ") + current;
}

ControllerWindow::ControllerWindow(Pxl::DCRUniversal *deviceConfigRepo, Pxl::SyncManagerAmp2 *syncManager,
                                   QAction *controllerAction, AbstractConWindowFactory *windowFactory,
                                   Pxl::Cus::Manager *cusConManager, Pxl::SpeakerLibrary *speakerLibrary,
                                   QWidget *parent)
    : AbstractControllerWindow(parent)
    , tabs(new QTabWidget(this))
    , syncManager(syncManager)
    , preset(syncManager ? syncManager->livePreset() : nullptr)
    , device(syncManager ? syncManager->device() : nullptr)
    , deviceConfigRepo(deviceConfigRepo)
    , windowFactory(windowFactory)
{
    tabs->setObjectName(QStringLiteral("controllerTabs"));

    presetLibraryFacade = Pxl::makeSma2Facade(syncManager, speakerLibrary);
    m_actionManager = new ActionManager(syncManager, deviceConfigRepo,
                                        presetLibraryFacade ? presetLibraryFacade->xoverPresetListModel() : nullptr,
                                        presetLibraryFacade ? presetLibraryFacade->presetLibrary() : nullptr, this);

    GlobalStyleParams *style = GlobalStyleParams::instance();
    m_addChannelButton = new QPushButton(style->icon(QStringLiteral("plus32")), tr("Add channel"), this);
    m_addChannelButton->setObjectName(QStringLiteral("addChannelButton"));
    m_loadFromFileButton = new QPushButton(style->icon(QStringLiteral("linedpaper32")), tr("Load from file"), this);
    m_loadFromFileButton->setObjectName(QStringLiteral("loadFromFileButton"));
    qCDebug(lcController).noquote() << "Opening Controller for" << (device ? device->displayName() : QString())
                                    << "(" << Pxa::deviceIdentityText(device) << ")...";

    m_watcher = new Pxl::Cus::DeviceWatcher(cusConManager, device, this);
    m_cusConConnector = new PcCusConConnector(m_watcher, preset, this);

    m_toolbar = new Toolbar(preset, syncManager, deviceConfigRepo, controllerAction, this);
    tabMain = new TabMain(preset, syncManager, m_cusConConnector, m_actionManager, this);
    m_statusWidget = new StatusWidget(syncManager, this);

    for (QPushButton *button : {m_addChannelButton, m_loadFromFileButton}) {
        button->setProperty("ver4_style", QStringLiteral("text"));
        button->setProperty("large", true);
    }
    connect(m_addChannelButton, &QPushButton::clicked, this, &ControllerWindow::addChannel);
    connect(m_loadFromFileButton, &QPushButton::clicked, this, &ControllerWindow::loadChannelFromFile);

    auto *corner = new QWidget(this);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    cornerLayout->addWidget(m_addChannelButton);
    cornerLayout->addWidget(m_loadFromFileButton);
    tabs->setCornerWidget(corner, Qt::TopRightCorner);

    m_overlay = new PcGlassOverlay(device, syncManager, this);

    updateTitle();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    const int margin = PxaGui::px(6);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_toolbar);
    layout->addWidget(tabs, 1);
    setCentralWidget(central);

    // Every channel tab is made now, once; rebuilding only shows and hides them.
    m_showPhaseAction = new QAction(tr("Show Phase"), this);
    m_showPhaseAction->setCheckable(true);
    const int maxChannels = maxChannelCount(preset);
    for (int i = 0; i < maxChannels; ++i) {
        auto *tab = new TabLogicalChannel(preset, syncManager, m_watcher, m_cusConConnector, deviceConfigRepo,
                                          m_showPhaseAction, m_actionManager, Pxa::inputAddress(i), this);
        tab->setObjectName(QStringLiteral("channelTab%1").arg(i));
        connect(tab, &TabLogicalChannel::inputSettingsRequested, this, &ControllerWindow::openInputSettings);
        connect(tab, &TabLogicalChannel::outputSettingsRequested, this, &ControllerWindow::openOutputSettings);
        connect(tab, &TabLogicalChannel::changeSpeakerPresetRequested, this, &ControllerWindow::changeSpeakerPreset);
        tab->hide();
        channelTabs.append(tab);
    }

    tabs->addTab(tabMain, tr("Dashboard"));
    tabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs->tabBar(), &QWidget::customContextMenuRequested, this, &ControllerWindow::showTabContextMenu);
    connect(tabMain, &TabMain::openTabRequested, this, &ControllerWindow::openTab);
    connect(tabMain, &TabMain::inputSettingsRequested, this, &ControllerWindow::openInputSettings);
    connect(tabMain, &TabMain::outputSettingsRequested, this, &ControllerWindow::openOutputSettings);
    connect(tabMain, &TabMain::changeSpeakerPresetRequested, this, &ControllerWindow::changeSpeakerPreset);

    statusBar()->addPermanentWidget(m_statusWidget, 1);

    if (preset) {
        connect(preset, &Pxa::DPreset::structureChanged, this,
                [this](const Pxa::TIAddr &parent, Pxa::ChangeType, const Pxa::TIAddr &) { onStructureChanged(parent); });
        connect(preset, &Pxa::DPreset::presetChanged, this, &ControllerWindow::rebuildChannelTabs);
        connect(preset, &Pxa::DPreset::valueChanged, this, &ControllerWindow::onValueChanged);
    }
    if (device) {
        connect(device, &Pxa::Device::receivedMonitoringData, this, &ControllerWindow::onMonitoringData);
        connect(device, &Pxa::Device::deviceDataChanged, this, &ControllerWindow::updateTitle);
        if (Pxa::PresetListSyncer *syncer = device->presetListSyncer) {
            connect(syncer, &Pxa::PresetListSyncer::activePresetReferenceChanged, this,
                    &ControllerWindow::updateTitle);
            connect(syncer, &Pxa::PresetListSyncer::retrievedPresetList, this, &ControllerWindow::updateTitle);
        }
    }
    setFocusPolicy(Qt::ClickFocus);
    rebuildChannelTabs();
    // On a screen with less room than the content asks for (a laptop at
    // 125 %) the content scrolls, with the status bar in view.
    PxaGui::ContentScrollArea::scrollCentralWidget(this, PxaGui::UiScaler::size(QSize(870, 600)));
}

ControllerWindow::~ControllerWindow()
{
    // The demand goes before the children that follow the sync manager.
    categoryDemand.reset();
}

Pxa::Device *ControllerWindow::controlledDevice() const
{
    return device;
}

Pxa::TIAddr ControllerWindow::channelAddressOf(const QWidget *tab) const
{
    const int index = channelTabs.indexOf(qobject_cast<TabLogicalChannel *>(const_cast<QWidget *>(tab)));
    return index < 0 ? Pxa::TIAddr() : Pxa::inputAddress(index);
}

void ControllerWindow::showEvent(QShowEvent *event)
{
    categoryDemand = std::make_unique<Pxl::SyncCategoryDemand>(
        syncManager, QSet<int>{Pxl::AbstractSyncManager::XoverPresetList, Pxl::AbstractSyncManager::Preset,
                               Pxl::AbstractSyncManager::Monitoring});
    AbstractControllerWindow::showEvent(event);
}

void ControllerWindow::hideEvent(QHideEvent *event)
{
    categoryDemand.reset();
    AbstractControllerWindow::hideEvent(event);
}

void ControllerWindow::onStructureChanged(const Pxa::TIAddr &parent)
{
    if (parent.lastTag() == controllerWindowDeviceTag)
        rebuildChannelTabs();
}

void ControllerWindow::onValueChanged(const Pxa::TIAddr &address)
{
    if (address.lastTag() == QLatin1String("name") && address.containsTag(controllerWindowInputTag))
        updateTabCaptions();
}

void ControllerWindow::rebuildChannelTabs()
{
    if (!preset)
        return;
    const int count = preset->childCount(Pxa::TIAddr::deviceRoot(), controllerWindowInputTag);
    const QList<Pxa::TIAddr> unused = Pxl::unusedInputs(*preset);
    const int visible = count - unused.size();

    int position = 1;
    for (int i = 0; i < count && i < channelTabs.size(); ++i) {
        TabLogicalChannel *entry = channelTabs.at(i);
        const bool atPosition = position < tabs->count() && tabs->widget(position) == entry;
        if (unused.contains(Pxa::inputAddress(i))) {
            if (atPosition) {
                entry->hide();
                tabs->removeTab(position);
            }
        } else if (atPosition) {
            ++position;
        } else {
            // A tab shown elsewhere moves here.
            const int shownAt = tabs->indexOf(entry);
            if (shownAt > 0)
                tabs->removeTab(shownAt);
            entry->show();
            tabs->insertTab(position, entry, QString());
            ++position;
        }
    }
    while (tabs->count() > std::max(visible, 0) + 1) {
        const int last = tabs->count() - 1;
        tabs->widget(last)->hide();
        tabs->removeTab(last);
    }

    const bool freeOutputs = Pxl::unassignedOutputCount(*preset) > 0;
    m_addChannelButton->setEnabled(freeOutputs);
    m_loadFromFileButton->setEnabled(freeOutputs);
    updateTabCaptions();
}

void ControllerWindow::updateTabCaptions()
{
    for (int position = 1; position < tabs->count(); ++position) {
        const Pxa::TIAddr channel = channelAddressOf(tabs->widget(position));
        tabs->setTabText(position, Pxl::inputCaption(preset, channel));
    }
}

void ControllerWindow::updateTitle()
{
    setWindowTitle(controllerWindowTitle(device));
}

int ControllerWindow::monitoringWindowLength() const
{
    const Pxa::ConnectionPulser *pulser = syncManager ? syncManager->pulser() : nullptr;
    // The pulser's monitoring period is in units of 10 ms: the histories hold
    // about two seconds of monitoring messages.
    const qint64 period = pulser ? pulser->monitoringPeriod() : 0;
    if (period <= 0)
        return 0;
    return int(std::min<qint64>(qint64(200) / period, MaxHistoryLength));
}

void ControllerWindow::onMonitoringData(Pxa::Device *, const Pxa::MonitoringData &data, int)
{
    const int length = monitoringWindowLength();
    const QVector<float> levels = data.firstValues();
    if (levels.size() != inLevelHist.size()) {
        qCDebug(lcController) << "Adapting size of inLevelHist:" << inLevelHist.size() << "->" << levels.size();
        inLevelHist.resize(levels.size());
    }
    QVector<float> peaks(levels.size(), 0.0f);
    for (int i = 0; i < levels.size(); ++i) {
        std::deque<float> &history = inLevelHist[i];
        while (!history.empty() && int(history.size()) >= length)
            history.pop_front();
        history.push_back(levels.at(i));
        peaks[i] = *std::max_element(history.cbegin(), history.cend());
    }

    // Only what is visible is updated.
    if (tabMain->isVisibleTo(this))
        tabMain->updateMonitoring(data, peaks);
    for (TabLogicalChannel *tab : qAsConst(channelTabs)) {
        if (tab->isVisibleTo(this))
            tab->updateMonitoring(data, Pxl::sumOfLevelsDb(peaks, data, tab->channelAddress()));
    }
    m_statusWidget->updateSystemState(data);
}

void ControllerWindow::showTabContextMenu(const QPoint &position)
{
    const int index = tabs->tabBar()->tabAt(position);
    const Pxa::TIAddr channel = channelAddressOf(tabs->widget(index));
    if (index <= 0 || channel.isEmpty())
        return;
    qCDebug(lcController) << "Tab ctx req @" << position;
    QMenu menu(this);
    menu.addActions(m_actionManager->menuActions(channel));
    menu.exec(tabs->tabBar()->mapToGlobal(position));
}

void ControllerWindow::openTab(const Pxa::TIAddr &channel)
{
    for (TabLogicalChannel *tab : qAsConst(channelTabs)) {
        if (tab->channelAddress() == channel) {
            const int index = tabs->indexOf(tab);
            if (index > 0)
                tabs->setCurrentIndex(index);
            return;
        }
    }
}

void ControllerWindow::openInputSettings()
{
    if (windowFactory && syncManager)
        windowFactory->createInputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(syncManager), this);
}

void ControllerWindow::openOutputSettings()
{
    if (!windowFactory || !syncManager)
        return;
    // The device's own list answers when there is no facade over it.
    const Pxl::DeviceXoverPresets devicePresets(syncManager);
    const Pxa::XoverPresetInfoProvider &speakerPresets =
        presetLibraryFacade ? static_cast<const Pxa::XoverPresetInfoProvider &>(*presetLibraryFacade) : devicePresets;
    windowFactory->createOutputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(syncManager),
                                              speakerPresets, this);
}

void ControllerWindow::addChannel()
{
    if (!syncManager)
        return;
    auto *wizard = new AddChannelWizardDirect(syncManager, ChannelSources::NewChannel{}, presetLibraryFacade,
                                              deviceConfigRepo, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    connect(wizard, &QDialog::accepted, this, [this, wizard] { followChannel(wizard->channelAddress()); });
    wizard->open();
}

void ControllerWindow::changeSpeakerPreset(const Pxa::TIAddr &channel)
{
    if (!syncManager)
        return;
    auto *wizard = new AddChannelWizardDirect(syncManager, ChannelSources::ExistingChannel{channel},
                                              presetLibraryFacade, deviceConfigRepo, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->open();
}

void ControllerWindow::loadChannelFromFile()
{
    const LoadedChannelPreset loaded = m_actionManager->loadChannelPresetFile();
    if (!loaded.preset)
        return;
    followChannel(m_actionManager->addChannelFromPreset(*loaded.preset));
}

void ControllerWindow::followChannel(const Pxa::TIAddr &channel)
{
    if (channel.isEmpty() || tabs->currentIndex() == 0)
        return;
    const int index = tabs->indexOf(channelTabs.value(channel.at(channel.size() - 1).index));
    if (index > 0)
        tabs->setCurrentIndex(index);
}

} // namespace TarnixCon
