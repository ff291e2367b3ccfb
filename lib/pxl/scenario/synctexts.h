#pragma once

#include <QString>
#include <QVector>

// Texts that the synchronisation views show for the state of a scenario
// device.
namespace Pxl {

// What the text of a rigging summary names: the speaker system (name and
// setup name), a pin point set by hand, and each component with its mount
// angle and, for speaker components, its gain and filter setting.
struct RiggingSummaryLines
{
    struct Component
    {
        QString name;
        double mountAngle = 0.0;
        bool isSpeaker = false;
        double gainDb = 0.0;
        // Empty: the index is outside the definition's list.
        QString filterSettingName;
    };
    QString systemName;
    QString setupName;
    // -1 when the pin point was not set by hand.
    int manualPinpoint = -1;
    QVector<Component> components;
};

QString riggingSummaryText(const RiggingSummaryLines &summary);
// The text of a beam filter state (Pxl::Orv::FilterState).
QString beamFilterStateText(int state);

} // namespace Pxl
