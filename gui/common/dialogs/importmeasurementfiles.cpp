/*
 * Turns a picked file into one or more spectra in a measurement list. The path goes from the file
 * question through a choice by suffix to one of three routes: SPK, where the list reads the file
 * itself after a trial read here, the reader formats, which share one function, and text, where
 * the user sets the options in a dialog. The routes share a convention: a row number from 0 up
 * means stored, -1 means nothing was added. Reasons go untranslated to the log, while the user
 * sees a translated box with the path.
 */
#include "common/dialogs/importmeasurementfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <exception>
#include <functional>

#include "common/core/logcategories.h"
#include "common/dialogs/textfilecurveimportdialog.h"
#include "common/prompt/prompter.h"
#include "pxa/core/exception.h"
#include "pxa/dsp/cliocrpreader.h"
#include "pxa/dsp/cliomlsreader.h"
#include "pxa/dsp/mlssareader.h"
#include "pxa/dsp/spkreader.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/measurement/textfilecurveimporter.h"

namespace {

// Settings key that is both read and written by importMeasurementFiles, so the next question
// starts where the last successful import ended.
const char measurementPathKey[] = "measurementPath";

// Real measurement files are a few MiB; larger SPK files are not read.
constexpr qint64 maxSpkFileSize = 256 * 1024 * 1024;

// The text must hold the placeholder %1, which the path replaces. The reason for the failure is
// not shown here; callers log it first.
void showImportFailure(QWidget *parent, const QString &text, const QString &path)
{
    PxaGui::Prompter::critical(parent, QObject::tr("Import Error"), text.arg(path));
}

// Why a spectrum is of no use to the designer, empty when it is: it needs at
// least two points on a finite grid, every value finite. Every format is
// judged by this one check.
QString spectrumRefusal(const Pxa::SampledResponse &response)
{
    // The shape is checked before the values. A single value is refused, and so are 512 values on
    // a grid of 513 points, because each value needs its own grid point. Sample rate and angular
    // step must both be finite and above zero; the one message covers all these cases.
    const Pxa::SpectrumGrid &grid = response.grid;
    if (response.values.n_elem < 2 || grid.pointCount != response.values.n_elem || !std::isfinite(grid.sampleRate)
        || !(grid.sampleRate > 0.0) || !std::isfinite(grid.angularStep) || !(grid.angularStep > 0.0))
        return QStringLiteral("%1 points at %2 Hz are no usable spectrum")
            .arg(response.values.n_elem)
            .arg(grid.sampleRate);
    // One NaN or infinity anywhere is enough to refuse the whole spectrum.
    if (!response.values.is_finite())
        return QStringLiteral("the spectrum holds values that are not finite numbers");
    return QString();
}

// An SPK file that is too large or whose first channel is no usable
// spectrum; the list reads and judges everything else.
QString spkFileRefusal(const QString &path)
{
    // A trial read whose data is thrown away: the result is only a reason for refusal, and an
    // empty string lets importSpkMeasurement go on to the list.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString(); // the list reports it
    // The size test has to come before readAll(), which takes the whole file into memory. The
    // limit is 268435456 bytes; a file of exactly that size is still read.
    if (file.size() > maxSpkFileSize)
        return QStringLiteral("the file is larger than %1 bytes").arg(maxSpkFileSize);
    try {
        Pxa::SpkReader reader(Pxl::byteArrayToIStream(file.readAll()));
        Pxa::SampledResponse response;
        // The grid is taken once and serves all channels; only the values are replaced on each
        // turn of the loop.
        response.grid = reader.grid();
        // Every channel is judged, not just the first. The first refusal ends the loop and refuses
        // the whole file, so no part of it reaches the list.
        for (int channel = 0; channel < reader.channelCount(); ++channel) {
            response.values = reader.readChannel();
            const QString refusal = spectrumRefusal(response);
            if (!refusal.isEmpty())
                return refusal;
        }
    } catch (const Pxa::SpkReadError &) {
        // The list logs the reader's error itself.
    }
    // Also reached after a read error, so an empty result means "not refused here", not
    // "readable".
    return QString();
}

// Checks the file with spkFileRefusal, then lets the list read it a second time and store it. The
// row stays -1 when the file is refused or the list throws, so both cases end in the same box as a
// negative row from the list.
int importSpkMeasurement(const QString &path, Pxl::MeasurementListModel *list, QWidget *parent)
{
    const QString failure = QObject::tr("The measurements in %1 could not be correctly imported.");
    QString refusal = spkFileRefusal(path);
    int row = -1;
    if (refusal.isEmpty()) {
        try {
            row = list->importSpkFile(path);
        } catch (const std::exception &e) {
            refusal = QString::fromUtf8(e.what());
        } catch (...) {
            refusal = QStringLiteral("unknown error");
        }
    }
    // A negative row without an exception leaves the refusal empty, so nothing is logged at this
    // point, but the box below still appears.
    if (!refusal.isEmpty())
        qCWarning(PxaGui::lcMeasurements).noquote() << "Failed to read spk:" << refusal;
    if (row < 0) {
        showImportFailure(parent, failure, path);
        return -1;
    }
    return row;
}

// What one of the readers of the external measurement systems needs.
struct ReaderFormat
{
    // Regular expression for the ending to cut from the file name, matched without regard to case.
    QString suffixPattern;
    // Both plain texts go only to the log and are not translated; they are literals, so keeping
    // the bare pointers is fine.
    const char *importingText;
    const char *failedText;
    // Translated text for the user, with %1 for the path.
    QString failureBox;
    // Reads the file into a spectrum; for the log, the number of values read.
    std::function<Pxa::SampledResponse(const QString &path, qint64 *valuesRead)> read;
};

// Adapts any reader class that has a constructor taking a path, readData() and grid() to the
// signature of ReaderFormat::read. Errors are left to pass through as exceptions, which
// importReaderMeasurement catches. The pointer valuesRead is written without a test and must not
// be null.
template<typename Reader>
Pxa::SampledResponse readWithReader(const QString &path, qint64 *valuesRead)
{
    Reader reader(path);
    Pxa::SampledResponse response;
    response.values = reader.readData();
    response.grid = reader.grid();
    *valuesRead = qint64(response.values.n_elem);
    return response;
}

// Common route of the formats described by a ReaderFormat. Reading and judging both leave their
// reason in one string, so a thrown error and an unusable spectrum are logged and shown alike.
// Nothing is added to the list unless that string is empty.
int importReaderMeasurement(const ReaderFormat &format, const QString &path, Pxl::MeasurementListModel *list,
                            QWidget *parent)
{
    QString name = QFileInfo(path).fileName();
    // The pattern is anchored at the end, so "Woofer.FRQ" becomes "Woofer" and "a.frq.frq" becomes
    // "a.frq".
    name.remove(QRegularExpression(format.suffixPattern, QRegularExpression::CaseInsensitiveOption));
    Pxa::SampledResponse response;
    QString error;
    try {
        qint64 valuesRead = 0;
        response = format.read(path, &valuesRead);
        // Logged before the check, so the grid and the number of values of a refused file can be
        // found in the log too.
        qCDebug(PxaGui::lcMeasurements).noquote()
            << format.importingText << response.grid.pointCount << "samples," << "sample rate:"
            << response.grid.sampleRate << "values read:" << valuesRead;
        error = spectrumRefusal(response);
    } catch (const std::exception &e) {
        // The reader's own error, or any other failure of reading such as an
        // allocation: the file could not be read either way.
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    if (!error.isEmpty()) {
        qCWarning(PxaGui::lcMeasurements).noquote() << format.failedText << error;
        showImportFailure(parent, format.failureBox, path);
        return -1;
    }
    const int row = list->addMeasurement(name, response);
    if (row < 0) {
        qCWarning(PxaGui::lcMeasurements).noquote() << format.failedText << "the measurement could not be stored";
        showImportFailure(parent, format.failureBox, path);
    }
    return row;
}

// The importer is created before the dialog and therefore outlives it, which the dialog needs
// because it keeps a pointer to it. Only a file that could not be opened or read is turned away at
// once; other statuses go to the dialog, where changed options may still make the data readable.
int importTextMeasurement(const QString &path, Pxl::MeasurementListModel *list, QWidget *parent)
{
    const QString failure = QObject::tr("The file %1 could not be read.");
    Pxl::TextFileCurveImporter importer(path);
    switch (importer.status()) {
    case Pxl::TextFileCurveImporter::Init:
    case Pxl::TextFileCurveImporter::FileOpenFailed:
    case Pxl::TextFileCurveImporter::FileReadFailed:
        qCWarning(PxaGui::lcMeasurements).noquote() << "Importing text file failed:" << importer.errorText();
        showImportFailure(parent, failure, path);
        return -1;
    default:
        break;
    }
    // Unlike the reader formats, a text measurement keeps its suffix in the name: "room.txt" stays
    // "room.txt".
    const QString name = QFileInfo(path).fileName();
    TextFileCurveImportDialog dialog(&importer, parent);
    // Cancelling is no failure, so it returns without a log entry or a box.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const Pxa::SampledResponse response = importer.result();
    if (response.values.is_empty()) {
        qCCritical(PxaGui::lcMeasurements).noquote()
            << "Import of" << path << "failed. This should've been caught by TextFileCurveImportDialog before!";
        return -1;
    }
    // The dialog's own ready state does not replace this check; text data must pass the same test
    // as the other formats.
    const QString refusal = spectrumRefusal(response);
    if (!refusal.isEmpty()) {
        qCWarning(PxaGui::lcMeasurements).noquote() << "Importing text file failed:" << refusal;
        showImportFailure(parent, failure, path);
        return -1;
    }
    const int row = list->addMeasurement(name, response);
    if (row < 0) {
        // The dialog said "Ready for import": a store that fails is no cancel.
        qCWarning(PxaGui::lcMeasurements).noquote() << "Importing text file failed: the measurement could not be stored";
        showImportFailure(parent, failure, path);
    }
    return row;
}

// Only the copy used for comparing is in lower case; the readers get the path as it was picked,
// since file systems may tell case apart. The suffix alone decides, not the filter chosen in the
// file dialog, and whatever matches none of the four goes to the text route.
int importMeasurementFile(const QString &path, Pxl::MeasurementListModel *list, QWidget *parent)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".spk")))
        return importSpkMeasurement(path, list, parent);
    if (lower.endsWith(QLatin1String(".frq")))
        return importReaderMeasurement({QStringLiteral("\\.frq$"), "Importing MLSSA file,",
                                        "Importing MLSSA file failed:",
                                        QObject::tr("The MLSSA file %1 could not be read."),
                                        &readWithReader<Pxa::MlssaReader>},
                                       path, list, parent);
    if (lower.endsWith(QLatin1String(".mls")))
        return importReaderMeasurement({QStringLiteral("\\.mls$"), "Importing CLIO mls file,",
                                        "Importing CLIO file failed:",
                                        QObject::tr("The CLIO file %1 could not be read."),
                                        &readWithReader<Pxa::ClioMlsReader>},
                                       path, list, parent);
    if (lower.endsWith(QLatin1String(".crp")))
        return importReaderMeasurement({QStringLiteral("\\.crp$"), "Importing CLIO crp file,",
                                        "Importing CLIO Pocket file failed:",
                                        QObject::tr("The CLIO Pocket file %1 could not be read."),
                                        &readWithReader<Pxa::ClioCrpReader>},
                                       path, list, parent);
    return importTextMeasurement(path, list, parent);
}

} // namespace

int importMeasurementFiles(const QString &caption, Pxl::MeasurementListModel *list, QWidget *parent)
{
    // Without a stored path the question starts in the user's documents folder.
    const QString start =
        QSettings()
            .value(QLatin1String(measurementPathKey), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .toString();
    const QString filter = QObject::tr("SPK files (*.spk);;MLSSA frequency domain files (*.frq);;CLIO mls files "
                                       "(*.mls);;CLIO Pocket crp files (*.crp);;Text files (*.txt *.csv);;All files "
                                       "(*)");
    const QString path = PxaGui::Prompter::instance().openFileName(parent, caption, start, filter, nullptr);
    // An empty path means the question was cancelled. A null list ends here too, before any file
    // is read.
    if (path.isEmpty() || !list)
        return -1;
    const int row = importMeasurementFile(path, list, parent);
    // The full path is stored, not just its folder, and only after success, so a cancelled or
    // failed import leaves the former starting point in place.
    if (row >= 0)
        QSettings().setValue(QLatin1String(measurementPathKey), path);
    return row;
}
