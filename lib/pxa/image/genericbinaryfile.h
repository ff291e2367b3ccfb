#pragma once

#include <QByteArray>

#include "pxa/image/fileblock.h"

namespace Pxa {

// The bytes of one preset image, contiguous and owned.
class GenericBinaryFile
{
public:
    // An image of size bytes, all zero.
    explicit GenericBinaryFile(qint64 size);
    // A copy of the given bytes.
    explicit GenericBinaryFile(const QByteArray &bytes);
    virtual ~GenericBinaryFile();

    qint64 size() const { return m_bytes.size(); }
    char *begin() { return m_bytes.data(); }
    char *end() { return m_bytes.data() + m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }

    // The header view; "Filesize too small (...)" below 60 bytes.
    FileBlock fileBlock();

    // CRC-16/CCITT-FALSE over bytes [0, length) with the CRC field at 44
    // taken as 0; a length of 0 gives 0xFFFF.
    quint16 computeCrc(quint32 length) const;

private:
    QByteArray m_bytes;
};

// The image of one device family: names the family's address schemer and
// device-block view.
template<typename Schemer, typename DeviceBlock>
class ExtendedBinaryFile : public GenericBinaryFile
{
public:
    using AddressSchemer = Schemer;
    using DeviceBlockView = DeviceBlock;

    using GenericBinaryFile::GenericBinaryFile;
    ~ExtendedBinaryFile() override = default;

    // The family's device block at the header's device-block address.
    DeviceBlock deviceBlock()
    {
        FileBlock header = fileBlock();
        return DeviceBlock(header.bounds(), header.deviceBlockAddress(DeviceBlock::Record::size));
    }
};

} // namespace Pxa
