#pragma once

class QComboBox;

namespace Pxa {
class Device;
}

namespace TarnixCon {

// Refills the combo box with the device's presets in list order (item data:
// the preset's Index; "*" after the active preset's name while it has unsaved
// changes), without signals, and selects the active preset (none when the
// device reports none).
void fillPresetComboBox(const Pxa::Device *device, QComboBox *comboBox);

} // namespace TarnixCon
