#pragma once

#include <QDir>
#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <QObject>
#include <QPair>
#include <QString>

#include "pxa/firmware/abstractbootloaderrepository.h"
#include "pxa/identity/firmwareversionnumber.h"

class QFileInfo;

namespace Pxl {

// The one source of firmware, bootloader and preset-library files. Indexes
// its firmware folder and its preset-library folder once, at construction;
// every later answer comes from the in-memory indexes.
//
// Firmware files are named <name>-<vendorId>-<variantId>-v<version>.sfwu
// (vendor id hexadecimal, 1 to 254, optionally with "0x"), bootloaders
// <name>-bl-<typeId>-v<version>.sfwu, preset libraries <name>-t<type>-v<version>.plib.
class FirmwareRepositoryUniversal : public QObject, public Pxa::AbstractBootloaderRepository
{
    Q_OBJECT
public:
    struct FirmwareKey
    {
        quint8 vendorKey = 0;
        int modelKey = 0;

        friend bool operator<(const FirmwareKey &a, const FirmwareKey &b)
        {
            return a.vendorKey != b.vendorKey ? a.vendorKey < b.vendorKey : a.modelKey < b.modelKey;
        }
        friend bool operator==(const FirmwareKey &a, const FirmwareKey &b)
        {
            return a.vendorKey == b.vendorKey && a.modelKey == b.modelKey;
        }
    };

    // A folder path that is empty or names no folder indexes nothing.
    FirmwareRepositoryUniversal(const QString &firmwareFolder, const QString &presetLibFolder,
                                QObject *parent = nullptr);

    static FirmwareKey firmwareKey(const Pxa::DeviceData &data);
    static int bootloaderTypeId(const Pxa::DeviceData &data);

    // The firmware file offered for the device's key; empty when none.
    QString firmwarePath(const Pxa::DeviceData &data) const;
    // Its version; -1.-1.-1.-1 when none.
    Pxa::FirmwareVersionNumber availableVersion(const Pxa::DeviceData &data) const;
    bool isEmpty() const;
    // (found, version) of the preset library of the type number.
    QPair<bool, int> presetLibVersion(unsigned int typeNumber) const;

    bool needsBootloaderUpdate(const Pxa::DeviceData &data, const Pxa::FirmwareVersionNumber &required,
                               const Pxa::FirmwareVersionNumber &current) const override;
    QString bootloaderPath(const Pxa::DeviceData &data, const Pxa::FirmwareVersionNumber &version) const override;
    QByteArray decryptFirmware(const QByteArray &fileBytes) const override;

private:
    void indexFirmwareFolderFile(const QFileInfo &file);
    void indexPresetLibFile(const QFileInfo &file);

    QDir m_firmwareFolder;
    QDir m_presetLibFolder;
    QMap<FirmwareKey, QString> m_firmwareFiles;
    QMap<FirmwareKey, Pxa::FirmwareVersionNumber> m_firmwareVersions;
    QMap<QPair<int, Pxa::FirmwareVersionNumber>, QString> m_bootloaderFiles;
    QMultiHash<int, Pxa::FirmwareVersionNumber> m_bootloaderVersions;
    QMap<unsigned int, int> m_presetLibs;
};

} // namespace Pxl
