#pragma once

#include <QMetaType>
#include <QObject>

namespace Pxl {
namespace Cus {

Q_NAMESPACE

// How far a custom controller's definition has been assembled from its
// devices, and whether those devices can be reached.
enum DefinitionState {
    Empty = 0,
    CtlsComplete = 1,
    Inconsistent = 2,
    Complete = 3,
    PartiallyOffline = 4,
    Offline = 5,
    BeingErased = 6,
    Erased = 7,
};
Q_ENUM_NS(DefinitionState)

// Whether the values of a custom controller are known and agree between its devices.
enum ValueState {
    OutOfSync = 0,
    Syncing = 1,
    InSync = 2,
    InSyncConflict = 3,
    CmdsQueued = 4,
};
Q_ENUM_NS(ValueState)

// Why the last value read of a device failed.
enum SyncLossReason {
    Unknown = 0,
    UnreadableFormat = 1,
};
Q_ENUM_NS(SyncLossReason)

} // namespace Cus
} // namespace Pxl
