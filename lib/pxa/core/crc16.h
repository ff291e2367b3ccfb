#pragma once

#include <QByteArray>
#include <QtEndian>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Pxa {

// Table-driven CRC-16 for the non-reflected variants the devices use.
// Poly, Init and XorOut follow the usual catalogue parameters. Eight bytes
// are folded per step (slicing by eight); the tail goes byte by byte.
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
    // Over the little-endian stored bytes of count 32-bit words.
    static std::uint16_t computeWords(const std::uint32_t *words, std::size_t count)
    {
        return finish(updateWords(Init, words, count));
    }

    // Incremental use: state = update(initial, ...); ...; finish(state).
    static std::uint16_t update(std::uint16_t crc, const void *data, std::size_t size)
    {
        const auto *p = static_cast<const std::uint8_t *>(data);
        const auto &t = tables;
        for (; size >= 8; size -= 8, p += 8) {
            crc = static_cast<std::uint16_t>(t[7][(p[0] ^ (crc >> 8)) & 0xFF] ^ t[6][(p[1] ^ crc) & 0xFF]
                                             ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]]
                                             ^ t[0][p[7]]);
        }
        for (; size > 0; --size, ++p)
            crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][((crc >> 8) ^ *p) & 0xFF]);
        return crc;
    }
    static std::uint16_t updateWords(std::uint16_t crc, const std::uint32_t *words, std::size_t count)
    {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        return update(crc, words, count * 4);
#else
        std::uint32_t chunk[64];
        while (count > 0) {
            const std::size_t n = count < 64 ? count : 64;
            for (std::size_t i = 0; i < n; ++i)
                chunk[i] = qToLittleEndian(words[i]);
            crc = update(crc, chunk, n * 4);
            words += n;
            count -= n;
        }
        return crc;
#endif
    }
    static std::uint16_t finish(std::uint16_t crc) { return static_cast<std::uint16_t>(crc ^ XorOut); }

private:
    using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

    // tables[k][n]: the register after byte n followed by k zero bytes.
    static constexpr Tables makeTables()
    {
        Tables r{};
        for (unsigned n = 0; n < 256; ++n) {
            std::uint16_t c = static_cast<std::uint16_t>(n << 8);
            for (int k = 0; k < 8; ++k)
                c = static_cast<std::uint16_t>((c & 0x8000) ? (c << 1) ^ Poly : (c << 1));
            r[0][n] = c;
        }
        for (unsigned k = 1; k < 8; ++k) {
            for (unsigned n = 0; n < 256; ++n) {
                const std::uint16_t c = r[k - 1][n];
                r[k][n] = static_cast<std::uint16_t>((c << 8) ^ r[0][c >> 8]);
            }
        }
        return r;
    }
    static constexpr Tables tables = makeTables();
};

// CRC-16/CCITT-FALSE: check value 0x29B1 over "123456789".
using Crc16CcittFalse = Crc16<0x1021, 0xFFFF, 0x0000>;
// CRC-16/T10-DIF: check value 0xD0DB over "123456789".
using Crc16T10Dif = Crc16<0x8BB7, 0x0000, 0x0000>;

} // namespace Pxa
