// Version-1 answers (responses, block transfer responses, blocks) fed to a
// version-1 engine that is receiving data, then to one that is sending.
#include <QtGlobal>

#include "fuzzpackets.h"
#include "pxa/link/dataexchangerprotocol.h"
#include "pxa/link/v1commandheader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSetUp();
    static NullFuzzExchanger exchanger;
    const QList<QByteArray> packets = fuzzPackets(data, size);
    for (quint16 status : {quint16(0x0005), quint16(0x0004)}) {
        Pxa::DataExchangerProtocol engine(exchanger);
        const QByteArray msg = Pxa::V1CommandHeader::makeMessage(0x01, status, 0, 0xFF, 0xFF, 1, 0);
        engine.queueCmd(Pxa::DeviceCommand(Pxa::ConnectionInfo(),
                                           Pxa::AbstractHeaderPtr(new Pxa::V1CommandHeader(msg, 0xFE)),
                                           QByteArray(3000, 'p')));
        for (const QByteArray &p : packets) {
            engine.processPacket(p);
            if (const auto *t = engine.transfer()) {
                // The receive buffer never outgrows what the blocks can fill.
                if (t->data().size() > Pxa::BlockTransfer::MaxBlocks * Pxa::BlockTransfer::BlockSize + 65536)
                    __builtin_trap();
            }
        }
        engine.abortAll();
    }
    return 0;
}
