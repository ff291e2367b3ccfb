#pragma once

#include <QMap>
#include <QString>

#include "pxa/firmware/abstractbootloaderrepository.h"
#include "pxa/firmware/firmwarecipher.h"
#include "pxa/identity/devicedata.h"

// A bootloader repository of the tests: a component needs a new bootloader
// when it runs an older one than the firmware requires; the bootloader files
// are given by version ("0.0.0.0" asks for the version-1 compatible one).
class FakeBootloaderRepository : public Pxa::AbstractBootloaderRepository
{
public:
    QMap<QString, QString> bootloaders;
    bool deciphers = true;
    mutable int decipherCalls = 0;

    bool needsBootloaderUpdate(const Pxa::DeviceData &, const Pxa::FirmwareVersionNumber &required,
                               const Pxa::FirmwareVersionNumber &current) const override
    {
        return current < required;
    }
    QString bootloaderPath(const Pxa::DeviceData &, const Pxa::FirmwareVersionNumber &version) const override
    {
        return bootloaders.value(version.toString());
    }
    QByteArray decryptFirmware(const QByteArray &fileBytes) const override
    {
        ++decipherCalls;
        return deciphers ? Pxa::FirmwareCipher::decrypt(fileBytes) : QByteArray();
    }
};
