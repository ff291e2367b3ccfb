/*
 * Asks for the active preset with a single command and stores what the answer says. The protocol
 * version index of the header decides how the payload is read. The members are filled before
 * finish() emits its signal, so connected slots can read them; a payload that is too short fails
 * the request instead.
 */
#include "pxa/request/activepresetidrequest.h"

#include <QDebug>

#include "pxa/core/logcategories.h"
#include "pxa/link/abstractdevicecommandfactory.h"
#include "pxa/request/activepresetrecord.h"

namespace Pxa {

ActivePresetIdRequest::ActivePresetIdRequest(Device *device)
    : DeviceRequest(device)
{
}

QList<DeviceCommand> ActivePresetIdRequest::buildCommands(AbstractDeviceCommandFactory *factory)
{
    return {factory->retrieveActivePresetId()};
}

void ActivePresetIdRequest::handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData)
{
    Q_UNUSED(blockData);
    const QByteArray payload = header->payload();
    if (header->protocolVersionIndex() == 1) {
        ActivePresetRecord record;
        if (ActivePresetRecord::parse(payload, record) != ActivePresetRecord::Ok) {
            qCWarning(lcRequest).noquote() << "Size of received msg too small" << payload.size();
            fail(ApplicationError);
            return;
        }
        m_idx = record.idx;
        m_baseIdx = record.baseIdx;
        m_dirty = record.dirty;
    } else {
        if (payload.size() < 2) {
            qCWarning(lcRequest).noquote() << "Size of received msg too small" << payload.size();
            fail(ApplicationError);
            return;
        }
        // Byte 0 is the index and bit 0 of byte 1 the dirty flag: bytes 5 and 1 mean preset 5,
        // changed. This form names no base preset, so m_baseIdx keeps its default.
        m_idx = PresetInfoList::Index(static_cast<quint8>(payload.at(0)), false, 0);
        m_dirty = (static_cast<quint8>(payload.at(1)) & 0x01) != 0;
    }
    finish();
}

} // namespace Pxa
