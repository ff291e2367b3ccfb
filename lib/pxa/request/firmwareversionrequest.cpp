/*
 * Queries bootloader versions with one message per component and keeps a 12-byte record from each
 * answer. buildCommands() accepts only a version 2 factory, handleResponse() checks and stores the
 * records, and currentBootloader() and requiredBootloader() decode them on demand. Records are
 * stored in order of arrival, and the request finishes once they match the number of commands
 * queued.
 */
#include "pxa/request/firmwareversionrequest.h"

#include <QDebug>
#include <QtEndian>
#include <cstring>

#include "pxa/core/logcategories.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/v2devicecommandfactory.h"

namespace Pxa {

namespace {
constexpr quint8 VersionMessageType = 2;
// The record itself starts at payload byte 2, so the current version lies in payload bytes 6 to 9
// and the required one in bytes 10 to 13.
constexpr int CurrentOffset = 4;  // inside the answer record
constexpr int RequiredOffset = 8;
} // namespace

quint32 FirmwareVersionRequest::Answer::currentWord() const
{
    return qFromLittleEndian<quint32>(bytes + CurrentOffset);
}

quint32 FirmwareVersionRequest::Answer::requiredWord() const
{
    return qFromLittleEndian<quint32>(bytes + RequiredOffset);
}

FirmwareVersionRequest::FirmwareVersionRequest(Device *device)
    : DeviceRequest(device)
{
}

FirmwareVersionNumber FirmwareVersionRequest::currentBootloader(int i) const
{
    // An index without an answer gives a default version number, so asking before the request has
    // finished stays in range.
    if (i < 0 || i >= m_answers.size())
        return FirmwareVersionNumber();
    return FirmwareVersionNumber::fromUInt32(m_answers.at(i).currentWord());
}

FirmwareVersionNumber FirmwareVersionRequest::requiredBootloader(int i) const
{
    if (i < 0 || i >= m_answers.size())
        return FirmwareVersionNumber();
    return FirmwareVersionNumber::fromUInt32(m_answers.at(i).requiredWord());
}

QList<DeviceCommand> FirmwareVersionRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    auto *v2 = dynamic_cast<V2DeviceCommandFactory *>(factory);
    if (!v2) {
        // The query exists in version 2 only; without commands the request fails.
        qCWarning(lcRequest).noquote() << "Firmware versions cannot be queried in protocol version"
                                       << factory->protocolVersion();
        return {};
    }
    BasicHeader header;
    header.setType(VersionMessageType);
    header.setFlag(BasicHeader::EXP);
    header.setFlag(BasicHeader::REQ);
    // The length is passed because the literal contains zero bytes; fromRawData() does not copy,
    // which works because a literal lives as long as the program.
    header.appendPayload(QByteArray::fromRawData("\x01\x00\x00\x00", 4));
    return v2->commandsPerComponent(header);
}

void FirmwareVersionRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(blockData);
    if (header->protocolVersionIndex() != 1) {
        qCCritical(lcRequest).noquote() << "Received answer in unsupported protocol version"
                                        << header->protocolVersionIndex();
        return;
    }
    const QByteArray payload = header->payload();
    // The minimum is 2 + 12 = 14 bytes; with less, the memcpy below would read past the payload's
    // end.
    if (payload.size() < MinimumPayloadSize) {
        qCWarning(lcRequest).noquote() << "Firmware version answer too short:" << payload.size() << "bytes, expected"
                                       << MinimumPayloadSize;
        fail(ApplicationError);
        return;
    }
    Answer answer;
    std::memcpy(answer.bytes, payload.constData() + Answer::Offset, Answer::Size);
    m_answers.append(answer);
    ++m_answerCount;
    if (m_answerCount == commandCount())
        finish();
}

} // namespace Pxa
