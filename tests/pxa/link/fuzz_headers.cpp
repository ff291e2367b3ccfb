// Header detection, every header kind's accessors and the version-2 engine's
// parsing of a received packet.
#include <cstddef>
#include <cstdint>

#include <QtGlobal>

#include "fuzzpackets.h"
#include "pxa/link/abstractdataexchanger.h"
#include "pxa/link/basicheader.h"
#include "pxa/link/responseheader.h"
#include "pxa/link/v2dataexchangerprotocol.h"

namespace {

void touch(const Pxa::AbstractHeader &h)
{
    h.toString();
    h.errorCode().toString();
    h.payload();
    h.isFinal();
    h.isError();
    h.uniqueId();
    h.seqNumber();
    h.component();
    h.type();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSetUp();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const Pxa::HeaderType kind = Pxa::detectHeaderType(bytes);
    if (Pxa::isBasicHeader(bytes) != (kind == Pxa::HeaderType::V2Message))
        __builtin_trap();
    touch(Pxa::ResponseHeader(bytes));
    Pxa::BasicHeader basic(bytes);
    touch(basic);
    basic.payloadWord();

    // The engine, idle and in the middle of a read, takes the packet.
    static NullFuzzExchanger exchanger;
    Pxa::V2DataExchangerProtocol engine(exchanger);
    engine.handleIncoming(bytes);
    auto h = QSharedPointer<Pxa::BasicHeader>::create();
    h->setFlag(Pxa::BasicHeader::REQ);
    engine.queueCmd(Pxa::DeviceCommand(Pxa::ConnectionInfo(), h, {}));
    engine.handleIncoming(QByteArray::fromHex("000111000000000000000000") + QByteArray::fromHex("00100000"));
    engine.handleIncoming(bytes);
    engine.blockTransferData(0);
    engine.abortAll();
    return 0;
}
