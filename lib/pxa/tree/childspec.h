#pragma once

namespace Pxa {

class TreeItemDescription;

// One allowed kind of child under a node: its description and how many of them
// the node may hold. A missing rule reads as all zero.
struct ChildSpec
{
    const TreeItemDescription *description = nullptr;
    int minCount = 0;
    int maxCount = 0;
};

} // namespace Pxa
