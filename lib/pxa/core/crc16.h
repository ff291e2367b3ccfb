#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Pxa {

// Table-driven CRC-16 for the non-reflected variants the devices use.
// Poly, Init and XorOut follow the usual catalogue parameters.
template<std::uint16_t Poly, std::uint16_t Init, std::uint16_t XorOut>
class Crc16
{
public:
    static constexpr std::uint16_t initial = Init;

    static std::uint16_t compute(const void *data, std::size_t size)
    {
        return finish(update(Init, data, size));
    }
    static std::uint16_t compute(const QByteArray &data)
    {
        return compute(data.constData(), static_cast<std::size_t>(data.size()));
    }

    // Incremental use: state = update(initial, ...); ...; finish(state).
    static std::uint16_t update(std::uint16_t crc, const void *data, std::size_t size)
    {
        const auto *p = static_cast<const std::uint8_t *>(data);
        const auto &t = table();
        for (std::size_t i = 0; i < size; ++i)
            crc = static_cast<std::uint16_t>((crc << 8) ^ t[((crc >> 8) ^ p[i]) & 0xFF]);
        return crc;
    }
    static std::uint16_t finish(std::uint16_t crc) { return static_cast<std::uint16_t>(crc ^ XorOut); }

private:
    static const std::array<std::uint16_t, 256> &table()
    {
        static const std::array<std::uint16_t, 256> t = [] {
            std::array<std::uint16_t, 256> r{};
            for (unsigned n = 0; n < 256; ++n) {
                std::uint16_t c = static_cast<std::uint16_t>(n << 8);
                for (int k = 0; k < 8; ++k)
                    c = static_cast<std::uint16_t>((c & 0x8000) ? (c << 1) ^ Poly : (c << 1));
                r[n] = c;
            }
            return r;
        }();
        return t;
    }
};

// CRC-16/CCITT-FALSE: check value 0x29B1 over "123456789".
using Crc16CcittFalse = Crc16<0x1021, 0xFFFF, 0x0000>;
// CRC-16/T10-DIF: check value 0xD0DB over "123456789".
using Crc16T10Dif = Crc16<0x8BB7, 0x0000, 0x0000>;

} // namespace Pxa
