/*
 * Builds and runs the window that operates one custom controller. The constructor creates the
 * widgets, places the overlay on the central widget, hands the controller to the panel and
 * subscribes to its state changes; each change then repaints the LED and refreshes which parts of
 * the panel are enabled. The value listener lasts from construction to destruction, while the
 * panel's sync demands last only from a show event to the next hide event. Focus and page changes
 * decide which control index is noted for the details column.
 */
#include "cuscon/runtime/cusconmainwindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStatusBar>
#include <QVBoxLayout>

#include "common/indicators/ledindicator.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/screenfit.h"
#include "common/utils/uiscaler.h"
#include "cuscon/controls/tabwidget.h"
#include "cuscon/models/devicescontainedmodel.h"
#include "cuscon/runtime/cusconglassoverlay.h"
#include "cuscon/runtime/detailsbutton.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/devicesyncer.h"

namespace {

// Width of the details column, in unscaled pixels.
constexpr int InfoColumnWidth = 250;

} // namespace

// The controller may be null: the window then keeps its generic title and a device list without a
// model, and the LED reports that there is no connection.
CusConMainWindow::CusConMainWindow(Pxl::Cus::DeviceSyncer *customController, Pxl::DeviceManager *deviceManager,
                                   const Pxa::DeviceConfigRepo *deviceConfigRepo, int connectionInfoOption,
                                   bool developerMode, QWidget *parent)
    : AbstractControllerWindow(parent)
    , m_cusCon(customController)
    , m_deviceManager(deviceManager)
    , m_connectionInfoOption(connectionInfoOption)
{
    // Paired with removeValueListener() in the destructor, so the two must stay balanced.
    if (customController)
        customController->addValueListener();
    // Has to come before everything below, which dereferences the widgets and the central widget
    // created here.
    buildForm();

    m_overlay = new CusConGlassOverlay(customController, centralWidget());
    m_panel->setCusCon(customController, deviceConfigRepo);

    m_led->setLedSize(QSize(60, 60));
    // A provisional offset; showEvent() replaces it with the panel's real position once the layout
    // is known.
    m_overlay->setTopOffset(100);

    if (customController) {
        setWindowTitle(tr("Custom Controller: %1").arg(customController->definition().displayName()));
        QPixmap colour(22, 22);
        colour.fill(customController->definition().colour());
        m_colourLabel->setPixmap(colour);
        m_devicesModel = new Pxl::Cus::DevicesContainedModel(customController, this);
        m_deviceList->setModel(m_devicesModel);
        connect(customController, &Pxl::Cus::DeviceSyncer::stateChanged, this,
                &CusConMainWindow::onSyncerStateChanged);
    }
    updateSyncStateLed();

    m_detailsButton = new DetailsButton(m_deviceList);
    connect(m_detailsButton, &DetailsButton::toggled, this, &CusConMainWindow::showDetails);

    connect(qApp, &QApplication::focusChanged, this, &CusConMainWindow::followFocus);
    connect(m_panel, &QTabWidget::currentChanged, this, &CusConMainWindow::followFocus);

    m_panel->setMinimumWidth(PxaGui::px(300));
    m_panel->setMaximumWidth(PxaGui::px(500));
    setMaximumWidth(PxaGui::px(500));
    // The fixed width matters to showDetails(), which widens or narrows the window by exactly this
    // amount.
    m_infoColumn->setFixedWidth(PxaGui::px(InfoColumnWidth));
    m_infoColumn->hide();

    m_sabotageButton->setVisible(developerMode);
    connect(m_sabotageButton, &QPushButton::clicked, this, [this]() {
        if (m_cusCon)
            m_cusCon->triggerSabotage();
    });
    // stateChanged only reports later changes, so the LED and the panel get their first state from
    // this direct call.
    onSyncerStateChanged();
}

CusConMainWindow::~CusConMainWindow()
{
    // The pointer is null if the controller was destroyed before the window, and then there is no
    // listener left to remove.
    if (m_cusCon)
        m_cusCon->removeValueListener();
}

// Nests two grids: the main grid with its four columns fills the left part of the central grid,
// and the details column stands to its right. Showing that column therefore leaves the arrangement
// of the main grid alone.
void CusConMainWindow::buildForm()
{
    PxaGui::resizeWithinScreen(this, QSize(462, 629));
    setWindowTitle(tr("Custom Controller"));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *centralGrid = new QGridLayout(central);
    auto *mainGrid = new QGridLayout;

    auto *syncLabel = new QLabel(tr("Sync State"), central);
    mainGrid->addWidget(syncLabel, 0, 0, 1, 2);
    auto *devicesLabel = new QLabel(tr("Controlled Devices"), central);
    mainGrid->addWidget(devicesLabel, 0, 2);
    m_colourLabel = new QLabel(central);
    m_colourLabel->setObjectName(QStringLiteral("colourLabel"));
    mainGrid->addWidget(m_colourLabel, 0, 3, Qt::AlignRight | Qt::AlignVCenter);

    m_led = new LedIndicator(central);
    m_led->setObjectName(QStringLiteral("syncStateLed"));
    m_led->setMinimumSize(70, 60);
    m_led->setMaximumHeight(60);
    mainGrid->addWidget(m_led, 1, 0, 1, 2);
    m_deviceList = new QListView(central);
    m_deviceList->setObjectName(QStringLiteral("deviceList"));
    m_deviceList->setFixedHeight(70);
    m_deviceList->setSelectionMode(QAbstractItemView::NoSelection);
    m_deviceList->setFlow(QListView::LeftToRight);
    m_deviceList->setWrapping(true);
    m_deviceList->setResizeMode(QListView::Adjust);
    m_deviceList->setSpacing(2);
    mainGrid->addWidget(m_deviceList, 1, 2, 1, 2);

    mainGrid->addItem(new QSpacerItem(22, 20), 2, 0);
    mainGrid->addItem(new QSpacerItem(57, 20), 2, 1);
    m_sabotageButton = new QPushButton(QStringLiteral("E"), central);
    m_sabotageButton->setObjectName(QStringLiteral("sabotageButton"));
    mainGrid->addWidget(m_sabotageButton, 2, 2);

    m_panel = new CusConUI::TabWidget(central);
    m_panel->setObjectName(QStringLiteral("controlPanel"));
    mainGrid->addWidget(m_panel, 3, 0, 1, 4);
    mainGrid->setColumnStretch(2, 1);
    mainGrid->setColumnStretch(3, 1);

    centralGrid->addLayout(mainGrid, 0, 0, 1, 2);
    m_infoColumn = new QWidget(central);
    m_infoColumn->setObjectName(QStringLiteral("connectionInfoColumn"));
    // A layout constructed with a widget installs itself on it, so the pointer need not be kept.
    new QVBoxLayout(m_infoColumn);
    centralGrid->addWidget(m_infoColumn, 0, 2);
    setCentralWidget(central);

    auto *menu = new QMenuBar(this);
    menu->setGeometry(0, 0, 462, 32);
    setMenuBar(menu);
    setStatusBar(new QStatusBar(this));
}

void CusConMainWindow::onSyncerStateChanged()
{
    updateSyncStateLed();
    m_panel->updateEnabled();
}

// Chooses colour and tooltip in two steps, first by how much of the definition is reachable and
// then by the state of the values. Without style parameters the LED stays as it is.
void CusConMainWindow::updateSyncStateLed()
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    if (!style)
        return;
    const QColor inSync = style->linkIndicatorInSync();
    const QColor syncing = style->linkIndicatorSyncing();
    const QColor outOfSync = style->linkIndicatorOutOfSync();
    const QColor background = style->meterBackground();
    const auto solid = [this](const QColor &colour, const QString &tip) {
        m_led->setColorImmediately(colour);
        m_led->setToolTip(tip);
    };
    // Paints the left part in the given colour and the right part as out of sync, blending between
    // 45 and 55 percent of the width. On an LED 200 pixels wide the colour is solid up to 90 and
    // the blend ends at 110. The width is the one at the time of the call.
    const auto half = [this, outOfSync](const QColor &colour, const QString &tip) {
        QLinearGradient gradient(0, 0, m_led->width(), 0);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(0.45, colour);
        gradient.setColorAt(0.55, outOfSync);
        gradient.setColorAt(1, outOfSync);
        m_led->setColorImmediately(QBrush(gradient));
        m_led->setToolTip(tip);
    };
    const auto pulsing = [this, outOfSync, inSync]() {
        m_led->animateColor(outOfSync, inSync, 1000);
        m_led->setToolTip(tr("Device State Conflict"));
    };

    if (!m_cusCon) {
        solid(background, tr("No Connection"));
        return;
    }
    const Pxl::Cus::ValueState value = m_cusCon->valueState();
    // The inner switches have no default branch, so a value outside 0 to 4 leaves the LED
    // untouched.
    if (int(value) < 0 || int(value) > 4)
        return;
    switch (m_cusCon->definitionState()) {
    case Pxl::Cus::Complete:
        switch (value) {
        case Pxl::Cus::OutOfSync:
            solid(outOfSync, tr("Out of Sync"));
            break;
        case Pxl::Cus::Syncing:
        case Pxl::Cus::CmdsQueued:
            solid(syncing, tr("Synchronizing..."));
            break;
        case Pxl::Cus::InSync:
            solid(inSync, tr("In Sync"));
            break;
        case Pxl::Cus::InSyncConflict:
            pulsing();
            break;
        }
        break;
    case Pxl::Cus::CtlsComplete:
    case Pxl::Cus::PartiallyOffline:
        switch (value) {
        // Solid rather than split, because both halves would have the same colour here.
        case Pxl::Cus::OutOfSync:
            solid(outOfSync, tr("Out of Sync / Partially Offline"));
            break;
        case Pxl::Cus::Syncing:
        case Pxl::Cus::CmdsQueued:
            half(syncing, tr("Synchronizing / Partially Offline"));
            break;
        case Pxl::Cus::InSync:
            half(inSync, tr("In Sync / Partially Offline"));
            break;
        case Pxl::Cus::InSyncConflict:
            pulsing();
            break;
        }
        break;
    case Pxl::Cus::Offline:
        solid(outOfSync, tr("Offline"));
        break;
    default:
        solid(background, tr("Unusable State"));
        break;
    }
}

// Opens or closes the details column and changes the window's width by the same amount, so the
// panel keeps its size. At a scale of one, a window 500 wide grows to 750, which is just the
// raised maximum, and shrinks back to 500.
void CusConMainWindow::showDetails(bool shown)
{
    // Taken first, because the new limits and the column's visibility can change the window's size
    // before the final resize.
    const QSize noted = size();
    setMaximumWidth(PxaGui::px(shown ? 750 : 500));
    setMinimumWidth(0);
    m_infoColumn->setVisible(shown);
    // Lets pending layout work finish before the resize. Other queued events may run here too, so
    // nothing above may rely on being undisturbed.
    QCoreApplication::processEvents();
    const int delta = PxaGui::px(InfoColumnWidth);
    resize(noted.width() + (shown ? delta : -delta), noted.height());
}

// Looks for a valid "ctlPos" property, first on the panel's current page and then from the focused
// widget upwards through its parents. The nearest match wins; if there is none, the control noted
// last stays.
void CusConMainWindow::followFocus()
{
    if (QWidget *page = m_panel->currentWidget()) {
        const QVariant pos = page->property("ctlPos");
        if (pos.isValid()) {
            showControl(pos.toInt());
            return;
        }
    }
    for (QWidget *w = focusWidget(); w; w = w->parentWidget()) {
        const QVariant pos = w->property("ctlPos");
        if (pos.isValid()) {
            showControl(pos.toInt());
            return;
        }
    }
}

void CusConMainWindow::showControl(int index)
{
    if (index == m_shownControl)
        return;
    m_shownControl = index;
}

// Puts the sync demands in place before the window appears; hideEvent() takes them back, so a
// hidden window demands nothing through its panel.
void CusConMainWindow::showEvent(QShowEvent *event)
{
    m_panel->addSyncDemands(m_deviceManager);
    AbstractControllerWindow::showEvent(event);
    // Forces the layout to be computed now. Without it mapTo() could return a position from before
    // the layout, and the overlay would start at the wrong height.
    centralWidget()->layout()->activate();
    m_overlay->setTopOffset(m_panel->mapTo(centralWidget(), QPoint(0, 0)).y());
}

void CusConMainWindow::hideEvent(QHideEvent *event)
{
    m_panel->removeSyncDemands();
    AbstractControllerWindow::hideEvent(event);
}
