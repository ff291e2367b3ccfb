/*
 * Opens the header at the start of an image and fills it from a schemer's counts and offsets. The
 * constructor derives the bounds first, so each later address check uses the origin computed
 * there. writeLayout stores base address 0, which makes stored addresses plain image offsets.
 */
#include "pxa/image/fileblock.h"

#include <QtEndian>

#include "pxa/tree/treeerrors.h"
#include "pxa/image/abstractaddressschemer.h"

namespace Pxa {

ImageBounds FileBlock::boundsOf(char *data, qint64 size)
{
    if (!data || size < HeaderSize)
        throw TreeImportFailure(QStringLiteral("Filesize too small (%1, expected >%2)").arg(data ? size : 0).arg(HeaderSize));
    quint32 base;
    std::memcpy(&base, data, sizeof base);
    ImageBounds b;
    b.data = data;
    b.size = size;
    // Adding the origin to a stored address gives an image offset: with base 0x1000, address
    // 0x103C becomes 0x3C, the first byte after the header.
    b.origin = -qint64(qFromLittleEndian(base));
    return b;
}

FileBlock::FileBlock(char *data, qint64 size)
    : StructWrapperBase(boundsOf(data, size), qint64(0), 0)
{
}

FileBlock::~FileBlock() = default;

void FileBlock::writeLayout(const AbstractAddressSchemer &schemer)
{
    setU32(8, 1);
    setU8(56, schemer.inputCount());
    setU8(57, schemer.outputCount());
    setU8(52, schemer.inputEqCount());
    setU8(53, schemer.outputEqCount());
    setU8(54, schemer.outputFilterCount());
    setU8(55, schemer.limiterCount());
    setU8(58, 1);
    setU8(59, schemer.hardwareOutputCount());
    setU16(48, schemer.reservedCount());
    // The payload size leaves out the header; GenericBinaryFile::requireWholeImage adds the 60
    // bytes back when it compares sizes.
    setU32(4, schemer.imageSize() - quint32(HeaderSize));
    // Base 0 agrees with the origin that this view took from the zero-filled image.
    setU32(0, 0);
    setU32(24, schemer.deviceBlockOffset());
    setU32(20, schemer.reservedOffset());
    setU32(16, schemer.namesOffset());
}

qint64 FileBlock::deviceBlockAddress(qint64 blockSize) const
{
    return checkedPointer(deviceBlockAddressValue(), blockSize, "char");
}

} // namespace Pxa
