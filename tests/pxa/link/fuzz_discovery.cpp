// Discovery replies and other datagrams as the IP exchanger classifies them,
// handed to an engine of the announced version as the exchanger would.
#include <QHostAddress>
#include <QtGlobal>
#include <memory>

#include "fuzzpackets.h"
#include "pxa/link/dataexchangerprotocol.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxa/link/v2dataexchangerprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSetUp();
    static NullFuzzExchanger exchanger;
    const QHostAddress sender(QStringLiteral("127.0.0.2"));
    std::unique_ptr<Pxa::AbstractDEProtocol> engine;
    for (const QByteArray &p : fuzzPackets(data, size)) {
        const auto info = Pxa::IpDataExchanger::parsePacketInfo(p, sender);
        if (!info.hasUniqueId)
            continue;
        if (!engine || engine->protocolVersionIndex() != info.versionIndex) {
            if (info.versionIndex == 0)
                engine.reset(new Pxa::DataExchangerProtocol(exchanger));
            else if (info.versionIndex == 1)
                engine.reset(new Pxa::V2DataExchangerProtocol(exchanger));
            else
                continue;
        }
        if (info.isDiscoveryAnswer)
            engine->noteAlive(info.uniqueId);
        else
            engine->processPacket(p);
    }
    return 0;
}
