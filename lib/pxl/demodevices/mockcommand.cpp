/*
 * Decodes one incoming command and prepares its response. The constructor splits the payload into
 * body and block, checks the CRT flags and only then builds the response, so a constructed object
 * has a response and at least four body bytes, on which crt0() and crt1() rely. Refusals leave as
 * exceptions.
 */
#include "pxl/demodevices/mockcommand.h"

#include <QDebug>

#include "pxa/devices/mockdeviceerror.h"
#include "pxa/tree/parametertagtable.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeerrors.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

using Pxa::BasicHeader;

MockCommand::MockCommand(const Pxa::DeviceCommand &command, quint32 uniqueId, quint8 allowedCrtBits,
                         bool printFlags)
{
    // A missing header casts to null just like one of another class, so both are refused here.
    const auto *header = dynamic_cast<const BasicHeader *>(command.header.data());
    if (!header)
        refuse(BadRequest);
    m_type = header->type();
    m_read = header->flag(BasicHeader::REQ);
    m_payload = header->payload();
    m_block = command.payload;
    // These four types keep their body at offset 0 even with BLS set. A type 13 command with BLS
    // and a 38-byte payload gets a 34-byte body.
    const bool fromZero = m_type == 1 || m_type == 2 || m_type == 9 || m_type == 14;
    const int offset = !fromZero && header->flag(BasicHeader::BLS) ? 4 : 0;
    m_body = m_payload.mid(offset);
    if (m_body.size() < 4) {
        qCWarning(lcDevices).noquote() << "Received packet contains no msg";
        refuse(BadRequest);
    }
    const quint8 flags = crt0();
    if (flags & ~allowedCrtBits) {
        if (printFlags)
            qCWarning(lcDevices).noquote() << "Received packet contains unsupported CRT flags"
                                           << QStringLiteral("0b%1").arg(flags, 0, 2);
        else
            qCWarning(lcDevices).noquote() << "Received packet contains unsupported CRT flags";
        refuse(BadRequest);
    }
    response = QSharedPointer<BasicHeader>::create(header->toByteArray());
    response->setFlag(BasicHeader::RES, true);
    response->setFlag(BasicHeader::EXP, false);
    response->setUniqueId(uniqueId);
}

void MockCommand::replaceResponsePayload(const QByteArray &payload)
{
    // Flags and the unique id set earlier lie in these header bytes and survive the change of
    // payload.
    QByteArray bytes = response->toByteArray().left(BasicHeader::HeaderSize);
    bytes[0] = char(m_type);
    response = QSharedPointer<BasicHeader>::create(bytes + payload);
}

void MockCommand::refuse(int status)
{
    throw Pxa::MockDeviceError(status);
}

void MockCommand::refuseUnsupported(int type)
{
    qCWarning(lcDevices).noquote() << "Unsupported command of type" << type;
    refuse(BadRequest);
}

QByteArray MockCommand::terminatedName(const QByteArray &field, int width)
{
    // With width 23 the zero may stand at offset 22 at the latest, so a name has up to 22 bytes; a
    // zero at offset 0 gives an empty name.
    const int nul = field.left(width).indexOf('\0');
    if (nul < 0)
        throw Pxa::TreeImportFailure(QStringLiteral("Name misses 0 termination"));
    return field.left(nul);
}

QByteArray MockCommand::listEntryName(const QByteArray &entry)
{
    return terminatedName(entry.mid(7), 23);
}

QByteArray MockCommand::cusConRecordEntry() const
{
    if (m_body.size() < 34)
        refuse(BadRequest);
    return m_body.mid(2, 32);
}

Pxa::TIAddr MockCommand::addressFromTagIdPath(const QByteArray &path)
{
    constexpr int maxParts = 5;
    Pxa::TIAddr address = Pxa::TIAddr::deviceRoot();
    // Walking the slots backwards appends the root side first: pairs (A, 1), (B, 2) and three zero
    // pairs give device, B 2, A 1. Incomplete pairs and unknown ids are skipped without ending the
    // walk.
    for (int slot = maxParts - 1; slot >= 0; --slot) {
        if (2 * slot + 1 >= path.size())
            continue;
        const int id = quint8(path.at(2 * slot));
        const QString tag = id ? Pxa::tagOfTagId(id) : QString();
        if (!tag.isEmpty())
            address.appendPart(Pxa::TIAddr::Part{tag, quint8(path.at(2 * slot + 1))});
    }
    return address;
}

Pxa::PresetInfoList::Index MockCommand::brokenMessageIndex(int type)
{
    qCCritical(lcDevices).noquote() << "Got broken (too small) msg of type" << type;
    return liveIndex();
}

} // namespace Pxl
