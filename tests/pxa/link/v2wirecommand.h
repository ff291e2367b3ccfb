#pragma once

#include <QByteArray>
#include <QSharedPointer>

#include "pxa/link/basicheader.h"
#include "pxa/link/connectioninfo.h"
#include "pxa/link/devicecommand.h"

// A version-2 command as the exchanger tests send it: the expect flag, a zero
// payload word and, with a block, the block flag and the block's size.
inline Pxa::DeviceCommand v2WireCommand(const Pxa::ConnectionInfo &to, quint8 type, bool request, quint16 seq,
                                        const QByteArray &block = {})
{
    auto h = QSharedPointer<Pxa::BasicHeader>::create();
    h->setType(type);
    h->setFlag(Pxa::BasicHeader::EXP);
    h->setFlag(Pxa::BasicHeader::REQ, request);
    h->appendPayload(QByteArray(4, '\0'));
    if (!block.isEmpty()) {
        h->setFlag(Pxa::BasicHeader::BLS);
        h->insertPayloadWord(quint32(block.size()));
    }
    h->setSeqNumber(seq);
    return Pxa::DeviceCommand(to, h, block);
}
