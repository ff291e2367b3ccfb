// Version-2 answers fed to a version-2 engine that is reading, then to one
// that is writing, with the exchangers' action-number check in front.
#include <QtGlobal>

#include "fuzzpackets.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/v2dataexchangerprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSetUp();
    static NullFuzzExchanger exchanger;
    const QList<QByteArray> packets = fuzzPackets(data, size);
    for (bool read : {true, false}) {
        Pxa::V2DataExchangerProtocol engine(exchanger);
        auto h = QSharedPointer<Pxa::BasicHeader>::create();
        h->setFlag(Pxa::BasicHeader::EXP);
        h->setFlag(Pxa::BasicHeader::REQ, read);
        QByteArray block;
        if (!read) {
            block = QByteArray(1500, 'w');
            h->setFlag(Pxa::BasicHeader::BLS);
            h->insertPayloadWord(quint32(block.size()));
        }
        engine.queueCmd(Pxa::DeviceCommand(Pxa::ConnectionInfo(), h, block));
        for (const QByteArray &p : packets) {
            if (!Pxa::isBasicHeader(p))
                continue;
            const Pxa::BasicHeader header(p);
            if (header.flag(Pxa::BasicHeader::ANS) && !header.flag(Pxa::BasicHeader::ERR))
                engine.checkActionNo(header);
            engine.processPacket(p);
            engine.blockTransferData(0);
        }
        engine.abortAll();
    }
    return 0;
}
