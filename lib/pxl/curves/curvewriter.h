#pragma once

#include <QList>
#include <QMultiMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "pxa/dsp/frequencygrid.h"
#include "pxl/core/fullcurveid.h"

namespace Pxl {

class CurveSimulation;

// Exports the simulated curves of the working preset as SPK files: one file
// per curve group named after its first curve, one channel per input or
// output in channel order. A save makes sure every exported curve is
// computed, waits for the simulation where needed and then writes all files.
//
// The groups: 0 Sum, 1 Iir, 2 Net of every input; 3 Iir, 4 Fir, 5 NetFilter,
// 6 Net of every output an input feeds (once per feeding input).
class CurveWriter : public QObject
{
    Q_OBJECT

public:
    using FinishedCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const QString &message)>;

    // The grid of curve files: 48 kHz, 8193 points.
    static Pxa::FrequencyGrid fileGrid() { return Pxa::FrequencyGrid::forSampleRate(48000.0); }

    explicit CurveWriter(CurveSimulation *simulation, QObject *parent = nullptr);

    // Writes the curve files into the folder (made when missing), at once when
    // every curve is complete, else once the last one completes. The finished
    // callback runs after the last file; any failure ends the save through the
    // error callback instead: a folder that cannot be made ("Failed to create
    // directory."), a curve the simulation does not have or could not compute,
    // a group too large for one file, a file that cannot be written. A
    // failed save leaves nothing behind: the files it made are removed, and
    // the folder too when the save made it.
    void saveCurves(const QString &path, FinishedCallback finished, ErrorCallback error);

    bool isPending() const { return m_pending; }
    QString targetDirectory() const { return m_targetDirectory; }
    const QMultiMap<int, FullCurveId> &curveGroups() const { return m_curveGroups; }

signals:
    void savingCurves(const QString &directoryName);
    void finishedSavingCurves();

private:
    void rebuildCurveGroups();
    void onResultCompleted(const FullCurveId &id);
    // The first curve that cannot be exported, with the reason; false when none.
    bool findUnexportable(FullCurveId *id, QString *reason) const;
    bool allCurvesComplete() const;
    void writeFiles();
    void fail(const QString &message);

    QPointer<CurveSimulation> m_simulation;
    QMultiMap<int, FullCurveId> m_curveGroups;
    bool m_pending = false;
    QString m_targetDirectory;
    // What the running save made: the folder, files that were not there.
    bool m_madeFolder = false;
    QStringList m_madeFiles;
    FinishedCallback m_onFinished;
    ErrorCallback m_onError;
};

} // namespace Pxl
