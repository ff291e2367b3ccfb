#pragma once

#include <QDir>
#include <QFuture>
#include <QString>
#include <istream>
#include <memory>

#include "pxa/acoustics/radiatormeasurement.h"


namespace Pxa {
class JsonPathObject;
}

namespace Pxl {

class ZipArchive;

// The radiation measurements of a speaker definition ("measurements"): each
// loader checks the object's keys in the calling thread (throwing
// Pxa::ConfigurationError / ConfigurationErrorJP) and builds the measurement
// on the global thread pool from its own reader of the archive. A task that
// fails ends its future with a Pxa::Exception carrying the failure's text.
// With testOnly nothing is read: the future ends at once with a null pointer.

QFuture<Pxa::RadiatorMeasurementPtr> loadDatMeasurement(const Pxa::JsonPathObject &object, const QString &archive,
                                                        Pxa::MeasurementSymmetry symmetry, bool testOnly);
QFuture<Pxa::RadiatorMeasurementPtr> loadBalloonMeasurement(const Pxa::JsonPathObject &object,
                                                            const QString &archive,
                                                            Pxa::MeasurementSymmetry symmetry, bool testOnly);
QFuture<Pxa::RadiatorMeasurementPtr> load2DMeasurement(const Pxa::JsonPathObject &object, const QString &archive,
                                                       bool testOnly);

// The SPK files of one folder of an archive by (vertical, horizontal) angle;
// a missing file gives a stream over no bytes. Used by one task only.
class ArchiveFolderReader
{
public:
    ArchiveFolderReader(const QString &folder, std::shared_ptr<ZipArchive> archive);
    std::unique_ptr<std::istream> spkAt(int vertical, int horizontal) const;

private:
    QDir m_folder;
    std::shared_ptr<ZipArchive> m_archive;
};

} // namespace Pxl
