#include "pxl/measurement/cappedtextfile.h"

#include <QFile>

namespace Pxl {

CappedRead readCappedTextFile(const QString &path, qint64 maxSize, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return CappedRead::OpenFailed;
    if (file.size() > maxSize)
        return CappedRead::ReadFailed;
    // One byte more than allowed shows a file that grew since its size was read.
    bytes = file.read(maxSize + 1);
    if (bytes.size() > maxSize || file.error() != QFileDevice::NoError)
        return CappedRead::ReadFailed;
    return CappedRead::Read;
}

} // namespace Pxl
