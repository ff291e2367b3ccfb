#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

#include "pxa/devices/presetlistsynceruserbase.h"
#include "pxa/identity/devicedata.h"

#include "support/syncerrig.h"

// A device over a communicator without wire with a preset list syncer, whose
// device data, data elements and preset list a test sets by hand.
struct PresetListRig : SyncerRig
{
    using NamedPreset = QPair<Index, QString>;

    // Owned by the device.
    Pxa::PresetListSyncerUserBase *syncer = new Pxa::PresetListSyncerUserBase(&device);

    void setDevice(const Pxa::DeviceData &data, const QVector<QByteArray> &elements = {})
    {
        device.init(data, nullptr, nullptr, 1, elements, syncer);
    }

    // The syncer reads the presets (and, when given, the preset library version).
    void loadPresetList(const QVector<NamedPreset> &presets, std::optional<quint8> version = std::nullopt)
    {
        syncer->retrievePresetList();
        answer(QStringLiteral("list"), QByteArray(), namedListBlock(presets, version));
    }

    // A preset-list answer of the 32-byte form with the names given: the CRT
    // word (its third byte the free slots, 0xFF for none reported), the
    // version word when there is a version, one record per preset.
    static QByteArray namedListBlock(const QVector<NamedPreset> &presets, std::optional<quint8> version,
                                     int freeSlots = 0)
    {
        QByteArray b = QByteArray::fromHex(version ? "50000000" : "10000000");
        b[2] = char(freeSlots < 0 ? 0xFF : freeSlots);
        if (version) {
            b.append(char(4)).append(char(*version)).append(2, '\0');
        }
        for (const NamedPreset &preset : presets) {
            QByteArray rec(32, '\0');
            rec[0] = char(preset.first.up ? 1 : 0);
            rec[1] = char(preset.first.bank);
            rec[2] = char(preset.first.index);
            rec.replace(9, preset.second.size(), preset.second.toLatin1());
            b += rec;
        }
        return b;
    }
};
