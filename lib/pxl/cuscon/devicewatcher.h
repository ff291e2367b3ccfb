#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVector>
#include <memory>

#include "pxa/cuscon/cusconctldefinition.h"
#include "pxa/cuscon/cuscontypes.h"
#include "pxa/cuscon/cusconvalueaddress.h"
#include "pxl/cuscon/combinedgainmute.h"
#include "pxl/cuscon/cusconeqat.h"
#include "pxl/cuscon/valuelistenerhandle.h"

namespace Pxa {
class Device;
class SerialFilter;
class TIAddr;
} // namespace Pxa

namespace Pxl {
namespace Cus {

class DeviceSyncer;
class Manager;

// The custom controllers as one device's controller window sees them: what
// they add to each parameter of the device (delay, gain and mute, EQ bands),
// and three signals that concern only this device. Keeps the values of every
// controller that involves the device loaded while it lives. Every query
// reads the controllers' current state; nothing is copied. GUI thread only.
class DeviceWatcher : public QObject
{
    Q_OBJECT
public:
    enum State {
        NoCusCons = 0,
        InSync = 1,
        Syncing = 2,
        Broken = 3,
    };
    Q_ENUM(State)

    DeviceWatcher(Manager *manager, Pxa::Device *device, QObject *parent = nullptr);
    ~DeviceWatcher() override;

    // The summed delay of the Delay controls at the node, in 1/192 ms.
    int cusConDelayAt(const Pxa::TIAddr &node) const;
    CombinedGainMute combinedCusConValueAt(const Pxa::TIAddr &node) const;
    // 2 when a Gain control addresses the node, else 1 when a Mute control does, else 0.
    int cusConControlKindAt(const Pxa::TIAddr &node) const;
    bool hasCusConDelayAt(const Pxa::TIAddr &node) const;
    QVector<CusConEqBand> cusConEqBandsAt(const Pxa::TIAddr &node) const;
    int cusConEqBandCountAt(const Pxa::TIAddr &node) const;
    std::unique_ptr<Pxa::SerialFilter> cusConEqFilterAt(const Pxa::TIAddr &node) const;

    // Whether a change at the value address concerns a control of that kind
    // that addresses the node.
    bool affectsDelayAt(const Pxa::CusConValueAddress &address, const Pxa::TIAddr &node) const;
    bool affectsEqAt(const Pxa::CusConValueAddress &address, const Pxa::TIAddr &node) const;
    bool affectsGainOrMuteAt(const Pxa::CusConValueAddress &address, const Pxa::TIAddr &node) const;

    Pxa::Device *device() const { return m_device; }
    // The ids of the controllers watched now.
    QList<QByteArray> watchedIds() const { return m_watched.keys(); }

signals:
    void cusConDefinitionsChanged();
    void cusConValueStateChanged();
    void cusConValuesChanged(Pxa::CusConValueAddress address);

private:
    struct Watched
    {
        ValueListenerHandle handle;
        QList<QMetaObject::Connection> connections;
    };

    void refresh();
    void onReceivedList(Pxa::Device *device);
    void onControllerDestroyed(const QByteArray &id);
    QList<DeviceSyncer *> controllers() const;
    int connectionCount(const Pxa::CusConCtlDefinition &control, const Pxa::TIAddr &node) const;
    // Calls visit(type, value, connections) for every control of a usable,
    // unbypassed controller that reaches the node and whose value is not bypassed.
    template<typename Visit>
    void forEachActiveControl(const Pxa::TIAddr &node, Visit visit) const;
    bool affects(const Pxa::CusConValueAddress &address, const Pxa::TIAddr &node,
                 const QList<Pxa::CusConCtlType> &types) const;

    Manager *m_manager;
    Pxa::Device *m_device;
    QHash<QByteArray, Watched> m_watched;
};

} // namespace Cus
} // namespace Pxl
