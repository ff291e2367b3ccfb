#pragma once

#include <QByteArray>
#include <QString>

#include "pxa/identity/firmwareversionnumber.h"

namespace Pxa {

class DeviceData;

// What a firmware upload needs of the firmware repository: the bootloader
// files of device components and the deciphering of FWE firmware files.
class AbstractBootloaderRepository
{
public:
    // Whether a component that runs the current bootloader must get a new one
    // before it takes firmware that requires the required bootloader.
    virtual bool needsBootloaderUpdate(const DeviceData &data, const FirmwareVersionNumber &required,
                                       const FirmwareVersionNumber &current) const = 0;
    // The bootloader file for the device whose major, minor and patch match
    // the version; empty when there is none.
    virtual QString bootloaderPath(const DeviceData &data, const FirmwareVersionNumber &version) const = 0;
    // The FWU file deciphered from the bytes of an FWE file; empty when it
    // cannot be deciphered. This body deciphers nothing.
    virtual QByteArray decryptFirmware(const QByteArray &fileBytes) const;
    virtual ~AbstractBootloaderRepository();
};

} // namespace Pxa
