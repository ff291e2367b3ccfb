/*
 * Exports a simulation's curves as SPK files, group by group. saveCurves prepares the folder,
 * requests missing results and then either writes at once or leaves m_pending set, so that
 * onResultCompleted can start writeFiles when the last curve arrives. Both ways out, writeFiles
 * and fail, clear m_pending and the record of what was made before they call back. The group map
 * follows routing changes even during a save, which is why completions repeat the checks.
 */
#include "pxl/curves/curvewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "pxa/core/savefiles.h"
#include "pxa/dsp/spkwriter.h"
#include "pxl/core/logcategories.h"
#include "pxl/curves/curvesimulation.h"

namespace Pxl {

namespace {

// The SPK header counts channels in one byte.
constexpr int kCurveWriterMaxChannels = 255;

} // namespace

CurveWriter::CurveWriter(CurveSimulation *simulation, QObject *parent) : QObject(parent), m_simulation(simulation)
{
    registerFullCurveIdMetaType();
    rebuildCurveGroups();
    if (simulation) {
        connect(simulation, &CurveSimulation::routingChanged, this, &CurveWriter::rebuildCurveGroups);
        connect(simulation, &CurveSimulation::resultCompleted, this, &CurveWriter::onResultCompleted);
    }
}

// Starts from an empty map, so groups of an earlier routing cannot linger. An output fed by two
// inputs is inserted twice into groups 3 to 6, and QMultiMap keeps both entries.
void CurveWriter::rebuildCurveGroups()
{
    m_curveGroups.clear();
    if (!m_simulation)
        return;
    const int inputs = m_simulation->inputCount();
    for (int i = 0; i < inputs; ++i) {
        m_curveGroups.insert(0, FullCurveId(FullCurveId::Sum, FullCurveId::InputSide, i));
        m_curveGroups.insert(1, FullCurveId(FullCurveId::Iir, FullCurveId::InputSide, i));
        m_curveGroups.insert(2, FullCurveId(FullCurveId::Net, FullCurveId::InputSide, i));
        for (int o : m_simulation->outputsOfInput(i)) {
            m_curveGroups.insert(3, FullCurveId(FullCurveId::Iir, FullCurveId::OutputSide, o));
            m_curveGroups.insert(4, FullCurveId(FullCurveId::Fir, FullCurveId::OutputSide, o));
            m_curveGroups.insert(5, FullCurveId(FullCurveId::NetFilter, FullCurveId::OutputSide, o));
            m_curveGroups.insert(6, FullCurveId(FullCurveId::Net, FullCurveId::OutputSide, o));
        }
    }
}

void CurveWriter::saveCurves(const QString &path, FinishedCallback finished, ErrorCallback error)
{
    m_onFinished = std::move(finished);
    m_onError = std::move(error);
    m_targetDirectory = path;
    m_madeFolder = false;
    m_madeFiles.clear();
    // Only the last component is made; an existing folder is used as it is.
    const QFileInfo folder(path);
    if (!folder.isDir()) {
        // Made by the system call itself, so that a refusal comes with its reason.
        const QString made = folder.absoluteFilePath();
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0) {
            // errno is read before another call can overwrite it.
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            fail(QCoreApplication::translate("CurveWriter", "Failed to create the folder \"%1\": %2")
                     .arg(made, Pxa::describeWriteFailure(why, made)));
            return;
        }
        // From here on a failure also removes the folder; one that already existed is left alone.
        m_madeFolder = true;
    }
    m_pending = true;
    FullCurveId bad;
    QString reason;
    // Checked before anything is requested: a curve that already completed with an error ends the
    // save here instead of being computed again.
    if (findUnexportable(&bad, &reason)) {
        fail(reason);
        return;
    }
    for (const FullCurveId &id : qAsConst(m_curveGroups))
        if (!m_simulation->isCurveComplete(id))
            m_simulation->requestRecompute(id);
    emit savingCurves(folder.fileName());
    // If a request or a slot on savingCurves has ended the save directly, m_pending is already
    // false and nothing may be written a second time.
    if (m_pending && allCurvesComplete())
        writeFiles();
}

bool CurveWriter::findUnexportable(FullCurveId *id, QString *reason) const
{
    if (!m_simulation) {
        *reason = QStringLiteral("No simulation to take the curves from.");
        return true;
    }
    for (const int group : m_curveGroups.uniqueKeys()) {
        // Repeated outputs count too: 16 inputs that each feed the same 16 outputs give 256
        // entries in group 3, one more than fits.
        if (m_curveGroups.count(group) > kCurveWriterMaxChannels) {
            *id = m_curveGroups.value(group);
            *reason = QStringLiteral("Too many curves for one file: %1 in %2.spk")
                          .arg(m_curveGroups.count(group))
                          .arg(id->fileStem());
            return true;
        }
    }
    for (const FullCurveId &curve : m_curveGroups) {
        if (!m_simulation->hasCurve(curve)) {
            *id = curve;
            *reason = QStringLiteral("%1 cannot be computed.").arg(curve.toString());
            return true;
        }
        // An error counts once its curve is complete. A curve still being computed passes and is
        // looked at again on the next completion.
        if (m_simulation->isCurveComplete(curve) && !m_simulation->curveErrorText(curve).isEmpty()) {
            *id = curve;
            *reason = QStringLiteral("%1 could not be computed: %2")
                          .arg(curve.toString(), m_simulation->curveErrorText(curve));
            return true;
        }
    }
    return false;
}

// With no groups at all this is true, so such a save finishes at once without writing a file.
bool CurveWriter::allCurvesComplete() const
{
    for (const FullCurveId &id : m_curveGroups)
        if (!m_simulation->isCurveComplete(id))
            return false;
    return true;
}

void CurveWriter::onResultCompleted(const FullCurveId &)
{
    if (!m_pending)
        return;
    // A routing change may have brought curves the simulation lacks, and a
    // curve may have completed with a failure: either ends the save.
    FullCurveId bad;
    QString reason;
    if (findUnexportable(&bad, &reason)) {
        fail(reason);
        return;
    }
    if (allCurvesComplete())
        writeFiles();
}

void CurveWriter::writeFiles()
{
    const Pxa::FrequencyGrid grid = fileGrid();
    for (const int group : m_curveGroups.uniqueKeys()) {
        QList<FullCurveId> ids = m_curveGroups.values(group);
        // QMultiMap returns the values of a key latest first, so channel order has to be restored.
        // If input 0 feeds outputs 0 and 1 and input 1 feeds output 1, group 3 arrives as 1, 1, 0
        // and is written as 0, 1, 1, in a file named after output 0.
        std::stable_sort(ids.begin(), ids.end(),
                         [](const FullCurveId &a, const FullCurveId &b) { return a.index() < b.index(); });
        const QString path = QDir(m_targetDirectory).absoluteFilePath(ids.first().fileStem() + QStringLiteral(".spk"));
        // Must be asked before the writer creates the file, or the answer would be yes for new
        // files as well.
        const bool existed = QFileInfo::exists(path);
        try {
            // Written to a temporary sibling that replaces the target at the end.
            Pxa::SpkWriter writer(path, grid, ids.size());
            for (const FullCurveId &id : qAsConst(ids)) {
                qCDebug(lcCurves).noquote() << "Writing crvId:" << id.toString();
                const Pxa::SampledResponse values = m_simulation->sampledCurve(id, grid);
                // A missing or wrongly sized result takes the same way out as a write error: the
                // catch below names the file and ends the save.
                if (values.values.n_elem != grid.pointCount)
                    throw Pxa::SpkWriteError(QStringLiteral("%1 has no values").arg(id.toString()).toStdString());
                writer.writeChannel(values.values);
            }
            writer.finish();
            // Listed after finish, when the target is in place. A file that was replaced is not
            // listed, so a later failure does not delete it.
            if (!existed)
                m_madeFiles.append(path);
        } catch (const Pxa::SpkWriteError &e) {
            fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromStdString(e.what())));
            return;
        }
    }
    // Reset before the callback, which may start another save; that save must not inherit these
    // files as its own to remove.
    m_pending = false;
    m_madeFolder = false;
    m_madeFiles.clear();
    if (m_onFinished)
        m_onFinished();
    emit finishedSavingCurves();
}

void CurveWriter::fail(const QString &message)
{
    qCWarning(lcCurves).noquote() << "Saving curves failed:" << message;
    m_pending = false;
    for (const QString &file : qAsConst(m_madeFiles)) {
        if (!QFile::remove(file))
            qCWarning(lcCurves).noquote() << "Could not remove" << file;
    }
    m_madeFiles.clear();
    // rmdir takes only an empty folder, hence the files go first. If something else was put there
    // meanwhile, the folder stays and a warning is logged.
    if (m_madeFolder && !QDir().rmdir(m_targetDirectory))
        qCWarning(lcCurves).noquote() << "Could not remove" << m_targetDirectory;
    m_madeFolder = false;
    if (m_onError)
        m_onError(message);
}

} // namespace Pxl
