#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "controller/channelfiles/channelpresetfile.h"
#include "pxa/tree/tiaddr.h"

class QAction;
class QDialog;
class QWidget;

namespace Pxa {
class DPreset;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace Pxl {
class DCRUniversal;
class SpeakerLibrary;
class SyncManagerAmp2;
class XoverPresetListModel;
} // namespace Pxl

namespace TarnixCon {

// The per-channel actions of the controller window: copy a logical channel's
// settings, paste them onto another channel, save or load a channel preset
// file, delete a channel and duplicate it. Every action edits a clone of the
// device's live preset and, once the edit is complete, copies the clone back
// and sends the whole preset; a cancelled action leaves the live preset as it
// was. One set of actions exists for every channel the preset may hold.
class ActionManager : public QObject
{
    Q_OBJECT

public:
    // How the manager runs its modal dialogs; exec() unless replaced.
    using DialogRunner = std::function<int(QDialog *)>;

    // None of the arguments is owned. xoverPresetListModel and presetLibrary
    // may be null: speaker presets are then looked up in the device's own
    // crossover preset list.
    ActionManager(Pxl::SyncManagerAmp2 *syncManager, Pxl::DCRUniversal *deviceConfigRepo,
                  Pxl::XoverPresetListModel *xoverPresetListModel, Pxl::SpeakerLibrary *presetLibrary,
                  QWidget *parentWindow);
    ~ActionManager() override;

    // Copy, paste, a separator, save, load, a separator, delete, duplicate;
    // empty for an address that names no possible channel.
    QList<QAction *> menuActions(const Pxa::TIAddr &address) const;
    QAction *copyAction(const Pxa::TIAddr &address) const;
    QAction *pasteAction(const Pxa::TIAddr &address) const;

    // Asks for a channel preset file and reads it.
    LoadedChannelPreset loadChannelPresetFile();
    // Adds the channel /device/input[0] of the preset as a new logical
    // channel; its address, or an empty address when nothing was added.
    Pxa::TIAddr addChannelFromPreset(const Pxa::DPreset &preset);

    void setDialogRunner(const DialogRunner &runner);

private:
    struct ChannelActions
    {
        QAction *deleteAction = nullptr;
        QAction *copyAction = nullptr;
        QAction *pasteAction = nullptr;
        QAction *saveAction = nullptr;
        QAction *loadAction = nullptr;
        QAction *duplicateAction = nullptr;
        QList<QAction *> menuActions;
    };

    void createChannelActions(const Pxa::TIAddr &address);
    void updatePasteActions();
    void updateDuplicateActions();

    void copySettings(const Pxa::TIAddr &address);
    void pasteSettings(const Pxa::TIAddr &address);
    void saveChannelPreset(const Pxa::TIAddr &address);
    void loadIntoChannel(const Pxa::TIAddr &address);
    void duplicateChannel(const Pxa::TIAddr &address);
    void deleteChannel(const Pxa::TIAddr &address);
    Pxa::TIAddr addChannelFrom(const Pxa::DPreset &sourcePreset, const Pxa::TIAddr &sourceAddress);
    void applySettingsFrom(const QString &title, const Pxa::DPreset &sourcePreset, const Pxa::TIAddr &sourceAddress,
                           Pxa::TIAddr targetAddress, const QString &sourceText);
    Pxa::TIAddr arrangeSpeakerPreset(const Pxa::DPreset &sourcePreset, const Pxa::TIAddr &sourceAddress,
                                     Pxa::DPreset &clone, const Pxa::TIAddr &target);
    // Copies the clone into the live preset and sends it to the device.
    void submit(const Pxa::DPreset &clone, bool keepContext);
    // Where speaker presets are looked up by key.
    const Pxa::XoverPresetInfoProvider &speakerPresets() const;
    int speakerPresetWays(const Pxa::DPreset &preset, const Pxa::TIAddr &channel) const;
    int runDialog(QDialog *dialog);

    Pxl::DCRUniversal *deviceConfigRepo;
    QPointer<Pxl::XoverPresetListModel> xoverPresetListModel;
    // Where a speaker preset held only in the local library is uploaded from
    // when a channel takes it (see arrangeSpeakerPreset).
    Pxl::SpeakerLibrary *presetLibrary;
    QPointer<Pxl::SyncManagerAmp2> syncManager;
    QPointer<Pxa::DPreset> preset;
    QPointer<QWidget> parentWidget;
    QMap<Pxa::TIAddr, ChannelActions> channelActions;
    DialogRunner dialogRunner;
    std::unique_ptr<Pxa::XoverPresetInfoProvider> deviceXoverPresets;
};

} // namespace TarnixCon
