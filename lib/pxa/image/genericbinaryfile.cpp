/*
 * Holds an image as one byte array, hands out header views on it, computes its checksum and tests
 * its size against the header. Views point straight into the array, so they stay usable only while
 * the array keeps its buffer.
 */
#include "pxa/image/genericbinaryfile.h"

#include <QString>

#include "pxa/core/crc16.h"
#include "pxa/tree/treeerrors.h"

namespace Pxa {

// QByteArray takes an int length here, so a negative size becomes 0 and one beyond the int range
// is cut to its maximum.
GenericBinaryFile::GenericBinaryFile(qint64 size)
    : m_bytes(int(qBound<qint64>(0, size, std::numeric_limits<int>::max())), '\0')
{
}

GenericBinaryFile::GenericBinaryFile(const QByteArray &bytes) : m_bytes(bytes)
{
}

GenericBinaryFile::~GenericBinaryFile() = default;

FileBlock GenericBinaryFile::fileBlock()
{
    // The non-const data() detaches shared bytes before the view can write to them.
    return FileBlock(m_bytes.data(), m_bytes.size());
}

FileBlock GenericBinaryFile::fileBlock() const
{
    // The shared bytes themselves: the readers that get a const image only
    // read through its views.
    return FileBlock(const_cast<char *>(m_bytes.constData()), m_bytes.size());
}

quint16 GenericBinaryFile::computeCrc(quint32 length) const
{
    const qint64 n = qMin<qint64>(length, m_bytes.size());
    const char *p = m_bytes.constData();
    // Up to 44 bytes the range ends before the CRC field, so nothing has to be replaced.
    if (n <= 44)
        return Crc16CcittFalse::compute(p, std::size_t(n));
    static const char zeros[2] = {0, 0};
    quint16 crc = Crc16CcittFalse::update(Crc16CcittFalse::initial, p, 44);
    // A range may end inside the field: length 45 feeds one zero byte, 46 or more feeds both.
    crc = Crc16CcittFalse::update(crc, zeros, std::size_t(qMin<qint64>(2, n - 44)));
    if (n > 46)
        crc = Crc16CcittFalse::update(crc, p + 46, std::size_t(n - 46));
    return Crc16CcittFalse::finish(crc);
}

void GenericBinaryFile::requireWholeImage(const QByteArray &bytes)
{
    const GenericBinaryFile image(bytes);
    // The sum is formed in 64 bits so that a large payload size cannot wrap; a payload of 100
    // expects 160 bytes.
    const qint64 expected = qint64(FileBlock::HeaderSize) + qint64(image.fileBlock().payloadSize());
    if (image.size() != expected)
        throw TreeImportFailure(
            QStringLiteral("Image size %1 differs from the %2 bytes its header gives").arg(image.size()).arg(expected));
}

} // namespace Pxa
