/*
 * Shows how a scenario object is tied to a physical device and offers the actions on that tie:
 * identify, sync, detach, recall a preset and store a new one. setup() supplies the mapper and
 * connects the controls, then setObject() binds one object and the signals of its mapped device.
 * Those signals mostly lead to updateState(), which turns the sync state into LED, text and
 * buttons and then runs the narrower update methods. Device and sync manager are looked up through
 * the mapper on use, since they can change while the strip is shown.
 */
#include "scenario/sync/orvsyncwidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <cmath>

#include "common/indicators/ledindicator.h"
#include "common/indicators/popupexplicationicon.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/models/recallablepresets.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/views/userpresettableview.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsyncer.h"
#include "pxa/preset/dpreset.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/mappedamplifier.h"
#include "pxl/mapping/mappedamplifier2.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/sync/syncmanageramp.h"
#include "pxl/mapping/mappedspeaker.h"
#include "pxl/sync/syncmanagerspeaker.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicematch.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/sync/abstractsyncmanager.h"
#include "pxl/userpresets/userpresetnames.h"
#include "scenario/sync/bsachanneltestdialog.h"
#include "scenario/sync/identifydevicedialog.h"
#include "scenario/sync/orvsyncamp2dialog.h"
#include "scenario/sync/orvsyncdialog.h"
#include "scenario/sync/orvsyncspeakerdialog.h"
#include "scenario/views/scenariologcategories.h"

namespace {

QIcon syncStripIcon(const char *name, bool forTable = false)
{
    return GlobalStyleParams::instance()->icon(QString::fromLatin1(name), forTable);
}

// Creates a page that is already part of the stack, so callers only fill it and may later select
// it with setCurrentWidget().
QWidget *syncStripPage(QStackedWidget *stack, const char *name)
{
    auto *page = new QWidget(stack);
    page->setObjectName(QString::fromLatin1(name));
    stack->addWidget(page);
    return page;
}

QHBoxLayout *syncStripRow(QWidget *page)
{
    auto *row = new QHBoxLayout(page);
    // Without margins the page content lines up with the widgets that sit directly in the strip's
    // grid.
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// The identity lines the object expects, one per DSP component.
QStringList expectedComponentTexts(Pxl::DeviceObject *object)
{
    // With several required models, each line is the identity text with its last part replaced by
    // one model number. For an identity "X:0012" and the models 0x12 and 0x1a, the prefix is "X:"
    // and the lines are "X:0012" and "X:001a". An identity without a colon gives an empty prefix,
    // because lastIndexOf() returns -1 and left(0) is empty. With one model or none, the identity
    // is used unchanged.
    const QString identity = object->modelIdString();
    const QVector<quint16> models = object->requiredModelIds();
    if (models.size() <= 1)
        return {identity};
    const QString prefix = identity.left(identity.lastIndexOf(QLatin1Char(':')) + 1);
    QStringList lines;
    for (quint16 model : models)
        lines.append(prefix + QStringLiteral("%1").arg(model, 4, 16, QLatin1Char('0')));
    return lines;
}

} // namespace

// Builds the whole strip but connects no signals; setup() does that. m_identify starts out with a
// callable that runs the identify dialog modally, and the click handler in setup() tests it before
// the call.
OrvSyncWidget::OrvSyncWidget(QWidget *parent)
    : QFrame(parent)
    , m_identify([](Pxl::SystemConnectedDevicesModel *model, Pxl::DeviceObject *object, QWidget *owner) {
        IdentifyDeviceDialog dialog(model, object, owner);
        dialog.exec();
    })
    , m_led(new LedIndicator(this))
    , m_stateDisplay(new QStackedWidget(this))
    , m_buttonStack(new QStackedWidget(this))
    , m_diagnosticIcon(new PopUpExplicationIcon(this))
    , m_presetSelectorStack(new QStackedWidget(this))
    , m_newPresetButton(new QPushButton(tr("Save"), this))
    , m_menuButton(new QPushButton(this))
    , m_presetUploadStack(new QStackedWidget(this))
    , m_manageAction(new QAction(syncStripIcon("smile32", true), tr("Manage User Presets..."), this))
    , m_testAction(new QAction(syncStripIcon("linedpapercheck32", true), tr("Test Channels..."), this))
    , m_nameValidator(new Pxl::UserPresetNameValidator(this))
    , m_channelTest(new BsaChannelTestDialog(this))
{
    setObjectName(QStringLiteral("OrvSyncWidget"));
    setFrameShape(QFrame::Box);

    m_led->setObjectName(QStringLiteral("connectionLED"));
    m_led->setMinimumSize(24, 24);
    m_led->setFixedSize(24, 24);

    m_stateDisplay->setObjectName(QStringLiteral("stateDisplay"));
    m_labelPage = syncStripPage(m_stateDisplay, "labelPage");
    m_stateLabel = new QLineEdit(m_labelPage);
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_stateLabel->setReadOnly(true);
    // QLineEdit cuts longer text even when it is set by code. The longest English state text, "Not
    // Identified", has 14 characters, but a translation above 20 would be shortened.
    m_stateLabel->setMaxLength(20);
    m_stateLabel->setMinimumWidth(100);
    syncStripRow(m_labelPage)->addWidget(m_stateLabel);
    m_progressPage = syncStripPage(m_stateDisplay, "progressPage");
    m_progressBar = new QProgressBar(m_progressPage);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setAlignment(Qt::AlignCenter);
    syncStripRow(m_progressPage)->addWidget(m_progressBar);
    m_stateDisplay->setCurrentWidget(m_labelPage);

    m_buttonStack->setObjectName(QStringLiteral("buttonStack"));
    m_unmappedPage = syncStripPage(m_buttonStack, "unmappedPage");
    m_identifyButton = new QPushButton(syncStripIcon("attach32"), tr("Identify..."), m_unmappedPage);
    m_identifyButton->setObjectName(QStringLiteral("identifyButton"));
    syncStripRow(m_unmappedPage)->addWidget(m_identifyButton);
    m_mappedPage = syncStripPage(m_buttonStack, "mappedPage");
    m_syncButton = new QPushButton(syncStripIcon("exchange32"), tr("Sync"), m_mappedPage);
    m_syncButton->setObjectName(QStringLiteral("syncButton"));
    m_detachButton = new QPushButton(syncStripIcon("detach32"), tr("Detach"), m_mappedPage);
    m_detachButton->setObjectName(QStringLiteral("detachButton"));
    QHBoxLayout *mappedRow = syncStripRow(m_mappedPage);
    mappedRow->addWidget(m_syncButton);
    mappedRow->addWidget(m_detachButton);
    m_buttonStack->setCurrentWidget(m_unmappedPage);

    m_diagnosticIcon->setObjectName(QStringLiteral("diagnosticIcon"));
    m_diagnosticIcon->setPixmap(syncStripIcon("warning32", true).pixmap(20, 20));
    m_diagnosticIcon->hide();

    m_presetSelectorStack->setObjectName(QStringLiteral("presetSelectorStack"));
    m_pageSelector = syncStripPage(m_presetSelectorStack, "pageSelector");
    m_presetSelector = new CautiousComboBox(m_pageSelector);
    m_presetSelector->setObjectName(QStringLiteral("presetSelector"));
    // eventFilter() needs the box's key and wheel events to keep them from changing the selection
    // while the list is closed.
    m_presetSelector->installEventFilter(this);
    syncStripRow(m_pageSelector)->addWidget(m_presetSelector);
    m_pageInconsistent = syncStripPage(m_presetSelectorStack, "pagePresetInconsistentWarning");
    m_inconsistentListLabel = new QLabel(tr("<a href=\"#\">Repair</a> preset lib"), m_pageInconsistent);
    m_inconsistentListLabel->setObjectName(QStringLiteral("inconsistentListLabel"));
    m_inconsistentListLabel->setProperty("isAlert", true);
    syncStripRow(m_pageInconsistent)->addWidget(m_inconsistentListLabel);
    m_presetSelectorStack->setCurrentWidget(m_pageSelector);

    m_newPresetButton->setObjectName(QStringLiteral("newPresetButton"));
    m_newPresetButton->setIcon(syncStripIcon("plus32"));
    m_newPresetButton->setToolTip(tr("save current ORV state to new preset on device"));
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menuButton->setToolTip(tr("more..."));
    m_menuButton->setIcon(syncStripIcon("gear32"));
    auto *menu = new QMenu(m_menuButton);
    menu->addAction(m_manageAction);
    menu->addAction(m_testAction);
    m_menuButton->setMenu(menu);

    m_presetUploadStack->setObjectName(QStringLiteral("presetUploadStack"));
    m_pagePresetName = syncStripPage(m_presetUploadStack, "pagePresetName");
    m_presetAddingLineEdit = new QLineEdit(m_pagePresetName);
    m_presetAddingLineEdit->setObjectName(QStringLiteral("presetAddingLineEdit"));
    m_presetAddingLineEdit->setPlaceholderText(tr("Enter a preset name"));
    m_presetAddingLineEdit->setValidator(m_nameValidator);
    // Lets eventFilter() catch Escape, which closes the name entry.
    m_presetAddingLineEdit->installEventFilter(this);
    syncStripRow(m_pagePresetName)->addWidget(m_presetAddingLineEdit);
    m_pageUpload = syncStripPage(m_presetUploadStack, "pageUpload");
    m_presetUploadProgressBar = new QProgressBar(m_pageUpload);
    m_presetUploadProgressBar->setObjectName(QStringLiteral("presetUploadProgressBar"));
    m_presetUploadProgressBar->setFormat(tr("Uploading Preset: %p%"));
    m_presetUploadProgressBar->setAlignment(Qt::AlignCenter);
    syncStripRow(m_pageUpload)->addWidget(m_presetUploadProgressBar);
    // The stack starts hidden on the upload page. startNewPreset() selects the name page before
    // showing it.
    m_presetUploadStack->setCurrentWidget(m_pageUpload);
    m_presetUploadStack->hide();

    // The state and the buttons that act on the tie each take a row of their
    // own, so that the strip fits a narrow editor column.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(m_led, 0, 0);
    grid->addWidget(m_stateDisplay, 0, 1, 1, 3);
    grid->addWidget(m_buttonStack, 1, 1, 1, 3);
    grid->addWidget(m_diagnosticIcon, 2, 0);
    grid->addWidget(m_presetSelectorStack, 2, 1);
    grid->addWidget(m_newPresetButton, 2, 2);
    grid->addWidget(m_menuButton, 2, 3);
    grid->addWidget(m_presetUploadStack, 3, 0, 1, 4);
    // Column 1 takes the spare width, so the state display and preset selector grow while the LED
    // and the small buttons keep their size.
    grid->setColumnStretch(1, 1);

    // updateState() returns early without an object and leaves these controls alone, so the look
    // of a strip that has not had an object yet is set here.
    m_led->setColorImmediately(GlobalStyleParams::instance()->meterBackground());
    m_manageAction->setEnabled(false);
    m_testAction->setEnabled(false);
    showPresetControls(false);
}

OrvSyncWidget::~OrvSyncWidget() = default;

// Gives null for an object of another type as well as for none, so the strip treats both as having
// no object.
Pxl::DeviceObject *OrvSyncWidget::object() const
{
    return qobject_cast<Pxl::DeviceObject *>(m_object.data());
}

Pxl::AbstractMappedDevice *OrvSyncWidget::mappedDevice() const
{
    return m_mapper && object() ? m_mapper->mappedDevice(object()) : nullptr;
}

// Null without a mapper, without a device object, or when the mapper has no online device for it.
// The result is looked up afresh on each call, so code that waits for the user must ask again
// afterwards.
Pxa::Device *OrvSyncWidget::liveDevice() const
{
    return m_mapper && object() ? m_mapper->onlineDeviceFor(object()) : nullptr;
}

// Call this once, before setObject(). A second call would connect the buttons again and run their
// handlers twice. An object set earlier would have found no mapper and so no mapped device to
// listen to, and setting the same object again returns at once.
void OrvSyncWidget::setup(Pxl::SystemConnectedDevicesModel *model)
{
    m_model = model;
    m_mapper = model ? model->mapper() : nullptr;
    if (m_mapper)
        connect(m_mapper, &Pxl::DeviceMapper::availableDevicesChanged, this, &OrvSyncWidget::updateIdentifyButton);
    connect(m_identifyButton, &QPushButton::clicked, this, [this] {
        if (m_identify && object())
            m_identify(m_model, object(), this);
        else
            qCWarning(lcScenarioSync) << "No way to identify" << m_object.data();
    });
    connect(m_syncButton, &QPushButton::clicked, this, &OrvSyncWidget::onSyncClicked);
    connect(m_detachButton, &QPushButton::clicked, this, &OrvSyncWidget::onDetachClicked);
    connect(m_newPresetButton, &QPushButton::clicked, this, &OrvSyncWidget::startNewPreset);
    connect(m_manageAction, &QAction::triggered, this, [this] { emit upmRequestedForDevice(liveDevice()); });
    connect(m_testAction, &QAction::triggered, this,
            [this] { m_channelTest->showForDevice(qobject_cast<Pxl::MappedSpeaker *>(mappedDevice())); });
    connect(m_presetAddingLineEdit, &QLineEdit::returnPressed, this, &OrvSyncWidget::uploadNewPreset);
    // activated comes only from a user's pick, not from code that fills the box, so refreshing the
    // list cannot start a recall. It also fires when the entry already shown is picked again.
    connect(m_presetSelector, QOverload<int>::of(&QComboBox::activated), this, &OrvSyncWidget::onPresetPicked);
    connect(m_inconsistentListLabel, &QLabel::linkActivated, this,
            [this] { emit deviceDoctorRequested(liveDevice()); });
    PxaGui::enableValidationStyling(m_presetAddingLineEdit);
}

void OrvSyncWidget::setObject(QObject *newObject)
{
    if (newObject == m_object)
        return;
    // The old object's connections have to go first, or its changes would go on updating a strip
    // that shows another object.
    if (m_object)
        disconnect(m_object, nullptr, this, nullptr);
    // m_boundMapped remembers which mapped device was connected. Once m_object has changed,
    // mappedDevice() would return the new object's and the old one could not be found this way.
    if (m_boundMapped)
        disconnect(m_boundMapped, nullptr, this, nullptr);
    m_boundMapped = nullptr;
    m_object = newObject;
    // A name being typed was meant for the previous object. An upload already under way is only
    // hidden, and its request keeps its own connections.
    hidePresetStrip();
    if (auto *device = object()) {
        // These keys change which hardware the object expects, and with it both the match against
        // found devices and the tooltip's list.
        connect(device, &Pxl::DeviceObject::somethingChanged, this, [this](const QString &key) {
            if (key == QLatin1String("calc.n_components_wo_baseframe") || key == QLatin1String("calc.base_setup"))
                updateIdentifyButton();
        });
        // In a loudspeaker system the expected hardware also depends on the components, whose
        // changes arrive through a signal of their own.
        if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(device)) {
            connect(system, &Pxl::LoudspeakerSystemObject::somethingChangedOnComponent, this,
                    [this](const QString &key) {
                        if (key == QLatin1String("component_type"))
                            updateIdentifyButton();
                    });
        }
        if (Pxl::AbstractMappedDevice *mapped = mappedDevice()) {
            m_boundMapped = mapped;
            connect(mapped, &Pxl::AbstractMappedDevice::stateChanged, this, &OrvSyncWidget::updateState);
            connect(mapped, &Pxl::AbstractMappedDevice::deviceMappingChanged, this, &OrvSyncWidget::updateState);
            // Progress comes as a fraction and the bar uses its default range of 0 to 100.
            // Rounding makes 0.256 show as 26, where a plain cast would give 25.
            connect(mapped, &Pxl::AbstractMappedDevice::syncProgressed, this,
                    [this](double p) { m_progressBar->setValue(static_cast<int>(std::lround(p * 100))); });
            connect(mapped, &Pxl::AbstractMappedDevice::phDevPresetStateChanged, this, [this] {
                updatePresetSelector();
                updatePresetControls();
            });
            connect(mapped, &Pxl::AbstractMappedDevice::phDevDataChanged, this, &OrvSyncWidget::updateDiagnostics);
            connect(mapped, &Pxl::AbstractMappedDevice::linkStateChanged, this, &OrvSyncWidget::updatePresetControls);
        }
    }
    // Runs for a null object too, which resets the LED and takes the syncer away from the name
    // validator.
    updateState();
}

// Picks one Row of settings for the current sync state, applies it to the widgets, and then calls
// the narrower updates for details that depend on more than the state. It can be called at any
// time, as everything is read anew.
void OrvSyncWidget::updateState()
{
    Pxa::Device *device = liveDevice();
    // Done before the early return below, so that the validator does not keep the syncer of a
    // device that is no longer shown.
    m_nameValidator->setPresetListSyncer(device ? device->presetListSyncer : nullptr);
    GlobalStyleParams *style = GlobalStyleParams::instance();
    if (!object()) {
        m_led->setColorImmediately(style->meterBackground());
        m_led->setToolTip(QString());
        return;
    }
    // One value per state and control, so a new state needs just one more case. Exactly one of
    // text and progress is filled, and an empty text selects the progress bar.
    struct Row
    {
        QString text;      // empty for the progress states
        QString progress;  // the progress bar's format
        QColor from;
        QColor to;         // valid: pulses from "from" to "to"
        QString tip;
        int sync;          // 1 enabled, 0 disabled, -1 unchanged
        bool actions;
        bool presets;
    };
    const Pxl::Orv::SyncState state = m_mapper ? m_mapper->syncStateFor(object()) : Pxl::Orv::Unmapped;
    Row row;
    switch (state) {
    case Pxl::Orv::Offline:
        row = {tr("Offline"), {}, style->linkIndicatorOutOfSync(), {},
               tr("Physical device associated with this object is unreachable"), 0, false, false};
        break;
    case Pxl::Orv::Inconsistent:
        row = {tr("Inconsistent"), {}, style->meterBackground(), style->linkIndicatorOutOfSync(),
               tr("Object state is inconsistent\nwith the physical device found\nand cannot be synchronised"), 0,
               false, true};
        break;
    case Pxl::Orv::FetchingState:
        row = {{}, tr("Communicating..."), style->linkIndicatorSyncing(), {}, tr("Communicating with device..."), 0,
               false, true};
        break;
    case Pxl::Orv::ReadyToSync:
        // Sync is enabled only here and in SyncLost. InSync disables it but keeps the menu actions
        // available.
        row = {tr("Ready to Sync"), {}, style->linkIndicatorSyncing(), style->linkIndicatorInSync(),
               tr("Connection to the physical device is established.\nClick \"Sync\" to synchronise."), 1, true,
               true};
        break;
    case Pxl::Orv::Syncing:
        row = {{}, tr("Syncing..."), style->linkIndicatorSyncing(), {}, tr("Syncing state with physical device..."),
               0, false, true};
        break;
    case Pxl::Orv::InSync:
        row = {tr("In Sync"), {}, style->linkIndicatorInSync(), {}, tr("In sync with state of physical device"), 0,
               true, true};
        break;
    case Pxl::Orv::SyncLost:
        row = {tr("Out of Sync"), {}, style->linkIndicatorOutOfSync(), style->linkIndicatorSyncing(),
               tr("Synchronisation to physical device has been lost.\nClick \"Sync\" to re-establish."), 1, true,
               true};
        break;
    case Pxl::Orv::Unmapped:
    default:
        // The Sync button can stay as it was (-1), because Unmapped shows the page with the
        // Identify button instead.
        row = {tr("Not Identified"), {}, style->meterBackground(), {},
               tr("Object is not associated to a physical device"), -1, false, false};
        break;
    }
    if (row.text.isEmpty()) {
        m_progressBar->setFormat(row.progress);
        // Each pass through a progress state starts the bar at zero; syncProgressed then moves it.
        m_progressBar->setValue(0);
        m_stateDisplay->setCurrentWidget(m_progressPage);
    } else {
        m_stateLabel->setText(row.text);
        m_stateDisplay->setCurrentWidget(m_labelPage);
    }
    // A default-constructed QColor is invalid, so states that give no second colour get a steady
    // LED and the others pulse.
    if (row.to.isValid())
        m_led->animateColor(row.from, row.to, 1000);
    else
        m_led->setColorImmediately(row.from);
    m_led->setToolTip(row.tip);
    m_stateDisplay->setToolTip(row.tip);
    if (row.sync >= 0)
        m_syncButton->setEnabled(row.sync == 1);
    m_manageAction->setEnabled(row.actions);
    m_testAction->setEnabled(row.actions);
    // Comes before updatePresetControls(), which looks at whether the name entry is still visible.
    showPresetControls(row.presets);
    // Every state but Unmapped shows Sync and Detach, so the tie can be cut even while the device
    // is offline.
    m_buttonStack->setCurrentWidget(state == Pxl::Orv::Unmapped ? m_unmappedPage : m_mappedPage);

    updateIdentifyButton();
    updatePresetSelector();
    updateDiagnostics();
    updatePresetControls();
}

// Hiding the controls also closes the strip below them, which would otherwise stay open without
// the button that opened it. Showing them does not bring it back.
void OrvSyncWidget::showPresetControls(bool shown)
{
    m_presetSelectorStack->setVisible(shown);
    m_menuButton->setVisible(shown);
    m_newPresetButton->setVisible(shown);
    if (!shown)
        hidePresetStrip();
}

void OrvSyncWidget::hidePresetStrip()
{
    // Only hides: the current page and the typed text remain, and a running upload is not stopped.
    m_presetUploadStack->hide();
}

// Identify is enabled when at least one available device matches the object. Otherwise the tooltip
// lists the expected components; with no object it is left unchanged.
void OrvSyncWidget::updateIdentifyButton()
{
    Pxl::DeviceObject *device = object();
    bool available = false;
    if (m_mapper && device) {
        const QList<Pxa::Device *> &found = m_mapper->availableDevices();
        available = std::any_of(found.cbegin(), found.cend(),
                                [device](Pxa::Device *d) { return Pxl::deviceMatchesObject(d, device); });
    }
    m_identifyButton->setEnabled(available);
    if (available)
        m_identifyButton->setToolTip(tr("Identify with a physical device found in the network"));
    else if (device) {
        QStringList lines;
        // The bullet list is HTML, so the identity texts are escaped before they go in.
        for (const QString &line : expectedComponentTexts(device))
            lines.append(line.toHtmlEscaped());
        m_identifyButton->setToolTip(tr("Expecting DSPs:") + PxaGui::toHtmlBulletList(lines));
    }
}

void OrvSyncWidget::updatePresetSelector()
{
    Pxa::Device *device = liveDevice();
    // With no device to read from, the selector keeps its last content; hiding it is left to
    // showPresetControls().
    if (!device || !device->presetListSyncer)
        return;
    if (device->presetListSyncer->presetList().isConsistent()) {
        m_presetSelectorStack->setCurrentWidget(m_pageSelector);
        // A preset list can be picked from only when it is consistent; otherwise the repair link
        // takes the place of the box.
        fillPresetComboBox(device, m_presetSelector);
    } else {
        m_presetSelectorStack->setCurrentWidget(m_pageInconsistent);
    }
}

void OrvSyncWidget::updatePresetControls()
{
    Pxl::AbstractSyncManager *manager = m_mapper && object() ? m_mapper->syncManagerFor(object()) : nullptr;
    Pxa::Device *device = liveDevice();
    // Presets can be used only when the manager reports the list in sync and the list itself is
    // consistent. Missing mapper, object, manager or device all lead to false.
    const bool usable = manager
                        && manager->categorySyncState(Pxl::AbstractSyncManager::PresetList)
                               == Pxl::AbstractSyncManager::InSync
                        && device && device->presetListSyncer && device->presetListSyncer->presetList().isConsistent();
    m_presetSelector->setEnabled(usable);
    const Pxl::Orv::SyncState state = m_mapper && object() ? m_mapper->syncStateFor(object()) : Pxl::Orv::Unmapped;
    // Storing a preset also needs one of three settled states, so the button is off during
    // FetchingState and Syncing even when the list is usable.
    m_newPresetButton->setEnabled(usable
                                  && (state == Pxl::Orv::ReadyToSync || state == Pxl::Orv::InSync
                                      || state == Pxl::Orv::SyncLost));
    // Closes only the name entry. If the upload page is current, its progress stays in view
    // although the list may be out of sync for the moment. isVisibleTo() ignores whether the
    // strip's own parents are shown.
    if (!usable && m_presetUploadStack->currentWidget() == m_pagePresetName && m_presetAddingLineEdit->isVisibleTo(this))
        hidePresetStrip();
}

void OrvSyncWidget::updateDiagnostics()
{
    Pxa::Device *device = liveDevice();
    // No device counts as state 0, which hides the icon. A non-zero state therefore implies a
    // device for the text below.
    const quint8 state = device ? device->deviceData().diagnosticState() : 0;
    m_diagnosticIcon->setVisible(state != 0);
    if (state != 0)
        m_diagnosticIcon->setExplication(Pxl::deviceProblemText(device));
}

bool OrvSyncWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Escape closes the name entry and is consumed, so it does not travel on to a parent widget.
    if (watched == m_presetAddingLineEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        hidePresetStrip();
        return true;
    }
    // With the list open, keys and wheel are left alone, since moving through the open list
    // recalls nothing until an entry is picked.
    if (watched == m_presetSelector && (event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress)
        && !m_presetSelector->view()->isVisible()) {
        // Only a pick from the open list recalls: keys and the wheel that
        // would step through the closed box are swallowed.
        if (event->type() == QEvent::Wheel)
            return true;
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Left:
            case Qt::Key_Right:
                // Combinations with Alt pass, because Alt+Down opens the list instead of stepping
                // through it.
                if (!(static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier))
                    return true;
                break;
            default:
                // Typing "b" would jump to an entry starting with b, so printable keys are
                // swallowed. Space passes because it opens the list, and Tab passes because its
                // text is not printable, so focus can still move on.
                if (!static_cast<QKeyEvent *>(event)->text().isEmpty()
                    && static_cast<QKeyEvent *>(event)->text().at(0).isPrint()
                    && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Space)
                    return true; // keyboard search would also pick an entry
                break;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void OrvSyncWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    emit resized();
}

// Recalls the picked preset after the user has confirmed it. In all other cases the box is
// refilled, as it already shows the picked entry although the device has not changed.
void OrvSyncWidget::onPresetPicked(int index)
{
    Pxa::Device *device = liveDevice();
    Pxl::AbstractSyncManager *manager = m_mapper && object() ? m_mapper->syncManagerFor(object()) : nullptr;
    const QVariant data = m_presetSelector->itemData(index, Qt::UserRole);
    const QString presetName = m_presetSelector->itemText(index);
    // Entries that carry no preset index cannot be recalled, so they skip the question and lead
    // straight to the refill.
    bool recall = device && manager && data.canConvert<Pxa::PresetInfoList::Index>();
    if (recall) {
        // Both names go into one arg() call, so a "%2" inside a preset name is not replaced by the
        // device name.
        const QString text = tr("<p>Recall the preset \"%1\" on \"%2\"?</p>"
                                "<p>The device's current settings are replaced.</p>")
                                 .arg(presetName.toHtmlEscaped(), device->displayName().toHtmlEscaped());
        recall = PxaGui::Prompter::instance().message(this, QMessageBox::Question, tr("Recall Preset"), text,
                                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                                      Qt::RichText)
                 == QMessageBox::Yes;
    }
    // The prompt runs its own event loop, during which the device can disappear or be replaced.
    // The recall goes ahead only if the device named in the question is still the live one.
    if (recall && liveDevice() == device) {
        manager->recallPresetByIndex(data.value<Pxa::PresetInfoList::Index>());
        return;
    }
    // Declined: the box shows the active preset again.
    if (Pxa::Device *current = liveDevice())
        fillPresetComboBox(current, m_presetSelector);
}

// Opens the name entry with a default name. The text is selected last, so typing replaces it and
// Enter accepts it as it stands.
void OrvSyncWidget::startNewPreset()
{
    m_presetUploadStack->setCurrentWidget(m_pagePresetName);
    m_presetUploadStack->show();
    m_presetAddingLineEdit->setText(Pxl::Pup::defaultUserPresetName());
    m_presetAddingLineEdit->setFocus();
    m_presetAddingLineEdit->selectAll();
}

// Sends a renamed copy of the object's active preset to the device and follows the request. The
// strip moves from the name page to the progress page and closes when the request finishes or
// fails.
void OrvSyncWidget::uploadNewPreset()
{
    // Enter counts only while the name entry is open; otherwise the strip is just closed and
    // nothing is sent.
    if (!m_presetAddingLineEdit->isVisibleTo(this) || m_presetUploadStack->isHidden() || !object()) {
        hidePresetStrip();
        return;
    }
    // An unacceptable name leaves the entry open so that it can be corrected.
    if (!m_presetAddingLineEdit->hasAcceptableInput())
        return;
    const QString name = m_presetAddingLineEdit->text();
    qCDebug(lcScenarioSync).noquote() << "Uploading Preset" << name;
    Pxa::Device *device = liveDevice();
    Pxa::DPreset *preset = object()->activePreset();
    Pxl::AbstractSyncManager *manager = m_mapper ? m_mapper->syncManagerFor(object()) : nullptr;
    if (!device || !preset || !manager)
        return;
    // The name goes into the copy sent; the object's preset takes it only
    // once the device has stored the preset.
    Pxa::DPreset *copy = preset->clone();
    copy->setValue(Pxa::TIAddr{"device", "name"}, name);
    m_presetUploadProgressBar->setValue(0);
    m_presetUploadStack->setCurrentWidget(m_pageUpload);
    Pxa::AbstractRequest *request = manager->submitUserPreset(copy, true);
    // No request means that no finished or failed signal will come, so the failure is reported
    // here with error code 0.
    if (!request) {
        reportUploadFailure(device->displayName(), Pxa::AbstractRequest::ApplicationError, 0);
        return;
    }
    m_upload = request;
    // Kept as a copy for the failure message, since the device may be gone when the request fails.
    const QString deviceName = device->displayName();
    QPointer<Pxl::DeviceObject> target = object();
    connect(request, &Pxa::AbstractRequest::progressed, this,
            [this](double p) { m_presetUploadProgressBar->setValue(static_cast<int>(std::lround(p * 100))); });
    // The object's preset takes the name even when this strip has gone in
    // the meantime: the device holds the preset under that name.
    connect(request, &Pxa::AbstractRequest::finished, target.data(), [target, name] {
        if (Pxa::DPreset *stored = target ? target->activePreset() : nullptr)
            stored->setValue(Pxa::TIAddr{"device", "name"}, name);
    });
    // Success closes the strip here; on failure reportUploadFailure() does it.
    connect(request, &Pxa::AbstractRequest::finished, this, &OrvSyncWidget::hidePresetStrip);
    // These connections belong to the request and this widget, not to the shown object. A failure
    // is thus still reported, under the original device's name, after setObject() has moved on.
    connect(request, &Pxa::AbstractRequest::failed, this,
            [this, request, deviceName](Pxa::AbstractRequest::FailureReason reason) {
                reportUploadFailure(deviceName, reason, request->errorCode().code);
            });
}

void OrvSyncWidget::reportUploadFailure(const QString &deviceName, Pxa::AbstractRequest::FailureReason reason,
                                        int errorCode)
{
    // Comes before the switch so that the strip also closes for the reasons that return without a
    // message.
    hidePresetStrip();
    const QString escaped = deviceName.toHtmlEscaped();
    QString text = tr("<h3>Failed Uploading Preset to \"%1\":</h3>").arg(escaped);
    switch (reason) {
    case Pxa::AbstractRequest::Rejected:
        // The error code appears only for a rejected request; the other two messages do not use
        // it.
        text += tr("<p>Request was rejected by \"%1\" (error code %2)</p>").arg(escaped, QString::number(errorCode));
        break;
    case Pxa::AbstractRequest::TimedOut:
        text += tr("<p>Request to \"%1\" timed out</p>").arg(escaped);
        break;
    case Pxa::AbstractRequest::ApplicationError:
        text += tr("<p>Unexpected Error</p>");
        break;
    default:
        return; // aborted: nothing to report
    }
    PxaGui::Prompter::instance().message(this, QMessageBox::Critical,
                                         tr("Failed Uploading Preset to \"%1\"").arg(deviceName), text,
                                         QMessageBox::Close, QMessageBox::Close, Qt::RichText);
}

void OrvSyncWidget::onDetachClicked()
{
    // Clears the id that ties the object to its device. Nothing is redrawn here; the strip follows
    // when the mapped device signals the change.
    if (Pxl::DeviceObject *device = object())
        device->setValue(QStringLiteral("dsp.unique_id"), QVariant());
}

// Opens the direction dialog that fits the mapped device's type. After a lost sync the device's
// state is fetched first, because the dialog compares both sides and would otherwise start from
// outdated values.
void OrvSyncWidget::onSyncClicked()
{
    if (!m_mapper || !object())
        return;
    const Pxl::Orv::SyncState state = m_mapper->syncStateFor(object());
    Pxl::AbstractMappedDevice *mapped = m_mapper->mappedDevice(object());
    if (!mapped)
        return;
    if (state == Pxl::Orv::SyncLost) {
        const bool fetched =
            mapped->fetchState([this](Pxa::Device *device) { return askTakeOverConnection(device, this); });
        // If the fetch does not go ahead, the dialog is not opened.
        if (!fetched)
            return;
    }
    // The concrete type decides the dialog, and each dialog casts mappedDevice() back to that type
    // without a check, so a new device type needs its own branch here. Each dialog is modal and
    // ends with its block.
    if (auto *amp = qobject_cast<Pxl::MappedAmplifier *>(mapped)) {
        OrvSyncDialog dialog(amp, this);
        dialog.exec();
    } else if (auto *speaker = qobject_cast<Pxl::MappedSpeaker *>(mapped)) {
        OrvSyncSpeakerDialog dialog(speaker, this);
        dialog.exec();
    } else if (auto *amp2 = qobject_cast<Pxl::MappedAmplifier2 *>(mapped)) {
        OrvSyncAmp2Dialog dialog(amp2, this);
        dialog.exec();
    } else {
        qCCritical(lcScenarioSync) << "Unsupported device type" << mapped->metaObject()->className();
    }
}
