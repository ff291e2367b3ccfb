#pragma once

#include <QByteArray>

namespace Pxa {

class DPreset;
class TIAddr;

// One live command: a 16-byte record that names one parameter by its tag-id
// path and carries its raw value, optionally followed by a string.
//   byte 0      control flags: bit 0 = the value is a string in the payload
//               (bit 7 is accepted from devices; no other bit may be set)
//   byte 1      command flags: bit 0 = the sender's flag
//   bytes 2-11  the tag-id path (five tag id / index byte pairs, leaf first)
//   bytes 12-15 the raw value (little-endian), or the payload length
// The payload of a string record is the Latin-1 text with a closing zero byte.
struct LiveCmd
{
    static constexpr int RecordSize = 16;

    QByteArray bytes = QByteArray(RecordSize, '\0'); // the 16 record bytes
    QByteArray text;                                 // the payload of a string record

    quint8 flags() const { return quint8(bytes.at(0)); }
    bool isString() const { return flags() & 1u; }
    bool delayRecompute() const { return quint8(bytes.at(1)) & 1u; }
    // The five (tag id, index) byte pairs at bytes 2 to 11.
    QByteArray tagIdPath() const { return bytes.mid(2, 10); }
    qint32 value() const;
};

// A record of the address's tag-id path with the raw value and no payload;
// flag sets bit 0 of the command flags.
LiveCmd binaryValueRecord(const TIAddr &address, qint32 value, bool flag);

// The record of the preset's current value at the address: for a routing
// matrix address the crosspoint word of the entry (0 when there is none),
// command flags clear; for a tree item with a numeric form its binary value,
// with flag in the command flags; for any other item its text as the payload,
// command flags clear. A missing tree item throws ChildNotFoundError.
LiveCmd liveValueRecord(const TIAddr &address, const DPreset &preset, bool flag);

} // namespace Pxa
