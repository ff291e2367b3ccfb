// Reads arbitrary bytes as what a device answers to a mapping read (a CRT
// word, then 6-byte records) and compares it with a scenario's mapping, and
// reads them as text: a preset name's encoder slot and a scenario
// description's library version.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>

#include "pxl/libraries/readonlylib.h"
#include "support/fuzz/fuzzapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startQuietApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QVector<QByteArray> records;
    for (int at = 4; bytes.size() - at > 5; at += 6)
        records.append(bytes.mid(at, 6));
    const QVector<Pxl::EncoderMappingEntry> mapping = Pxl::encoderMappingFromRecords(records);
    const QVector<Pxl::EncoderMappingEntry> expected = Pxl::buildEncoderMapping({});
    int differing = 0;
    for (int n = 0; n < mapping.size() && n < expected.size(); ++n)
        differing += mapping.at(n).crc != expected.at(n).crc ? 1 : 0;
    (void)Pxl::encoderMappingBytes(mapping);
    const QString text = QString::fromUtf8(bytes);
    if (const std::optional<Pxl::LibSlot> slot = Pxl::parseLibSlot(text))
        (void)slot->text();
    (void)Pxl::readOnlyLibVersion(text);
    return differing < 0 ? 1 : 0;
}
