/*
 * Turns the JSON description of a loudspeaker measurement into a future of the loaded measurement,
 * in three forms: a single DAT file, a folder of files covering the sphere, and a folder for one
 * vertical angle. Each loader reads and checks its JSON fields in the calling thread, so a bad
 * field throws straight to the caller. Unless only a test is asked for, the archive is then read
 * in a task on the global thread pool, whose failures arrive through the future. The folder forms
 * fetch their files one angle pair at a time through ArchiveFolderReader.
 */
#include "pxl/definitions/speakermeasurements.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <quazip.h>
#include <quazipfile.h>

#include <sstream>

#include "pxa/acoustics/radiatormeasurement2d.h"
#include "pxa/acoustics/radiatormeasurementballoon.h"
#include "pxa/acoustics/radiatormeasurementdat.h"
#include "pxa/core/exception.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/core/logcategories.h"
#include "pxl/definitions/ziparchive.h"

namespace Pxl {

namespace {

const QString kMeasurementsSubject = QStringLiteral("measurements");

// An angle step or a band count per octave: both divide (the angle ranges,
// the octave), so 0 or below is refused before any division.
int positiveMeasurementValue(const Pxa::JsonPathObject &object, const QString &key)
{
    const int step = object.requireInt(key);
    if (step <= 0)
        throw Pxa::ConfigurationError(key, QStringLiteral("must be greater than 0"));
    return step;
}

// The number of vertical angles a file must have for its symmetry. With a step of 10 a quarter
// covers 0 to 90 in 10 angles and a half covers 0 to 180 in 19, both ends included. A full circle
// has 36, because 360 is the same direction as 0 and is not counted again.
int expectedVerticalAngles(Pxa::MeasurementSymmetry symmetry, int step)
{
    switch (symmetry) {
    case Pxa::MeasurementSymmetry::Quarter:
        return 90 / step + 1;
    case Pxa::MeasurementSymmetry::RightHalf:
        return 180 / step + 1;
    case Pxa::MeasurementSymmetry::Full:
        break;
    }
    return 360 / step;
}

// The future is finished and holds one result even when the value is null, so a test run looks
// like a successful load to code that waits for it.
QFuture<Pxa::RadiatorMeasurementPtr> finishedMeasurement(const Pxa::RadiatorMeasurementPtr &value)
{
    QFutureInterface<Pxa::RadiatorMeasurementPtr> iface;
    iface.reportStarted();
    iface.reportResult(value);
    iface.reportFinished();
    return iface.future();
}

// Runs the build on the global pool; any failure ends the future with the
// failure's text.
template<typename Build>
QFuture<Pxa::RadiatorMeasurementPtr> runMeasurementTask(Build build)
{
    // QtConcurrent carries only exceptions derived from QException between threads as they are;
    // others arrive as a QUnhandledException. Wrapping a standard exception keeps its text for the
    // waiting side.
    return QtConcurrent::run(QThreadPool::globalInstance(), [build]() -> Pxa::RadiatorMeasurementPtr {
        try {
            return build();
        } catch (const Pxa::Exception &) {
            throw;
        } catch (const std::exception &e) {
            throw Pxa::Exception(QString::fromUtf8(e.what()));
        }
    });
}

std::shared_ptr<ZipArchive> openMeasurementArchive(const QString &archive)
{
    // A null archive becomes an exception here, so the readers never start without one. Within a
    // task it ends the future with this error.
    std::shared_ptr<ZipArchive> opened = openZipArchive(archive);
    if (!opened)
        throw Pxa::ConfigurationError(archive, QStringLiteral("cannot be opened"));
    return opened;
}

std::unique_ptr<std::istream> measurementStream(const QByteArray &bytes)
{
    // The bytes are copied into the stream, so it stays valid after the byte array is gone. Empty
    // bytes give a stream that ends at once.
    return std::make_unique<std::istringstream>(std::string(bytes.constData(), size_t(bytes.size())),
                                                std::ios::in | std::ios::binary);
}

} // namespace

QFuture<Pxa::RadiatorMeasurementPtr> loadDatMeasurement(const Pxa::JsonPathObject &object, const QString &archive,
                                                        Pxa::MeasurementSymmetry symmetry, bool testOnly)
{
    const QString id = object.requireString(QStringLiteral("measurement_id"));
    const int stepV = positiveMeasurementValue(object, QStringLiteral("angle_step_v_deg"));
    const int stepH = positiveMeasurementValue(object, QStringLiteral("angle_step_h_deg"));
    const int countV = object.requireInt(QStringLiteral("n_v_angles"));
    const int countH = object.requireInt(QStringLiteral("n_h_angles"));
    // The count is stored beside the step, so the two can contradict each other. A quarter with a
    // step of 10 must state 10 angles; any other number is refused before the file is read.
    if (countV != expectedVerticalAngles(symmetry, stepV))
        throw Pxa::ConfigurationError(kMeasurementsSubject,
                                      QStringLiteral("n_v_angles unlike expected for symmetry in %1").arg(id));
    // The horizontal range is 0 to 180 for every symmetry, so a step of 10 must state 19 angles.
    if (countH != 180 / stepH + 1)
        throw Pxa::ConfigurationError(kMeasurementsSubject, QStringLiteral("n_h_angles unlike expected in %1").arg(id));
    // The bands are made here, before the file is read: their count is held
    // to what the reader reads and their width checked first.
    const int bandCount = object.requireInt(QStringLiteral("n_freqs"));
    if (bandCount > Pxa::RadiatorMeasurement::maxBands)
        throw Pxa::ConfigurationError(QStringLiteral("n_freqs"),
                                      QStringLiteral("must be at most %1").arg(Pxa::RadiatorMeasurement::maxBands));
    const int firstBand = object.requireInt(QStringLiteral("freq_index_start"));
    const int perOctave = positiveMeasurementValue(object, QStringLiteral("freqs_per_oct"));
    const Pxa::FractionalOctaveBands bands(bandCount, firstBand, perOctave);
    const float delayOffset = float(object.requireDouble(QStringLiteral("delay_offset")));
    const float voltage = float(object.requireDouble(QStringLiteral("measurement_voltage")));
    const QString file = object.requireString(QStringLiteral("dat_file"));
    // A test stops after every field has been read and checked but does not open the archive, so a
    // missing DAT file is not noticed here.
    if (testOnly)
        return finishedMeasurement(nullptr);
    qCDebug(lcDefinitions).noquote() << "building DAT meas" << archive << "::" << file << "," << perOctave
                                     << "freqs per octave";
    // Everything is captured by value, because the task may run after this function has returned.
    // The JSON object is not used inside it.
    return runMeasurementTask([=]() -> Pxa::RadiatorMeasurementPtr {
        const QByteArray bytes = readFileFromZip(archive, file, ZipMeasurementCap);
        return std::make_shared<Pxa::RadiatorMeasurementDat>(symmetry, measurementStream(bytes), stepV, stepH,
                                                             voltage, bands, delayOffset, file.toStdString());
    });
}

QFuture<Pxa::RadiatorMeasurementPtr> loadBalloonMeasurement(const Pxa::JsonPathObject &object,
                                                            const QString &archive,
                                                            Pxa::MeasurementSymmetry symmetry, bool testOnly)
{
    // Each step is checked for being positive, but no angle counts are stated in this form, so
    // there is nothing to compare them with.
    const int stepH = positiveMeasurementValue(object, QStringLiteral("angle_step_h_deg"));
    const int stepV = positiveMeasurementValue(object, QStringLiteral("angle_step_v_deg"));
    const float voltage = float(object.requireDouble(QStringLiteral("measurement_voltage")));
    const QString folder = object.requireString(QStringLiteral("spk_dir"));
    if (testOnly)
        return finishedMeasurement(nullptr);
    qCDebug(lcDefinitions).noquote() << "building raw 3D meas" << archive << "::" << folder;
    return runMeasurementTask([=]() -> Pxa::RadiatorMeasurementPtr {
        // The archive is opened inside the task, so each task has a handle of its own and none is
        // shared between pool threads. The callback refers to the local reader, so the measurement
        // must finish reading in its constructor and must not keep the callback.
        const ArchiveFolderReader reader(folder, openMeasurementArchive(archive));
        return std::make_shared<Pxa::RadiatorMeasurementBalloon>(
            symmetry, [&reader](int v, int h) { return reader.spkAt(v, h); }, stepV, stepH, voltage);
    });
}

QFuture<Pxa::RadiatorMeasurementPtr> load2DMeasurement(const Pxa::JsonPathObject &object, const QString &archive,
                                                       bool testOnly)
{
    const int stepH = positiveMeasurementValue(object, QStringLiteral("angle_step_h_deg"));
    // A single angle and not a step: nothing is divided by it, so 0 and negative values are
    // accepted here.
    const int angleV = object.requireInt(QStringLiteral("angle_v_deg"));
    const float voltage = float(object.requireDouble(QStringLiteral("measurement_voltage")));
    const QString folder = object.requireString(QStringLiteral("spk_dir"));
    if (testOnly) {
        qCDebug(lcDefinitions).noquote() << "json for 2D measurement" << archive << "::" << folder
                                         << "tested successfully";
        return finishedMeasurement(nullptr);
    }
    qCDebug(lcDefinitions).noquote() << "building 2D measurement" << archive << "::" << folder;
    return runMeasurementTask([=]() -> Pxa::RadiatorMeasurementPtr {
        // As with the balloon form, reader and archive live only until the task ends, so all files
        // have to be read while the measurement is constructed.
        const ArchiveFolderReader reader(folder, openMeasurementArchive(archive));
        return std::make_shared<Pxa::RadiatorMeasurement2D>([&reader](int v, int h) { return reader.spkAt(v, h); },
                                                            angleV, stepH, voltage);
    });
}

// Sharing ownership keeps the archive open for as long as the reader exists.
ArchiveFolderReader::ArchiveFolderReader(const QString &folder, std::shared_ptr<ZipArchive> archive)
    : m_folder(folder)
    , m_archive(std::move(archive))
{
}

// Returns the file for one pair of angles. A missing, oversized or unopenable entry gives an empty
// stream and no exception, so the result is never null and the code reading the stream has to deal
// with it. Each call moves the archive's current entry, so one archive must not be read from two
// threads at once.
std::unique_ptr<std::istream> ArchiveFolderReader::spkAt(int vertical, int horizontal) const
{
    const QString name = m_folder.filePath(QString::fromStdString(Pxa::measurementSpkFileName(vertical, horizontal)));
    QByteArray bytes;
    quint64 size = 0;
    // The order matters: select makes the entry current, and both the size query and the
    // QuaZipFile below work on the current entry. Checking the size first avoids unpacking an
    // entry above the limit.
    if (m_archive->select(name) && zipCurrentEntrySize(m_archive->zip(), &size)
        && size <= quint64(ZipMeasurementCap)) {
        QuaZipFile file(&m_archive->zip());
        if (file.open(QIODevice::ReadOnly)) {
            // The read is limited as well, so the limit does not depend on the size the entry
            // declares.
            bytes = file.read(ZipMeasurementCap);
            file.close();
        }
    } else {
        qCDebug(lcDefinitions).noquote() << "spk @ angles" << vertical << horizontal << "is missing";
    }
    return measurementStream(bytes);
}

} // namespace Pxl
