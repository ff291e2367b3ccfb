#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <map>
#include <memory>
#include <optional>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/cuscon/cusconvalues.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "support/emulateddevice.h"

// A small model of the custom controllers an emulated second-generation
// amplifier stores, kept from the messages it receives: definition writes
// (type 13) add a controller with its default values, value writes (16)
// replace its values, live commands (14) change one control's value or the
// bypass, erase messages (15) remove it; list reads (3 with control bit 2),
// definition reads (13) and value reads (16) are served from it. It lives in
// the emulator's thread: attach it and read it through UdpEmulator::run.
// Mute states live in the device's preset, not here: a mute live command is
// only counted.
//   auto store = EmulatedCusConStore::attach(device, *registry, *registry->binaryConverter());
class EmulatedCusConStore
{
public:
    struct Entry
    {
        Pxa::CusConDefinition definition;
        Pxa::CusConValues values;
    };

    // Controllers by name, in byte-wise order.
    std::map<QByteArray, Entry> entries;
    // Every live command the device took for a controller (the payload), in order.
    QList<QByteArray> liveCommands;

    static std::shared_ptr<EmulatedCusConStore> attach(Emu::EmulatedDevice *device,
                                                       const Pxa::DeviceConfigRepo &repository,
                                                       const Pxa::BinaryConverter &converter)
    {
        auto store = std::make_shared<EmulatedCusConStore>();
        const quint32 uid = device->uniqueId();
        const Pxa::DeviceConfigRepo *repo = &repository;
        const Pxa::BinaryConverter *conv = &converter;
        device->setReadDataSource(0x03, [store](const QByteArray &command) -> std::optional<QByteArray> {
            if (command.size() < 13 || !(quint8(command.at(12)) & 0x02))
                return std::nullopt;
            return store->listData();
        });
        device->setReadDataSource(0x0D, [store, uid, repo](const QByteArray &command) -> std::optional<QByteArray> {
            const Entry *entry = store->find(nameInForm(command.mid(12)));
            if (!entry)
                return QByteArray();
            return entry->definition.devicePart(uid, *repo);
        });
        device->setReadDataSource(0x10, [store, conv](const QByteArray &command) -> std::optional<QByteArray> {
            const Entry *entry = store->find(nameInForm(command.mid(12)));
            if (!entry)
                return QByteArray();
            return conv->cusConValuesToBinary(entry->values);
        });
        device->setWriteObserver([store, uid, repo, conv](const QByteArray &command, const QByteArray &data) {
            store->take(command, data, uid, *repo, *conv);
        });
        return store;
    }

    Entry *find(const QByteArray &name)
    {
        const auto it = entries.find(name);
        return it == entries.end() ? nullptr : &it->second;
    }

    // 02 00 00 00, then per controller its list entry and its display name in 32 bytes.
    QByteArray listData() const
    {
        QByteArray data("\x02\x00\x00\x00", 4);
        for (const auto &e : entries) {
            data += e.second.definition.announcement();
        }
        return data;
    }

private:
    static constexpr int HeaderSize = 12;
    static constexpr quint16 BlockStart = 1u << 4;

    // The 0-terminated name of at most 23 bytes at the start of the field.
    static QByteArray terminated(const QByteArray &field)
    {
        const QByteArray name = field.left(23);
        const int nul = name.indexOf('\0');
        return nul < 0 ? name : name.left(nul);
    }
    // The name of a controller in the 34-byte form of reads and erases (from byte 9).
    static QByteArray nameInForm(const QByteArray &body) { return terminated(body.mid(9)); }

    void take(const QByteArray &command, const QByteArray &data, quint32 uid, const Pxa::DeviceConfigRepo &repository,
              const Pxa::BinaryConverter &converter)
    {
        if (command.size() < HeaderSize)
            return;
        const int type = quint8(command.at(0));
        // Block writes (flag bit 4) carry the block's size before their body.
        const quint16 flags = quint16(quint8(command.at(2)) | (quint8(command.at(3)) << 8));
        const bool block = (flags & BlockStart) && type != 14;
        const QByteArray body = command.mid(HeaderSize + (block ? 4 : 0));
        switch (type) {
        case 13: {
            if (body.size() < 34)
                return;
            const QByteArray entry = body.mid(2, 32);
            const int trailer = quint8(body.at(32)) | (quint8(body.at(33)) << 8);
            if (trailer < 32 || data.size() < trailer)
                return;
            try {
                Pxa::CusConDefinition definition(entry + data.mid(data.size() - trailer, 32));
                definition.mergeDevicePart(uid, data, repository);
                const QByteArray name = definition.id();
                if (!entries.count(name))
                    entries.emplace(name, Entry{definition, definition.defaultValues()});
            } catch (const Pxa::Exception &) {
                // A share the device cannot read is not stored.
            }
            break;
        }
        case 14:
            liveCommands.append(body);
            takeLiveCommand(body, converter);
            break;
        case 15:
            entries.erase(nameInForm(body));
            break;
        case 16: {
            if (body.size() < 34)
                return;
            Entry *entry = find(terminated(body.mid(2 + 7)));
            const std::optional<Pxa::CusConValues> values = converter.cusConValuesFromBinary(data);
            if (entry && values)
                entry->values = *values;
            break;
        }
        default:
            break;
        }
    }

    // One record: control bits, a spare byte, the name in 23 bytes, the
    // control's position and type, then the value (or the bypass flag).
    void takeLiveCommand(const QByteArray &record, const Pxa::BinaryConverter &converter)
    {
        constexpr int RecordSize = 27;
        if (record.size() < RecordSize)
            return;
        const quint8 bits = quint8(record.at(0));
        Entry *entry = find(terminated(record.mid(2, 23)));
        if (!entry)
            return;
        const int position = quint8(record.at(25));
        const quint8 type = quint8(record.at(26));
        const QByteArray value = record.mid(RecordSize);
        if (bits & 0x02) {
            if (!value.isEmpty())
                entry->values.isBypass = value.at(0) != 0;
            return;
        }
        if (position >= entry->values.ctlValues.size() || type == quint8(Pxa::Mute))
            return;
        const std::optional<QVariant> decoded = converter.ctlValueFromPayload(value, type, 6502);
        if (!decoded)
            return;
        Pxa::CusConCtlValue &stored = entry->values.ctlValues[position];
        stored.value = *decoded;
        stored.isBypass = bits & 0x01;
    }
};
