#pragma once

#include <QByteArray>

#include "pxa/image/fileblock.h"

namespace Pxa {

// The bytes of one preset image, contiguous. An image made from given bytes
// shares them (implicitly, as QByteArray does): the const accessors read the
// shared bytes in place, the non-const ones make the image's own copy first,
// so a change never reaches the caller's bytes.
class GenericBinaryFile
{
public:
    // An image of size bytes, all zero.
    explicit GenericBinaryFile(qint64 size);
    // The given bytes, shared until the image is first changed.
    explicit GenericBinaryFile(const QByteArray &bytes);
    virtual ~GenericBinaryFile();

    qint64 size() const { return m_bytes.size(); }
    char *begin() { return m_bytes.data(); }
    char *end() { return m_bytes.data() + m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }

    // The header view; "Filesize too small (...)" below 60 bytes. The view
    // of a const image, and every view made from it, is for reading only.
    FileBlock fileBlock();
    FileBlock fileBlock() const;

    // CRC-16/CCITT-FALSE over bytes [0, length) with the CRC field at 44
    // taken as 0; a length of 0 gives 0xFFFF.
    quint16 computeCrc(quint32 length) const;

    // Refuses with TreeImportFailure bytes that are not one whole image: no
    // header ("Filesize too small (...)"), or a size other than the header's
    // 60 bytes plus its payload size.
    static void requireWholeImage(const QByteArray &bytes);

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

    // The family's device block at the header's device-block address; of a
    // const image, for reading only.
    DeviceBlock deviceBlock() { return deviceBlockOf(fileBlock()); }
    DeviceBlock deviceBlock() const { return deviceBlockOf(fileBlock()); }

private:
    static DeviceBlock deviceBlockOf(const FileBlock &header)
    {
        return DeviceBlock(header.bounds(), header.deviceBlockAddress(DeviceBlock::Record::size));
    }
};

} // namespace Pxa
