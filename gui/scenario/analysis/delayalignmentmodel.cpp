/*
 * Turns the simulation's futures into a table of arrival times and levels relative to the
 * reference. The lists of sources, levels and arrival times run in parallel by row, and the cells
 * hold absolute values: differences, categories and texts are worked out whenever the table is
 * read. A change first drops the cells it makes stale, which cancels their futures; computeMissing
 * then starts what is empty or cancelled. Some resets leave that restart to the simulation's
 * audioSystemChanged. When a future finishes, its watcher signals the cell and the view reads it
 * again.
 */
#include "scenario/analysis/delayalignmentmodel.h"

#include <QColor>
#include <QFont>
#include <QLocale>

#include <cmath>
#include <utility>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "pxa/acoustics/audiosystem.h"
#include "pxl/scenario/audiochangeinfo.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariosignalfilter.h"
#include "scenario/analysis/alignmentsimulation.h"

const char *const DelayAlignmentModel::kTimeSuffix = " ms";
const char *const DelayAlignmentModel::kLevelSuffix = " dB";

namespace {

// The keys for which onDevicesObjectChanged redraws a system's time cell.
bool delayAlignmentIsPositionKey(const QString &key)
{
    return key == QLatin1String("ls.pos_x") || key == QLatin1String("ls.pos_y")
           || key == QLatin1String("ls.pos_z") || key == QLatin1String("ls.dir_phi");
}

// Without a style instance fixed colours stand in. Unknown shares the colour of Irrelevant, so a
// row whose values are still running looks like one that does not matter.
QColor delayAlignmentColour(DelayAlignmentModel::Category category)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    switch (category) {
    case DelayAlignmentModel::Reference:
        return style ? style->delayAlignColourReference() : QColor(Qt::white);
    case DelayAlignmentModel::Contributing:
        return style ? style->delayAlignColourContributing() : QColor(Qt::blue);
    case DelayAlignmentModel::Incorrect:
        return style ? style->delayAlignColourIncorrect() : QColor(Qt::red);
    case DelayAlignmentModel::Irrelevant:
    case DelayAlignmentModel::Unknown:
        break;
    }
    return style ? style->delayAlignColourIrrelevant() : QColor(Qt::gray);
}

} // namespace

// Rows and empty cells exist once rebuildSources has run at the end, but nothing is started here:
// the first values need a listener and a call of computeMissing.
DelayAlignmentModel::DelayAlignmentModel(Pxl::ScenarioDbManager *manager, AlignmentSimulation *simulation,
                                         QObject *parent)
    : QAbstractTableModel(parent), m_devices(manager ? manager->devicesModel() : nullptr), m_simulation(simulation)
{
    if (m_devices) {
        connect(m_devices, &QAbstractItemModel::modelReset, this, &DelayAlignmentModel::rebuildSources);
        connect(m_devices, &QAbstractItemModel::rowsInserted, this, &DelayAlignmentModel::rebuildSources);
        connect(m_devices, &QAbstractItemModel::rowsRemoved, this, &DelayAlignmentModel::rebuildSources);
        connect(m_devices, &Pxl::DevicesModel::objectChanged, this, &DelayAlignmentModel::onDevicesObjectChanged);
    }
    if (auto *filter = qobject_cast<Pxl::ScenarioSignalFilter *>(manager ? manager->signalFilter() : nullptr))
        connect(filter, &Pxl::ScenarioSignalFilter::audioRelevantChange, this,
                &DelayAlignmentModel::onAudioRelevantChange);
    // A new frequency band drops the levels and starts them again at once. A new input signal only
    // drops them; they wait for audioSystemChanged or another call of computeMissing. Neither
    // drops the arrival times.
    if (simulation) {
        connect(simulation, &AlignmentSimulation::frequencyBandChanged, this, [this]() {
            resetLevels();
            computeMissing();
        });
        connect(simulation, &AlignmentSimulation::inputSignalChanged, this, [this]() { resetLevels(); });
        connect(simulation, &AlignmentSimulation::audioSystemChanged, this, &DelayAlignmentModel::computeMissing);
    }
    rebuildSources();
}

DelayAlignmentModel::~DelayAlignmentModel()
{
    // The watchers are children: they and their continuations go with the
    // model. The running computations are no longer wanted.
    for (Cell &cell : m_levels)
        cell.future.cancel();
    for (Cell &cell : m_arrivalTimes)
        cell.future.cancel();
}

int DelayAlignmentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_sources.size();
}

int DelayAlignmentModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant DelayAlignmentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Source");
    case 1:
        return tr("\u0394t (rel)");
    case 2:
        return tr("SPL (rel)");
    default:
        return QVariant();
    }
}

QVariant DelayAlignmentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sources.size() || index.column() > 2)
        return QVariant();
    // The list holds guarded pointers, so a system deleted before the next rebuild leaves a blank
    // row here instead of a dangling pointer.
    Pxl::LoudspeakerSystemObject *source = m_sources.at(index.row());
    if (!source)
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return source->name();
        if (column == 1)
            return formatValue(relative(m_arrivalTimes, row, 1000.0), QString::fromUtf8(kTimeSuffix));
        return formatValue(relative(m_levels, row, 1.0), QString::fromUtf8(kLevelSuffix));
    case Qt::FontRole:
        if (categoryOfRow(row) == Reference) {
            QFont font;
            font.setWeight(75);
            return font;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return column == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return delayAlignmentColour(categoryOfRow(row));
    case Qt::SizeHintRole:
        // The values' columns are as wide as their texts (the view keeps the
        // time column at least eight characters wide).
        if (column == 0)
            return PxaGui::itemSizeHintForChars(17);
        return QVariant();
    case ObjectRole:
        return QVariant::fromValue(static_cast<Pxl::AbstractPersistentObject *>(source));
    case CategoryRole:
        return int(categoryOfRow(row));
    case SameAutoEqRole:
        return sameAutoEqAsReference(source);
    // This is the absolute level, while the display text of the same row is relative to the
    // reference. A status of either kind becomes kNoLevel, so readers of this role get a double in
    // each case.
    case LevelRole: {
        const Value l = level(row);
        return isNumber(l) ? std::get<double>(l) : kNoLevel;
    }
    case SourceRole:
        return QVariant::fromValue(source);
    default:
        return QVariant();
    }
}

// The old listener is disconnected first, or its later moves would still reset this table. Both
// kinds of cells depend on the position and must be dropped before computeMissing, which passes
// over cells that are running or finished. With a null listener nothing starts and the values read
// as Unavailable.
void DelayAlignmentModel::setListener(Pxl::ListenerPosition *listener)
{
    if (listener == m_listener.data())
        return;
    disconnect(m_listenerConnection);
    m_listener = listener;
    if (listener)
        m_listenerConnection = connect(listener, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                       &DelayAlignmentModel::onListenerChanged);
    resetArrivalTimes();
    resetLevels();
    computeMissing();
}

// Nothing is computed again, because the cells hold absolute values and the reference enters only
// on reading. All rows are signalled, since each difference, category and font may change with it.
void DelayAlignmentModel::setReference(Pxl::LoudspeakerSystemObject *reference)
{
    m_reference = reference;
    if (!m_sources.isEmpty())
        emit dataChanged(index(0, 0), index(m_sources.size() - 1, 2));
}

Pxl::ListenerPosition *DelayAlignmentModel::listener() const
{
    return m_listener;
}

Pxl::LoudspeakerSystemObject *DelayAlignmentModel::reference() const
{
    return m_reference;
}

Pxl::LoudspeakerSystemObject *DelayAlignmentModel::sourceAt(int row) const
{
    return row >= 0 && row < m_sources.size() ? m_sources.at(row).data() : nullptr;
}

int DelayAlignmentModel::rowOf(Pxl::LoudspeakerSystemObject *source) const
{
    // Rows of deleted systems hold null, so a search for null would find one of them; it has to
    // fail here instead.
    if (!source)
        return -1;
    for (int row = 0; row < m_sources.size(); ++row) {
        if (m_sources.at(row) == source)
            return row;
    }
    return -1;
}

bool DelayAlignmentModel::computesAnything() const
{
    return m_simulation && m_simulation->isSimulationOn() && m_listener;
}

// Reads one cell without ever blocking: result() is reached only for a future that is finished,
// not cancelled and holds a result. The scale turns the simulation's seconds into milliseconds, so
// 0.0125 with scale 1000 gives 12.5; levels pass with scale 1.
DelayAlignmentModel::Value DelayAlignmentModel::value(const QList<Cell> &cells, int row, double scale) const
{
    // Off, or no listener: nothing is or will be computed.
    if (!computesAnything())
        return Unavailable;
    if (row < 0 || row >= cells.size() || !cells.at(row).started)
        return Computing;
    const QFuture<double> &future = cells.at(row).future;
    // A cancelled future is a value the simulation could not give.
    if (future.isCanceled())
        return Unavailable;
    if (!future.isFinished())
        return Computing;
    if (future.resultCount() < 1)
        return Unavailable;
    // No number (a silent system's sound never arrives): nothing to show.
    const double result = future.result();
    if (!std::isfinite(result))
        return Unavailable;
    // A level at the floor is a silent system's (muted, or nothing reaches
    // it): like its arrival time it has no value to show.
    if (&cells == &m_levels && result <= Pxa::AudioSystem::levelOf(0.0))
        return Unavailable;
    return result * scale;
}

DelayAlignmentModel::Value DelayAlignmentModel::arrivalTime(int row) const
{
    return value(m_arrivalTimes, row, 1000.0);
}

DelayAlignmentModel::Value DelayAlignmentModel::level(int row) const
{
    return value(m_levels, row, 1.0);
}

// Both values are read with the same scale and subtracted: a system at 25 ms against a reference
// at 12 ms gives 13, and the reference itself gives 0 once its value is known. Without a reference
// that has a row there is no number to show.
DelayAlignmentModel::Value DelayAlignmentModel::relative(const QList<Cell> &cells, int row, double scale) const
{
    const Value a = value(cells, row, scale);
    const int referenceRow = rowOf(m_reference);
    const Value r = referenceRow >= 0 ? value(cells, referenceRow, scale) : Value(Unavailable);
    if (isNumber(a) && isNumber(r))
        return std::get<double>(a) - std::get<double>(r);
    if (!isNumber(a) && !isNumber(r) && std::get<Status>(a) == Computing && std::get<Status>(r) == Computing)
        return Computing;
    return Unavailable;
}

DelayAlignmentModel::Value DelayAlignmentModel::arrivalTimeOf(Pxl::LoudspeakerSystemObject *source) const
{
    const int row = rowOf(source);
    return row >= 0 ? arrivalTime(row) : Value(Unavailable);
}

DelayAlignmentModel::Value DelayAlignmentModel::levelOf(Pxl::LoudspeakerSystemObject *source) const
{
    const int row = rowOf(source);
    return row >= 0 ? level(row) : Value(Unavailable);
}

DelayAlignmentModel::Category DelayAlignmentModel::categoryOfRow(int row) const
{
    // The reference is recognised before any value is read, so it keeps its category while its
    // values are running. The null test matters: a deleted source would otherwise equal a missing
    // reference.
    if (m_reference && sourceAt(row) == m_reference)
        return Reference;
    const Value l = relative(m_levels, row, 1.0);
    const Value t = relative(m_arrivalTimes, row, 1000.0);
    if (!isNumber(l) || !isNumber(t))
        return Unknown;
    const double level = std::get<double>(l);
    const double time = std::get<double>(t);
    // Level is judged before time. At -25 dB a system is Irrelevant whenever it arrives, and at 12
    // dB it is Incorrect even at 15 ms. Between -20 and 10 dB, limits included, the time decides:
    // 10 and 20 ms still contribute, while 5 ms or a negative time is Incorrect.
    if (level < -20.0)
        return Irrelevant;
    if (level > 10.0)
        return Incorrect;
    if (time >= 10.0 && time <= 20.0)
        return Contributing;
    return Incorrect;
}

DelayAlignmentModel::Category DelayAlignmentModel::category(Pxl::LoudspeakerSystemObject *source) const
{
    if (source && source == m_reference)
        return Reference;
    const int row = rowOf(source);
    return row >= 0 ? categoryOfRow(row) : Unknown;
}

bool DelayAlignmentModel::sameAutoEqAsReference(Pxl::LoudspeakerSystemObject *source) const
{
    // With no reference chosen every source counts as matching, so the filter model hides nothing.
    if (!m_reference || !source)
        return true;
    return source->autoEqId() == m_reference->autoEqId();
}

// The number follows the default locale, so its decimal separator can be a comma: 12.5 may read
// "12,5 ms".
QString DelayAlignmentModel::formatValue(const Value &value, const QString &suffix)
{
    if (isNumber(value))
        return QLocale().toString(std::get<double>(value), 'f', kDecimals) + suffix;
    return std::get<Status>(value) == Computing ? tr("...") : tr("-");
}

void DelayAlignmentModel::signalColumns(int first, int last)
{
    // Without rows the last index would be row -1, which is no valid index to signal.
    if (!m_sources.isEmpty())
        emit dataChanged(index(0, first), index(m_sources.size() - 1, last));
}

// Brings a cell back to not started, which is what makes computeMissing pick it up again. The
// watcher goes through deleteLater because this can run while one of its own signals is still
// being handled.
void DelayAlignmentModel::dropCell(Cell &cell)
{
    cell.future.cancel();
    if (cell.watcher) {
        // A late result of the old future must never reach the table.
        cell.watcher->disconnect(this);
        cell.watcher->deleteLater();
    }
    cell = Cell();
}

// Rows are taken anew from the devices model, and the resets afterwards give both cell lists one
// empty cell per row. Nothing is started here, so values of the new rows show as Computing until
// computeMissing runs.
void DelayAlignmentModel::rebuildSources()
{
    beginResetModel();
    m_sources.clear();
    if (m_devices) {
        for (Pxl::LoudspeakerSystemObject *system : m_devices->loudspeakerSystems())
            m_sources.append(system);
    }
    endResetModel();
    resetArrivalTimes();
    resetLevels();
}

void DelayAlignmentModel::resetCells(QList<Cell> &cells, int column)
{
    // Each cell is dropped before the list is cleared: the watchers are children of the model, so
    // clearing alone would leave them alive and still signalling rows.
    for (Cell &cell : cells)
        dropCell(cell);
    cells.clear();
    for (int i = 0; i < m_sources.size(); ++i)
        cells.append(Cell());
    signalColumns(column, column);
}

// Drops the two cells of one system and leaves the other systems' futures running or finished. A
// source without a row, null included, is ignored, and the restart is left to computeMissing.
void DelayAlignmentModel::resetSource(Pxl::LoudspeakerSystemObject *source)
{
    const int row = rowOf(source);
    if (row < 0 || m_levels.isEmpty())
        return;
    if (row < m_levels.size())
        dropCell(m_levels[row]);
    if (row < m_arrivalTimes.size())
        dropCell(m_arrivalTimes[row]);
    emit dataChanged(index(row, 1), index(row, 2));
}

// Setting a gate starts nothing, and nobody here watches it open: whoever opens it has to call
// computeMissing.
void DelayAlignmentModel::setComputeGate(std::function<bool()> gate)
{
    m_computeGate = std::move(gate);
}

void DelayAlignmentModel::computeMissing()
{
    // Nothing can be computed without a listener or while switched off; the
    // cells stay as they are until a restart finds both. Nor while the gate
    // is closed: the cells wait for the next call.
    if (!computesAnything() || (m_computeGate && !m_computeGate()))
        return;
    // A cancelled cell counts as missing, so a value the simulation refused is asked for again on
    // each call. Running and finished cells are left alone, which makes repeated calls cheap.
    for (int row = 0; row < m_sources.size(); ++row) {
        if (row < m_levels.size()
            && (!m_levels.at(row).started || m_levels.at(row).future.isCanceled()))
            start(m_levels, row, 2);
        if (row < m_arrivalTimes.size()
            && (!m_arrivalTimes.at(row).started || m_arrivalTimes.at(row).future.isCanceled()))
            start(m_arrivalTimes, row, 1);
    }
    signalColumns(1, 2);
}

// Needs a listener, which computeMissing has checked before. The column must match the list, 2 for
// levels and 1 for arrival times, as it picks both the computation and the cell to redraw.
void DelayAlignmentModel::start(QList<Cell> &cells, int row, int column)
{
    Pxl::LoudspeakerSystemObject *source = m_sources.at(row);
    Cell &cell = cells[row];
    dropCell(cell);
    // Set before the test for a deleted source: such a cell keeps a default QFuture, which counts
    // as cancelled, and so reads as Unavailable rather than Computing.
    cell.started = true;
    if (!source)
        return;
    const QVector3D at = m_listener->position();
    cell.future = column == 2 ? m_simulation->level(at, source) : m_simulation->arrivalTime(at, source);
    cell.watcher = new QFutureWatcher<double>(this);
    const QPointer<Pxl::LoudspeakerSystemObject> watched(source);
    // The row is looked up on completion through a guarded pointer instead of being captured, so a
    // system that has gone signals nothing. The connection comes before setFuture, or the signal
    // of a future that finishes quickly could be missed.
    connect(cell.watcher, &QFutureWatcherBase::finished, this, [this, watched, column]() {
        const int current = rowOf(watched);
        if (current >= 0)
            emit dataChanged(index(current, column), index(current, column));
    });
    cell.watcher->setFuture(cell.future);
}

// Only redraws cells; it drops and starts no values. Devices that are not loudspeaker systems turn
// null in the cast, get row -1 and are ignored.
void DelayAlignmentModel::onDevicesObjectChanged(int row, const QString &key)
{
    auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(m_devices->objectAt(row));
    const int own = rowOf(system);
    if (own < 0)
        return;
    if (key == QLatin1String("name"))
        emit dataChanged(index(own, 0), index(own, 0));
    else if (m_listener && delayAlignmentIsPositionKey(key))
        emit dataChanged(index(own, 1), index(own, 1));
}

void DelayAlignmentModel::onAudioRelevantChange(const Pxl::AudioChangeInfo &info)
{
    // A change of the input signal alone is left to the simulation's inputSignalChanged, which
    // drops the levels and keeps the arrival times.
    if (info.inputSignal && !info.atmosphere && !info.system)
        return;
    // A change tied to one system drops only that system's cells; other changes drop both columns.
    // Neither path starts anything: the values wait for the next computeMissing, such as the one
    // on audioSystemChanged.
    if (info.system) {
        resetSource(info.system);
        return;
    }
    resetArrivalTimes();
    resetLevels();
}

// Only keys beginning with "pos_" matter, so renaming the listener costs no computation. Unlike a
// changed system, a moved listener restarts the values at once, with the new position read in
// start.
void DelayAlignmentModel::onListenerChanged(const QString &key)
{
    if (!key.startsWith(QLatin1String("pos_")))
        return;
    resetArrivalTimes();
    resetLevels();
    computeMissing();
}
