#pragma once

namespace Pxl {
namespace Mom {

// The three silence constraints of a beam-steering design that no audience
// area stands for: above the array, in front of the audience (the floor) and
// behind it (the wall).
struct VirtualAreas
{
    bool muteCeiling = false;
    bool muteFloor = false;
    bool muteWall = false;

    bool operator==(const VirtualAreas &other) const
    {
        return muteCeiling == other.muteCeiling && muteFloor == other.muteFloor && muteWall == other.muteWall;
    }
    bool operator!=(const VirtualAreas &other) const { return !(*this == other); }
};

} // namespace Mom
} // namespace Pxl
