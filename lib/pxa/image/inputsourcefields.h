#pragma once

#include "pxa/image/imagefieldtable.h"

namespace Pxa {

class TreeItem;

// The device fields of the input sources that several families' device
// records hold under the same names: the sample rate, the analog, AES and
// Ultimo input gains, and the fallback bits. Each record keeps its own
// offsets and widths; Device is the record view (with status bits
// FallbackToAnalog and FallbackToAes).
template<typename Device>
struct InputSourceFields
{
    using Fields = ImageFieldTable<Device>;
    static inline const typename Fields::Value values[] = {
        {"samplerate", &Device::setSampleRate, Fields::template get<&Device::sampleRate>},
        {"analog-gain", &Device::setAnalogGain, Fields::template get<&Device::analogGain>},
        {"aes-gain", &Device::setAesGain, Fields::template get<&Device::aesGain>},
        {"ultimo-gain", &Device::setUltimoGain, Fields::template get<&Device::ultimoGain>}};
    static inline const typename Fields::Status status[] = {{"fallback-to-analog", Device::FallbackToAnalog},
                                                            {"fallback-to-aes", Device::FallbackToAes}};

    // Stores a child of the device that is one of these fields; false for
    // any other child.
    static bool write(const TreeItem *child, Device &device) { return Fields::write(values, status, child, device); }
    // Sets the device's children of these fields, as far as it has them.
    static void read(const Device &device, TreeItem *item) { Fields::read(values, status, device, item); }
};

} // namespace Pxa
