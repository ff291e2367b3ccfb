#pragma once

#include <QMetaType>
#include <QObject>

namespace Pxl {
namespace Orv {

Q_NAMESPACE

// The interaction mode of a scenario view.
enum UiMode {
    DefaultMode = 0,
    MoveMode = 1,
    ModifyMode = 2,
    SelectMode = 3,
};
Q_ENUM_NS(UiMode)

// The kind of a listener object ("object_type").
enum ListenerObjectType {
    Position = 0,
    RectangleArea = 1,
    TrapeziumArea = 2,
    RightTrapeziumArea = 3,
    SectorArea = 4,
    AnnularSectorArea = 5,
    Average = 6,
};
Q_ENUM_NS(ListenerObjectType)

// The kind of a device row ("category").
enum DeviceCategory {
    Amplifier = 0,
    SpeakerSystem = 1,
    VirtualMatrix = 2,
    SpeakerGroup = 3,
    Amplifier2 = 4,
};
Q_ENUM_NS(DeviceCategory)

// The effective state of a beam-steering system's filters.
enum FilterState {
    Uninitialized = -1,
    Off = 0,
    UpToDate = 1,
    NeedRecompute = 2,
    NotReproducible = 3,
    OldAlgorithm = 100,
    NewAlgorithm = 101,
};
Q_ENUM_NS(FilterState)

// How a scenario device stands against the physical device it is mapped to.
enum SyncState {
    Unmapped = 0,
    Offline = 1,
    Inconsistent = 2,
    FetchingState = 3,
    ReadyToSync = 4,
    Syncing = 5,
    InSync = 6,
    SyncLost = 7,
};
Q_ENUM_NS(SyncState)

// The outcome of checking a speaker definition file before it is installed.
enum DsdFileState {
    Okay = 0,
    FileNotFound = 1,
    Unreadable = 2,
    Incompatible = 3,
    ReplacesOlderVersion = 4,
    ReplacesEqualVersion = 5,
    ReplacesNewerVersion = 6,
};
Q_ENUM_NS(DsdFileState)

// Whether installing a speaker definition would break the open scenario.
enum DsdScenarioConflict {
    NoConflict = 0,
    Fixable = 1,
    Unfixable = 2,
};
Q_ENUM_NS(DsdScenarioConflict)

} // namespace Orv
} // namespace Pxl
