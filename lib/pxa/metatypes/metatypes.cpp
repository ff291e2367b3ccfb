// The one place where this library's meta types are registered. It sits above
// every area so that it can name all of their types.
#include "pxa/core/metatypes.h"

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QVector>
#include <optional>

#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/cuscon/cuscontypes.h"
#include "pxa/cuscon/cusconvalueaddress.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxa/deviceinterface/monitoringdata.h"
#include "pxa/identity/devicetypeid.h"
#include "pxa/identity/firmwareversionnumber.h"
#include "pxa/link/abstractheader.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/connectioninfo.h"
#include "pxa/link/devicecommand.h"
#include "pxa/link/livecmdgroup.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/request/abstractrequest.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/sync/connectionpulser.h"
#include "pxa/tables/din.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/update/firmwareuploader.h"

namespace Pxa {

namespace {

// Lets variants holding T be compared by value, which needs both == and < on T. The check comes
// first because Qt refuses a second registration for the same type, and that refusal would end the
// program through qFatal.
template<typename T>
void ensureComparators()
{
    const int id = qMetaTypeId<T>();
    if (!QMetaType::hasRegisteredComparators(id) && !QMetaType::registerComparators<T>())
        qFatal("Failed to register comparators for %s", QMetaType::typeName(id));
}

// For types that have == but no ordering. Variants of such a type can be tested for equality, but
// not sorted by value.
template<typename T>
void ensureEqualsComparator()
{
    const int id = qMetaTypeId<T>();
    if (!QMetaType::hasRegisteredComparators(id) && !QMetaType::registerEqualsComparator<T>())
        qFatal("Failed to register comparators for %s", QMetaType::typeName(id));
}

// The strings are the names by which Qt looks a type up, for example when a queued connection has
// to copy a signal's arguments. They must match the spelling used in those signals, so a name
// without the Pxa prefix cannot simply be given one.
void registerAll()
{
    // identity
    qRegisterMetaType<FirmwareVersionNumber>("Pxa::FirmwareVersionNumber");
    qRegisterMetaType<DeviceTypeId>("Pxa::DeviceTypeId");
    // tree
    qRegisterMetaType<ChangeType>("Pxa::ChangeType");
    // Registers the pointer, not the item: a variant or queued signal carries the address and does
    // not keep the item alive.
    qRegisterMetaType<TreeItem *>("Pxa::TreeItem*");
    qRegisterMetaType<QList<TreeItem *>>("QList<Pxa::TreeItem*>");
    qRegisterMetaType<TIAddr>("Pxa::TIAddr");
    // Without comparators, two variants holding equal addresses would not count as equal.
    ensureComparators<TIAddr>();
    qRegisterMetaType<FloatVector>("FloatVector");
    ensureComparators<FloatVector>();
    // preset-information lists
    qRegisterMetaType<PresetInfoList::Index>("Pxa::PresetInfoList::Index");
    qRegisterMetaType<XoverPresetInfoList::Info>("Pxa::XoverPresetInfoList::Info");
    // A container is a type of its own to Qt, so registering the element alone does not make the
    // vector known by name.
    qRegisterMetaType<QVector<XoverPresetInfoList::Info>>("QVector<Pxa::XoverPresetInfoList::Info>");
    // tables and presets
    qRegisterMetaType<Din::BandType>("Pxa::Din::BandType");
    qRegisterMetaType<std::optional<Din::BandType>>("std::optional<Pxa::Din::BandType>");
    qRegisterMetaType<RoutingItem>("Pxa::RoutingItem");
    // Registering the vector also registers its conversion to the sequential
    // iterable form that preset contexts hand out.
    qRegisterMetaType<QVector<int>>("QVector<int>");
    // The const is part of the type and of its name; a pointer to non-const would need its own
    // registration.
    qRegisterMetaType<const AmplifierCharacteristic *>("const Pxa::AmplifierCharacteristic*");
    // custom-controller values
    qRegisterMetaType<CusConEqValue>("Pxa::CusConEqValue");
    qRegisterMetaType<CusConCtlType>("Pxa::CusConCtlType");
    qRegisterMetaType<CusConMuteValue>("CusConMuteValue");
    qRegisterMetaType<CusConGainValue>("CusConGainValue");
    ensureComparators<CusConGainValue>();
    // Equality only, unlike the gain value above, so this type needs no < operator.
    ensureEqualsComparator<CusConEqValue>();
    qRegisterMetaType<CusConValueAddress>("Pxa::CusConValueAddress");
    // link
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<DeviceCommand>("Pxa::DeviceCommand");
    qRegisterMetaType<BasicHeader>("Pxa::BasicHeader");
    // A shared pointer, so a header passed through a queued signal lives until the receiver is
    // done with it.
    qRegisterMetaType<AbstractHeaderPtr>("Pxa::AbstractHeaderPtr");
    qRegisterMetaType<ConnectionInfo>("Pxa::ConnectionInfo");
    qRegisterMetaType<LiveCmdGroup>("Pxa::LiveCmdGroup");
    // devices and requests
    qRegisterMetaType<MonitoringData>("Pxa::MonitoringData");
    qRegisterMetaType<AbstractRequest::FailureReason>("Pxa::AbstractRequest::FailureReason");
    // connection keep-alive
    qRegisterMetaType<ConnectionPulser::ConnectionState>("Pxa::ConnectionPulser::ConnectionState");
    qRegisterMetaType<ConnectionPulser::ErrorCode>("Pxa::ConnectionPulser::ErrorCode");
    // firmware updates
    qRegisterMetaType<FirmwareUploader::Status>("Pxa::FirmwareUploader::Status");
}

} // namespace

// Has to run before anything looks these types up by name. Calling it again costs next to nothing.
void registerMetaTypes()
{
    // The language initialises a local static once, even if several threads arrive together; the
    // others wait until registerAll has returned. The value itself is not used, it only ties the
    // registration to that single initialisation.
    static const bool done = [] {
        registerAll();
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace Pxa
