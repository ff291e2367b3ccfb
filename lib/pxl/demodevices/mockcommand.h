#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

#include "pxa/link/basicheader.h"
#include "pxa/link/devicecommand.h"
#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {
class TIAddr;
}

namespace Pxl {

// One version-2 command as a demo device reads it, and the response it
// builds from it: the command's header bytes with RES set, EXP cleared and
// the device's unique id. The body is the payload from offset 0, or from 4
// when the command carries a block (the block size comes first); its first
// four bytes are the CRT word.
class MockCommand
{
public:
    // Status codes with which demo devices refuse commands.
    enum Status { BadRequest = 1, UnknownResource = 2, Internal = 5 };

    // Reads the command; refuses it with BadRequest (after the warning
    // "Received packet contains no msg") when the body holds no CRT word, and
    // when the CRT flags hold a bit outside allowedCrtBits (warning "Received
    // packet contains unsupported CRT flags", with the flags in binary when
    // printFlags is set).
    MockCommand(const Pxa::DeviceCommand &command, quint32 uniqueId, quint8 allowedCrtBits, bool printFlags);

    int type() const { return m_type; }
    bool isRead() const { return m_read; }
    const QByteArray &payload() const { return m_payload; }
    const QByteArray &body() const { return m_body; }
    const QByteArray &block() const { return m_block; }
    quint8 crt0() const { return quint8(m_body.at(0)); }
    quint8 crt1() const { return quint8(m_body.at(1)); }
    quint8 bodyByte(int i) const { return i < m_body.size() ? quint8(m_body.at(i)) : 0; }

    // The response header (payload repeated) and its block data.
    QSharedPointer<Pxa::BasicHeader> response;
    QByteArray responseBlock;
    // Cuts the response back to its 12 header bytes and appends a payload of its own.
    void replaceResponsePayload(const QByteArray &payload);
    void setResponseError() { response->setFlag(Pxa::BasicHeader::ERR, true); }

    [[noreturn]] static void refuse(int status);
    // Refuses with BadRequest, after a warning that the command type is not supported.
    [[noreturn]] static void refuseUnsupported(int type);

    // The Latin-1 text of a field that must hold a zero byte within its
    // first `width` bytes; throws TreeImportFailure "Name misses 0
    // termination" otherwise.
    static QByteArray terminatedName(const QByteArray &field, int width);
    // The name of a 32-byte list entry: bytes 7 to 29, zero-terminated.
    static QByteArray listEntryName(const QByteArray &entry);
    // The 32-byte list entry of a 34-byte custom-controller record (body
    // bytes 2 to 33); refuses with BadRequest when the body is shorter.
    QByteArray cusConRecordEntry() const;

    // The parameter address of a live record's ten path bytes (five tag id /
    // index pairs, leaf first): "device" and each pair from the root side
    // whose tag id names a tag.
    static Pxa::TIAddr addressFromTagIdPath(const QByteArray &path);

    // The Index a too-short body falls back to, after the critical log line.
    static Pxa::PresetInfoList::Index brokenMessageIndex(int type);
    static Pxa::PresetInfoList::Index liveIndex() { return Pxa::PresetInfoList::Index(255, false, 0); }

private:
    int m_type = 0;
    bool m_read = false;
    QByteArray m_payload;
    QByteArray m_body;
    QByteArray m_block;
};

} // namespace Pxl
