#pragma once

#include <QList>
#include <QStringList>
#include <QVector>

#include "pxa/presetlist/presetinfolist.h"

class QComboBox;

namespace Pxa {
class Device;
}

// The presets of a device that can be recalled: none while its preset list is
// empty or its components disagree; otherwise every preset whose combined
// state is not 2 (on device type 273 only those of bank 0). A null device has
// none.
QVector<Pxa::PresetInfoList::Entry> recallablePresets(const Pxa::Device *device);
QList<Pxa::PresetInfoList::Index> recallablePresetIndexes(const Pxa::Device *device);
QStringList recallablePresetNames(const Pxa::Device *device);

// Fills the box with the recallable presets (name, "*" on the active preset
// when it is modified, the slot as item data, a user or factory icon where the
// device knows user presets), the active preset current. The box emits no
// change signal while it is filled.
void fillPresetComboBox(const Pxa::Device *device, QComboBox *box);
