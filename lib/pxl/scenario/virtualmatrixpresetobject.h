#pragma once

#include "pxl/scenario/presetobject.h"

namespace Pxl {

// The preset of the scenario's virtual matrix (preset id 1); it can never be
// deleted. Its outputs are the scenario's auto-EQs in row order.
class VirtualMatrixPresetObject : public PresetObject
{
    Q_OBJECT
public:
    using PresetObject::PresetObject;

    // The name of the auto-EQ of the row; empty outside the auto-EQs.
    QString outputName(int index);

protected:
    void remove() override;
};

} // namespace Pxl
