#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Pxa {

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value and
// final complement all ones), the value zlib's crc32() gives; check value of
// "123456789" is 0xCBF43926.
class Crc32
{
public:
    static std::uint32_t compute(const void *data, std::size_t size)
    {
        const auto *p = static_cast<const std::uint8_t *>(data);
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < size; ++i)
            crc = table()[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
    }
    static std::uint32_t compute(const QByteArray &data)
    {
        return compute(data.constData(), static_cast<std::size_t>(data.size()));
    }

private:
    static const std::array<std::uint32_t, 256> &table()
    {
        static const std::array<std::uint32_t, 256> entries = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t n = 0; n < 256; ++n) {
                std::uint32_t c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        return entries;
    }
};

} // namespace Pxa
