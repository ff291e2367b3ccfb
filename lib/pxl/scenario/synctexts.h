#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Texts that the synchronisation views show for the state of a scenario
// device.
namespace Pxl {

// What the text of a rigging summary names: the speaker system (name and
// manufacturer), a pin point set by hand, and each component with its mount
// angle and, for speaker components of systems without a DSP of their own,
// its gain and filter setting.
struct RiggingSummaryLines
{
    struct Component
    {
        QString name;
        double mountAngle = 0.0;
        bool isSpeaker = false;
        double gainDb = 0.0;
        // The names of the component's filter settings and the chosen index.
        QStringList filterSettingNames;
        int filterSetting = 0;
    };
    QString systemName;
    QString manufacturer;
    int systemCategory = 0;
    // -1 when the pin point was not set by hand.
    int manualPinpoint = -1;
    QVector<Component> components;
};

QString riggingSummaryText(const RiggingSummaryLines &summary);
// The text of a beam filter state (Pxl::Orv::FilterState).
QString beamFilterStateText(int state);

} // namespace Pxl
