/*
 * Writes a preset, or the configuration of a beam-steering array, to a file and proposes file
 * names for such exports. Each writer takes its inputs as arguments and keeps nothing between
 * calls. The two preset writers turn the library's exceptions into a false result with a reason.
 */
#include "scenario/device/deviceexports.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include "pxa/core/savefiles.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/core/exception.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/soundfield/gllconfigfile.h"

namespace DeviceExports {

namespace {

// The error pointer may be null. Returning false here lets a caller report the reason and leave in
// one statement.
bool exportFailed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool writePresetImage(const Pxl::DCRUniversal *registry, const Pxa::DPreset &preset, const QString &path,
                      QString *error)
{
    // The image is complete before the file is opened, so a failed conversion leaves the target
    // path untouched.
    QByteArray image;
    try {
        const Pxa::BinaryConverter converter(registry);
        image = converter.binaryFromPreset(preset);
    } catch (const Pxa::Exception &e) {
        return exportFailed(error, e.message());
    } catch (const std::exception &e) {
        return exportFailed(error, QString::fromUtf8(e.what()));
    }
    QSaveFile file(path);
    // A write the disk cuts short shows only when the buffer is flushed.
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !Pxa::commitSaveFile(file)) {
        // The reason is read first because cancelWriting puts its own error text in the file.
        const QString why = file.errorString();
        file.cancelWriting();
        return exportFailed(error, why);
    }
    return true;
}

bool writePresetXml(const Pxa::DPreset &preset, const QString &path, QString *error)
{
    try {
        Pxa::writePresetXml(&preset, path);
    } catch (const Pxa::Exception &e) {
        return exportFailed(error, e.message());
    }
    return true;
}

bool writeSpeakerXglc(Pxl::BeamLoudspeakerSystemObject *system, const Pxl::BeamsteeringArray &array,
                      const QString &path, QString *error)
{
    Pxl::GllConfigFile file(path);
    return Pxl::writeGllConfiguration(file, Pxl::gllExportInput(system, array), xglcFrequencySamples, error);
}

QString proposedFilePath(const QString &folder, const QString &name, const QString &suffix)
{
    // The suffix is appended as given, so it has to bring its own dot: "Left/Right" with ".xml"
    // gives "Left_Right.xml".
    QString file = name + suffix;
    file.replace(QLatin1Char('/'), QLatin1Char('_'));
    file.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QDir(folder).absoluteFilePath(file);
}

} // namespace DeviceExports
