#pragma once

class QIODevice;

namespace Pxa {

class PresetInfoList;

// Writes a device's preset list as a tab-separated table: "#", "Bank",
// "Index", "Name", then one line per entry of the first component.
void writePresetListTable(const PresetInfoList &list, QIODevice *device);

} // namespace Pxa
