#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <armadillo>
#include <functional>
#include <memory>

#include "pxa/dsp/frequencygrid.h"

class QWidget;

namespace Pxa {
class Filter;
}

// The spectrum view's exports of its listener curves and of the FIR filter it
// shows: a tab-separated table and SPK spectrum files. Every file is written
// through a temporary sibling, so a failed export leaves an earlier file as it
// was; every failure is reported in a box, and the folder of the last export
// is remembered only after a success.
namespace SpectrumExports {

// One complete curve: its object's name and its (frequency in Hz, level in dB) points.
struct Curve
{
    QString name;
    QVector<QPointF> samples;
};

// The curves one file can take: those with points and with the first such
// curve's frequencies. leftOut names the others.
struct Selection
{
    QVector<Curve> curves;
    QStringList leftOut;
};
Selection selectCurves(const QVector<Curve> &complete);

// At most this many curves go into one SPK file (the channel count is one byte).
constexpr int kMaxSpkChannels = 255;

// The grid of the listener exports: 48 kHz, 8193 points from 0 to 24 kHz.
Pxa::FrequencyGrid listenerGrid();

// A band curve as a channel on the frequencies: each frequency takes the
// level of the nearer of the two points around it (the upper one midway),
// below the first point the first, above the last the last; as a magnitude
// 10^(L/20) with imaginary part 0. The points must not be empty.
arma::cx_fvec channelFromCurve(const QVector<double> &frequencies, const QVector<QPointF> &points);

// The CSV table's bytes (UTF-8) and the SPK files' bytes.
QByteArray csvBytes(const QVector<Curve> &curves);
QByteArray positionSpkBytes(const QVector<Curve> &curves);
QByteArray firSpkBytes(const Pxa::Filter &filter);

// Writes the bytes through a temporary sibling; false with the box's text in error.
bool saveBytes(const QString &path, const QByteArray &bytes, QString *error);

// The frame of an export: asks for the file (suggesting defaultName in the
// folder stored under settingsKey, else the documents folder), lets write
// produce the bytes (it returns false with a message to refuse), writes them
// and stores the file's folder. Cancelling changes nothing. Every failure is
// shown in a critical box titled "Failed Exporting Spectra". True when a file
// was written.
using Producer = std::function<bool(const QString &path, QByteArray *bytes, QString *refusal)>;
bool exportFile(QWidget *parent, const QString &title, const QString &filter, const QString &defaultName,
                const QString &settingsKey, const Producer &produce);


// The three exports of the spectrum view over its complete curves (in map
// order) or its FIR filter; true when a file was written.
bool exportCsv(QWidget *parent, const QVector<Curve> &complete);
bool exportPositionSpk(QWidget *parent, const QVector<Curve> &complete);
bool exportFirSpk(QWidget *parent, const std::shared_ptr<Pxa::Filter> &filter);

} // namespace SpectrumExports
