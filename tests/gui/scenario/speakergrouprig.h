#pragma once

// Scenarios with a speaker group (device 7, "Selection") for the tests of the
// group's member list, sync dialog and pages.

#include <QStringList>

namespace HalcyraTest {

// A loudspeaker system of type "BS" (two components) that joins the group;
// with a DSP row of type 273 holding the preset XML when `beam` is set.
inline QStringList groupMemberRows(int id, bool beam, const QByteArray &presetXml, bool member = true)
{
    QStringList rows;
    if (beam)
        rows << QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, user_preset, filter_state) "
                               "VALUES (%1, 273, 1, 66, X'%2', 1);")
                    .arg(id + 10)
                    .arg(QString::fromLatin1(presetXml.toHex()));
    rows << QStringLiteral("INSERT INTO device VALUES (%1, 1, 'S%1', %2);")
                .arg(id)
                .arg(beam ? QString::number(id + 10) : QStringLiteral("NULL"))
         << QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                           "VALUES (%1, 'BS', %1, 0, 4, 90, 0, 0, 0, NULL);")
                .arg(id)
         << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                           "filter_setting) VALUES (%1, 'BS.top', 0, 0, 0);")
                .arg(id)
         << QStringLiteral("INSERT INTO line_array_component (device_id, component_type, mount_angle, gain, "
                           "filter_setting) VALUES (%1, 'BS.mod', 0, 0, 0);")
                .arg(id);
    if (member)
        rows << QStringLiteral("INSERT INTO device_group_devices VALUES (7, %1);").arg(id);
    return rows;
}

// A line array of the rigging test library ("RG") at (x, 0, z) turned by phi,
// hanging its components below a frame, in the group when `member` is set.
inline QStringList groupArrayRows(int id, double x, double z, double phi, const QStringList &types,
                                  bool member = true)
{
    QStringList rows{QStringLiteral("INSERT INTO device VALUES (%1, 1, 'A%1', NULL);").arg(id),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                    "VALUES (%1, 'RG', %2, 0, %3, %4, 0, 0, 0, NULL);")
                         .arg(id)
                         .arg(x)
                         .arg(z)
                         .arg(phi)};
    for (int i = 0; i < types.size(); ++i)
        rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, '%3', 0, 0, 0);")
                    .arg(id * 10 + i)
                    .arg(id)
                    .arg(types[i]);
    if (member)
        rows << QStringLiteral("INSERT INTO device_group_devices VALUES (7, %1);").arg(id);
    return rows;
}

} // namespace HalcyraTest

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/scenario/speakergroupobject.h"
#include "support/beamfakelibrary.h"
#include "support/scenariofilerig.h"

namespace HalcyraTest {

// The group (device 7) of the beam systems S4, S5, S6 of the beam test
// library with input gains 0, -3 and -6 dB, and the passive system S8 (a
// member when asked).
class BeamGroupRig : public ScenarioFileRig<BeamFakeLibrary>
{
public:
    static Pxa::TIAddr gainAddress() { return Pxa::inputAddress(0).child(QStringLiteral("gain")); }

    // The group, or null when the scenario did not open.
    Pxl::SpeakerGroupObject *open(bool withPassiveMember, const QStringList &extra = {})
    {
        std::unique_ptr<Pxa::DPreset> preset(registry()->createPreset(252));
        preset->deviceItem()->setChildCount(QStringLiteral("output"), 2);
        const QByteArray xml = Pxl::encodeStoredPresetXml(*preset);
        QStringList rows{QStringLiteral("DELETE FROM routing;"), QStringLiteral("DELETE FROM line_array_component;"),
                         QStringLiteral("DELETE FROM device_loudspeaker_system;"),
                         QStringLiteral("DELETE FROM device_group_devices;"),
                         QStringLiteral("DELETE FROM device WHERE id <> 1;"), QStringLiteral("DELETE FROM dsp;"),
                         QStringLiteral("INSERT INTO device VALUES (7, 3, 'Selection', NULL);")};
        for (int id : {4, 5, 6})
            rows << groupMemberRows(id, true, xml);
        rows << groupMemberRows(8, false, xml, withPassiveMember) << extra;
        if (!openRows(QStringLiteral("group.db"), rows))
            return nullptr;
        auto *group = deviceOf<Pxl::SpeakerGroupObject>(7);
        if (!group)
            return nullptr;
        const double gains[] = {0.0, -3.0, -6.0};
        for (int i = 0; i < 3; ++i)
            system(4 + i)->activePreset()->setValue(gainAddress(), gains[i]);
        return group;
    }

    Pxl::LoudspeakerSystemObject *system(int id) const { return deviceOf<Pxl::LoudspeakerSystemObject>(id); }
    double gainOf(int id) const { return system(id)->activePreset()->value(gainAddress()).toDouble(); }
};

} // namespace HalcyraTest
