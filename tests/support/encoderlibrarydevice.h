#pragma once

// The device side of a read-only preset library on an emulated device: it
// keeps the presets written to it (the emulator's preset store), keeps the
// last encoder-preset mapping written (message 3 with the selector 0x48:
// four header bytes, then the 6-byte records) and serves it to mapping reads
// (message 3 with REQ, selector bit 3, no preset-list bit) behind a zero CRT word; a device
// that was never sent a mapping answers with no records. Optionally it
// refuses the n-th preset write (message 6 without REQ) with an error code.
// Everything runs in the emulator's thread; read the state there.

#include <QByteArray>
#include <QtEndian>

#include <memory>

#include "pxa/identity/devicedata.h"
#include "support/emulateddevice.h"

struct EncoderLibraryDeviceState
{
    QByteArray mappingHeader;
    QByteArray mappingRecords;
    int mappingWrites = 0;
    int presetWrites = 0;
    int resets = 0;
    int refuseWrite = 0; // 1-based number of the preset write refused; 0: none
    int refusalCode = 5;
};

// Gives the emulated device the identity (vendor, device type, one component
// of the model id: the model-information record of its data element), keeping
// its name; its device-data reads are then served from the emulator's store.
inline void makeEmulatedIdentity(Pxa::DeviceData &data, Emu::EmulatedDevice *device, quint8 vendor, int deviceTypeId,
                                 quint16 modelId)
{
    QByteArray entry(data.firstEntry(), Pxa::DeviceData::EntrySize);
    entry[0] = char(deviceTypeId & 0xFF);
    entry[1] = char(deviceTypeId >> 8);
    entry[27] = 1;
    entry[65] = char(vendor);
    const QString name = data.name();
    data = Pxa::DeviceData();
    data.append(entry);
    data.setName(name);
    QByteArray element(50, '\0');
    element[0] = 4;
    element[1] = 50;
    qToLittleEndian<quint16>(modelId, element.data() + 26);
    device->setDeviceDataStore({QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize)}, {element});
}

// A type-273 amplifier of vendor 29 with one component of the model id.
inline void makeEncoderAmplifier(Pxa::DeviceData &data, Emu::EmulatedDevice *device, quint16 modelId)
{
    makeEmulatedIdentity(data, device, 29, 273, modelId);
}

// With announceVersion, preset-list reads are answered with an empty list
// that announces the library version: the version byte of the last mapping
// written, 255 (no valid library) before any.
inline std::shared_ptr<EncoderLibraryDeviceState> serveEncoderLibrary(Emu::EmulatedDevice *device,
                                                                      int refuseWrite = 0, bool announceVersion = true)
{
    auto state = std::make_shared<EncoderLibraryDeviceState>();
    state->refuseWrite = refuseWrite;
    auto flagsOf = [](const QByteArray &command) { return qFromLittleEndian<quint16>(command.constData() + 2); };
    // Behind the header: the block size first when the command carries a block.
    auto payloadOf = [flagsOf](const QByteArray &command) {
        return command.mid((flagsOf(command) & 0x10) ? 16 : 12);
    };
    device->setPresetStore(true);
    device->setRefusalSource([state, flagsOf](const QByteArray &command) {
        const int type = quint8(command.at(0));
        if (type == 0x07)
            ++state->resets;
        if (type != 0x06 || (flagsOf(command) & 0x04))
            return 0;
        ++state->presetWrites;
        return state->presetWrites == state->refuseWrite ? state->refusalCode : 0;
    });
    device->setWriteObserver([state, flagsOf, payloadOf](const QByteArray &command, const QByteArray &data) {
        if (quint8(command.at(0)) != 0x03 || (flagsOf(command) & 0x04))
            return;
        if (payloadOf(command).left(1) != QByteArray(1, '\x48') || data.size() < 4)
            return;
        state->mappingHeader = data.left(4);
        state->mappingRecords = data.mid(4);
        ++state->mappingWrites;
    });
    device->setReadDataSource(0x03, [state, payloadOf, announceVersion](const QByteArray &command)
                                          -> std::optional<QByteArray> {
        const QByteArray payload = payloadOf(command);
        if (announceVersion && payload.size() >= 2 && (quint8(payload.at(1)) & 0x02)) {
            // Extended records (none) behind a version block of four bytes.
            QByteArray version = QByteArray::fromHex("04ff0000");
            if (state->mappingHeader.size() >= 2)
                version[1] = state->mappingHeader.at(1);
            return QByteArray::fromHex("5000ff00") + version;
        }
        // Preset list reads set bit 1 of the second selector byte.
        if (payload.size() < 2 || !(quint8(payload.at(0)) & 0x08) || (quint8(payload.at(1)) & 0x02))
            return std::nullopt;
        return QByteArray(4, '\0') + state->mappingRecords;
    });
    return state;
}
