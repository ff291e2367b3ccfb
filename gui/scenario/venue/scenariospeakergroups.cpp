/*
 * Answers the views' questions about speaker groups by casting plain objects to the group class,
 * and hands changes on to the group or the devices model. Null or an object of another class
 * counts as no group: it has no members, and adding to it or removing from it does nothing.
 */
#include "scenario/venue/scenariospeakergroups.h"

#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"

ScenarioSpeakerGroups::ScenarioSpeakerGroups(Pxl::DevicesModel *devices)
    : m_devices(devices)
{
}

bool ScenarioSpeakerGroups::isGroup(QObject *object) const
{
    return qobject_cast<Pxl::SpeakerGroupObject *>(object) != nullptr;
}

QList<QObject *> ScenarioSpeakerGroups::members(QObject *group) const
{
    QList<QObject *> members;
    if (auto *speakerGroup = qobject_cast<Pxl::SpeakerGroupObject *>(group)) {
        for (Pxl::LoudspeakerSystemObject *member : speakerGroup->members())
            members << member;
    }
    return members;
}

Pxl::DeviceObject *ScenarioSpeakerGroups::selectionGroup(bool create)
{
    // The pointer turns null once the model is destroyed, so a later call yields no group.
    if (!m_devices)
        return nullptr;
    if (create)
        return m_devices->selectionGroup();
    // Without create nothing is added: the model's first group is returned, or null when its list
    // is empty.
    return m_devices->speakerGroups().value(0, nullptr);
}

void ScenarioSpeakerGroups::addMember(Pxl::DeviceObject *group, Pxl::LoudspeakerSystemObject *system)
{
    if (auto *speakerGroup = qobject_cast<Pxl::SpeakerGroupObject *>(group))
        speakerGroup->addMember(system);
}

void ScenarioSpeakerGroups::removeMember(Pxl::DeviceObject *group, Pxl::LoudspeakerSystemObject *system)
{
    if (auto *speakerGroup = qobject_cast<Pxl::SpeakerGroupObject *>(group))
        speakerGroup->removeMember(system);
}
