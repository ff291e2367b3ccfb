/*
 * Adapts a devices model to the SpeakerGroupHook interface, so that callers can handle speaker
 * groups as plain objects without knowing the concrete group class.
 */
#pragma once

#include <QPointer>

#include "scenario/venue/speakergrouphook.h"

namespace Pxl {
class DevicesModel;
}

// The speaker groups of a scenario's devices model, as the views use them.
class ScenarioSpeakerGroups : public SpeakerGroupHook
{
public:
    explicit ScenarioSpeakerGroups(Pxl::DevicesModel *devices);

    bool isGroup(QObject *object) const override;
    QList<QObject *> members(QObject *group) const override;
    Pxl::DeviceObject *selectionGroup(bool create) override;
    void addMember(Pxl::DeviceObject *group, Pxl::LoudspeakerSystemObject *system) override;
    void removeMember(Pxl::DeviceObject *group, Pxl::LoudspeakerSystemObject *system) override;

private:
    // Not owned; it becomes null by itself when the model is destroyed.
    QPointer<Pxl::DevicesModel> m_devices;
};
