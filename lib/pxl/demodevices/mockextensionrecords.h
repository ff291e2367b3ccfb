#pragma once

#include <QByteArray>
#include <optional>

namespace Pxl {

// The device-data extension records of demo devices: a sequence of
// records, each a kind byte, a length byte (the whole record, header
// included) and data. A length of 0, or fewer than two bytes left, ends a walk.
class MockExtensionRecords
{
public:
    // The last record of the kind that lies wholly inside the data, cut or
    // zero-padded to width bytes; none when there is no such record.
    static std::optional<QByteArray> lastRecord(const QByteArray &data, int kind, int width);
    // Whether the data holds a record of the kind (whole or not).
    static bool contains(const QByteArray &data, int kind);
    // Overwrites the element's first record of the record's kind with the
    // record. Throws ExtensionReplaceFailed "not available" when there is
    // none, "current value incomplete" when it runs past the element, "size
    // mismatch" when its length differs from the new record's.
    static void replace(QByteArray &element, const QByteArray &record);
    // The first record of the kind inside the element (empty when none).
    static QByteArray find(const QByteArray &element, int kind);
};

} // namespace Pxl
