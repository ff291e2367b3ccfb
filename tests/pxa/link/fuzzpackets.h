#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <cstddef>
#include <cstdint>

#include "pxa/link/abstractdataexchanger.h"

// Cuts a fuzz input into packets: a 16-bit little-endian length, then that
// many bytes (fewer at the end).
inline QList<QByteArray> fuzzPackets(const uint8_t *data, size_t size)
{
    QList<QByteArray> packets;
    size_t pos = 0;
    while (pos + 2 <= size) {
        const size_t n = size_t(data[pos]) | (size_t(data[pos + 1]) << 8);
        pos += 2;
        const size_t take = n < size - pos ? n : size - pos;
        packets.append(QByteArray(reinterpret_cast<const char *>(data + pos), int(take)));
        pos += take;
    }
    return packets;
}

class NullFuzzExchanger : public Pxa::AbstractDataExchanger
{
public:
    bool sendData(Pxa::AbstractDEProtocol *, const QByteArray &) override { return true; }
    bool isReadyToSend(Pxa::AbstractDEProtocol *) override { return true; }
    void reportCmdSent(const Pxa::DeviceCommand &) override {}
    void reportCmdTimedOut(const Pxa::DeviceCommand &) override {}
    void prepareCommand(Pxa::AbstractDEProtocol *, const Pxa::DeviceCommand &) override {}
};

inline void quietFuzzLog(QtMsgType, const QMessageLogContext &, const QString &) {}

// The engines' timers need an application object; libFuzzer provides none.
inline void fuzzSetUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qInstallMessageHandler(quietFuzzLog);
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}
