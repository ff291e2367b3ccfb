/*
 * Keeps one working preset in memory beside the project's stored preset rows and carries edits
 * between them. Edit signals mark it dirty and restart a timer that copies it into its row.
 * Operations that need the row to be current hand an action to saveWorkingPresetThen, which runs
 * it at once, after a write, or once the FIR source has finished. The row in m_workingPresetAddr
 * ties the preset to its place in the list, so removals and project loads must keep it in step.
 * m_adapting mutes the edit handlers while presets are loaded or adapted.
 */
#include "pxl/designer/presetmanager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QSqlError>
#include <QVector>

#include "pxa/converter/presetimageexporter.h"
#include "pxa/core/quiettimer.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/db/sqlhelpers.h"
#include "pxa/tree/treeitem.h"
#include "pxa/xmlpreset/xmlpreseterrors.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/firsource.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/defaultpresets.h"
#include "pxl/db/demodevicesingletontable.h"
#include "pxl/db/measurementlistmodel.h"
#include "pxl/db/presetcontextdbman.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/rules/amplifierchecks.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/rules/presetrepair.h"
#include "pxl/rules/presetrepairreport.h"

namespace {

// The device type of a new project's first preset (its default 2-way preset).
constexpr int firstPresetDeviceType = 141;

QString presetManagerTr(const char *text)
{
    return QCoreApplication::translate("PresetManager", text);
}

// Sets a flag for the life of the scope, also when it ends by an exception.
class PresetManagerFlagScope
{
public:
    explicit PresetManagerFlagScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    // Puts back the former value instead of false, so an inner scope on the same flag does not end
    // the outer one; adaptPresetsToDeviceType reaches repairStoredPresets with the flag already
    // set.
    ~PresetManagerFlagScope() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};

// The gains the prediction applies to the outputs of the working preset and
// of every stored preset (by id), taken before the amplifier changes.
struct PresetManagerAppliedGains
{
    QVector<double> working;
    QHash<int, QVector<double>> stored;
};

// Must run before the amplifier changes, since afterwards the old gains can no longer be derived.
// Stored gains are keyed by preset id, not by row, and a preset that cannot be read gets no entry.
PresetManagerAppliedGains appliedGainsOfProject(const Pxa::DPreset &working, Pxl::PresetListSqlModel &presets)
{
    PresetManagerAppliedGains gains;
    gains.working = Pxl::appliedOutputGainsDb(working);
    for (int row = 0; row < presets.rowCount(); ++row) {
        if (const Pxa::DPreset *preset = presets.presetAt(row))
            gains.stored.insert(presets.idAt(row), Pxl::appliedOutputGainsDb(*preset));
    }
    return gains;
}

// Marks for a new design every stored FIR whose output now plays at another
// gain than the one it was designed for, in the working preset and in the
// stored presets (written back); whether the working preset changed.
bool redesignFirsOfChangedGains(Pxa::DPreset &working, Pxl::PresetListSqlModel &presets,
                                const PresetManagerAppliedGains &before)
{
    for (int row = 0; row < presets.rowCount(); ++row) {
        Pxa::DPreset *preset = presets.presetAt(row);
        const auto gains = before.stored.constFind(presets.idAt(row));
        // The order of the tests matters: the iterator is dereferenced only after the comparison
        // with the end. Presets without earlier gains and presets in which no FIR was reset are
        // not written back.
        if (!preset || gains == before.stored.constEnd() || !Pxl::resetFirsOfChangedGains(*preset, *gains))
            continue;
        qCInfo(Pxl::lcDesigner).noquote() << "The amplifier gain changed: the FIRs of preset"
                                          << presets.presetName(row) << "are designed again.";
        // A failed write is logged and the loop goes on, so one bad row does not keep the others
        // from being updated.
        if (!presets.replacePreset(row, *preset))
            qCCritical(Pxl::lcDesigner).noquote() << "Writing to database failed:" << presets.lastError().text();
    }
    // The working preset is changed in memory only; marking it dirty is left to the caller.
    return Pxl::resetFirsOfChangedGains(working, before.working);
}

// Repairs the preset against its rule report; whether anything was repaired.
bool presetManagerRepair(Pxa::DPreset &preset)
{
    bool repaired = !Pxl::filterExistingAddresses(preset, preset.itemGroups()).isEmpty();
    // The outputs' amplifier values (gain, maximum voltage and power, minimum
    // impedance) follow the kinds of the amplifier's channels, so that the
    // limiter page, the exports and the prediction use the same gain; what
    // the first pass made (new outputs) is brought in line here.
    if (Pxl::amplifierCharacteristic(preset))
        repaired = !Pxl::repairPresetErrors(preset, Pxl::amplifierErrors(preset)).isEmpty() || repaired;
    return repaired;
}

// Calls visit(address, id) for every output that names a measurement (id not 0).
template <typename Visit>
void forEachOutputMeasurement(const Pxa::DPreset &preset, Visit visit)
{
    // The count is read once before the loop. A visitor may set the value at the address it
    // receives, as importPresets does, but must not add or remove outputs.
    const int outputs = preset.childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"));
    for (int i = 0; i < outputs; ++i) {
        const Pxa::TIAddr address{"device", "output", i, "measurement-id"};
        if (!preset.exists(address))
            continue;
        const int id = preset.value(address).toInt();
        if (id != 0)
            visit(address, id);
    }
}

} // namespace

// Outputs that share a measurement give one entry, and the id 0 is left out, so an empty set means
// that no output names a measurement.
QSet<int> usedMeasurementIds(const Pxa::DPreset &preset)
{
    QSet<int> ids;
    forEachOutputMeasurement(preset, [&ids](const Pxa::TIAddr &, int id) { ids.insert(id); });
    return ids;
}

// Throws when the default preset for the first device type is missing, so a constructed manager
// has a working preset. An empty project gets its first row here, at the very end, when the models
// and the FIR source are already connected.
PresetManager::PresetManager(const Pxa::DeviceConfigRepo *repository, Pxl::DbManager *database,
                             const Pxl::VendorNameMap *vendorNames, int flashSizeMbit, QObject *parent,
                             const FirSourceFactory &firSourceFactory)
    : QObject(parent),
      m_repository(repository),
      m_database(database),
      m_presetList(database->presetModel()),
      m_vendorNames(vendorNames),
      m_flashSizeMbit(flashSizeMbit)
{
    Zor::registerDesignerPresetAddrMetaType();
    m_defaultPresets = std::make_unique<Pxl::DefaultPresets>(database->presetContext(), repository);
    const Pxa::DPreset *initial = m_defaultPresets->defaultPreset(firstPresetDeviceType, 2);
    if (!initial)
        throw std::runtime_error("The default preset could not be read.");
    // This clone stays the same object for the manager's life: later loads fill it through
    // copyFrom. The connections below and the pointer given to the FIR source depend on that.
    m_workingPreset.reset(initial->clone());

    qCInfo(Pxl::lcDesigner).noquote() << "Flash size" << flashSizeMbit << "MBit";

    connect(m_workingPreset.get(), &Pxa::DPreset::valueChanged, this, &PresetManager::onValueChanged);
    connect(m_workingPreset.get(), &Pxa::DPreset::structureChanged, this, [this] { onStructureChanged(); });

    if (firSourceFactory)
        m_signalFlow = firSourceFactory(m_workingPreset.get(), database->measurementModel(), this);
    // Covers both an empty factory and one that returned null, so the rest of the class uses
    // m_signalFlow without a null check.
    if (!m_signalFlow)
        m_signalFlow = new Pxl::CompleteFirSource(this);

    // Changes to measurements, settings and the demo device alter the project but not the working
    // preset, so they emit projectSmudged without setting the dirty flag.
    if (Pxl::MeasurementListModel *measurements = database->measurementModel())
        connect(measurements, &QAbstractItemModel::dataChanged, this, &PresetManager::projectSmudged);
    if (Pxl::ProjectSettings *settings = database->projectSettings()) {
        connect(settings, &Pxl::ProjectSettings::somethingChanged, this, [this](const QString &column) {
            emit projectSmudged();
            if (column == QLatin1String("vendor_id"))
                emit currentVendoIdChanged();
        });
    }
    if (Pxl::DemoDeviceSingletonTable *demo = database->demoDevices())
        connect(demo, &Pxl::DemoDeviceSingletonTable::somethingChanged, this, &PresetManager::projectSmudged);
    connect(m_signalFlow, &Pxl::FirSource::allFirsCompleted, this, &PresetManager::onAllFirsCompleted);
    m_keepEditsTimer = new Pxa::QuietTimer(keepEditsQuietMs, keepEditsLongestWaitMs, this);
    connect(m_keepEditsTimer, &Pxa::QuietTimer::timeout, this, &PresetManager::keepEdits);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PresetManager::writeOnQuit);

    if (m_presetList->rowCount() == 0) {
        // A project that names no device type yet is one of the type whose
        // default preset it starts with: its preset is checked against that
        // amplifier (and passes), not against none.
        if (deviceTypeId() == 0 && database->projectSettings())
            m_database->setDeviceTypeId(firstPresetDeviceType);
        presetManagerRepair(*m_workingPreset);
        addUnnamedPreset();
        // The repair above may have raised edit signals and set the flag, but the row has just
        // been given the same content.
        m_workingPresetDirty = false;
        emit projectLoaded();
        emit projectStateChanged();
    }
}

PresetManager::~PresetManager()
{
    // Disconnecting first keeps the signals of the killed process from reaching an object that is
    // being destroyed. The wait is limited to 3000 ms, so a process that does not end cannot block
    // the destructor for good.
    if (m_flashProcess) {
        m_flashProcess->disconnect(this);
        m_flashProcess->kill();
        m_flashProcess->waitForFinished(3000);
    }
}

int PresetManager::deviceTypeId() const
{
    return m_database->deviceTypeId();
}

int PresetManager::presetTypeId() const
{
    return Pxl::presetTypeIdForDeviceType(deviceTypeId());
}

// Two device types are convertible when they map to the same preset type, so the current type
// converts to itself.
bool PresetManager::canConvertToDeviceType(int dti) const
{
    return Pxl::presetTypeIdForDeviceType(dti) == presetTypeId();
}

int PresetManager::presetCount() const
{
    return m_presetList->rowCount();
}

std::unique_ptr<Pxa::DPreset> PresetManager::presetCopyAt(int row, bool withName) const
{
    return m_presetList->presetCopyAt(row, withName);
}

// The name comes from the list row, not from the name stored inside the working preset;
// workingPresetCopy brings the two together in its copy.
QString PresetManager::workingPresetName() const
{
    return m_presetList->presetName(m_workingPresetAddr.second);
}

Pxl::MeasurementListModel *PresetManager::measurementModel() const
{
    return m_database->measurementModel();
}

const Pxa::AmplifierCharacteristic &PresetManager::ampHardware() const
{
    return m_database->ampHardware();
}

// ---- Reactions to edits of the working preset ----

void PresetManager::markDirty()
{
    // The signal marks the change from clean to dirty, while the timer restarts on every edit: ten
    // quick edits give one projectSmudged and ten restarts.
    if (!m_workingPresetDirty) {
        m_workingPresetDirty = true;
        emit projectSmudged();
    }
    m_keepEditsTimer->restart();
}

// Not the same as being dirty: after keepEdits has run, the timer is idle but the dirty flag is
// still set.
bool PresetManager::isKeepingEditsPending() const
{
    return m_keepEditsTimer->isActive();
}

// Copies the edits into the row without waiting for FIRs and without storing them. The dirty flag
// therefore stays set, and the next save still passes through the write gate, which adds the
// computed taps.
void PresetManager::keepEdits()
{
    const int row = m_workingPresetAddr.second;
    // A write that is waiting or running stores the same edits itself, and a row outside the list
    // offers no place to keep them.
    if (!m_workingPresetDirty || m_writePending || m_writing || row < 0 || row >= m_presetList->rowCount())
        return;
    // A new row that is still being named is filled when its name is committed.
    if (m_presetList->hasPendingRow() && row == m_presetList->rowCount() - 1)
        return;
    if (!m_presetList->replacePreset(row, *m_workingPreset))
        qCWarning(Pxl::lcDesigner).noquote() << "The edits of preset" << m_presetList->presetName(row)
                                             << "could not be kept in the working project:"
                                             << m_presetList->lastError().text();
}

void PresetManager::refreshWorkingRowValidity()
{
    const int row = m_workingPresetAddr.second;
    if (row < 0 || row >= m_presetList->rowCount())
        return;
    // The model is handed the working preset itself, so the row's validity reflects edits that
    // have not been written yet.
    if (m_presetList->refreshValidity(m_workingPreset.get(), row))
        emit projectStateChanged();
}

void PresetManager::onStructureChanged()
{
    // Loads and repairs raise the same signals as a user's edit; without this test they would make
    // a freshly loaded preset dirty.
    if (m_adapting)
        return;
    markDirty();
    refreshWorkingRowValidity();
}

void PresetManager::onValueChanged(const Pxa::TIAddr &address)
{
    if (m_adapting)
        return;
    markDirty();
    const QString tag = address.lastTag();
    // A change to one of these ids leads to a new check of the whole list, so the working preset
    // is written into its row beforehand. The computed FIRs are not stored here, which is why the
    // dirty flag stays set. Other values need just the working row checked.
    if (tag == QLatin1String("speaker-component-id") || tag == QLatin1String("product-line-id")
        || tag == QLatin1String("preset-id")) {
        const int row = m_workingPresetAddr.second;
        if (row >= 0 && row < m_presetList->rowCount()) {
            if (!m_presetList->replacePreset(row, *m_workingPreset))
                qCWarning(Pxl::lcDesigner).noquote()
                    << "Writing to database failed:" << m_presetList->lastError().text();
        }
        m_presetList->refreshAllValidity();
        emit projectStateChanged();
        return;
    }
    refreshWorkingRowValidity();
}

// ---- The write gate ----

void PresetManager::saveWorkingPresetThen(const Action &action, const Action &onFailed)
{
    // With nothing to write, or with complete FIRs, the action runs before this method returns;
    // otherwise it waits for onAllFirsCompleted. Callers must not rely on either, and their
    // lambdas have to capture parameters by value. Of the two callbacks, onFailed is called when
    // the write fails or clearProject drops it.
    const int row = m_workingPresetAddr.second;
    if (row < 0 || !m_workingPresetDirty) {
        if (action)
            action();
        return;
    }
    // The last row is still waiting for its name and takes no write yet. The action runs without
    // one and the preset stays dirty.
    if (m_presetList->hasPendingRow() && row == m_presetList->rowCount() - 1) {
        if (action)
            action();
        return;
    }
    // Queued before the decision below, because writeWorkingPreset takes its actions from this
    // list.
    m_pendingActions.append({action, onFailed});
    if (m_writePending || m_writing)
        return; // runs after the write that is already waiting
    if (m_signalFlow->allFirsComplete()) {
        writeWorkingPreset();
    } else {
        const QString name = workingPresetName();
        qCInfo(Pxl::lcDesigner).noquote() << "Scheduling preset" << name << "write to db.";
        // Set before the signal goes out, so that a listener whose reaction completes the FIRs at
        // once finds the write already registered.
        m_writePending = true;
        emit savingPreset(name);
    }
}

void PresetManager::onAllFirsCompleted()
{
    // The FIR source also reports completion when no save is waiting. Such FIRs stay with the
    // source until a later write or export fetches them.
    if (!m_writePending)
        return;
    m_writePending = false;
    writeWorkingPreset();
}

void PresetManager::writeWorkingPreset()
{
    // The queue is taken over and emptied first, because an action may itself call
    // saveWorkingPresetThen; its new entry must survive this run and not be mixed into the loops
    // below.
    const QList<PendingAction> actions = m_pendingActions;
    m_pendingActions.clear();
    const int row = m_workingPresetAddr.second;
    if (row < 0 || row >= m_presetList->rowCount()) {
        // The row was removed while the write waited: there is nothing to
        // write into, and the actions no longer depend on a write.
        qCInfo(Pxl::lcDesigner).noquote() << "Dropping the preset write: its row was removed.";
        for (const PendingAction &pending : actions)
            if (pending.action)
                pending.action();
        emit finishedSavingPreset();
        return;
    }
    // Storing the FIRs changes values of the working preset and so re-enters onValueChanged. The
    // flag keeps a nested save or keepEdits from starting a second write meanwhile.
    m_writing = true;
    storeComputedFirs(m_workingPreset.get());
    qCInfo(Pxl::lcDesigner).noquote() << "Writing working preset changes to db...";
    const bool written = m_presetList->replacePreset(row, *m_workingPreset);
    m_writing = false;
    if (!written) {
        const QString error = m_presetList->lastError().text();
        qCCritical(Pxl::lcDesigner).noquote() << "Writing to database failed:" << error;
        // The edits stay in the working preset and it stays dirty; what waited
        // for the write learns that it failed.
        for (const PendingAction &pending : actions)
            if (pending.onFailed)
                pending.onFailed();
        emit finishedSavingPreset();
        emit workingPresetWriteFailed(
            presetManagerTr("The preset \"%1\" could not be written to the project: %2\nYour changes are kept.")
                .arg(m_presetList->presetName(row), error));
        return;
    }
    // Cleared before the actions run: an action that asks for another save would otherwise find
    // the preset dirty and write it again.
    m_workingPresetDirty = false;
    for (const PendingAction &pending : actions)
        if (pending.action)
            pending.action();
    // Also emitted on the failure and removed-row paths, so a listener that began waiting on
    // savingPreset is released in each case. When the FIRs were complete from the start, no
    // savingPreset came before it.
    emit finishedSavingPreset();
}

void PresetManager::storeComputedFirs(Pxa::DPreset *preset)
{
    // Fills in taps for outputs whose algorithm-id is 0 and then sets that id to 3. A second call
    // therefore skips outputs already handled, until something sets the id back to 0.
    const int outputs = preset->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"));
    for (int i = 0; i < outputs; ++i) {
        const Pxa::TIAddr output{"device", "output", i};
        const Pxa::TIAddr inputType = output + Pxa::TIAddr{"inputtype"};
        if (preset->exists(inputType)) {
            const int type = preset->value(inputType).toInt();
            // An input type of 26 is logged and skipped, 16 is skipped silently, and an output
            // without an inputtype item goes on to the FIR lookup.
            if (type < 0 || type > 25) {
                qCWarning(Pxl::lcDesigner).noquote()
                    << "Output" << i << "has the input type" << type << "outside 0 to 25: its FIR is not stored.";
                continue;
            }
            if (type == 16)
                continue;
        }
        const Pxa::TIAddr algorithm = output + Pxa::TIAddr{"crossover-fir", "algorithm-id"};
        // The taps live in crossover-fir/fir where the description has it,
        // else in the output's own "fir".
        Pxa::TIAddr firAddress = output + Pxa::TIAddr{"crossover-fir", "fir"};
        if (!preset->exists(firAddress))
            firAddress = output + Pxa::TIAddr{"fir"};
        if (!preset->exists(algorithm) || !preset->exists(firAddress) || preset->value(algorithm).toInt() != 0)
            continue;
        const Pxa::FirFilter *fir = m_signalFlow->outputFir(i);
        // No FIR from the source leaves the algorithm-id at 0, so a later call can still store it.
        if (!fir)
            continue;
        try {
            Pxa::writeFirTapsToItem(fir, preset->item(firAddress));
        } catch (const std::invalid_argument &e) {
            // The stored taps stay as they were.
            qCCritical(Pxl::lcDesigner).noquote() << "The FIR of output" << i + 1 << "is not stored:" << e.what();
            continue;
        }
        // Comes after the taps on purpose: if writing them throws, the id stays 0 and the output
        // is not marked as having stored taps.
        preset->setValue(algorithm, 3);
    }
}

// ---- Working preset ----

void PresetManager::setWorkingPresetAddr(const Zor::DesignerPresetAddr &addr, bool omitLoading)
{
    qCDebug(Pxl::lcDesigner) << "setWorkingPresetAddr(" << addr << "): dirty" << m_workingPresetDirty
                             << ", omit loading" << omitLoading << ", old addr:" << m_workingPresetAddr;
    // Choosing the current address again does nothing, not even a reload; code that needs the row
    // read again calls loadWorkingPreset.
    if (addr == m_workingPresetAddr)
        return;
    // The address changes inside the action because the pending edits belong to the old row. If
    // that write fails, the action is not run, so the old address and the edits both remain.
    saveWorkingPresetThen([this, addr, omitLoading] {
        m_workingPresetAddr = addr;
        emit workingPresetAddrChanged(addr);
        // With omitLoading the working preset keeps its content and its dirty flag, and from now
        // on belongs to the new row.
        if (!omitLoading) {
            m_workingPresetDirty = false;
            loadWorkingPreset();
        }
    });
}

void PresetManager::loadWorkingPreset()
{
    qCDebug(Pxl::lcDesigner) << "Loading working preset from" << m_workingPresetAddr;
    // For a row outside the list or one that cannot be read, the working preset and its dirty flag
    // stay as they were.
    const int row = m_workingPresetAddr.second;
    if (row < 0 || row >= m_presetList->rowCount())
        return;
    const Pxa::DPreset *stored = m_presetList->presetAt(row);
    if (!stored) {
        qCWarning(Pxl::lcDesigner).noquote() << "The preset of row" << row << "could not be read.";
        return;
    }
    // The former value is restored afterwards, since repairStoredPresets can call this while the
    // flag is already set.
    const bool adapting = m_adapting;
    m_adapting = true;
    m_workingPreset->copyFrom(*stored, true);
    m_adapting = adapting;
    m_workingPresetDirty = false;
}

std::unique_ptr<Pxa::DPreset> PresetManager::workingPresetCopy()
{
    {
        // The FIRs go into the working preset itself, not just into the copy. Under the flag this
        // does not count as an edit, so an export does not make the project dirty.
        PresetManagerFlagScope scope(m_adapting);
        storeComputedFirs(m_workingPreset.get());
    }
    std::unique_ptr<Pxa::DPreset> copy(m_workingPreset->clone());
    const int row = m_workingPresetAddr.second;
    // Without a valid row the copy keeps the name it already holds.
    if (row >= 0 && row < m_presetList->rowCount())
        copy->setValue(Pxa::TIAddr{"device", "name"}, m_presetList->presetName(row), true);
    return copy;
}

std::unique_ptr<Pxa::DPreset> PresetManager::makeDefaultPreset() const
{
    const Pxa::DPreset *base = m_defaultPresets->defaultPreset(deviceTypeId(), ampHardware().dacOutputCount());
    // This fallback is the same request whose result the constructor tests for null, which is why
    // base is used without a further test.
    if (!base)
        base = m_defaultPresets->defaultPreset(141, 2);
    std::unique_ptr<Pxa::DPreset> preset(base->clone());
    const Pxa::TIAddr productLine{"device", "speaker-meta", "product-line-id"};
    if (preset->exists(productLine)) {
        const QString value = preset->value(productLine).toString();
        // A leading dot marks a product line that lacks its vendor: with the vendor name "Vendor",
        // the value ".basic" becomes "Vendor.basic". Other values are kept.
        if (value.startsWith(QLatin1Char('.'))) {
            const quint8 vendor = Pxl::vendorIdFromSettings(m_database->projectSettings());
            preset->setValue(productLine, Pxl::lookupVendorName(m_vendorNames, vendor) + value);
        }
    }
    presetManagerRepair(*preset);
    return preset;
}

// Overwrites the working preset and so raises edit signals. Both callers, clearProject and
// finishProjectLoad, set m_adapting around it to keep the result from being marked dirty.
void PresetManager::resetWorkingPreset()
{
    const std::unique_ptr<Pxa::DPreset> preset = makeDefaultPreset();
    m_workingPreset->copyFrom(*preset, true);
    presetManagerRepair(*m_workingPreset);
}

void PresetManager::addUnnamedPreset()
{
    // Uses the same order as importPresets: the empty row first, then the preset with its name. A
    // failed write is logged, and the models are reloaded either way.
    m_presetList->appendEmptyRow();
    if (!m_presetList->addPreset(presetManagerTr("<Unnamed Preset>"), *m_workingPreset))
        qCCritical(Pxl::lcDesigner).noquote() << "Writing to database failed:" << m_presetList->lastError().text();
    m_database->reloadModels();
}

// ---- Preset list ----

void PresetManager::removePreset(int row)
{
    if (!m_presetList->removeRows(row, 1))
        qCWarning(Pxl::lcDesigner).noquote()
            << "Removing preset row" << row << "failed:" << m_presetList->lastError().text();
    m_presetList->select();
    // Rows below the removed one move up. With working row 3, removing row 1 gives 2, removing row
    // 4 leaves 3, and removing row 3 leaves no working row. The address changes here without
    // workingPresetAddrChanged.
    if (row == m_workingPresetAddr.second)
        m_workingPresetAddr = Zor::noDesignerPresetAddr();
    else if (row < m_workingPresetAddr.second)
        --m_workingPresetAddr.second;
}

void PresetManager::movePreset(int rowA, int rowB)
{
    // Running the swap as a save action puts the edits into their row before the rows change
    // places. While a write waits for its FIRs, the swap waits too.
    saveWorkingPresetThen([this, rowA, rowB] {
        m_presetList->swapPositions(rowA, rowB);
        m_presetList->select();
    });
}

// ---- Project ----

void PresetManager::clearProject()
{
    qCInfo(Pxl::lcDesigner).noquote() << "Clearing project...";
    // A write still waiting for its FIRs has nothing left to write into: what
    // waited for it learns that it did not happen.
    const QList<PendingAction> dropped = m_pendingActions;
    // The queue and the flag are reset before the callbacks run, so a callback that asks for a new
    // save starts from an empty queue.
    m_pendingActions.clear();
    m_writePending = false;
    for (const PendingAction &pending : dropped)
        if (pending.onFailed)
            pending.onFailed();
    if (!m_database->resetProject())
        qCWarning(Pxl::lcDesigner).noquote() << "The project could not be reset.";
    {
        // The default preset depends on the device type, so this block has to follow the database
        // reset. The flag keeps the replacement of the working preset from counting as an edit.
        PresetManagerFlagScope scope(m_adapting);
        resetWorkingPreset();
        applyDeviceTypeDefaults();
    }
    addUnnamedPreset();
    // Discards the edits made before the reset; the working preset now has the content handed to
    // the new row.
    m_workingPresetDirty = false;
    emit projectLoaded();
    emit projectStateChanged();
}

// Switches the database and its models only. The working preset keeps its earlier content until
// finishProjectLoad is called, which also emits projectLoaded. The device type is compared across
// the load, so deviceTypeChanged can go out before the new presets are repaired.
bool PresetManager::loadProject(const QString &path)
{
    // Saves run in this thread: none of this file runs now, so a copy that a
    // killed save left beside it is a leftover.
    Pxl::removeAbandonedSaves(path);
    const int oldType = deviceTypeId();
    const bool loaded = m_database->loadProject(path);
    m_database->reloadModels();
    const int newType = deviceTypeId();
    if (newType != oldType)
        emit deviceTypeChanged(Pxa::DeviceTypeId(newType));
    return loaded;
}

bool PresetManager::finishProjectLoad(Pxl::PresetRepairReport *repairs)
{
    // Repairs come before loadWorkingPreset below, so that the working preset is read from a row
    // already repaired.
    const bool repaired = repairStoredPresets(repairs);
    bool filled = false;
    if (m_presetList->rowCount() == 0) {
        // A project without presets gets the one a new project starts with.
        PresetManagerFlagScope scope(m_adapting);
        resetWorkingPreset();
        addUnnamedPreset();
        filled = true;
    }
    // Edits belonging to the earlier project are dropped here; left dirty, they could be written
    // into a row of the new one.
    m_workingPresetDirty = false;
    emit projectLoaded();
    emit projectStateChanged();
    // Sent after projectLoaded, so a listener that resets its modified state on loading still ends
    // up with a modified project.
    if (filled)
        emit projectSmudged();
    // The address is set directly and not through the write gate, because the working preset does
    // not yet hold a row of this project. loadWorkingPreset then replaces its content with row 0.
    if (m_workingPresetAddr != Zor::DesignerPresetAddr(nullptr, 0)) {
        m_workingPresetAddr = Zor::DesignerPresetAddr(nullptr, 0);
        emit workingPresetAddrChanged(m_workingPresetAddr);
    }
    loadWorkingPreset();
    return repaired;
}

bool PresetManager::repairStoredPresets(Pxl::PresetRepairReport *repairs)
{
    QMap<int, QStringList> changes;
    QMap<int, QString> failures;
    // Repairs the rows in the model and returns the fixed groups by preset id; one preset may have
    // several. Failures travel separately through the report and do not affect this method's
    // return value.
    const QMultiMap<int, Pxa::ItemGroup> fixed = m_presetList->repairAll(&changes, &failures);
    // An id whose row is no longer in the list is shown as its number.
    const auto nameOf = [this](int id) {
        const int row = m_presetList->rowOfId(id);
        return row >= 0 ? m_presetList->presetName(row) : QString::number(id);
    };
    for (auto it = fixed.constBegin(); it != fixed.constEnd(); ++it) {
        QString line = QStringLiteral("Fixing: ") + nameOf(it.key());
        for (const Pxa::TIAddr &address : it.value().addresses)
            line += QStringLiteral(": ") + address.toString();
        line += QStringLiteral(" (%1)").arg(int(it.value().kind));
        qCInfo(Pxl::lcDesigner).noquote() << line;
    }
    if (repairs) {
        // uniqueKeys gives one report entry per preset: an id with three repaired groups is added
        // once, with all three groups and its changes.
        for (const int id : fixed.uniqueKeys())
            repairs->addPreset(nameOf(id), fixed.values(id), changes.value(id));
        for (auto it = failures.constBegin(); it != failures.constEnd(); ++it)
            repairs->addFailure(nameOf(it.key()), it.value());
    }
    // The window shows, and the next write stores, what the row now holds.
    const int row = m_workingPresetAddr.second;
    // When another row was repaired, the working preset is left alone.
    if (row >= 0 && row < m_presetList->rowCount() && fixed.contains(m_presetList->idAt(row))) {
        if (m_workingPresetDirty) {
            // Edits not yet written stay; the preset gets the same repair.
            PresetManagerFlagScope scope(m_adapting);
            presetManagerRepair(*m_workingPreset);
        } else {
            loadWorkingPreset();
        }
    }
    return !fixed.isEmpty();
}

void PresetManager::saveProjectAs(const QString &path, const Action &onSaved, const Action &onFailed)
{
    // The lambda takes a QString, so this call selects the overload that reports a reason and does
    // not recurse. The reason is dropped, since this caller did not ask for it.
    saveProjectAs(path, onSaved, [onFailed](const QString &) {
        if (onFailed)
            onFailed();
    });
}

void PresetManager::saveProjectAs(const QString &path, const Action &onSaved,
                                  const std::function<void(const QString &)> &onFailed)
{
    qCInfo(Pxl::lcDesigner).noquote() << "Saving project as" << path << "...";
    // The working preset is written to the database first, so that the saved file contains its
    // edits. onFailed has two sources: saveTo with its own reason, or the failed write with the
    // fixed text below.
    saveWorkingPresetThen(
        [this, path, onSaved, onFailed] {
            QString reason;
            if (m_database->saveTo(path, &reason)) {
                if (onSaved)
                    onSaved();
            } else if (onFailed) {
                onFailed(reason);
            }
        },
        [onFailed] {
            if (onFailed)
                onFailed(presetManagerTr("the working preset could not be stored"));
        });
}

void PresetManager::exportDdd(const QString &path, const std::function<void(int, const QString &)> &onDone)
{
    qCInfo(Pxl::lcDesigner).noquote() << "Exporting project to" << path << "...";
    saveWorkingPresetThen(
        [this, path, onDone] {
            const int type = deviceTypeId();
            const Pxl::ProjectSettings *settings = m_database->projectSettings();
            const bool standalone = settings && settings->isStandalone();
            QString reason;
            // Type 176 passes false and true whatever the settings say. Another type passes true,
            // and its second flag follows isStandalone, which counts as false when there are no
            // project settings.
            const int result = m_database->exportDdd(path, type != 176, standalone || type == 176, &reason);
            if (onDone)
                onDone(result, reason);
        },
        [onDone] {
            // The export never starts in this case; onDone still gets a result, here the code 2,
            // so the caller hears back on both paths.
            if (onDone)
                onDone(2, QCoreApplication::translate("PresetManager", "the working preset could not be stored"));
        });
}

QStringList PresetManager::importPresets(Pxl::DbManager *source, const QSet<int> &presetIds, QStringList *causes,
                                         Pxl::PresetRepairReport *repairs)
{
    // Works in stages: copy the acceptable presets, bring in their measurements, point the outputs
    // at the new ids, then append the presets. Returns the names of those left out, while causes,
    // if given, receives the name with the reason.
    QStringList skipped;
    Pxl::PresetListSqlModel *sourcePresets = source->presetModel();
    // A set, so that a measurement used by several presets is copied once and they go on sharing
    // it.
    QSet<int> measurementIds;
    QList<QPair<int, std::shared_ptr<Pxa::DPreset>>> presets;
    // A QSet has no defined order, so the presets are not necessarily appended in the order of the
    // source list.
    for (const int id : presetIds) {
        const int row = sourcePresets->rowOfId(id);
        const QString name = row >= 0 ? sourcePresets->presetName(row) : QString::number(id);
        // The other project is a file from outside: a value its description
        // refuses would reach devices from this project as it stands.
        QString refused = row >= 0 ? sourcePresets->refusalOfRow(row) : QString();
        std::shared_ptr<Pxa::DPreset> preset;
        if (refused.isEmpty()) {
            // An exception and a null result are treated alike: the preset stays null, is reported
            // as unreadable, and the import goes on with the next one.
            try {
                preset = sourcePresets->presetCopyOfId(id, false);
            } catch (const std::exception &) {
            }
            if (!preset)
                refused = QStringLiteral("it could not be read");
        }
        if (!refused.isEmpty()) {
            qCWarning(Pxl::lcDesigner).noquote() << "Preset" << name << "is not imported:" << refused;
            skipped << name;
            if (causes)
                *causes << QStringLiteral("%1: %2").arg(Pxa::XmlPresetReader::shownText(name), refused);
            continue;
        }
        measurementIds += usedMeasurementIds(*preset);
        presets.append({id, preset});
    }
    qCInfo(Pxl::lcDesigner) << "Pulling in measurements" << measurementIds;

    QMap<int, int> newIds;
    Pxl::MeasurementListModel *measurements = m_database->measurementModel();
    for (const int id : measurementIds) {
        // The id may already be in use in this project, so the row returned by the copy is asked
        // for the new one in column 0.
        const int row = measurements->copyMeasurementFrom(source->database(), id, source->fileVersion());
        if (row < 0) {
            qCCritical(Pxl::lcDesigner).noquote() << "Measurement id" << id << "could not be imported.";
            continue;
        }
        newIds.insert(id, measurements->data(measurements->index(row, 0)).toInt());
    }

    for (const auto &entry : presets) {
        Pxa::DPreset &preset = *entry.second;
        forEachOutputMeasurement(preset, [&preset, &newIds](const Pxa::TIAddr &address, int id) {
            // If measurement 7 was copied as 3, outputs that named 7 now name 3. An id whose copy
            // failed becomes 0, so the output names no measurement instead of an unrelated one of
            // this project.
            preset.setValue(address, newIds.value(id, 0));
        });
        m_presetList->appendEmptyRow();
        const QString name = sourcePresets->presetName(sourcePresets->rowOfId(entry.first));
        if (!m_presetList->addPreset(name, preset))
            qCCritical(Pxl::lcDesigner).noquote()
                << "Writing to database failed:" << m_presetList->lastError().text();
    }
    // The reload comes before the repair, which goes through the list and has to see the added
    // rows.
    m_database->reloadModels();
    repairStoredPresets(repairs);
    if (!presets.isEmpty())
        emit projectSmudged();
    emit finishedImportingPresets();
    return skipped;
}

void PresetManager::findUnusedMeasurements(const std::function<void(QList<int>)> &onFound)
{
    // The search reads the stored rows, so the working preset's edits are saved first. The answer
    // can therefore arrive after this method has returned, and it does not arrive at all if that
    // write fails.
    saveWorkingPresetThen([this, onFound] {
        QSet<int> used;
        for (int row = 0; row < m_presetList->rowCount(); ++row) {
            const Pxa::DPreset *preset = m_presetList->presetAt(row);
            if (!preset)
                continue;
            const int outputs = preset->childCount(Pxa::TIAddr{"device"}, QStringLiteral("output"));
            for (int i = 0; i < outputs; ++i) {
                const Pxa::TIAddr address{"device", "output", i, "measurement-id"};
                if (preset->exists(address))
                    used.insert(preset->value(address).toInt());
            }
        }
        QList<int> unused;
        Pxl::MeasurementListModel *measurements = m_database->measurementModel();
        // Starts at row 1, so the measurement in row 0 is not reported even when no output names
        // it.
        for (int row = 1; row < measurements->rowCount(); ++row) {
            const int id = measurements->data(measurements->index(row, 0)).toInt();
            if (!used.contains(id))
                unused << id;
        }
        if (onFound)
            onFound(unused);
    });
}

void PresetManager::switchDeviceType(int dti)
{
    if (dti == deviceTypeId())
        return;
    qCInfo(Pxl::lcDesigner).noquote() << "Switching device type id to" << dti;
    // The sequence is fixed: note the gains of the old amplifier, change the type, repair the
    // presets for the new one, then compare. Taken after the change, the gains would show no
    // difference and FIRs designed for the old gain would stay.
    const PresetManagerAppliedGains gains = appliedGainsOfProject(*m_workingPreset, *m_presetList);
    m_database->setDeviceTypeId(dti);
    adaptPresetsToDeviceType();
    redesignFirsOfChangedGains(*m_workingPreset, *m_presetList, gains);
    if (Pxl::ProjectSettings *settings = m_database->projectSettings()) {
        if (settings->hasColumn(QStringLiteral("required_hw_features"))) {
            // For ZOR amplifier types just bit 0x100 survives: 0x103 becomes 0x100. For other
            // types the whole field becomes 0.
            const unsigned int bits = Pxl::isZorAmpType(dti) ? (settings->requiredHwFeatures() & 0x100u) : 0u;
            settings->setValue(QStringLiteral("required_hw_features"), bits);
        }
    }
    // Unlike in applyDeviceConfiguration, a switch makes the working preset dirty even when no FIR
    // was reset.
    if (!m_adapting) {
        markDirty();
        refreshWorkingRowValidity();
    }
    emit deviceTypeChanged(Pxa::DeviceTypeId(dti));
}

void PresetManager::applyDeviceConfiguration(const QJsonObject &json)
{
    // Follows the same order as switchDeviceType for a change within one device type. Here the
    // working preset becomes dirty if one of its FIRs was reset, or already in
    // adaptPresetsToDeviceType if the repair changed it.
    const PresetManagerAppliedGains gains = appliedGainsOfProject(*m_workingPreset, *m_presetList);
    m_database->setDeviceConfiguration(json);
    adaptPresetsToDeviceType();
    if (redesignFirsOfChangedGains(*m_workingPreset, *m_presetList, gains) && m_workingPresetAddr.second >= 0) {
        markDirty();
        refreshWorkingRowValidity();
    }
}

void PresetManager::applyDeviceTypeDefaults()
{
    if (deviceTypeId() != 176)
        return;
    if (Pxl::ProjectSettings *settings = m_database->projectSettings()) {
        // Columns that this database lacks are left out, and the rest go to the settings in one
        // call. With neither column present, nothing is written.
        QMap<QString, QVariant> values;
        if (settings->hasColumn(QStringLiteral("revision")))
            values.insert(QStringLiteral("revision"), settings->revision());
        if (settings->hasColumn(QStringLiteral("is_standalone")))
            values.insert(QStringLiteral("is_standalone"), false);
        if (!values.isEmpty() && !settings->setValues(values))
            qCWarning(Pxl::lcDesigner).noquote() << "The project settings could not be written.";
    }
    if (Pxl::DemoDeviceSingletonTable *demo = m_database->demoDevices())
        if (!demo->setDevice(QStringLiteral("-"), false, false, false))
            qCWarning(Pxl::lcDesigner).noquote() << "The demo device could not be written.";
}

void PresetManager::adaptPresetsToDeviceType()
{
    bool workingPresetAdapted = false;
    {
        // The repairs can change many values. Under the flag they cause no reaction of their own
        // and are summed up in one markDirty after the block.
        PresetManagerFlagScope scope(m_adapting);
        const int dti = deviceTypeId();
        const int pti = Pxl::presetTypeIdForDeviceType(dti);
        // A preset of another preset type is left untouched, since the rules of the new amplifier
        // do not apply to it.
        if (m_workingPreset->presetTypeId() == pti)
            workingPresetAdapted = presetManagerRepair(*m_workingPreset);
        else
            qCInfo(Pxl::lcDesigner).noquote()
                << "Current DTI" << dti << "doesn't match PTI" << pti << ": omitting repair";
        adaptStoredPresets(dti, pti);
    }
    // The adapted working preset (a conversion to another amplifier mode) is
    // an edit like any other: the next write and Save take it, with the FIRs
    // computed for its new outputs and gains.
    if (workingPresetAdapted && m_workingPresetAddr.second >= 0) {
        markDirty();
        refreshWorkingRowValidity();
    }
}

void PresetManager::adaptStoredPresets(int dti, int pti)
{
    for (int row = 0; row < m_presetList->rowCount(); ++row) {
        const Pxa::DPreset *stored = m_presetList->presetAt(row);
        if (stored && stored->presetTypeId() != pti) {
            qCInfo(Pxl::lcDesigner).noquote()
                << "Current DTI" << dti << "doesn't match PTI" << QStringLiteral("PTI%1").arg(stored->presetTypeId())
                << "of preset" << m_presetList->presetName(row) << ": omitting repair";
            // One row of another preset type stops the repair for the whole list: if the second of
            // three presets does not match, the other two are not repaired either. Rows that
            // cannot be read do not count as a mismatch.
            return;
        }
    }
    m_presetList->refreshAllValidity();
    repairStoredPresets();
}

// ---- Exports of the working preset ----

bool PresetManager::exportPresetBinary(const QString &path, QString *error)
{
    // The copy carries the computed FIRs and the name from the list, neither of which the stored
    // row is sure to have. The export changes no row and leaves the dirty flag alone.
    const std::unique_ptr<Pxa::DPreset> copy = workingPresetCopy();
    QString reason;
    try {
        Pxa::PresetImageExporter exporter(m_repository);
        // Writes two files, so "a.bin" also produces "a.bin.c". The exporter's own reason is
        // passed on as it is, while the text of an exception gets the path in front.
        if (exporter.writeImageAndCArray(*copy, path, path + QStringLiteral(".c"), true, &reason))
            return true;
        qCWarning(Pxl::lcDesigner).noquote() << "The preset could not be written to" << reason;
    } catch (const std::exception &e) {
        reason = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()));
        qCWarning(Pxl::lcDesigner).noquote() << "The preset could not be converted:" << e.what();
    }
    if (error)
        *error = reason;
    return false;
}

bool PresetManager::exportPresetXml(const QString &path, QString *error)
{
    const std::unique_ptr<Pxa::DPreset> copy = workingPresetCopy();
    QString reason;
    try {
        // A false return and an exception end in the same failure path below, which puts the path
        // in front of the reason; error may be null.
        if (Pxa::XmlPresetWriter(copy.get()).writeFile(path, &reason))
            return true;
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    qCWarning(Pxl::lcDesigner).noquote() << "The preset could not be written to" << path << ":" << reason;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, reason);
    return false;
}

// ---- Quitting ----

void PresetManager::writeOnQuit()
{
    qCInfo(Pxl::lcDesigner).noquote() << "Prepare for quitting application... workingPresetDirty:"
                                      << m_workingPresetDirty;
    const int row = m_workingPresetAddr.second;
    // A clean preset is already in its row, and without a valid row there is no place to write to.
    if (row < 0 || row >= m_presetList->rowCount() || !m_workingPresetDirty)
        return;
    // Bypasses the write gate, because quitting does not wait for FIRs. If they are incomplete,
    // the edits are written without newly computed taps and the affected outputs keep algorithm-id
    // 0. Actions queued behind a waiting write are not run here.
    if (m_signalFlow->allFirsComplete())
        storeComputedFirs(m_workingPreset.get());
    if (!m_presetList->replacePreset(row, *m_workingPreset))
        qCCritical(Pxl::lcDesigner).noquote() << "Writing to database failed:" << m_presetList->lastError().text();
    else
        m_workingPresetDirty = false;
}
