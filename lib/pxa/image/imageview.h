#pragma once

#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Pxa {

class BiquadBlock;

// Name and size of a record type as far as the bound tests are concerned.
// Record tags (tBiquad, ZorBin::tOutput, ...) carry both as static members;
// the plain element types used for text fields and FIR taps are listed here.
template<typename T>
struct ImageRecord
{
    static constexpr qint64 size = T::size;
    static const char *name() { return T::name(); }
};
template<>
struct ImageRecord<char>
{
    static constexpr qint64 size = 1;
    static const char *name() { return "char"; }
};
template<>
struct ImageRecord<float>
{
    static constexpr qint64 size = 4;
    static const char *name() { return "float"; }
};

// The bytes of one image as the views see them: the buffer, its length and
// the origin against which stored addresses resolve (minus the header's base
// address). Everything is kept as 64-bit offsets into the buffer; no pointer
// is ever formed outside it.
struct ImageBounds
{
    char *data = nullptr;
    qint64 size = 0;
    qint64 origin = 0;
};

// Untyped part of every record view: where the record starts, field access by
// byte offset (little-endian, memcpy) and the resolution of stored addresses
// with their bound tests.
class ImageView
{
public:
    virtual ~ImageView();

    const ImageBounds &bounds() const { return m_bounds; }
    qint64 offset() const { return m_offset; }

    // Image offset that a stored address designates (64-bit, may lie outside).
    qint64 resolve(quint32 address) const { return m_bounds.origin + qint64(address); }

    // Offset of one object of objectSize bytes at a stored address; throws
    // TreeImportFailure "pointer<typeName> out of bounds" unless it lies inside.
    qint64 checkedPointer(quint32 address, qint64 objectSize, const char *typeName) const;
    // Offset of n consecutive elements; "arrayPointer<typeName> out of bounds".
    qint64 checkedArray(quint32 address, qint64 elementSize, qint64 count, const char *typeName) const;

    template<typename U>
    qint64 pointer(quint32 address) const
    {
        return checkedPointer(address, ImageRecord<U>::size, ImageRecord<U>::name());
    }
    template<typename U>
    qint64 arrayPointer(quint32 address, qint64 count) const
    {
        return checkedArray(address, ImageRecord<U>::size, count, ImageRecord<U>::name());
    }

    // Biquad i of a block whose first field is the address of its biquad array.
    BiquadBlock biquad(int i) const;
    // Biquad i of the array at a stored address (12-byte records).
    BiquadBlock biquadAt(quint32 arrayAddress, int i) const;

    template<typename F>
    F get(qint64 field) const
    {
        static_assert(std::is_integral<F>::value, "integer fields only");
        requireField(field, sizeof(F));
        F v;
        std::memcpy(&v, m_bounds.data + m_offset + field, sizeof(F));
        return qFromLittleEndian(v);
    }
    template<typename F>
    void set(qint64 field, F value)
    {
        static_assert(std::is_integral<F>::value, "integer fields only");
        requireField(field, sizeof(F));
        const F v = qToLittleEndian(value);
        std::memcpy(m_bounds.data + m_offset + field, &v, sizeof(F));
    }

    quint8 u8(qint64 field) const { return get<quint8>(field); }
    quint16 u16(qint64 field) const { return get<quint16>(field); }
    quint32 u32(qint64 field) const { return get<quint32>(field); }
    // Every field is unsigned: it takes a value from 0 to the largest number
    // its width holds. Any other value, a negative one included, is refused
    // with TreeExportFailure naming the value, the width and the byte, never
    // cut to the field's width nor stored as two's complement.
    void setU8(qint64 field, qint64 v) { set<quint8>(field, quint8(requireFits(field, v, 8))); }
    void setU16(qint64 field, qint64 v) { set<quint16>(field, quint16(requireFits(field, v, 16))); }
    void setU32(qint64 field, qint64 v) { set<quint32>(field, requireFits(field, v, 32)); }

    bool bit8(qint64 field, int bit) const { return (u8(field) >> bit) & 1u; }
    bool bit16(qint64 field, int bit) const { return (u16(field) >> bit) & 1u; }
    void setBit8(qint64 field, int bit, bool on);
    void setBit16(qint64 field, int bit, bool on);
    void or8(qint64 field, quint32 bits) { setU8(field, u8(field) | bits); }
    void or16(qint64 field, quint32 bits) { setU16(field, u16(field) | bits); }

protected:
    ImageView(const ImageBounds &bounds, qint64 offset) : m_bounds(bounds), m_offset(offset) {}
    ImageView(const ImageView &) = default;
    ImageView &operator=(const ImageView &) = default;

    // The name of the record type, for messages.
    virtual const char *recordName() const { return "record"; }

private:
    void requireField(qint64 field, qint64 width) const;
    quint32 requireFits(qint64 field, qint64 v, int bits) const;

    ImageBounds m_bounds;
    qint64 m_offset = 0;
};

} // namespace Pxa
