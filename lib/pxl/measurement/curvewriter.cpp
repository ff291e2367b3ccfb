/*
 * Writes each group of curves into its own SPK file, fetching the values through a callback, and
 * reports all failures together at the end.
 */
#include "pxl/measurement/curvewriter.h"

#include <QDir>

#include <algorithm>

#include "pxa/dsp/spkwriter.h"
#include "pxl/core/logcategories.h"

namespace Pxl {

CurveWriter::CurveWriter(CurveValues values, QObject *parent) : QObject(parent), m_values(std::move(values))
{
}

void CurveWriter::writeCurveFiles()
{
    QStringList failures;
    const Pxa::FrequencyGrid grid = fileGrid();
    const QList<int> groups = m_groups.uniqueKeys();
    for (int group : groups) {
        QList<FullCurveId> ids = m_groups.values(group);
        // The map returns a group's curves newest first, so they are sorted by index to fix the
        // channel order and the curve that names the file.
        std::stable_sort(ids.begin(), ids.end(),
                         [](const FullCurveId &a, const FullCurveId &b) { return a.index() < b.index(); });
        const QString path = QDir(m_folder).filePath(ids.first().fileStem() + QStringLiteral(".spk"));
        // Caught per group, so one failed file does not keep the remaining groups from being
        // written.
        try {
            if (ids.size() > 255)
                throw Pxa::SpkWriteError("too many curves for one file");
            Pxa::SpkWriter writer(path, grid, ids.size());
            for (const FullCurveId &id : ids) {
                qCDebug(lcAcoustics).noquote() << "Writing crvId:" << id.toString();
                const arma::cx_fvec values = m_values ? m_values(id, grid) : arma::cx_fvec();
                // An unset callback gives an empty vector and fails here too.
                if (values.n_elem != grid.pointCount)
                    throw Pxa::SpkWriteError(QStringLiteral("curve %1 has no values").arg(id.toString()).toStdString());
                writer.writeChannel(values);
            }
            writer.finish();
        } catch (const Pxa::SpkWriteError &e) {
            failures << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromStdString(e.what()));
        }
    }
    // Cleared before the completion and the signal, so both find the writer idle.
    m_busy = false;
    const bool ok = failures.isEmpty();
    if (m_completion)
        m_completion(ok, failures.join(QLatin1Char('\n')));
    emit finishedSavingCurves(ok);
}

} // namespace Pxl
