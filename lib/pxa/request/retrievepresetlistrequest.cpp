/*
 * Reads the device's preset list into m_list, adding the records of each answer. With protocol
 * version index 1 an answer starts with a word of flags and bank, then optional version info, then
 * the records; otherwise the records start at the first byte. Flag 0x10 selects extended records,
 * and the request finishes when all queued commands are answered.
 */
#include "pxa/request/retrievepresetlistrequest.h"

#include <QDebug>

#include "pxa/core/bytereader.h"
#include "pxa/core/logcategories.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/link/abstractdevicecommandfactory.h"

namespace Pxa {

RetrievePresetListRequest::RetrievePresetListRequest(Device *device)
    : DeviceRequest(device)
{
}

QList<DeviceCommand> RetrievePresetListRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return factory->retrieveDataBlock(8);
}

void RetrievePresetListRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    ByteReader r(blockData);
    // The value -2 stays for answers that carry no bank byte.
    int bank = -2;
    bool extended = false;
    if (header->protocolVersionIndex() == 1) {
        if (r.remaining() < 4) {
            qCWarning(lcRequest).noquote() << "PresetListRequest block data size too small" << r.remaining();
            fail(ApplicationError);
            return;
        }
        // The low byte holds the flags and bits 16 to 23 the bank: 0x00050010 means flags 0x10 and
        // bank 5. A bank byte of 0xFF becomes -1.
        const quint32 word = r.u32();
        const quint8 flags = word & 0xFF;
        const quint8 bankByte = (word >> 16) & 0xFF;
        bank = bankByte == 0xFF ? -1 : bankByte;
        if (!checkCrtFlags(flags, {4, 6}))
            return;
        if (flags & 0x40) {
            if (r.remaining() < 4) {
                qCWarning(lcRequest).noquote() << "PresetListRequest: missing announced version info" << r.remaining();
                fail(ApplicationError);
                return;
            }
            const quint32 version = r.u32();
            // The size includes this word, so it cannot be below 4: 0x0308 gives size 8 and list
            // version 3, with 4 more bytes to skip before the records.
            const int size = version & 0xFF;
            if (size < 4) {
                qCWarning(lcRequest).noquote() << "PresetListRequest: unexexpected version info byteSize" << size;
                fail(ApplicationError);
                return;
            }
            m_listVersion = static_cast<quint8>((version >> 8) & 0xFF);
            if (r.remaining() < size - 4) {
                qCWarning(lcRequest).noquote() << "PresetListRequest: missing anounced version info byteSize" << size
                                     << ", remaining =" << r.remaining();
                fail(ApplicationError);
                return;
            }
            r.skip(size - 4);
        }
        extended = (flags & 0x10) != 0;
    }
    if (extended) {
        // The integer division leaves out an incomplete record at the end.
        m_list.appendExtendedRecords(r, static_cast<int>(r.remaining() / PresetInfoList::ExtendedRecordSize), bank);
    } else {
        // If the device is gone, oldLayout is false.
        const bool oldLayout = device() && device()->deviceData().deviceTypeId() <= 21;
        m_list.appendBasicRecords(r, static_cast<int>(r.remaining() / PresetInfoList::BasicRecordSize), bank,
                                  oldLayout);
    }
    ++m_answers;
    if (m_answers == commandCount())
        finish();
}

} // namespace Pxa
