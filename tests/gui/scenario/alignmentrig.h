#pragma once

// The working scenario of the delay alignment tests: four loudspeaker
// systems (two of auto-EQ 1, one of auto-EQ 2, one without), one listener
// position, and a simulation whose futures the test finishes.

#include "fakealignmentsimulation.h"
#include "venuerig.h"

namespace AlignmentRig {

inline QStringList alignmentEdits()
{
    QStringList edits = VenueRig::speakerRows(11, QStringLiteral("Main L"), 0, 5, 8, 0)
                        + VenueRig::speakerRows(12, QStringLiteral("Main R"), 0, -5, 8, 0)
                        + VenueRig::speakerRows(13, QStringLiteral("Delay"), 20, 0, 4, 0)
                        + VenueRig::speakerRows(14, QStringLiteral("Sub"), 0, 0, 0, 0);
    edits << QStringLiteral("UPDATE device_loudspeaker_system SET auto_eq_id = 1 WHERE device_id IN (11, 12);")
          << QStringLiteral("UPDATE device_loudspeaker_system SET auto_eq_id = 2 WHERE device_id = 13;");
    return edits;
}

class Scene : public VenueRig::Venue
{
public:
    Scene() : Venue(alignmentEdits()) {}

    FakeAlignmentSimulation alignment;
};

} // namespace AlignmentRig
