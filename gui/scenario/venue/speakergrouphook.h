#pragma once

#include <QList>

class QObject;

namespace Pxl {
class DeviceObject;
class LoudspeakerSystemObject;
} // namespace Pxl

// What the top view needs of speaker groups: whether an object is one, its
// members, and the group that holds the user's selection (made on demand).
// The scenario tool's window gives the top view the scenario's groups
// (ScenarioSpeakerGroups); a view without a hook draws no groups and its
// select mode collects nothing.
class SpeakerGroupHook
{
public:
    virtual ~SpeakerGroupHook() = default;

    virtual bool isGroup(QObject *object) const = 0;
    virtual QList<QObject *> members(QObject *group) const = 0;
    // The scenario's group for selection; with create, a new group is added
    // to the scenario when there is none.
    virtual Pxl::DeviceObject *selectionGroup(bool create) = 0;
    virtual void addMember(Pxl::DeviceObject *group, Pxl::LoudspeakerSystemObject *system) = 0;
    virtual void removeMember(Pxl::DeviceObject *group, Pxl::LoudspeakerSystemObject *system) = 0;
};
