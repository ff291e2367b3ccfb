/*
 * Turns channel commands into edits of a device's live preset. Paste and load meet in
 * applySettingsFrom(), duplicate and adding from a preset in addChannelFrom(); both settle the
 * outputs in arrangeSpeakerPreset() and end in submit(), while delete clones and submits by
 * itself. Modal dialogs run an event loop in which the device can vanish, so the preset and sync
 * manager are guarded pointers that are tested again after a dialog closes. Arranging can renumber
 * channels, so later steps must use the address it returns, not the one passed in.
 */
#include "controller/actions/actionmanager.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QWidget>

#include <exception>

#include "common/core/logcategories.h"
#include "common/models/logicalchannelmimedata.h"
#include "common/prompt/prompter.h"
#include "pxl/sync/devicexoverpresets.h"
#include "controller/actions/speakerpresetupload.h"
#include "controller/actions/trivialpresetprovider.h"
#include "controller/channelfiles/logicalchannelpastedialog.h"
#include "controller/outputs/outputsettingsdialog.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/inputorder.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/syncmanageramp2.h"

namespace TarnixCon {

namespace {

const QString InputTag = QStringLiteral("input");
const QString DeviceTag = QStringLiteral("device");


// The index of the last path element: /device/input[3] gives 3. An empty address gives -1, which
// callers take as no channel.
int channelIndex(const Pxa::TIAddr &address)
{
    return address.isEmpty() ? -1 : address.at(address.size() - 1).index;
}

// Callers pass the clone, so the mutes reach the device in the same submit as the new settings.
// The channel must be its address after arranging, or another channel's outputs would be muted.
void muteOutputsOf(Pxa::DPreset &preset, const Pxa::TIAddr &channel)
{
    const QMap<int, Pxa::TIAddr> outputs = Pxl::outputAddrsByComponentChannel(preset, channel);
    for (const Pxa::TIAddr &output : outputs)
        preset.setValue(output.child(QStringLiteral("mute")), true);
}

} // namespace

ActionManager::ActionManager(Pxl::SyncManagerAmp2 *syncManager, Pxl::DCRUniversal *deviceConfigRepo,
                             Pxl::XoverPresetListModel *xoverPresetListModel, Pxl::SpeakerLibrary *presetLibrary,
                             QWidget *parentWindow)
    : QObject(parentWindow)
    , deviceConfigRepo(deviceConfigRepo)
    , xoverPresetListModel(xoverPresetListModel)
    , presetLibrary(presetLibrary)
    , syncManager(syncManager)
    , preset(syncManager ? syncManager->livePreset() : nullptr)
    , parentWidget(parentWindow)
    , deviceXoverPresets(std::make_unique<Pxl::DeviceXoverPresets>(syncManager))
{
    // The count comes from the tree description, not from the channels present now: a maximum of 4
    // creates actions for input[0] to input[3], even if two exist. Without a preset there are
    // none.
    int maxChannels = 0;
    if (preset) {
        if (const Pxa::TreeItemDescription *device = preset->itemDescription(DeviceTag))
            maxChannels = device->childSpec(InputTag).maxCount;
    }
    for (int n = 0; n < maxChannels; ++n)
        createChannelActions(Pxa::inputAddress(n));

    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ActionManager::updatePasteActions);
    if (preset) {
        connect(preset, &Pxa::DPreset::presetChanged, this, &ActionManager::updateDuplicateActions);
        connect(preset, &Pxa::DPreset::structureChanged, this, &ActionManager::updateDuplicateActions);
        // Outputs change hands by value too (a routing edit, a change on the
        // device): the free outputs are counted anew then as well.
        connect(preset, &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
            // Other value changes, such as a gain, can't alter who owns an output, so they don't
            // cause a recount.
            if (address.lastTag() == QLatin1String("input-ref"))
                updateDuplicateActions();
        });
    }
    // The signals above report only later changes, so the first state is set here, once the
    // actions exist.
    updatePasteActions();
    updateDuplicateActions();
}

ActionManager::~ActionManager() = default;

// The actions belong to a position, not to a particular channel: after a reorder, the set for
// input[2] acts on whichever channel now sits there. They are children of the manager and live as
// long as it does.
void ActionManager::createChannelActions(const Pxa::TIAddr &address)
{
    ChannelActions actions;
    actions.deleteAction = new QAction(tr("Delete Channel"), this);
    actions.copyAction = new QAction(tr("Copy Settings"), this);
    actions.pasteAction = new QAction(tr("Paste Settings..."), this);
    actions.saveAction = new QAction(tr("Save Channel as file..."), this);
    actions.loadAction = new QAction(tr("Load channel from file..."), this);
    actions.duplicateAction = new QAction(tr("Duplicate Channel"), this);
    auto *separator1 = new QAction(this);
    separator1->setSeparator(true);
    auto *separator2 = new QAction(this);
    separator2->setSeparator(true);
    actions.menuActions = {actions.copyAction, actions.pasteAction, separator1,
                           actions.saveAction, actions.loadAction, separator2,
                           actions.deleteAction, actions.duplicateAction};

    // Each handler runs at a slot boundary: nothing it throws leaves it, and
    // the live preset is only replaced once an edit has completed.
    const auto guarded = [this, address](void (ActionManager::*handler)(const Pxa::TIAddr &)) {
        // The address and handler are captured by value, because this lambda runs long after
        // createChannelActions() has returned.
        return [this, address, handler] {
            try {
                (this->*handler)(address);
            } catch (const std::exception &e) {
                qCWarning(PxaGui::lcController).noquote()
                    << "Channel action on" << address.toString() << "failed:" << e.what();
            }
        };
    };
    connect(actions.copyAction, &QAction::triggered, this, guarded(&ActionManager::copySettings));
    connect(actions.pasteAction, &QAction::triggered, this, guarded(&ActionManager::pasteSettings));
    connect(actions.saveAction, &QAction::triggered, this, guarded(&ActionManager::saveChannelPreset));
    connect(actions.loadAction, &QAction::triggered, this, guarded(&ActionManager::loadIntoChannel));
    connect(actions.deleteAction, &QAction::triggered, this, guarded(&ActionManager::deleteChannel));
    connect(actions.duplicateAction, &QAction::triggered, this, guarded(&ActionManager::duplicateChannel));
    channelActions.insert(address, actions);
}

QList<QAction *> ActionManager::menuActions(const Pxa::TIAddr &address) const
{
    // value() yields a default entry for an unknown address without inserting one, hence the empty
    // list.
    return channelActions.value(address).menuActions;
}

// Null for an address without actions, as with pasteAction(), so the result needs a check.
QAction *ActionManager::copyAction(const Pxa::TIAddr &address) const
{
    return channelActions.value(address).copyAction;
}

QAction *ActionManager::pasteAction(const Pxa::TIAddr &address) const
{
    return channelActions.value(address).pasteAction;
}

void ActionManager::setDialogRunner(const DialogRunner &runner)
{
    dialogRunner = runner;
}

// Runs the dialog through the replaceable runner and returns its result code. If the preset or
// sync manager is already gone, the dialog isn't shown and the result is Rejected. If one goes
// while it is open, the dialog is rejected, and the caller finds the guarded pointer null.
int ActionManager::runDialog(QDialog *dialog)
{
    // A dialog over a device that goes away while it is open closes.
    const auto close = [dialog] {
        qCWarning(PxaGui::lcController) << "The device is gone; closing" << dialog->windowTitle();
        dialog->reject();
    };
    QList<QMetaObject::Connection> connections;
    if (syncManager)
        connections << connect(syncManager, &QObject::destroyed, dialog, close);
    if (preset)
        connections << connect(preset, &QObject::destroyed, dialog, close);
    const int result = (syncManager && preset) ? (dialogRunner ? dialogRunner(dialog) : dialog->exec())
                                               : int(QDialog::Rejected);
    // The dialog outlives this call, since callers still read its choices; a device that goes away
    // later must not reject it then.
    for (const QMetaObject::Connection &connection : qAsConst(connections))
        disconnect(connection);
    return result;
}

void ActionManager::updatePasteActions()
{
    // Only a channel copied within this process passes the cast; foreign content and an empty
    // clipboard give null and disable Paste on all channels alike.
    const bool enabled = qobject_cast<const Pxl::LogicalChannelMimeData *>(QGuiApplication::clipboard()->mimeData());
    for (const ChannelActions &actions : qAsConst(channelActions))
        actions.pasteAction->setEnabled(enabled);
}

void ActionManager::updateDuplicateActions()
{
    if (!preset)
        return;
    // This runs directly from preset signals, outside the guarded handlers, so it catches for
    // itself. After a failure the actions not yet reached keep their previous state.
    try {
        const int free = Pxl::unassignedOutputCount(*preset);
        // A copy needs as many outputs as its original: with 2 free, a channel on 2 outputs can be
        // duplicated and one on 3 can't.
        for (auto it = channelActions.cbegin(); it != channelActions.cend(); ++it)
            it->duplicateAction->setEnabled(free >= Pxl::outputCountOfInput(*preset, it.key()));
    } catch (const std::exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "Cannot count the free outputs:" << e.what();
    }
}

// Chosen anew on each call, because the list model is held by a guarded pointer and may go away
// before the manager does.
const Pxa::XoverPresetInfoProvider &ActionManager::speakerPresets() const
{
    if (xoverPresetListModel)
        return *xoverPresetListModel;
    return *deviceXoverPresets;
}

// The number of outputs the channel's speaker preset needs, one per channel category. 0 stands
// both for a channel without a speaker preset reference and for preset information that lists no
// categories.
int ActionManager::speakerPresetWays(const Pxa::DPreset &source, const Pxa::TIAddr &channel) const
{
    if (!source.exists(channel.child(QStringLiteral("speaker-preset-ref"))))
        return 0;
    return Pxl::speakerPresetInfo(source, channel, speakerPresets()).channelCategories.size();
}

// Needs a live preset and sync manager; callers test both after their last dialog. The copy has to
// come first, because submitLivePreset() sends whatever the live preset holds at that moment.
void ActionManager::submit(const Pxa::DPreset &clone, bool keepContext)
{
    preset->copyFrom(clone, keepContext);
    syncManager->submitLivePreset();
}

void ActionManager::copySettings(const Pxa::TIAddr &address)
{
    qCDebug(PxaGui::lcController).noquote() << "copying" << address.toString();
    if (!preset)
        return;
    auto *data = new Pxl::LogicalChannelMimeData(*preset, address);
    // The text lets other programs paste something readable, such as "<Channel A: Vocals>". Both
    // values go into a single arg() call, so a channel name that contains "%1" isn't expanded.
    data->setText(QStringLiteral("<Channel %1: %2>")
                      .arg(Pxl::outputLabelsForInput(*preset, address),
                           preset->value(address.child(QStringLiteral("name"))).toString()));
    // The clipboard takes ownership, and its change signal leads to updatePasteActions(), which
    // enables Paste on the channels.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void ActionManager::pasteSettings(const Pxa::TIAddr &address)
{
    qCDebug(PxaGui::lcController).noquote() << "pasting" << address.toString();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const auto *channel = qobject_cast<const Pxl::LogicalChannelMimeData *>(data);
    // Null clipboard data also ends here, since the cast of a null pointer is null.
    if (!channel || !channel->preset()) {
        qCWarning(PxaGui::lcController).noquote()
            << "Erroneous paste, formats:" << (data ? data->formats() : QStringList()).join(QStringLiteral(", "));
        return;
    }
    // The clipboard may change while the paste dialog is open; the snapshot
    // is kept apart from it until the paste has ended.
    const std::unique_ptr<Pxa::DPreset> snapshot(channel->preset()->clone());
    applySettingsFrom(tr("Paste Settings..."), *snapshot, channel->channelAddress(), address,
                      QStringLiteral("clipboard"));
}

void ActionManager::saveChannelPreset(const Pxa::TIAddr &address)
{
    // The qualified name is required: the member of the same name hides the free function.
    if (preset && deviceConfigRepo)
        TarnixCon::saveChannelPreset(parentWidget, *preset, address, *deviceConfigRepo);
}

LoadedChannelPreset ActionManager::loadChannelPresetFile()
{
    if (!deviceConfigRepo)
        return {};
    return TarnixCon::loadChannelPresetFile(parentWidget, *deviceConfigRepo);
}

void ActionManager::loadIntoChannel(const Pxa::TIAddr &address)
{
    const LoadedChannelPreset loaded = loadChannelPresetFile();
    if (!loaded.preset)
        return;
    // dirName() yields the last path component, so a path ending in "/front" shows as "front". The
    // file's channel is read from input[0].
    applySettingsFrom(tr("Load Settings from %1...").arg(QDir(loaded.fileName).dirName()), *loaded.preset,
                      Pxa::inputAddress(0), address, loaded.fileName);
}

// The source is the live preset itself. addChannelFrom() writes to a clone, so reading and editing
// don't interfere.
void ActionManager::duplicateChannel(const Pxa::TIAddr &address)
{
    if (preset)
        addChannelFrom(*preset, address);
}

// Called from outside the guarded actions, so it turns an exception into a log entry and the empty
// address that means nothing was added.
Pxa::TIAddr ActionManager::addChannelFromPreset(const Pxa::DPreset &source)
{
    try {
        return addChannelFrom(source, Pxa::inputAddress(0));
    } catch (const std::exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "Cannot add the channel:" << e.what();
        return Pxa::TIAddr();
    }
}

// Asks which parts to take over, then applies them to a clone. EQ and values are written first,
// while the target address still holds; arranging the speaker preset may move the channel, and
// only the mutes follow it.
void ActionManager::applySettingsFrom(const QString &title, const Pxa::DPreset &sourcePreset,
                                      const Pxa::TIAddr &sourceAddress, Pxa::TIAddr targetAddress,
                                      const QString &sourceText)
{
    if (!preset || !syncManager)
        return;
    const int ways = speakerPresetWays(sourcePreset, sourceAddress);
    // Tells the dialog how the speaker preset stands: 1 when the source has none, 0 when the
    // target can get enough outputs, 2 when it can't. A two-way source gives 0 if two outputs can
    // be had for the target.
    const int code = ways == 0 ? 1 : (Pxl::hasFreeOutputsFor(*preset, targetAddress, ways) ? 0 : 2);

    LogicalChannelPasteDialog dialog(title, code, parentWidget);
    if (runDialog(&dialog) != QDialog::Accepted)
        return;
    if (!preset || !syncManager) {
        qCWarning(PxaGui::lcController) << "applySettings: the device is gone";
        return;
    }

    // Cloned only after the dialog closed, so changes made to the live preset while it was open
    // aren't overwritten.
    const std::unique_ptr<Pxa::DPreset> clone(preset->clone());
    if (dialog.isEqChecked()) {
        qCDebug(PxaGui::lcController).noquote()
            << "Copying EQs" << targetAddress.toString() << "from" << sourceText;
        Pxl::copyChannelEq(sourcePreset, sourceAddress, *clone, targetAddress);
    }
    const QStringList tags = dialog.valueTagsToCopy();
    if (!tags.isEmpty()) {
        qCDebug(PxaGui::lcController).noquote() << "Copying" << targetAddress.toString() << "///"
                                                << tags.join(QLatin1Char(',')) << "from" << sourceText;
        for (const QString &tag : tags)
            clone->setValue(targetAddress.child(tag), sourcePreset.value(sourceAddress.child(tag)));
    }
    if (dialog.isSpeakerPresetChecked()) {
        qCDebug(PxaGui::lcController).noquote()
            << "Copying Speaker Preset to" << targetAddress.toString() << "from" << sourceText;
        targetAddress = arrangeSpeakerPreset(sourcePreset, sourceAddress, *clone, targetAddress);
    }
    // Empty means the arrangement was cancelled or left the channel nowhere. The clone is dropped
    // with the EQ and values already written to it, so nothing is applied in part.
    if (targetAddress.isEmpty()) {
        qCDebug(PxaGui::lcController) << "applySettings cancelled";
        return;
    }
    // Arranging may have run a second dialog, so the earlier test no longer counts.
    if (!preset || !syncManager) {
        qCWarning(PxaGui::lcController) << "applySettings: the device is gone";
        return;
    }
    if (dialog.isMuteAfterPasteChecked())
        muteOutputsOf(*clone, targetAddress);
    submit(*clone, true);
}

// Gives the target the source's speaker preset and outputs within the clone. If copying succeeds
// directly, the inputs are put in order; otherwise the user arranges the outputs in a dialog.
// Returns the channel's address afterwards, or an empty one when the caller must give up.
Pxa::TIAddr ActionManager::arrangeSpeakerPreset(const Pxa::DPreset &sourcePreset, const Pxa::TIAddr &sourceAddress,
                                                Pxa::DPreset &clone, const Pxa::TIAddr &target)
{
    // A speaker preset held only in the local library goes onto the device
    // first; the upload runs on its own.
    if (xoverPresetListModel && syncManager) {
        const Pxa::TreeItem *ref =
            sourcePreset.findItem(sourceAddress.child(QStringLiteral("speaker-preset-ref")));
        const Pxl::XoverPresetListModel::LibrarySource library =
            ref ? xoverPresetListModel->librarySource(Pxl::speakerPresetKey(ref))
                : Pxl::XoverPresetListModel::LibrarySource();
        if (library.found)
            uploadSpeakerPresetFromLibrary(presetLibrary, library.definitionId, library.presetIndex,
                                           syncManager->device(), parentWidget.data());
    }
    if (Pxl::copySpeakerPreset(sourcePreset, sourceAddress, clone, target, speakerPresets())) {
        const QVector<int> order = Pxl::orderInputsByOutputs(clone);
        // The order lists old indexes by new position. With the order {2, 0, 1}, the target
        // input[2] is found at 0 and becomes input[0]; a target not in the list gives -1 and so an
        // empty address.
        const int k = order.indexOf(channelIndex(target));
        return k < 0 ? Pxa::TIAddr() : Pxa::inputAddress(k);
    }

    // The dialog's provider is given the clone, not the live preset, so rejecting it leaves the
    // device's state alone.
    OutputSettingsDialog dialog(
        std::make_unique<TrivialPresetProvider>(&clone, syncManager && Pxl::limitsInputSources(syncManager.data())),
        speakerPresets(), target, parentWidget);
    dialog.setWindowTitle(tr("Please Arrange Outputs..."));
    if (runDialog(&dialog) != QDialog::Accepted)
        return Pxa::TIAddr();
    const Pxa::TIAddr arranged = dialog.acceptedChannelAddress(target);
    // A channel that the arrangement left without outputs is gone.
    return channelIndex(arranged) < 0 ? Pxa::TIAddr() : arranged;
}

// Builds the new channel in a clone, so each early return discards it whole. For a duplicate the
// source is the live preset, which may vanish during the arranging dialog; don't read the source
// after arrangeSpeakerPreset().
Pxa::TIAddr ActionManager::addChannelFrom(const Pxa::DPreset &sourcePreset, const Pxa::TIAddr &sourceAddress)
{
    if (!preset || !syncManager)
        return Pxa::TIAddr();
    const std::unique_ptr<Pxa::DPreset> clone(preset->clone());
    Pxa::TreeItem *device = clone->deviceItem();

    Pxa::TIAddr address;
    const QList<Pxa::TIAddr> unused = Pxl::unusedInputs(*clone);
    // An unused input is taken before a new one is added, and reset so that no old settings remain
    // in it.
    if (!unused.isEmpty()) {
        address = unused.first();
        device->resetChild(InputTag, channelIndex(address));
    } else if (device->canAddChild(InputTag)) {
        device->addChild(InputTag);
        // The added input is the last one: with 4 children afterwards, its index is 3.
        address = Pxa::inputAddress(device->childCount(InputTag) - 1);
    }

    const int ways = speakerPresetWays(sourcePreset, sourceAddress);
    // A speaker preset is a must here, whereas applySettingsFrom() still offers the other settings
    // without one.
    if (ways == 0) {
        PxaGui::Prompter::critical(
            parentWidget, tr("Speaker Preset Not Available"),
            tr("The channel preset you are trying to load uses a speaker that is not available."));
        return Pxa::TIAddr();
    }
    // Without a free channel, all channels are in use and so are their outputs.
    if (address.isEmpty() || !Pxl::hasFreeOutputsFor(*clone, address, ways)) {
        PxaGui::Prompter::critical(parentWidget, tr("Not Enough Outputs"),
                                   tr("There are not enough outputs available to load this channel preset."));
        return Pxa::TIAddr();
    }

    // EQs and the speaker reference have children of their own and are copied as subtrees; the
    // tags below are single values.
    Pxa::copyChildItems(&sourcePreset, sourceAddress, clone.get(), address, QStringLiteral("eq"));
    Pxa::copyChildItems(&sourcePreset, sourceAddress, clone.get(), address, QStringLiteral("speaker-preset-ref"));
    static const char *const valueTags[] = {"name",         "colour",     "gain",
                                            "delay192",     "bypass-delay", "bypass-eq",
                                            "phase-inversion", "inputtype"};
    for (const char *tag : valueTags) {
        const Pxa::TIAddr from = sourceAddress.child(QString::fromLatin1(tag));
        // A tag the source lacks is skipped, so the channel keeps the value it had in the clone.
        if (sourcePreset.exists(from))
            clone->setValue(address.child(QString::fromLatin1(tag)), sourcePreset.value(from));
    }

    address = arrangeSpeakerPreset(sourcePreset, sourceAddress, *clone, address);
    if (address.isEmpty() || !preset || !syncManager)
        return Pxa::TIAddr();
    // A new channel starts muted without asking, while for a paste the user decides in the dialog.
    muteOutputsOf(*clone, address);
    submit(*clone, true);
    return address;
}

void ActionManager::deleteChannel(const Pxa::TIAddr &address)
{
    if (!preset)
        return;
    const QString name = preset->value(address.child(QStringLiteral("name"))).toString();
    if (!PxaGui::Prompter::instance().confirm(parentWidget, QMessageBox::Question, tr("Apply Changes?"),
                                              tr("Delete Channel \"%1\"?").arg(name), tr("Delete")))
        return;
    // The device may have gone while the question was open.
    if (!preset || !syncManager)
        return;
    const std::unique_ptr<Pxa::DPreset> clone(preset->clone());
    Pxl::resetInput(*clone, address);
    // Closing the gap can renumber the remaining channels; the returned order isn't needed, as no
    // address is used after this.
    Pxl::orderInputsByOutputs(*clone);
    submit(*clone, false);
}

} // namespace TarnixCon
