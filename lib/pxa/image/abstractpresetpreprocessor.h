#pragma once

#include <QList>

namespace Pxa {

class DeviceData;
class DPreset;

// Converts between the one preset of a multi-component device and the parts
// that its components store.
class AbstractPresetPreprocessor
{
public:
    virtual ~AbstractPresetPreprocessor();

    // One new preset per component, owned by the caller; empty when the
    // preset is converted whole.
    virtual QList<DPreset *> preprocess(const DPreset &preset, const DeviceData &deviceData) const = 0;
    // The joined preset; the parts stay with the caller.
    virtual DPreset *unprocess(const QList<DPreset *> &parts, const DeviceData &deviceData) const = 0;
};

} // namespace Pxa
