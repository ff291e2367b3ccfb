/*
 * Turns spectrum curves and a FIR filter's response into file bytes and saves them under a path
 * the user picks. The three export functions each hand exportFile() a producer; it runs the
 * dialog, calls the producer, and passes the finished bytes to saveBytes(). The bytes are complete
 * in memory before the target is opened, so a refusal or an exception while producing them never
 * touches the file. The two listener exports first pass their curves through selectCurves(),
 * because the table and the SPK conversion rely on its guarantees: no empty curve, and one set of
 * frequencies for all.
 */
#include "scenario/analysis/spectrumexports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <sstream>

#include "pxa/core/savefiles.h"
#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "pxa/dsp/curvetable.h"
#include "pxa/dsp/filter.h"
#include "pxa/dsp/spkwriter.h"
#include "scenario/views/scenariologcategories.h"

namespace SpectrumExports {

namespace {

QVector<double> spectrumExportXs(const QVector<QPointF> &points)
{
    QVector<double> xs;
    xs.reserve(points.size());
    for (const QPointF &p : points)
        xs.append(p.x());
    return xs;
}

QVector<double> spectrumExportYs(const QVector<QPointF> &points)
{
    QVector<double> ys;
    ys.reserve(points.size());
    for (const QPointF &p : points)
        ys.append(p.y());
    return ys;
}

// These are free functions without a tr() of their own, so the texts are looked up in the
// "Spectrum" translation context.
QString spectrumExportTr(const char *text)
{
    return QCoreApplication::translate("Spectrum", text);
}

} // namespace

// Keeps the input order. With A empty, B at 100 and 200 Hz and C at 100 and 250 Hz, B sets the
// frequencies and is kept, while A and C are left out and logged.
Selection selectCurves(const QVector<Curve> &complete)
{
    Selection selection;
    QVector<double> frequencies;
    for (const Curve &curve : complete) {
        if (curve.samples.isEmpty()) {
            selection.leftOut.append(curve.name);
            continue;
        }
        const QVector<double> xs = spectrumExportXs(curve.samples);
        // An empty selection means no curve has set the reference yet. Later curves must match it
        // exactly, in count and in every value, since the comparison has no tolerance.
        if (selection.curves.isEmpty())
            frequencies = xs;
        else if (xs != frequencies) {
            selection.leftOut.append(curve.name);
            continue;
        }
        selection.curves.append(curve);
    }
    for (const QString &name : selection.leftOut)
        qCInfo(lcScenarioViews).noquote() << QStringLiteral("Spectrum export leaves out \"%1\": it has no points or "
                                                            "other frequencies than the first curve")
                                                 .arg(name);
    return selection;
}

Pxa::FrequencyGrid listenerGrid()
{
    return Pxa::FrequencyGrid::standard();
}

// Expects the points in ascending frequency, as the scan stops at the first point above f.
arma::cx_fvec channelFromCurve(const QVector<double> &frequencies, const QVector<QPointF> &points)
{
    arma::cx_fvec channel(arma::uword(frequencies.size()));
    for (int k = 0; k < frequencies.size(); ++k) {
        const double f = frequencies.at(k);
        int above = 0;
        // Stops at the first point strictly above f, so a point exactly at f becomes the lower
        // neighbour and wins with distance 0.
        while (above < points.size() && !(points.at(above).x() > f))
            ++above;
        double level;
        if (above == points.size())
            level = points.constLast().y();
        else if (above == 0)
            level = points.first().y();
        else {
            const QPointF &lower = points.at(above - 1);
            const QPointF &upper = points.at(above);
            // With points at 100 and 200 Hz, 149 Hz takes the level at 100 Hz; 150 Hz is a tie,
            // which the strict comparison gives to 200 Hz.
            level = std::abs(lower.x() - f) < std::abs(upper.x() - f) ? lower.y() : upper.y();
        }
        // The factor is ln(10)/20, which makes the exponential equal 10^(level/20): 20 dB gives
        // 10, 0 dB gives 1.
        channel[arma::uword(k)] = std::complex<float>(float(std::exp(level * 0.1151292546497023)), 0.0f);
    }
    return channel;
}

// Only the first curve's frequencies are written, so the curves must share them, as those from
// selectCurves() do. Without curves the result is the text of an empty table.
QByteArray csvBytes(const QVector<Curve> &curves)
{
    if (curves.isEmpty())
        return Pxa::CurveTable().toText();
    Pxa::CurveTable table(spectrumExportXs(curves.first().samples));
    for (const Curve &curve : curves)
        table.addColumn(curve.name, spectrumExportYs(curve.samples));
    return table.toText();
}

QByteArray positionSpkBytes(const QVector<Curve> &curves)
{
    const Pxa::FrequencyGrid grid = listenerGrid();
    QVector<double> frequencies;
    frequencies.reserve(int(grid.pointCount));
    // The grid's step is angular, so dividing by 2 pi gives Hz. With 8193 points up to 24 kHz the
    // spacing is 24000 / 8192 = 2.9296875 Hz, and k = 8192 lands on 24000.
    for (uint32_t k = 0; k < grid.pointCount; ++k)
        frequencies.append(double(k) * grid.angularStep / (2.0 * M_PI));
    std::ostringstream stream;
    // The writer is told the channel count up front, so the loop has to write exactly one channel
    // per curve. Each curve needs at least one point, because channelFromCurve() reads the first
    // or last without checking.
    Pxa::SpkWriter writer(stream, grid, curves.size());
    for (const Curve &curve : curves)
        writer.writeChannel(channelFromCurve(frequencies, curve.samples));
    writer.finish();
    const std::string bytes = stream.str();
    return QByteArray(bytes.data(), int(bytes.size()));
}

// The response is written on the filter's own grid, not on listenerGrid(), so nothing is
// resampled.
QByteArray firSpkBytes(const Pxa::Filter &filter)
{
    std::ostringstream stream;
    Pxa::SpkWriter writer(stream, filter.grid(), 1);
    writer.writeChannel(filter.responseOnGrid());
    writer.finish();
    const std::string bytes = stream.str();
    return QByteArray(bytes.data(), int(bytes.size()));
}

// Both early returns leave the QSaveFile uncommitted; its destructor then discards the temporary
// file and an existing target stays as it was. The error pointer is written without a check and
// must not be null.
bool saveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = spectrumExportTr("The file \"%1\" could not be opened for writing.").arg(path);
        return false;
    }
    // A short write counts as a failure too, and the short circuit keeps incomplete data from
    // being committed.
    if (file.write(bytes) != bytes.size() || !Pxa::commitSaveFile(file)) {
        *error = spectrumExportTr("The file \"%1\" could not be written.").arg(path);
        return false;
    }
    return true;
}

bool exportFile(QWidget *parent, const QString &title, const QString &filter, const QString &defaultName,
                const QString &settingsKey, const Producer &produce)
{
    QSettings settings;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = settings.value(settingsKey, documents).toString();
    const QString path = PxaGui::getSaveFileNameWithSuffix(parent, title, QDir(folder).filePath(defaultName), filter);
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    QString error;
    bool written = false;
    try {
        // When the producer refuses, saveBytes() is skipped and the producer's message is the one
        // shown.
        written = produce(path, &bytes, &error) && saveBytes(path, bytes, &error);
    } catch (const std::exception &e) {
        // A writer's failure stays inside the handler: it becomes the box.
        error = spectrumExportTr("The file \"%1\" could not be written.").arg(path);
        qCWarning(lcScenarioViews) << "Exporting spectra failed:" << e.what();
    }
    if (!written) {
        PxaGui::Prompter::critical(parent, spectrumExportTr("Failed Exporting Spectra"), error);
        return false;
    }
    // Reached only after a successful write, so a cancelled or failed export leaves the remembered
    // folder alone.
    settings.setValue(settingsKey, QFileInfo(path).absolutePath());
    return true;
}

// The producer can capture the curves by reference because exportFile() runs it before returning.
// Selection happens inside it, so left-out curves are logged only once a path was chosen.
bool exportCsv(QWidget *parent, const QVector<Curve> &complete)
{
    return exportFile(parent, spectrumExportTr("Export Spectra to CSV..."),
                      spectrumExportTr("CSV - Comma Separated Values (*.csv)"), QStringLiteral("spectra.csv"),
                      QStringLiteral("csvSpectraPath"), [&complete](const QString &, QByteArray *bytes, QString *) {
                          *bytes = csvBytes(selectCurves(complete).curves);
                          return true;
                      });
}

bool exportPositionSpk(QWidget *parent, const QVector<Curve> &complete)
{
    return exportFile(parent, spectrumExportTr("Export Position Spectra to SPK..."), spectrumExportTr("SPK (*.spk)"),
                      QStringLiteral("positions.spk"), QStringLiteral("spkSpectraPath"),
                      [&complete](const QString &path, QByteArray *bytes, QString *refusal) {
                          const Selection selection = selectCurves(complete);
                          // The limit applies to the curves left after selection: 300 curves of
                          // which 50 are left out still fit, while 256 remaining ones are refused.
                          if (selection.curves.size() > kMaxSpkChannels) {
                              *refusal = spectrumExportTr("The file \"%1\" was not written: an SPK file holds at "
                                                          "most %2 curves, %3 are complete.")
                                             .arg(path, QString::number(kMaxSpkChannels),
                                                  QString::number(selection.curves.size()));
                              return false;
                          }
                          *bytes = positionSpkBytes(selection.curves);
                          return true;
                      });
}

bool exportFirSpk(QWidget *parent, const std::shared_ptr<Pxa::Filter> &filter)
{
    // Without a filter no dialog opens and no failure is reported. Both SPK exports share one
    // settings key, hence one remembered folder.
    if (!filter)
        return false;
    return exportFile(parent, spectrumExportTr("Export FIR Spectrum to SPK..."), spectrumExportTr("SPK (*.spk)"),
                      QStringLiteral("fir.spk"), QStringLiteral("spkSpectraPath"),
                      [&filter](const QString &, QByteArray *bytes, QString *) {
                          *bytes = firSpkBytes(*filter);
                          return true;
                      });
}

} // namespace SpectrumExports
