#pragma once

#include "pxa/dsp/filter.h"

#include <QSaveFile>
#include <QString>
#include <QTextStream>
#include <QVariantList>

#include <vector>

namespace Pxl {

class BeamLoudspeakerSystemObject;
class BeamsteeringArray;

// A GLL configuration text being written: one record per line, values
// separated by ", ", texts between double quotes. The text is UTF-8 and only
// replaces the file at `path` when commit() succeeds, so a failed export never
// leaves half a file in place of an older one.
class GllConfigFile
{
public:
    explicit GllConfigFile(const QString &path);

    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    // Why the file could not be opened, written or committed.
    QString errorString() const { return m_error; }

    // Writes one record and empties the value list. Strings are written
    // between quotes as they stand (line breaks become spaces, since they would
    // split the record); numbers as QVariant writes them.
    void writeRecord(QVariantList &values);
    // Flushes and replaces the target file; false with errorString() on failure.
    bool commit();

private:
    QSaveFile m_file;
    QTextStream m_stream;
    QString m_error;
};

// The one record writer, for callers that follow the file format's wording.
inline void writeGllRecord(GllConfigFile &file, QVariantList &values)
{
    file.writeRecord(values);
}

// What a GLL export needs of a beam-steering loudspeaker system: the names of
// its description and cluster setup, and per channel of its array the chain
// filter from the array's input to that channel's driver.
struct GllExportInput
{
    QString name;
    QString manufacturer;
    QString frame;
    QString boxType;
    QString internalFilter;
    std::vector<Pxa::FilterPtr> channelFilters;
};

// Writes the whole configuration with `frequencyPoints` samples per channel
// filter (0 .. 24 kHz at 48 kHz) and commits the file. Fewer than two points,
// a missing channel filter or a file that cannot be written give false and
// the reason in `error`; the previous file, if any, is then left unchanged.
bool writeGllConfiguration(GllConfigFile &file, const GllExportInput &input, int frequencyPoints,
                           QString *error = nullptr);

// The channel filters of a GLL export from a beam-steering array: per channel
// entry a new serial filter holding that channel's chain from the array's
// input to its driver, the array's input filter (when it has one) first
// (empty where the channel has none).
std::vector<Pxa::FilterPtr> gllChannelFilters(const BeamsteeringArray &array);

// The export of a beam-steering system, read in the thread that owns it: the
// name and manufacturer of its speaker system, the GLL names of its cluster
// setup and the channel filters of its array.
GllExportInput gllExportInput(BeamLoudspeakerSystemObject *system, const BeamsteeringArray &array);

} // namespace Pxl
