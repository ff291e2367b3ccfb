/*
 * Manages a loudspeaker system of a scenario: its placement, its stack of components, its mute
 * state and the database rows behind them. Components are read on first use and ordered by id,
 * which is also their order in the stack; most methods rely on that order, with the frame or top
 * component at index 0. Changes of the stack run in a transaction that also adjusts the routing,
 * after which the routing is reloaded and forgetComponents() makes the next access read afresh
 * where needed. Mute and solo changes in the model update a cached flag that icons and values
 * read.
 */
#include "pxl/scenario/loudspeakersystemobject.h"

#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerlevelsource.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/portids.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenarioerrors.h"
#include "pxl/scenario/scenariospeakerlibrary.h"
#include "pxl/scenario/systemgeometry.h"

#include <QSqlQuery>
#include <QtMath>

#include <algorithm>

#include <stdexcept>

namespace Pxl {

LoudspeakerSystemObject::LoudspeakerSystemObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row)
    : RiggableDeviceObject(model, row)
{
    DevicesModel *devices = devicesModel();
    // A model that reads all its rows works the flags out once at the end.
    if (!devices || !devices->isResetting())
        m_effectivelyMuted = computeEffectivelyMuted();
    // After each rebuild of the audio system the simulation tells whether
    // this system's signal source is tied to another subsystem already.
    ScenarioDbManager *manager = scenarioDbManager();
    // The cast gives null when the manager's simulation is absent or of another kind, and then no
    // conflict is tracked.
    if (auto *simulation = manager ? qobject_cast<ListenerLevelSource *>(manager->simulation()) : nullptr) {
        connect(simulation, &ListenerLevelSource::audioSystemChanged, this,
                [this, simulation]() { setSignalConflict(simulation->isConflictingSpeaker(this)); });
    }
    if (model) {
        // Every system listens to the whole model, because a solo set on one system silences the
        // others. The key alone is tested, not the row it came from.
        connect(model, &AbstractPersistentObjectsModel::objectChanged, this, [this](int, const QString &key) {
            if (key != QLatin1String("ls.is_mute") && key != QLatin1String("ls.is_solo"))
                return;
            const bool muted = computeEffectivelyMuted();
            // A change that leaves this system's state as it was sends no signal.
            if (muted == m_effectivelyMuted)
                return;
            m_effectivelyMuted = muted;
            emit somethingChanged(QStringLiteral("calc.is_eff_mute"));
        });
    }
}

LoudspeakerSystemObject::~LoudspeakerSystemObject() = default;

// Older files lack the later columns, and a query that names a missing column fails. Version 5,
// for example, gives the ten basic columns plus is_mute and auto_eq_id, but not is_solo.
QStringList LoudspeakerSystemObject::lsColumns(int fileVersion)
{
    QStringList columns{QStringLiteral("device_id"), QStringLiteral("system_type"), QStringLiteral("pos_x"),
                        QStringLiteral("pos_y"),     QStringLiteral("pos_z"),       QStringLiteral("dir_phi"),
                        QStringLiteral("gain"),      QStringLiteral("is_manual_pinpoint"),
                        QStringLiteral("pinpoint"),  QStringLiteral("cluster_setup")};
    if (fileVersion >= 1)
        columns << QStringLiteral("is_mute");
    if (fileVersion >= 5)
        columns << QStringLiteral("auto_eq_id");
    if (fileVersion >= 9)
        columns << QStringLiteral("is_solo");
    return columns;
}

bool LoudspeakerSystemObject::isPositionKey(const QString &key)
{
    return key == QLatin1String("ls.pos_x") || key == QLatin1String("ls.pos_y") || key == QLatin1String("ls.pos_z")
        || key == QLatin1String("ls.dir_phi");
}

QVector3D LoudspeakerSystemObject::position()
{
    return QVector3D(value(QStringLiteral("ls.pos_x")).toFloat(), value(QStringLiteral("ls.pos_y")).toFloat(),
                     value(QStringLiteral("ls.pos_z")).toFloat());
}

double LoudspeakerSystemObject::dirPhi()
{
    return double(value(QStringLiteral("ls.dir_phi")).toFloat());
}

QLineF LoudspeakerSystemObject::directionLine(double length)
{
    const QVector3D p = position();
    // The factor turns degrees into radians. The sine is subtracted from y, so from (1, 5) with 90
    // degrees and length 2 the line ends at (1, 3).
    const double phi = dirPhi() * 0.017453292519943295;
    return QLineF(p.x(), p.y(), p.x() + length * std::cos(phi), p.y() - length * std::sin(phi));
}

QMatrix4x4 LoudspeakerSystemObject::transform()
{
    QMatrix4x4 matrix;
    // Qt multiplies from the right, so a point is turned first and moved second. With position
    // (10, 0, 0) and 90 degrees the local point (1, 0, 0) lands on (10, 1, 0); in the other order
    // the position itself would be turned.
    matrix.translate(position());
    matrix.rotate(float(dirPhi()), 0.0f, 0.0f, 1.0f);
    return matrix;
}

double LoudspeakerSystemObject::gain()
{
    return value(QStringLiteral("ls.gain")).toDouble();
}

QString LoudspeakerSystemObject::systemType()
{
    return value(QStringLiteral("ls.system_type")).toString();
}

QString LoudspeakerSystemObject::clusterSetupName()
{
    return value(QStringLiteral("ls.cluster_setup")).toString();
}

int LoudspeakerSystemObject::pinpoint()
{
    return value(QStringLiteral("ls.pinpoint")).toInt();
}

bool LoudspeakerSystemObject::isSolo()
{
    return value(QStringLiteral("ls.is_solo")).toBool();
}

bool LoudspeakerSystemObject::isMute()
{
    return value(QStringLiteral("ls.is_mute")).toBool();
}

int LoudspeakerSystemObject::autoEqId()
{
    return value(QStringLiteral("ls.auto_eq_id")).toInt();
}

int LoudspeakerSystemObject::autoEqRow()
{
    ScenarioDbManager *manager = scenarioDbManager();
    ScenarioAutoEqsModel *autoEqs = manager ? manager->autoEqsModel() : nullptr;
    // The stored value is tested before the conversion, because a null would turn into id 0 as it
    // does in autoEqId(). Without an equaliser the row is -1.
    const QVariant stored = value(QStringLiteral("ls.auto_eq_id"));
    if (!autoEqs || !stored.isValid() || stored.isNull())
        return -1;
    return autoEqs->rowOfId(stored.toInt());
}

void LoudspeakerSystemObject::refreshComponents()
{
    if (m_componentsLoaded)
        return;
    for (LoudspeakerComponentObject *component : qAsConst(m_components))
        component->deleteLater();
    m_components.clear();
    // The order by id defines the index of a component. resizeComponents() depends on it when it
    // deletes the end of the stack by id.
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("\n\t\t\tSELECT %1\n\t\t\tFROM line_array_component\n\t\t\tWHERE device_id=?\n\t\t\t"
                                 "ORDER BY id;\n\t")
                      .arg(LoudspeakerComponentObject::componentColumns().join(QStringLiteral(", "))));
    query.addBindValue(id());
    if (query.exec()) {
        while (query.next())
            addComponentObject(query.record());
    } else {
        // A failed read still counts as loaded, so the system has no components until
        // forgetComponents() allows another attempt.
        qCWarning(lcScenario).noquote() << "Failed reading the components of" << name();
    }
    // The flag has to be set before the repair: the repair calls componentAt(), which calls this
    // method again and would otherwise recurse without end.
    m_componentsLoaded = true;
    repairLoadedMountAngles();
}

LoudspeakerComponentObject *LoudspeakerSystemObject::addComponentObject(const QSqlRecord &row)
{
    auto *component = new LoudspeakerComponentObject(this, row);
    // The connection keeps the index by value. It stays right because components are appended and
    // removed at the end or cleared as a whole; an insertion in the middle would make the later
    // indexes wrong.
    const int index = m_components.size();
    connect(component, &AbstractPersistentObject::somethingChanged, this, [this, index](const QString &key) {
        // The system reacts to the change first, so listeners of the signal below see its updated
        // state.
        onComponentValueChanged(key);
        emit somethingChangedOnComponent(key, index);
    });
    m_components.append(component);
    return component;
}

void LoudspeakerSystemObject::forgetComponents()
{
    // Deletion waits for the event loop, because the call may come from a signal of one of these
    // components. Pointers kept by callers must not be used beyond that.
    for (LoudspeakerComponentObject *component : qAsConst(m_components))
        component->deleteLater();
    m_components.clear();
    m_componentsLoaded = false;
}

LoudspeakerSystemObject::ComponentProxyImplementation::ComponentProxyImplementation(
    LoudspeakerComponentObject *component)
    : m_component(component)
{
}

QPair<AbstractPersistentObject *, QString> LoudspeakerSystemObject::ComponentProxyImplementation::target() const
{
    return {m_component.data(), QString()};
}

RiggableDeviceObject *LoudspeakerSystemObject::ComponentProxyImplementation::owner() const
{
    return m_component ? m_component->owner() : nullptr;
}

std::unique_ptr<RiggableDeviceObject::ComponentProxy> LoudspeakerSystemObject::componentProxy(int index)
{
    // An index outside the stack throws from componentAt(), so no proxy is made for it.
    return std::make_unique<ComponentProxyImplementation>(componentAt(index));
}

bool LoudspeakerSystemObject::hasDeviceUniqueId()
{
    return uniqueId().has_value();
}

namespace {

// The allowed angle nearest to angle (a tie takes the lower); an angle that
// is not a number takes the lowest.
double snappedMountAngle(double angle, const std::vector<double> &allowed)
{
    const size_t n = allowed.size();
    if (std::isnan(angle))
        return allowed[0];
    // The list has to be ascending and not empty. For 0, 2, 5 and angle 3 the search stops at 5,
    // and 2 wins as the nearer neighbour; 3.5 is a tie and also gives 2. An angle below the first
    // entry gives the first, and one at or above the last gives the last, infinite angles
    // included.
    size_t i = 1;
    while (i < n && !(allowed[i] > angle))
        ++i;
    if (i == n)
        return allowed[n - 1];
    return std::abs(allowed[i] - angle) < std::abs(angle - allowed[i - 1]) ? allowed[i] : allowed[i - 1];
}

} // namespace

// The allowed angles belong to the link between a component and the one above it, and they also
// depend on the frame at the top. The index has to be at least 1, since with a library present
// index 0 makes componentAt() throw. An empty list means that no restriction is known.
std::vector<double> LoudspeakerSystemObject::allowedMountAngles(int index)
{
    LoudspeakerComponentObject *component = componentAt(index);
    ScenarioSpeakerLibrary *library = speakerLibrary();
    const std::optional<ComponentGeometry> upper =
        library ? library->componentGeometry(componentAt(index - 1)->componentType()) : std::nullopt;
    if (!upper)
        return {};
    const QString frame = componentAt(0)->componentType();
    return upper->connection(component->componentType(), frame).allowedAngles;
}

double LoudspeakerSystemObject::setComponentMountAngle(double angle, int index)
{
    LoudspeakerComponentObject *component = componentAt(index);
    // The top component has nothing above it, so its angle is not snapped.
    if (index == 0) {
        component->setValue(QStringLiteral("mount_angle"), angle);
        return angle;
    }
    const std::vector<double> allowed = allowedMountAngles(index);
    // A link without allowed angles takes the angle as asked.
    const double result = allowed.empty() ? angle : snappedMountAngle(angle, allowed);
    // The stored angle is returned because it can differ from the one asked for, and setValue()
    // runs the hooks that tell the system about the change.
    component->setValue(QStringLiteral("mount_angle"), result);
    return result;
}

// Brings angles read from the database to values the links allow. It works from the top down and
// uses the quiet setter, so the reaction to a user's change is not started while the list is being
// loaded.
void LoudspeakerSystemObject::repairLoadedMountAngles()
{
    for (int k = 0; k < m_components.size(); ++k) {
        LoudspeakerComponentObject *component = m_components[k];
        const double angle = component->mountAngle();
        const std::vector<double> allowed = k > 0 ? allowedMountAngles(k) : std::vector<double>();
        double repaired = angle;
        if (!allowed.empty()) {
            // The comparison is exact, so an angle a tiny fraction beside an allowed one is also
            // replaced. A value that is not a number equals nothing and is snapped too.
            if (std::find(allowed.begin(), allowed.end(), angle) == allowed.end())
                repaired = snappedMountAngle(angle, allowed);
        } else if (!std::isfinite(angle)) {
            repaired = 0.0;
        }
        if (repaired == angle)
            continue;
        qCWarning(lcScenario).noquote() << QStringLiteral("Mount angle %1 of component %2 of %3 is not allowed; %4 is used")
                                               .arg(angle)
                                               .arg(k + 1)
                                               .arg(name())
                                               .arg(repaired);
        component->setMountAngleQuietly(repaired);
    }
}

void LoudspeakerSystemObject::reloadRouting()
{
    if (DevicesModel *devices = devicesModel())
        devices->reloadRouting();
}

double LoudspeakerSystemObject::totalWeight(int start)
{
    double weight = 0.0;
    const QVector<LoudspeakerComponentObject *> &list = components();
    // A negative start counts as 0, and a start past the end gives weight 0. Starting at 1 leaves
    // out the top component.
    for (int i = std::max(start, 0); i < list.size(); ++i)
        weight += list[i]->weight();
    return weight;
}

void LoudspeakerSystemObject::setSignalConflict(bool conflicting)
{
    // The simulation reports after each rebuild, so the signal is limited to real changes.
    if (conflicting == m_signalConflict)
        return;
    m_signalConflict = conflicting;
    emit somethingChanged(QStringLiteral("calc.warnings"));
}

QVector<LoudspeakerSystemObject::ActionKey> LoudspeakerSystemObject::contextActionKeys()
{
    return {{QStringLiteral("ls.is_mute"), tr("Mute in Simulation")},
            {QStringLiteral("ls.is_solo"), tr("Solo in Simulation")}};
}

// Sets the number of components, the top one included, by cutting the end of the stack or hanging
// new ones below it. An undefined system type, a negative count or the present count changes
// nothing. Rows, objects and routing change together inside one transaction.
void LoudspeakerSystemObject::resizeComponents(int n)
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    const QString type = systemType();
    if (!library || library->availableComponentIds(type).isEmpty()) {
        qCCritical(lcScenario).noquote() << "Cannot save components: not defined for"
                                         << (library ? library->systemDisplayName(type)
                                                     : QStringLiteral("-- unknown --"));
        return;
    }
    refreshComponents();
    const int count = m_components.size();
    if (n == count || n < 0)
        return;
    ScenarioDbManager::TransitionGuard transition(scenarioDbManager());
    DevicesModel *devices = devicesModel();
    const bool ok = saveInTransaction([&]() {
        if (n < count) {
            // The id is read before the objects go. With ids 10, 11, 14, 15 and n = 2 it is 14,
            // and the delete below removes 14 and 15 in one statement.
            const int firstGone = m_components[n]->id();
            for (int i = count - 1; i >= n; --i) {
                // The routing goes while component i is still in the list, and counting down keeps
                // the remaining indexes unchanged.
                if (devices)
                    devices->removeComponentRouting(this, i);
                m_components.takeLast()->deleteLater();
            }
            QSqlQuery query(database());
            query.prepare(QStringLiteral("DELETE FROM line_array_component WHERE device_id=? AND id>=?;"));
            query.addBindValue(id());
            query.addBindValue(firstGone);
            execQueryOrThrow(query);
            return;
        }
        const QString frame = count > 0 ? m_components[0]->componentType() : QString();
        // Systems of category 3 or 4 have one input port for the whole system, so a new component
        // brings no port of its own.
        const bool routed = !isSystemCategory3Or4();
        for (int i = count; i < n; ++i) {
            // The type above is read anew in each round, because the component just added becomes
            // the upper one for the next.
            const QString upper = i > 0 ? m_components[i - 1]->componentType() : QString();
            const QStringList below = library->componentTypesBelow(type, frame, upper);
            if (below.isEmpty()) {
                // Nothing may hang below the last component: keep what exists.
                qCWarning(lcScenario).noquote()
                    << "Cannot add components to" << name() << ": no component type may hang below" << upper;
                // The lambda ends normally here, so components added in earlier rounds are kept: a
                // request for 8 may end with 5.
                return;
            }
            QSqlQuery query(database());
            query.prepare(QStringLiteral("\n\t\t\t\t\tINSERT INTO line_array_component(device_id, component_type, "
                                         "mount_angle, gain, filter_setting)\n\t\t\t\t\tVALUES (?, ?, 0, 0, 0);"
                                         "\n\t\t\t\t"));
            query.addBindValue(id());
            query.addBindValue(below.first());
            execQueryOrThrow(query);
            // The row is read back so that the new object carries the id the database gave it.
            const QSqlRecord row = selectRecordById(database(), QStringLiteral("line_array_component"),
                                                    LoudspeakerComponentObject::componentColumns(),
                                                    query.lastInsertId().toInt());
            LoudspeakerComponentObject *component = addComponentObject(row);
            if (routed && devices) {
                // The new component sits at index i, so its ports are named by i and match what
                // inputPorts() answers later.
                for (const QString &port : component->portIds(i))
                    devices->insertVmRouting(id(), port);
            }
        }
    });
    // A failed change reads the list anew from what the database holds.
    if (!ok)
        forgetComponents();
    // The reload also runs after a failure, so the routing in memory follows the database in both
    // cases.
    reloadRouting();
}

// Replaces the whole stack. For category 0 or 3 the argument is the id of a frame to build on; for
// the others it is the name of a cluster setup. The answer lists the keys whose values may have
// changed.
QSet<QString> LoudspeakerSystemObject::setBaseSetup(const QString &setup)
{
    qCDebug(lcScenario).noquote() << "setBaseSetup on" << name() << ":" << setup;
    ScenarioDbManager::TransitionGuard transition(scenarioDbManager());
    DevicesModel *devices = devicesModel();
    // Meant to run inside a transaction: a failing delete throws, so the old stack is not lost
    // without a new one in its place.
    const auto clearRows = [this, devices]() {
        if (devices)
            devices->removeDeviceRouting(this);
        QSqlQuery query(database());
        query.prepare(QStringLiteral("DELETE FROM line_array_component WHERE device_id=?;"));
        query.addBindValue(id());
        execQueryOrThrow(query);
    };
    if (isSystemCategory0Or3()) {
        forgetComponents();
        saveInTransaction([&]() {
            clearRows();
            // A definition that cannot make the array undoes the whole change.
            try {
                rebuildOnFrame(setup);
            } catch (const ScenarioDataInconsistency &e) {
                throw Pxa::DbTransactionFailed(e.message());
            }
        });
        reloadRouting();
        return {QStringLiteral("ls.is_manual_pinpoint"), QStringLiteral("ls.pinpoint"),
                QStringLiteral("calc.base_setup"),       QStringLiteral("calc.weight"),
                QStringLiteral("calc.warnings"),         QStringLiteral("calc.n_components_wo_baseframe")};
    }
    // The name is stored first, because insertSetupComponents() is handed the system alone and not
    // the setup.
    setStoredValue(QStringLiteral("ls.cluster_setup"), setup);
    forgetComponents();
    saveInTransaction([&]() {
        clearRows();
        if (devices)
            devices->insertSetupComponents(this);
    });
    reloadRouting();
    return {QStringLiteral("ls.cluster_setup"), QStringLiteral("calc.weight")};
}

void LoudspeakerSystemObject::rebuildOnFrame(const QString &frameId)
{
    storeValue(QStringLiteral("ls.system_type"), systemType());
    // A system built on a frame has no cluster setup, so a null string is stored.
    storeValue(QStringLiteral("ls.cluster_setup"), QVariant(QVariant::String));
    storeValue(QStringLiteral("ls.is_manual_pinpoint"), false);
    if (DevicesModel *devices = devicesModel())
        devices->insertLineArray(systemType(), frameId, id());
    ScenarioSpeakerLibrary *library = speakerLibrary();
    if (library && !library->frameInfo(frameId).pinPoints.isEmpty()) {
        // insertLineArray() wrote new rows, and the nearest pin point has to be worked out on
        // those and not on a list loaded before. A frame without pin points skips this step.
        forgetComponents();
        const QPair<int, double> nearest = nearestPinpoint();
        m_pinpointDistance = float(nearest.second);
        storeValue(QStringLiteral("ls.pinpoint"), nearest.first);
    }
    // The update comes last so that one statement writes all the values stored above.
    updateRecordById(database(), QStringLiteral("device_loudspeaker_system"), record(QStringLiteral("ls")));
}

QVector3D LoudspeakerSystemObject::meanReferencePoint()
{
    const QVector<Pxa::Placement> outlines = systemOutlines(this);
    const QVector<LoudspeakerComponentObject *> &list = components();
    QVector3D sum;
    int described = 0;
    // Outlines and components are paired by index, so the loop ends with the shorter list.
    for (int i = 0; i < list.size() && i < outlines.size(); ++i) {
        const std::optional<std::array<double, 3>> reference = list[i]->referencePoint();
        if (!reference)
            continue;
        // The reference point is given in the component's own coordinates and has to be placed in
        // the system before it can be averaged. Frames have none and do not count: two components
        // at z 0 and -1 below a frame give -0.5.
        const Pxa::Point placed = outlines[i].toParent({(*reference)[0], (*reference)[1], (*reference)[2]});
        sum += QVector3D(float(placed.x), float(placed.y), float(placed.z));
        ++described;
    }
    // Without a described component the mean is the system's origin.
    return described > 0 ? sum / float(described) : QVector3D();
}

// The reference leads to the live list, so a resize or forgetComponents() changes it under a
// caller that is still walking it.
const QVector<LoudspeakerComponentObject *> &LoudspeakerSystemObject::components()
{
    refreshComponents();
    return m_components;
}

int LoudspeakerSystemObject::componentCount()
{
    refreshComponents();
    return m_components.size();
}

LoudspeakerComponentObject *LoudspeakerSystemObject::componentAt(int index)
{
    refreshComponents();
    if (index < 0 || index >= m_components.size())
        throw std::out_of_range("component index past the end");
    return m_components[index];
}

int LoudspeakerSystemObject::componentIndex(LoudspeakerComponentObject *component)
{
    // No load is needed, since a component that exists was made by this list. One still under
    // construction gives -1.
    return m_components.indexOf(component);
}

// The system's own mute wins over its own solo, and its solo wins over the solo of others. If A is
// solo, B is plain and C is both mute and solo, then A sounds while B and C are silent. Without a
// model only the system's own mute counts.
bool LoudspeakerSystemObject::computeEffectivelyMuted()
{
    if (isMute())
        return true;
    if (isSolo())
        return false;
    DevicesModel *devices = devicesModel();
    if (!devices)
        return false;
    for (DeviceObject *device : devices->deviceObjects()) {
        auto *system = qobject_cast<LoudspeakerSystemObject *>(device);
        if (system && system->isSolo())
            return true;
    }
    return false;
}

bool LoudspeakerSystemObject::isEffectivelyMuted()
{
    // Reads the cached flag, which spares a walk over the devices each time an icon is drawn.
    return m_effectivelyMuted;
}

bool LoudspeakerSystemObject::isConsistent()
{
    const int category = systemCategory();
    // These categories also need a DSP id of at least 0, a loudspeaker system DSP type and a
    // filter state from -1 to 3.
    if (category == 3 || category == 4) {
        const int type = deviceTypeId();
        const int filter = storedFilterState();
        if (dspId() < 0 || !isLoudspeakerSystemDspType(type) || filter < -1 || filter > 3)
            return false;
    }
    switch (category) {
    case 0:
    case 2:
    case 3:
        return true;
    case 1:
    case 4: {
        DevicesModel *devices = devicesModel();
        ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
        const std::optional<QStringList> setup =
            library ? library->clusterSetupComponents(systemType(), clusterSetupName()) : std::nullopt;
        // The stack has to match the library's setup in number and order. componentCount() also
        // loads the list, which is why m_components can be read directly in the loop.
        if (!setup || setup->size() != componentCount())
            return false;
        for (int i = 0; i < setup->size(); ++i) {
            if (setup->at(i) != m_components[i]->componentType())
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

PresetDeviceSpec LoudspeakerSystemObject::presetDeviceSpec()
{
    PresetDeviceSpec spec = DeviceObject::presetDeviceSpec();
    spec.systemType = systemType();
    spec.clusterSetup = clusterSetupName();
    // The order of the stack is kept, as the position of a component is not stored in its entry.
    for (LoudspeakerComponentObject *component : components())
        spec.components.append({component->componentType(), component->mountAngle()});
    return spec;
}

QStringList LoudspeakerSystemObject::inputPorts()
{
    if (isSystemCategory3Or4())
        return {systemId()};
    QStringList ports;
    const QVector<LoudspeakerComponentObject *> &list = components();
    // The position becomes part of the port ids, and components that are not speakers add none.
    for (int i = 0; i < list.size(); ++i)
        ports << list[i]->portIds(i);
    return ports;
}

QIcon LoudspeakerSystemObject::icon()
{
    // Each made once and shared: an icon made anew from its files reads them
    // again whenever a view asks for its size (a combo box's size hint, on
    // every layout while a system is dragged). Never destroyed, so that no
    // pixmap outlives the application object.
    const auto iconOf = [](const QString &normal, const QString &active) {
        auto *icon = new QIcon;
        icon->addFile(normal);
        icon->addFile(active, QSize(), QIcon::Active, QIcon::Off);
        return icon;
    };
    static const QIcon *const muted =
        iconOf(QStringLiteral(":/systemspeaker-mute.png"), QStringLiteral(":/systemspeaker-mute-active.png"));
    static const QIcon *const unmuted =
        iconOf(QStringLiteral(":/systemspeaker.png"), QStringLiteral(":/systemspeaker-active.png"));
    return isEffectivelyMuted() ? *muted : *unmuted;
}

void LoudspeakerSystemObject::remove()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM device_loudspeaker_system WHERE device_id=?;"));
    query.addBindValue(id());
    execQueryOrThrow(query);
    // The rows that refer to the device are deleted before the base class removes the device
    // itself. A failing statement throws and stops the rest.
    query.prepare(QStringLiteral("DELETE FROM line_array_component WHERE device_id=?;"));
    query.addBindValue(id());
    execQueryOrThrow(query);
    DeviceObject::remove();
}

void LoudspeakerSystemObject::save()
{
    const QSqlRecord &ls = record(QStringLiteral("ls"));
    if (!ls.isEmpty())
        updateRecordById(database(), QStringLiteral("device_loudspeaker_system"), ls);
    DeviceObject::save();
}

QSqlRecord LoudspeakerSystemObject::load(const QString &table)
{
    if (table == QLatin1String("ls")) {
        // Without a model the file version counts as 0, which asks for the basic columns alone.
        QSqlRecord row = selectRecordById(database(), QStringLiteral("device_loudspeaker_system"),
                                          lsColumns(model() ? model()->fileVersion() : 0), id());
        // Loaded values pass the same limits as those set through adjustValue(), so both ways into
        // the record follow one rule.
        keepPlacementWithinLimits(row, {QStringLiteral("pos_x"), QStringLiteral("pos_y"), QStringLiteral("pos_z")},
                                  {QStringLiteral("dir_phi")}, QStringLiteral("ls."));
        return row;
    }
    return DeviceObject::load(table);
}

void LoudspeakerSystemObject::adjustValue(const QString &key, QVariant &value)
{
    RiggableDeviceObject::adjustValue(key, value);
    // The angle has to be tested first, because isPositionKey() is also true for it and would
    // treat it as a coordinate.
    if (key == QLatin1String("ls.dir_phi"))
        keepPlacementWithinLimits(key, value, true);
    else if (isPositionKey(key))
        keepPlacementWithinLimits(key, value, false);
}

QSet<QString> LoudspeakerSystemObject::setCalcValue(const QString &name, const QVariant &value)
{
    if (name == QLatin1String("n_components_wo_baseframe")) {
        // The count given here leaves out the top component, so 4 asks for a stack of 5 and 0
        // leaves the top one alone.
        resizeComponents(value.toInt() + 1);
        return {QStringLiteral("calc.weight"), QStringLiteral("calc.delta"), QStringLiteral("calc.warnings")};
    }
    if (name == QLatin1String("base_setup"))
        return setBaseSetup(value.toString());
    return RiggableDeviceObject::setCalcValue(name, value);
}

QVariant LoudspeakerSystemObject::calcValue(const QString &name)
{
    if (name == QLatin1String("base_setup")) {
        // Mirrors the two meanings in setBaseSetup(): the cluster setup's name here, or the id of
        // the top component below.
        if (!isSystemCategory0Or3())
            return clusterSetupName();
        if (componentCount() == 0)
            return QString();
        return firstComponentDescription().id;
    }
    if (name == QLatin1String("weight"))
        return totalWeight(0);
    if (name == QLatin1String("delta")) {
        // The component count is tested first, because the description needs a first component.
        // Without pin points there is no distance to measure and the value is 0.
        if (componentCount() == 0 || firstComponentDescription().pinPoints.isEmpty())
            return 0.0;
        return pinpointDelta();
    }
    if (name == QLatin1String("system_type"))
        return systemType();
    // An empty system reads as -1, and setting -1 leads back to an empty stack.
    if (name == QLatin1String("n_components_wo_baseframe"))
        return componentCount() - 1;
    if (name == QLatin1String("is_eff_mute"))
        return m_effectivelyMuted;
    if (name == QLatin1String("system_type_name")) {
        DevicesModel *devices = devicesModel();
        ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
        return library ? library->systemDisplayName(systemType()) : QStringLiteral("-- unknown --");
    }
    return DeviceObject::calcValue(name);
}

} // namespace Pxl
