// The TFTP server's classification of a datagram that reaches its listening
// port, with the invariants every verdict must keep.
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pxa/link/tftpserver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Request = Pxa::TftpServer::Request;
    static const QByteArray served("fw.bin");
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(std::min<size_t>(size, 1 << 16)));
    const Request r = Pxa::TftpServer::parseRequest(bytes, served);
    const int examined = std::min(bytes.size(), 128);
    const bool sizeOk = examined >= 10 && examined <= 127;
    if ((r.verdict == Request::ErroneousSize) == sizeOk)
        __builtin_trap();
    if (r.verdict != Request::ErroneousSize && r.verdict != Request::UnsupportedOpcode && r.opcode != 1)
        __builtin_trap();
    // Name and mode are two of the examined bytes' zero-separated parts.
    if (r.fileName.size() + r.mode.size() > std::max(0, examined - 2) || r.fileName.contains('\0') || r.mode.contains('\0'))
        __builtin_trap();
    if (r.verdict == Request::Serve && (r.fileName != served || r.mode.toLower() != "octet"))
        __builtin_trap();
    return 0;
}
