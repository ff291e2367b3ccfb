#pragma once

#include <QMultiMap>
#include <QObject>
#include <QString>

#include <armadillo>
#include <functional>

#include "pxa/dsp/frequencygrid.h"
#include "pxl/core/fullcurveid.h"

namespace Pxl {

// Writes groups of computed designer curves into SPK files, one file per group
// named after its first curve, the curves ordered by channel. Collecting the
// curves and waiting for their computation is the owner's part; this is the
// step that runs once every curve is complete.
class CurveWriter : public QObject
{
    Q_OBJECT

public:
    // The values of a curve on a grid (one per grid point).
    using CurveValues = std::function<arma::cx_fvec(const FullCurveId &, const Pxa::FrequencyGrid &)>;
    // Called once per run: ok, and the failures joined by line feeds.
    using Completion = std::function<void(bool ok, const QString &failure)>;

    // The grid of curve files: 48 kHz, 8193 points.
    static Pxa::FrequencyGrid fileGrid() { return Pxa::FrequencyGrid::forSampleRate(48000.0); }

    explicit CurveWriter(CurveValues values, QObject *parent = nullptr);

    void setGroups(const QMultiMap<int, FullCurveId> &groups) { m_groups = groups; }
    void setTargetFolder(const QString &folder) { m_folder = folder; }
    void setCompletion(Completion completion) { m_completion = std::move(completion); }
    void setBusy(bool busy) { m_busy = busy; }
    bool isBusy() const { return m_busy; }

    // Writes every group; a file that cannot be opened, written or completed
    // is reported through the completion, never as success.
    void writeCurveFiles();

signals:
    void finishedSavingCurves(bool ok);

private:
    CurveValues m_values;
    QMultiMap<int, FullCurveId> m_groups;
    QString m_folder;
    Completion m_completion;
    bool m_busy = false;
};

} // namespace Pxl
