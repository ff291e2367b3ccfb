/*
 * Builds the toolbar's form and keeps it in step with the device, the live preset and the sync
 * manager. The constructor creates the validator and the menu actions first, then the form, and
 * setDevice fills the widgets before it connects their signals. What the user does goes out
 * through the sync manager, the preset-list syncer or the live preset, and the signals of these
 * refresh the widgets. Two flags keep the directions apart: namingMode marks that a preset name is
 * being typed, and updatingSampleRate marks a rate change made by the code itself.
 */
#include "controller/toolbar/toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>

#include "common/core/logcategories.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/devicestringvalidator.h"
#include "common/inputs/lineedit.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "common/models/recallablepresets.h"
#include "controller/userpresetfiles/userpresetfiles.h"
#include "pxa/core/exception.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/devices/presetlistsynceramp2.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/userpresets/userpresetnames.h"

namespace TarnixCon {

namespace {

// The address is built on the first call and kept, so the returned reference stays valid for later
// callers.
const Pxa::TIAddr &deviceAddress()
{
    static const Pxa::TIAddr address{"device"};
    return address;
}

const Pxa::TIAddr &sampleRateAddress()
{
    static const Pxa::TIAddr address{"device", "samplerate"};
    return address;
}

} // namespace

// The second argument of tr() only tells translators the context and is not shown. Codes outside 0
// to 5 keep their number in the text, so 7 gives "Unsupported (7)".
QString toolbarSampleRateText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("?");
    case 1:
        return Toolbar::tr("48 kHz", "Sampling Rate");
    case 2:
        return Toolbar::tr("88.2 kHz", "Sampling Rate");
    case 3:
        return Toolbar::tr("96 kHz", "Sampling Rate");
    case 4:
        return Toolbar::tr("176.4 kHz", "Sampling Rate");
    case 5:
        return Toolbar::tr("192 kHz", "Sampling Rate");
    default:
        return Toolbar::tr("Unsupported (%1)", "Sampling Rate").arg(code);
    }
}

// The array is indexed by the code, so its order must match the cases of toolbarSampleRateText:
// code 3 gives 96000.0 here and "96 kHz" there. The range check keeps codes such as -1 or 6 from
// reading past the array.
double sampleRateOfCode(int code)
{
    static const double rates[] = {0.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    return code >= 0 && code < 6 ? rates[code] : 0.0;
}

Toolbar::Toolbar(Pxa::DPreset *preset_, Pxl::SyncManagerAmp2 *syncManager_, Pxl::DCRUniversal *deviceConfigRepo_,
                 QAction *controllerAction_, QWidget *parent)
    : QWidget(parent)
    , syncManager(syncManager_)
    , preset(preset_)
    , deviceConfigRepo(deviceConfigRepo_)
    , controllerAction(controllerAction_)
{
    // Must exist before buildForm, which installs it on the preset name field, and before
    // setDevice, which hands it the syncer.
    presetNameValidator = new Pxl::UserPresetNameValidator(this);
    GlobalStyleParams *style = GlobalStyleParams::instance();
    m_saveNewUserPresetAction =
        new QAction(style->icon(QStringLiteral("plus32"), true), tr("Save to New User Preset"), this);
    m_revertPresetAction = new QAction(style->icon(QStringLiteral("download32"), true), tr("Revert to this Preset"), this);
    m_overwriteUserPresetAction =
        new QAction(style->icon(QStringLiteral("upload32"), true), tr("Overwrite this User Preset"), this);
    m_deleteUserPresetAction =
        new QAction(style->icon(QStringLiteral("minus32"), true), tr("Delete this User Preset"), this);
    m_exportPresetAction = new QAction(tr("Export Current Preset to File..."), this);
    m_importPresetAction = new QAction(tr("Import Preset from File..."), this);
    m_exportPresetListAction = new QAction(tr("Export List to Textfile..."), this);
    m_saveNewUserPresetAction->setObjectName(QStringLiteral("saveNewUserPresetAction"));
    m_revertPresetAction->setObjectName(QStringLiteral("revertPresetAction"));
    m_overwriteUserPresetAction->setObjectName(QStringLiteral("overwriteUserPresetAction"));
    m_deleteUserPresetAction->setObjectName(QStringLiteral("deleteUserPresetAction"));
    m_exportPresetAction->setObjectName(QStringLiteral("exportPresetAction"));
    m_importPresetAction->setObjectName(QStringLiteral("importPresetAction"));
    m_exportPresetListAction->setObjectName(QStringLiteral("exportPresetListAction"));

    buildForm();
    // Without a sync manager the device is null: the form is still complete, but the name field
    // and the preset box stay empty and the menu actions disabled.
    setDevice(syncManager ? syncManager->device() : nullptr);
}

Toolbar::~Toolbar() = default;

// Lays out the labels in row 1 and the inputs in row 2. Rows 0 and 3 hold only expanding spacers
// with equal stretch, which keeps the two rows vertically centred.
void Toolbar::buildForm()
{
    resize(601, 87);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(3);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addItem(new QSpacerItem(20, 3, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0, 1, 5);

    auto *nameLabel = new QLabel(tr("Device Name"), this);
    nameLabel->setProperty("ver4_style", QStringLiteral("secondary"));
    auto *presetLabel = new QLabel(tr("Device preset"), this);
    presetLabel->setProperty("ver4_style", QStringLiteral("secondary"));
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(presetLabel, 1, 2);

    m_deviceNameEdit = new PxaGui::LineEdit(this);
    m_deviceNameEdit->setObjectName(QStringLiteral("deviceNameEdit"));
    grid->addWidget(m_deviceNameEdit, 2, 0);
    grid->addItem(new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 2, 1);

    m_presetStack = new QStackedWidget(this);
    m_presetStack->setObjectName(QStringLiteral("presetStack"));
    m_presetSelector = new QComboBox(m_presetStack);
    m_presetSelector->setObjectName(QStringLiteral("presetSelector"));
    m_presetNameEdit = new PxaGui::LineEdit(m_presetStack);
    m_presetNameEdit->setObjectName(QStringLiteral("presetNameEdit"));
    m_presetNameEdit->setMaxLength(23);
    // The order of these two calls fixes the page numbers used elsewhere: page 0 is the preset
    // box, page 1 the name field shown by startNaming.
    m_presetStack->addWidget(m_presetSelector);
    m_presetStack->addWidget(m_presetNameEdit);
    grid->addWidget(m_presetStack, 2, 2);

    // The letter stands only until setDevice clears the text and sets the gear icon.
    m_presetMenuButton = new QPushButton(QStringLiteral("M"), this);
    m_presetMenuButton->setObjectName(QStringLiteral("presetMenuButton"));
    m_presetMenuButton->setProperty("ver4_style", QStringLiteral("text"));
    grid->addWidget(m_presetMenuButton, 2, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 4);

    m_srSelector = new QComboBox(this);
    m_srSelector->setObjectName(QStringLiteral("srSelector"));
    grid->addWidget(m_srSelector, 2, 5);
    grid->addItem(new QSpacerItem(20, 3, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0, 1, 5);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(3, 1);

    setTabOrder(m_deviceNameEdit, m_presetSelector);
    setTabOrder(m_presetSelector, m_presetMenuButton);
    setTabOrder(m_presetMenuButton, m_presetNameEdit);

    auto *nameValidator = new Pxl::DeviceStringValidator(m_deviceNameEdit);
    nameValidator->setDeviceKind(Pxa::DeviceIdentity(0, 176, {}), 0);
    m_deviceNameEdit->setValidator(nameValidator);
    m_presetNameEdit->setValidator(presetNameValidator);
    PxaGui::enableValidationStyling(m_deviceNameEdit);
    PxaGui::enableValidationStyling(m_presetNameEdit);
    m_presetStack->setCurrentIndex(0);

    // The fixed height, scaled for the display, overrides the 87 passed to resize() above.
    setFixedHeight(PxaGui::UiScaler::px(53));
    // The stack and both of its pages share one width, so the layout does not shift when naming
    // starts or ends.
    const int width = PxaGui::UiScaler::px(200);
    m_deviceNameEdit->setFixedWidth(width);
    m_presetStack->setFixedWidth(width);
    m_presetSelector->setFixedWidth(width);
    m_presetNameEdit->setFixedWidth(width);
}

// Fills the boxes first, then connects, then sets the initial state. Meant for a single call: the
// connections to member functions are unique, but Qt cannot recognise a repeated lambda, so a
// second call with the same objects would run the lambda handlers twice per signal.
void Toolbar::setDevice(Pxa::Device *device_)
{
    device = device_;
    Pxa::PresetListSyncer *syncer = device ? device->presetListSyncer : nullptr;
    presetNameValidator->setPresetListSyncer(syncer);

    m_presetMenuButton->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("gear32"), false));
    m_presetMenuButton->setText(QString());
    auto *menu = new QMenu(m_presetMenuButton);
    menu->setObjectName(QStringLiteral("presetMenu"));
    menu->addAction(m_saveNewUserPresetAction);
    menu->addAction(m_revertPresetAction);
    menu->addAction(m_overwriteUserPresetAction);
    menu->addAction(m_deleteUserPresetAction);
    menu->addSeparator();
    menu->addAction(m_exportPresetAction);
    menu->addAction(m_importPresetAction);
    menu->addAction(m_exportPresetListAction);
    menu->addSeparator();
    if (controllerAction)
        menu->addAction(controllerAction);
    // The old menu is deleted only after the button has the new one. It would otherwise live on as
    // a child of the button. The actions survive this, because the toolbar is the parent of those
    // it created and a menu does not own actions added to it.
    QMenu *previous = m_presetMenuButton->menu();
    m_presetMenuButton->setMenu(menu);
    delete previous;

    {
        const QSignalBlocker blocker(m_srSelector);
        m_srSelector->clear();
        // Only codes 1 and 3 are offered. The text is for the user, the item data is the rate in
        // Hz that chooseSampleRate writes into the preset: "96 kHz" carries 96000.0.
        for (int code : {1, 3})
            m_srSelector->addItem(toolbarSampleRateText(code), sampleRateOfCode(code));
    }
    UiPresetConnector::setUseData(m_srSelector);
    ::fillPresetComboBox(device, m_presetSelector);

    if (device) {
        connect(device, &Pxa::Device::deviceDataChanged, this, &Toolbar::resetName, Qt::UniqueConnection);
        if (syncer) {
            // A change of the active preset can alter both the selected row and the actions
            // allowed, so both are refreshed.
            connect(syncer, &Pxa::PresetListSyncer::activePresetReferenceChanged, this, [this]() {
                refillPresetSelector();
                updateActions();
            });
            connect(syncer, &Pxa::PresetListSyncer::retrievedPresetList, this, &Toolbar::refillPresetSelector);
        }
    }
    connect(m_deviceNameEdit, &PxaGui::LineEdit::editingCancelled, this, &Toolbar::resetName, Qt::UniqueConnection);
    connect(m_presetSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Toolbar::selectPreset,
            Qt::UniqueConnection);
    // Each action depends on the sync state, so every link change re-evaluates them. On OutOfSync
    // the box is refilled as well, which replaces a row the user has picked with the preset the
    // syncer reports as active.
    if (syncManager)
        connect(syncManager, &Pxl::AbstractSyncManager::linkStateChanged, this, [this]() {
            updateActions();
            if (syncManager && syncManager->combinedSyncState() == Pxl::AbstractSyncManager::OutOfSync)
                refillPresetSelector();
        });
    connect(m_saveNewUserPresetAction, &QAction::triggered, this, &Toolbar::startNaming, Qt::UniqueConnection);
    // QLineEdit emits editingFinished on Enter and also when the field loses focus, so clicking
    // elsewhere while naming saves the preset too. Leaving without saving goes through
    // editingCancelled.
    connect(m_presetNameEdit, &QLineEdit::editingFinished, this, &Toolbar::finishNaming, Qt::UniqueConnection);
    connect(m_presetNameEdit, &PxaGui::LineEdit::editingCancelled, this, &Toolbar::cancelNaming,
            Qt::UniqueConnection);
    connect(m_deviceNameEdit, &QLineEdit::editingFinished, this, &Toolbar::renameDevice, Qt::UniqueConnection);
    connect(m_deleteUserPresetAction, &QAction::triggered, this, &Toolbar::deleteUserPreset, Qt::UniqueConnection);
    connect(m_revertPresetAction, &QAction::triggered, this, &Toolbar::revert, Qt::UniqueConnection);
    connect(m_overwriteUserPresetAction, &QAction::triggered, this, &Toolbar::overwriteUserPreset,
            Qt::UniqueConnection);
    connect(m_exportPresetAction, &QAction::triggered, this, &Toolbar::exportPreset, Qt::UniqueConnection);
    connect(m_importPresetAction, &QAction::triggered, this, &Toolbar::importPreset, Qt::UniqueConnection);
    connect(m_exportPresetListAction, &QAction::triggered, this, &Toolbar::exportPresetList, Qt::UniqueConnection);
    // presetChanged refreshes the whole rate box, while the other two signals pass through
    // handlers that pick out the addresses that matter to it.
    if (preset) {
        connect(preset, &Pxa::DPreset::presetChanged, this, &Toolbar::updateSampleRate, Qt::UniqueConnection);
        connect(preset, &Pxa::DPreset::structureChanged, this, &Toolbar::onStructureChanged, Qt::UniqueConnection);
        connect(preset, &Pxa::DPreset::valueChanged, this, &Toolbar::onValueChanged, Qt::UniqueConnection);
    }
    connect(m_srSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Toolbar::chooseSampleRate,
            Qt::UniqueConnection);

    // No signal has arrived yet at this point, so the first state is set by direct calls.
    resetName();
    updateActions();
    updateSampleRate();
}

// Emits nothing from the box, so it can also undo a row the user picked without recalling a
// preset.
void Toolbar::refillPresetSelector()
{
    ::fillPresetComboBox(device, m_presetSelector);
}

// Naming counts as not in sync, so the whole menu is disabled while a name is typed. A preset
// counts as a user preset when its bank is below 16. For example, an unmodified preset in bank 3
// allows Delete but neither Revert nor Overwrite, and a modified one in bank 16 allows Revert but
// neither Overwrite nor Delete.
void Toolbar::updateActions()
{
    const Pxa::PresetListSyncer *syncer = device ? device->presetListSyncer : nullptr;
    const bool inSync =
        syncManager && syncManager->combinedSyncState() == Pxl::AbstractSyncManager::InSync && !namingMode;
    const bool modified = syncer && syncer->activeDirty();
    const bool userPresetActive = syncer && syncer->activeIdx() && syncer->activeIdx()->bank < 16;
    const bool room = syncer && syncer->presetList().announcedValue() != 0;

    m_saveNewUserPresetAction->setEnabled(inSync && room);
    m_revertPresetAction->setEnabled(inSync && modified);
    m_overwriteUserPresetAction->setEnabled(inSync && userPresetActive && modified);
    m_deleteUserPresetAction->setEnabled(inSync && userPresetActive);
    m_exportPresetAction->setEnabled(inSync);
    m_importPresetAction->setEnabled(inSync && room);
    m_exportPresetListAction->setEnabled(inSync);
}

// The row can be passed on as the preset's position because fillPresetComboBox adds the presets in
// list order. The question is asked only when the active preset has unsaved changes.
void Toolbar::selectPreset(int position)
{
    if (!syncManager)
        return;
    const Pxa::PresetListSyncer *syncer = device ? device->presetListSyncer : nullptr;
    if (syncer && syncer->activeDirty()) {
        const bool discard = PxaGui::Prompter::instance().confirm(
            this, QMessageBox::Question, tr("Discard Changes to Current Preseet?"),
            tr("Switching Preset will irrevocably discard the unsaved changes made to the current preset."),
            tr("Switch Preset and Discard Changes"));
        // The box ran an event loop: the device may have gone meanwhile.
        if (!discard || !syncManager) {
            // The box already shows the row just picked. The refill returns it to the active
            // preset, or empties it if the device is gone.
            refillPresetSelector();
            return;
        }
    }
    qCDebug(PxaGui::lcController) << "Recalling preset" << position << "...";
    syncManager->recallPresetByPosition(position);
}

// A refill leaves the active preset selected, so recalling the row shown loads its stored state
// over the edited one. No question is asked here, unlike in selectPreset.
void Toolbar::revert()
{
    if (syncManager)
        syncManager->recallPresetByPosition(m_presetSelector->currentIndex());
}

// That the active preset is a user preset is ensured by updateActions, which enables the action
// only for banks below 16. Here only the presence of a syncer and an active index is checked.
void Toolbar::deleteUserPreset()
{
    Pxa::PresetListSyncer *syncer = device ? device->presetListSyncer : nullptr;
    if (!syncer || !syncer->activeIdx())
        return;
    syncer->erasePreset(*syncer->activeIdx(), false, 255);
}

void Toolbar::overwriteUserPreset()
{
    if (syncManager)
        syncManager->storeLivePresetToActivePreset();
}

// The flag is set before updateActions, which reads it to disable the menu, and finishNaming saves
// only while it is set. The proposed name is selected so that typing replaces it.
void Toolbar::startNaming()
{
    namingMode = true;
    m_presetStack->setCurrentIndex(1);
    updateActions();
    m_presetNameEdit->setText(syncManager ? syncManager->newUserPresetName() : QString());
    m_presetNameEdit->setFocus();
    m_presetNameEdit->selectAll();
}

// editingFinished can arrive twice, on Enter and again when switching the page takes the focus
// from the field. Clearing the flag before the page switch makes the second call return at once,
// so the preset is saved only once.
void Toolbar::finishNaming()
{
    if (!namingMode)
        return;
    namingMode = false;
    m_presetStack->setCurrentIndex(0);
    updateActions();
    if (syncManager)
        syncManager->saveAsUserPreset(m_presetNameEdit->text());
}

// The flag is cleared before the page switch, because hiding the field can emit editingFinished,
// and finishNaming would then save the name the user has just cancelled.
void Toolbar::cancelNaming()
{
    namingMode = false;
    m_presetStack->setCurrentIndex(0);
    updateActions();
}

// Losing focus also ends editing, so an unchanged name is common here and is not sent.
void Toolbar::renameDevice()
{
    if (!device || !syncManager)
        return;
    const QString name = m_deviceNameEdit->text();
    if (name == device->displayName()) {
        resetName();
        return;
    }
    try {
        syncManager->submitDeviceName(name);
    } catch (const Pxa::Exception &e) {
        // A refused name is only logged; the field then returns to the name the device still has.
        qCWarning(PxaGui::lcController).noquote() << "The device does not take the name" << name << ":" << e.what();
        resetName();
    }
}

// setText does not emit editingFinished, so this never leads back into renameDevice.
void Toolbar::resetName()
{
    m_deviceNameEdit->setText(device ? device->displayName() : QString());
}

// The rate can be chosen only while the preset's device node has no "input" children. With a
// single input the count is 1, and the box still shows the rate but is disabled.
void Toolbar::updateSampleRate()
{
    m_srSelector->setEnabled(preset && preset->childCount(deviceAddress(), QStringLiteral("input")) == 0);
    showSampleRate();
}

// Selecting a row can emit currentIndexChanged, just as a user's choice does. The flag makes
// chooseSampleRate ignore it; without it, a rate read from the preset would be written back and
// the preset submitted again.
void Toolbar::showSampleRate()
{
    if (!preset)
        return;
    updatingSampleRate = true;
    UiPresetConnector::setWidgetValue(m_srSelector, Pxa::sampleRateOf(preset));
    updatingSampleRate = false;
}

// An index of -1 means no row and has no rate to write. The value is set before the submission so
// that the submitted preset contains it: picking the second row writes 96000.0 and then submits.
void Toolbar::chooseSampleRate(int index)
{
    if (updatingSampleRate || !preset || !syncManager || index < 0)
        return;
    preset->setValue(sampleRateAddress(), m_srSelector->itemData(index));
    syncManager->submitLivePreset();
}

// Inputs are children of the device node, so only a change directly below that node can alter
// whether the rate may be chosen.
void Toolbar::onStructureChanged(const Pxa::TIAddr &parent)
{
    if (parent.lastTag() == QLatin1String("device"))
        updateSampleRate();
}

// A new rate value does not change the number of inputs, so the enabled state is left as it is.
void Toolbar::onValueChanged(const Pxa::TIAddr &address)
{
    if (address.lastTag() == QLatin1String("samplerate"))
        showSampleRate();
}

namespace {

// Packs what the file functions need into one value, so that they do not depend on the toolbar's
// widgets.
UserPresetFileContext toolbarFileContext(QWidget *parent, Pxl::SyncManagerAmp2 *syncManager, Pxa::DPreset *preset,
                                         const Pxl::DCRUniversal *repo, const QString &deviceName,
                                         const QString &selected)
{
    UserPresetFileContext context;
    context.parent = parent;
    context.syncManager = syncManager;
    context.preset = preset;
    context.deviceConfigRepo = repo;
    context.deviceNameText = deviceName;
    context.selectedPresetText = selected;
    return context;
}

} // namespace

// The text of the preset box ends in "*" while the active preset has unsaved changes.
// exportUserPreset uses this text only when there are none, so the mark does not get into a file
// name.
void Toolbar::exportPreset()
{
    exportUserPreset(toolbarFileContext(this, syncManager, preset, deviceConfigRepo, m_deviceNameEdit->text(),
                                        m_presetSelector->currentText()));
}

void Toolbar::importPreset()
{
    importUserPreset(toolbarFileContext(this, syncManager, preset, deviceConfigRepo, m_deviceNameEdit->text(),
                                        m_presetSelector->currentText()));
}

void Toolbar::exportPresetList()
{
    exportPresetListReport(toolbarFileContext(this, syncManager, preset, deviceConfigRepo,
                                              m_deviceNameEdit->text(), m_presetSelector->currentText()));
}

} // namespace TarnixCon
