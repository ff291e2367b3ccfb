/*
 * Reads and edits byte arrays made of back-to-back records that start with a kind and a length
 * byte. All lookups run through walk, which steps from header to header and lets a callback end
 * the search. walk also reports a record whose claimed length runs past the data, so its callers
 * decide how to treat a truncated one.
 */
#include "pxl/demodevices/mockextensionrecords.h"

#include "pxa/devices/deviceserrors.h"

namespace Pxl {

namespace {

// Calls f(offset, kind, length) for each record header; f returns false to stop.
template<typename F>
void walk(const QByteArray &data, F f)
{
    qint64 at = 0;
    // With data 01 04 00 00 03 06 the headers are found at 0 and 4. The second claims six bytes,
    // which moves the position to 10 and makes the signed difference negative, so the loop ends.
    while (data.size() - at >= 2) {
        const int kind = quint8(data.at(int(at)));
        const int length = quint8(data.at(int(at) + 1));
        // A zero length would leave the position unchanged and loop forever.
        if (length == 0)
            return;
        if (!f(at, kind, length))
            return;
        at += length;
    }
}

} // namespace

std::optional<QByteArray> MockExtensionRecords::lastRecord(const QByteArray &data, int kind, int width)
{
    std::optional<QByteArray> found;
    walk(data, [&](qint64 at, int k, int length) {
        // A truncated record is passed over, so an earlier whole record of the kind remains the
        // result.
        if (k == kind && at + length <= data.size()) {
            // Cutting first keeps the padding count below from going negative.
            QByteArray record = data.mid(int(at), qMin(length, width));
            record.append(QByteArray(width - record.size(), '\0'));
            found = record;
        }
        return true;
    });
    return found;
}

bool MockExtensionRecords::contains(const QByteArray &data, int kind)
{
    bool found = false;
    walk(data, [&](qint64, int k, int) {
        found = found || k == kind;
        return !found;
    });
    return found;
}

QByteArray MockExtensionRecords::find(const QByteArray &element, int kind)
{
    QByteArray record;
    walk(element, [&](qint64 at, int k, int length) {
        if (k != kind)
            return true;
        // mid() stops at the end of the element, so a truncated record comes back shorter than its
        // length byte says.
        record = element.mid(int(at), length);
        return false;
    });
    return record;
}

void MockExtensionRecords::replace(QByteArray &element, const QByteArray &record)
{
    // The record must not be empty, since its first byte selects the one to overwrite.
    const int kind = quint8(record.at(0));
    qint64 offset = -1;
    int storedLength = 0;
    walk(element, [&](qint64 at, int k, int length) {
        if (k != kind)
            return true;
        offset = at;
        storedLength = length;
        return false;
    });
    if (offset < 0)
        throw Pxa::ExtensionReplaceFailed(QStringLiteral("not available"));
    if (offset + storedLength > element.size())
        throw Pxa::ExtensionReplaceFailed(QStringLiteral("current value incomplete"));
    // Equal sizes keep the records behind this one at their offsets.
    if (storedLength != record.size())
        throw Pxa::ExtensionReplaceFailed(QStringLiteral("size mismatch"));
    element.replace(int(offset), storedLength, record);
}

} // namespace Pxl
