// SLIP decoding and the UDP frame check over arbitrary line bytes.
#include <cstddef>
#include <cstdint>

#include "pxa/link/slipdecoder.h"
#include "pxa/link/slipudpport.h"

#include <QtGlobal>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
    Pxa::SlipDecoder decoder;
    // Feed in two pieces to exercise state kept across reads.
    const qint64 half = qint64(size / 2);
    auto frames = decoder.feed(reinterpret_cast<const char *>(data), half);
    frames += decoder.feed(reinterpret_cast<const char *>(data) + half, qint64(size) - half);
    for (const QByteArray &frame : frames) {
        if (frame.size() < Pxa::SlipDecoder::MinFrameSize)
            __builtin_trap();
        if (auto d = Pxa::SlipUdpPort::checkDatagram(frame, 5002)) {
            if (d->data.size() != frame.size() - 8)
                __builtin_trap();
        }
        Pxa::SlipDecoder again;
        const auto round = again.feed(Pxa::SlipDecoder::encode(frame));
        if (round.size() != 1 || round.first() != frame)
            __builtin_trap();
    }
    return 0;
}
