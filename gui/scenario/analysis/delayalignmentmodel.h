#pragma once

#include <QAbstractTableModel>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <variant>

namespace Pxl {
class AbstractPersistentObject;
class DevicesModel;
class ListenerPosition;
class LoudspeakerSystemObject;
class ScenarioDbManager;
struct AudioChangeInfo;
} // namespace Pxl

class AlignmentSimulation;

// When and how loud the sound of every loudspeaker system of the scenario
// arrives at one listener position, relative to a chosen reference system,
// and how each system supports the reference. One row per loudspeaker system:
// its name, its arrival time and its level relative to the reference. The
// values come from the simulation as futures; "..." stands for a value that
// is running or will be started once the simulation has rebuilt its audio
// system, "-" for one that cannot be given (simulation off, no listener, or
// the simulation refused it until the next reset or restart of that value).
class DelayAlignmentModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Status { Unavailable = 0, Computing = 1 };
    enum Category { Reference = 0, Irrelevant = 1, Contributing = 2, Incorrect = 3, Unknown = 4 };
    enum Roles {
        ObjectRole = Qt::UserRole + 1,
        CategoryRole = Qt::UserRole + 2,
        SameAutoEqRole = Qt::UserRole + 3,
        LevelRole = Qt::UserRole + 4,
        SourceRole = Qt::UserRole + 5,
    };
    // A number (ms or dB) or a status.
    using Value = std::variant<double, Status>;

    static constexpr int kDecimals = 1;
    static const char *const kTimeSuffix;
    static const char *const kLevelSuffix;
    // The level role's value when the level is not a number.
    static constexpr double kNoLevel = -101.0;

    DelayAlignmentModel(Pxl::ScenarioDbManager *manager, AlignmentSimulation *simulation,
                        QObject *parent = nullptr);
    ~DelayAlignmentModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The values are computed only while the gate answers true (no gate:
    // always); a value that falls due while it answers false waits ("...")
    // until computeMissing runs with the gate open.
    void setComputeGate(std::function<bool()> gate);
    // Starts every value that is not known or running.
    void computeMissing();

    void setListener(Pxl::ListenerPosition *listener);
    Pxl::ListenerPosition *listener() const;
    void setReference(Pxl::LoudspeakerSystemObject *reference);
    Pxl::LoudspeakerSystemObject *reference() const;

    Pxl::LoudspeakerSystemObject *sourceAt(int row) const;
    // Absolute values of a source (ms, dB); Unavailable for a source without a row.
    Value arrivalTimeOf(Pxl::LoudspeakerSystemObject *source) const;
    Value levelOf(Pxl::LoudspeakerSystemObject *source) const;
    Category category(Pxl::LoudspeakerSystemObject *source) const;
    bool sameAutoEqAsReference(Pxl::LoudspeakerSystemObject *source) const;

    // "-", "..." or the number with one decimal and the suffix.
    static QString formatValue(const Value &value, const QString &suffix);
    static bool isNumber(const Value &value) { return std::holds_alternative<double>(value); }

private:
    // One value of one row: not started since the last reset (awaiting a
    // restart), or the future the simulation gave with its watcher.
    struct Cell
    {
        bool started = false;
        QFuture<double> future;
        QFutureWatcher<double> *watcher = nullptr;
    };

    int rowOf(Pxl::LoudspeakerSystemObject *source) const;
    Value value(const QList<Cell> &cells, int row, double scale) const;
    Value arrivalTime(int row) const;
    Value level(int row) const;
    Value relative(const QList<Cell> &cells, int row, double scale) const;
    Category categoryOfRow(int row) const;
    bool computesAnything() const;

    void rebuildSources();
    void resetCells(QList<Cell> &cells, int column);
    void dropCell(Cell &cell);
    void resetArrivalTimes() { resetCells(m_arrivalTimes, 1); }
    void resetLevels() { resetCells(m_levels, 2); }
    void resetSource(Pxl::LoudspeakerSystemObject *source);
    void start(QList<Cell> &cells, int row, int column);
    void onDevicesObjectChanged(int row, const QString &key);
    void onAudioRelevantChange(const Pxl::AudioChangeInfo &info);
    void onListenerChanged(const QString &key);
    void signalColumns(int first, int last);

    Pxl::DevicesModel *m_devices;
    QPointer<AlignmentSimulation> m_simulation;
    QList<QPointer<Pxl::LoudspeakerSystemObject>> m_sources;
    QPointer<Pxl::ListenerPosition> m_listener;
    QPointer<Pxl::LoudspeakerSystemObject> m_reference;
    QList<Cell> m_levels;
    QList<Cell> m_arrivalTimes;
    QMetaObject::Connection m_listenerConnection;
    std::function<bool()> m_computeGate;
};
