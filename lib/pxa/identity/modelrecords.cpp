/*
 * Walks the type-and-length records of a device's data elements and extracts the model id and
 * model name from them. Both readers first ask modelInfoLength() whether a usable record exists,
 * then read from the fixed-size buffer that modelInfoElement() fills. The formatting functions
 * turn the results into display text.
 */
#include "pxa/identity/modelrecords.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "pxa/identity/deviceidentity.h"

namespace Pxa {

namespace {

constexpr int ModelIdAt = 26;
constexpr int ModelNameAt = 2;
constexpr int ModelNameWidth = 24;

QByteArray elementAt(const QVector<QByteArray> &elements, int component)
{
    return component >= 0 && component < elements.size() ? elements.at(component) : QByteArray();
}

} // namespace

qint64 findDataElementRecord(const QByteArray &element, int type)
{
    const qint64 size = element.size();
    const auto *data = reinterpret_cast<const quint8 *>(element.constData());
    qint64 offset = 0;
    // Both header bytes must lie inside the element before either is read.
    while (offset + 2 <= size) {
        // A match is returned before its length is looked at, so the caller must check that the
        // record fits, as modelInfoLength() does.
        if (data[offset] == type)
            return offset;
        const int length = data[offset + 1];
        // A length of 0 would leave the offset in place and loop forever.
        if (length == 0)
            break;
        offset += length;
    }
    return -1;
}

int modelInfoLength(const QVector<QByteArray> &elements, int component)
{
    const QByteArray element = elementAt(elements, component);
    const qint64 at = findDataElementRecord(element, ModelInfoRecordType);
    if (at < 0)
        return 0;
    const int length = quint8(element.at(int(at) + 1));
    return at + length <= element.size() ? length : 0;
}

QByteArray mergedDataElementRecord(const QByteArray &element, int type, int size)
{
    QByteArray record(size, '\0');
    const qint64 elementSize = element.size();
    const auto *data = reinterpret_cast<const quint8 *>(element.constData());
    qint64 offset = 0;
    while (offset + 2 <= elementSize) {
        const int length = data[offset + 1];
        if (data[offset] == type) {
            if (offset + length > elementSize)
                break;
            // A shorter later record replaces only the bytes it has: after records of 50 and 30
            // bytes, bytes 30 to 49 still come from the first.
            std::memcpy(record.data(), data + offset, size_t(std::min(length, size)));
        }
        if (length == 0)
            break;
        offset += length;
    }
    return record;
}

QByteArray modelInfoElement(const QVector<QByteArray> &elements, int component)
{
    return mergedDataElementRecord(elementAt(elements, component), ModelInfoRecordType, ModelInfoRecordSize);
}

quint16 modelIdOf(const QVector<QByteArray> &elements, int component)
{
    // This test separates a missing or cut-off record from a real one; the zeroed buffer alone
    // would give model id 0.
    if (modelInfoLength(elements, component) == 0)
        return 0xFFFF;
    const QByteArray record = modelInfoElement(elements, component);
    // The buffer is 50 bytes long whatever the record's length, so bytes 26 and 27 exist; where no
    // record covers them they are zero.
    return qFromLittleEndian<quint16>(record.constData() + ModelIdAt);
}

QString modelNameOf(const QVector<QByteArray> &elements, int component)
{
    if (modelInfoLength(elements, component) == 0)
        return {};
    const QByteArray record = modelInfoElement(elements, component);
    const char *name = record.constData() + ModelNameAt;
    // The name occupies bytes 2 to 25, right up to the model id, and may lack a NUL; the bounded
    // search keeps the id out of the text.
    const void *nul = std::memchr(name, 0, ModelNameWidth);
    const int length = nul ? int(static_cast<const char *>(nul) - name) : ModelNameWidth;
    return QString::fromLatin1(name, length);
}

QString modelSummary(const QVector<QByteArray> &elements)
{
    const QString name = modelNameOf(elements, 0);
    if (elements.size() == 1)
        return name;
    for (int i = 1; i < elements.size(); ++i) {
        // An element without a model record has an empty name, so beside a named first element it
        // makes the summary empty.
        if (modelNameOf(elements, i) != name)
            return {};
    }
    // Passing both texts in one arg() call keeps a "%2" inside a model name from being replaced.
    return QStringLiteral("%1 (x%2)").arg(name, QString::number(elements.size()));
}

QString formatDeviceIdentity(uint vendor, uint deviceTypeId, uint modelId)
{
    // Example: vendor 4, type 257 and model 7 give "0x04:0101:0007".
    return QStringLiteral("0x%1:%2:%3")
        .arg(vendor, 2, 16, QLatin1Char('0'))
        .arg(deviceTypeId, 4, 16, QLatin1Char('0'))
        .arg(modelId, 4, 16, QLatin1Char('0'));
}

QStringList deviceIdentityStrings(const DeviceIdentity &identity)
{
    QStringList result;
    result.reserve(identity.modelIds.size());
    for (quint16 model : identity.modelIds)
        result.append(formatDeviceIdentity(identity.vendor, uint(identity.deviceTypeId), model));
    return result;
}

} // namespace Pxa
