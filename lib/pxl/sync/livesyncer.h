#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

#include "pxa/link/livecmd.h"
#include "pxa/link/livecmdgroup.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"

class QTimer;

namespace Pxa {
class AbstractRequest;
class Device;
class DPreset;
class SimpleCommandRequest;
} // namespace Pxa

namespace Pxl {

// Keeps the preset that runs in an amplifier and the application's model of it
// in step while the user edits: edits that the device takes while running
// leave within one batch interval, single commands ten to a request; EQ bands
// added or removed leave at once; live command groups that the device sends
// on its own are applied to the model. Its owner switches it on and off.
class LiveSyncer : public QObject
{
    Q_OBJECT
public:
    enum State {
        Off = 0,
        Synced = 1,
        Sending = 2,
    };
    Q_ENUM(State)

    enum Reason {
        Error = 0,
        DeviceResync = 1,
        Normal = 2,
    };
    Q_ENUM(Reason)

    // Most commands one request carries.
    static constexpr int MaxGroupSize = 10;

    LiveSyncer(Pxa::DPreset *preset, Pxa::Device *device, QObject *parent = nullptr);
    ~LiveSyncer() override;

    void setState(State state);
    State state() const { return m_state; }
    // Cancels what is in flight and drops what is pending; the state stays.
    void stop();

    int pendingCount() const { return int(m_pending.size()); }
    int inFlightCount() const { return m_inFlight.size(); }

signals:
    void syncStateChanged(Pxl::LiveSyncer::State state, Pxl::LiveSyncer::Reason reason);

public slots:
    void processPendingChanges();
    void onLiveCmdGroupReceived(const Pxa::LiveCmdGroup &group);

private:
    struct PendingChange
    {
        Pxa::TIAddr address;
        Pxa::ChangeType type = Pxa::Other;
        bool structural = false;
        Pxa::TIAddr child;

        bool sameAs(const PendingChange &other) const;
    };

    void onValueChanged(const Pxa::TIAddr &address);
    void onStructureChanged(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child);
    void onPresetAboutToChange();
    void correctForRemoval(const Pxa::TIAddr &parent, const Pxa::TIAddr &child);
    void sendGroup(const QList<Pxa::LiveCmd> &records);
    void onGroupFinished(Pxa::AbstractRequest *request);
    void onGroupFailed(Pxa::AbstractRequest *request, int reason);
    void applyRemote(const Pxa::LiveCmd &command);
    void changeState(State state, Reason reason);
    void fail(Reason reason);
    void goOffWithNormal();

    QPointer<Pxa::DPreset> m_preset;
    QPointer<Pxa::Device> m_device;
    State m_state = Off;
    std::vector<std::unique_ptr<PendingChange>> m_pending;
    QList<QPointer<Pxa::AbstractRequest>> m_inFlight;
    QTimer *m_timer = nullptr;
    bool m_applyingRemote = false;
};

// A request, not yet started, that sends the live records to the device as
// one command each; it deletes itself after its result.
Pxa::SimpleCommandRequest *createLiveCommandRequest(Pxa::Device *device, const QList<Pxa::LiveCmd> &records);

// The address below "device" of a live command's tag-id path, read from the
// part nearest the root (bytes 10-11) to the leaf (bytes 2-3); parts whose tag
// id names no tag are left out.
Pxa::TIAddr addressOfLiveCmd(const Pxa::LiveCmd &command);

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::LiveSyncer::State)
Q_DECLARE_METATYPE(Pxl::LiveSyncer::Reason)
