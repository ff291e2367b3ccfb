#include "pxa/image/imageview.h"

#include <QString>

#include "pxa/tree/treeerrors.h"
#include "pxa/image/biquadblock.h"

namespace Pxa {

ImageView::~ImageView() = default;

qint64 ImageView::checkedPointer(quint32 address, qint64 objectSize, const char *typeName) const
{
    const qint64 p = resolve(address);
    if (p < 0 || objectSize < 0 || p > m_bounds.size || objectSize > m_bounds.size - p)
        throw TreeImportFailure(QStringLiteral("pointer<%1> out of bounds").arg(QLatin1String(typeName)));
    return p;
}

qint64 ImageView::checkedArray(quint32 address, qint64 elementSize, qint64 count, const char *typeName) const
{
    const qint64 p = resolve(address);
    // elementSize and count stem from 32-bit values at most, so the product fits.
    const qint64 total = (count < 0 || elementSize < 0) ? -1 : elementSize * count;
    if (p < 0 || total < 0 || p > m_bounds.size || total > m_bounds.size - p)
        throw TreeImportFailure(QStringLiteral("arrayPointer<%1> out of bounds").arg(QLatin1String(typeName)));
    return p;
}

BiquadBlock ImageView::biquad(int i) const
{
    return biquadAt(u32(0), i);
}

BiquadBlock ImageView::biquadAt(quint32 arrayAddress, int i) const
{
    const qint64 p = resolve(arrayAddress) + 12 * qint64(i);
    if (i < 0 || p < 0 || p > m_bounds.size || BiquadBlock::Record::size > m_bounds.size - p)
        throw TreeImportFailure(QStringLiteral("pointer<%1> out of bounds").arg(QLatin1String(BiquadBlock::Record::name())));
    return BiquadBlock(m_bounds, p);
}

void ImageView::setBit8(qint64 field, int bit, bool on)
{
    const quint32 mask = 1u << bit;
    setU8(field, on ? (u8(field) | mask) : (u8(field) & ~mask));
}

void ImageView::setBit16(qint64 field, int bit, bool on)
{
    const quint32 mask = 1u << bit;
    setU16(field, on ? (u16(field) | mask) : (u16(field) & ~mask));
}

void ImageView::requireField(qint64 field, qint64 width) const
{
    if (field < 0 || m_offset < 0 || m_offset + field > m_bounds.size || width > m_bounds.size - m_offset - field)
        throw TreeImportFailure(QStringLiteral("pointer<%1> out of bounds").arg(QStringLiteral("field")));
}

quint32 ImageView::requireFits(qint64 field, qint64 v, int bits) const
{
    const qint64 maximum = (qint64(1) << bits) - 1;
    if (v >= 0 && v <= maximum)
        return quint32(v);
    throw TreeExportFailure(QStringLiteral("Preset does not fit the image: %1 does not fit the %2-bit field at byte "
                                           "%3 of %4")
                                .arg(v)
                                .arg(bits)
                                .arg(field)
                                .arg(QLatin1String(recordName())));
}

} // namespace Pxa
