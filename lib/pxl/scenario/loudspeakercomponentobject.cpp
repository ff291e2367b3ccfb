/*
 * Holds one component of a loudspeaker system, answers questions about its type from the speaker
 * library, and keeps a radiator built for it. The library is reached through the owner and its
 * devices model, and a gap in that chain gives empty answers. A new type resets the filter setting
 * before it is stored; afterwards the owner is told and rebuildRadiator() starts a build in the
 * background. The build counter links each result to its request, so a late result cannot replace
 * a newer one.
 */
#include "pxl/scenario/loudspeakercomponentobject.h"

#include "pxl/db/dbstatements.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/portids.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

#include <QException>
#include <QFutureWatcher>

#include <exception>

namespace Pxl {

LoudspeakerComponentObject::LoudspeakerComponentObject(LoudspeakerSystemObject *owner, const QSqlRecord &row)
    : AbstractPersistentObject(owner ? owner->devicesModel() : nullptr, row)
    , m_owner(owner)
{
    // The system owns its components; they are no rows of the model.
    setParent(owner);
    // The base class already holds the row, so type and filter setting can be read. Nobody can be
    // connected yet, so a radiatorChanged sent directly from here is not heard.
    rebuildRadiator();
}

const QStringList &LoudspeakerComponentObject::componentColumns()
{
    // The accessors read by position, from valueAt(1) for the type to valueAt(4) for the filter
    // setting, so a change of this order has to be made there too.
    static const QStringList columns{QStringLiteral("id"), QStringLiteral("component_type"),
                                     QStringLiteral("mount_angle"), QStringLiteral("gain"),
                                     QStringLiteral("filter_setting")};
    return columns;
}

QString LoudspeakerComponentObject::componentType()
{
    return valueAt(1).toString();
}

int LoudspeakerComponentObject::category()
{
    DevicesModel *devices = m_owner ? m_owner->devicesModel() : nullptr;
    ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
    // Without a library the type counts as not installed.
    return library ? library->componentInfo(componentType()).category : 2;
}

double LoudspeakerComponentObject::mountAngle()
{
    return valueAt(2).toDouble();
}

double LoudspeakerComponentObject::gain()
{
    return valueAt(3).toDouble();
}

int LoudspeakerComponentObject::filterSetting()
{
    return valueAt(4).toInt();
}

// Callers that walk the component list pass the index they already have, which saves the search
// done by the overload without one. It also works for a component whose index is not yet known to
// the owner.
QStringList LoudspeakerComponentObject::portIds(int index)
{
    DevicesModel *devices = m_owner ? m_owner->devicesModel() : nullptr;
    ScenarioSpeakerLibrary *library = devices ? devices->speakerLibrary() : nullptr;
    if (!library)
        return {};
    const ScenarioSpeakerLibrary::ComponentInfo info = library->componentInfo(componentType());
    if (info.category != 0)
        return {};
    return componentIds(index, info.inputCount);
}

QStringList LoudspeakerComponentObject::portIds()
{
    // The owner answers -1 for a component that is not in its list, as during construction,
    // because it is appended afterwards.
    const int index = m_owner ? m_owner->componentIndex(this) : -1;
    return index < 0 ? QStringList() : portIds(index);
}

namespace {

// Answers null as soon as the owner, its model or the model's library is missing, so callers need
// one test.
ScenarioSpeakerLibrary *componentObjectLibrary(LoudspeakerSystemObject *owner)
{
    DevicesModel *devices = owner ? owner->devicesModel() : nullptr;
    return devices ? devices->speakerLibrary() : nullptr;
}

} // namespace

std::optional<ComponentGeometry> LoudspeakerComponentObject::geometry()
{
    ScenarioSpeakerLibrary *library = componentObjectLibrary(m_owner);
    // Both a missing library and a type of category 2 skip the lookup and end in the warning
    // below.
    std::optional<ComponentGeometry> found =
        library && category() != 2 ? library->componentGeometry(componentType()) : std::nullopt;
    if (!found)
        qCWarning(lcScenario) << "Geometry requested for unknown LCO category";
    return found;
}

double LoudspeakerComponentObject::weight()
{
    // An unknown type adds 0 to the system's total weight, and the lookup logs it.
    const std::optional<ComponentGeometry> found = geometry();
    return found ? found->weight() : 0.0;
}

std::optional<std::array<double, 3>> LoudspeakerComponentObject::referencePoint()
{
    ScenarioSpeakerLibrary *library = componentObjectLibrary(m_owner);
    return library ? library->componentReferencePoint(componentType()) : std::nullopt;
}

QString LoudspeakerComponentObject::filterSettingName()
{
    ScenarioSpeakerLibrary *library = componentObjectLibrary(m_owner);
    const QStringList names = library ? library->componentFilterSettings(componentType()) : QStringList();
    const int index = filterSetting();
    // With three names the indexes 0 to 2 are valid; -1 or 3 gives an empty name.
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

bool LoudspeakerComponentObject::isKnownNonSubComponent()
{
    // Having a reference point is the test for a described speaker component, so a frame fails
    // here.
    ScenarioSpeakerLibrary *library = componentObjectLibrary(m_owner);
    return library && library->componentReferencePoint(componentType())
        && !library->isSubComponent(componentType());
}

bool LoudspeakerComponentObject::isSplayTarget()
{
    ScenarioSpeakerLibrary *library = componentObjectLibrary(m_owner);
    // Unlike isKnownNonSubComponent() this asks for category and geometry, not for a reference
    // point.
    return library && category() == 0 && library->componentGeometry(componentType())
        && !library->isSubComponent(componentType());
}

void LoudspeakerComponentObject::setMountAngleQuietly(double angle)
{
    // Bypassing the hooks also means that the owner's onMountAngleChanged() is not called from
    // here, so a caller that changes several angles has to do the follow-up work itself. An empty
    // answer from setStoredValue() sends no signal.
    if (!setStoredValue(QStringLiteral("mount_angle"), angle).isEmpty())
        emit somethingChanged(QStringLiteral("mount_angle"));
}

void LoudspeakerComponentObject::rebuildRadiator()
{
    // The counter rises before the early return below, so a type without a radiator also outdates
    // a build still running for the previous type. If builds 5 and 6 overlap and 5 ends last, 5 no
    // longer equals the counter and is dropped.
    const quint64 generation = ++m_radiatorGeneration;
    ScenarioSpeakerLibrary *library = componentObjectLibrary(m_owner);
    const QString type = componentType();
    if (!library || !library->componentReferencePoint(type)) {
        // The old radiator belongs to another type, so it is replaced by an empty one at once.
        m_radiator = std::make_shared<Pxa::CompositeRadiator>();
        emit radiatorChanged();
        return;
    }
    const QFuture<Pxa::CompositeRadiator> build = library->buildRadiator(type, filterSetting());
    // The watcher is a child: a component destroyed first never sees the result.
    auto *watcher = new QFutureWatcher<Pxa::CompositeRadiator>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, type]() {
        watcher->deleteLater();
        // A newer build has started since: its result is the one that counts.
        if (generation != m_radiatorGeneration)
            return;
        const QFuture<Pxa::CompositeRadiator> future = watcher->future();
        QString failure;
        try {
            if (!future.isCanceled() && future.resultCount() > 0)
                m_radiator = std::make_shared<Pxa::CompositeRadiator>(future.resultAt(0));
            else
                failure = QStringLiteral("no result");
        } catch (const QException &e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        // The previous radiator does not survive a failure, since it may describe another type or
        // setting.
        if (!failure.isEmpty()) {
            qCWarning(lcScenario).noquote() << "Radiator build failed for" << type << ":" << failure;
            m_radiator = std::make_shared<Pxa::CompositeRadiator>();
        }
        emit radiatorChanged();
    });
    // The future is set after the connection is made, so a build that has already finished still
    // reports to the lambda.
    watcher->setFuture(build);
}

// Nothing to do here: the owner deletes the rows of its components, in bulk by device id.
void LoudspeakerComponentObject::remove() {}

void LoudspeakerComponentObject::save()
{
    updateRecordById(database(), QStringLiteral("line_array_component"), record(QString()));
}

QSqlRecord LoudspeakerComponentObject::load(const QString &)
{
    return QSqlRecord();
}

QStringList LoudspeakerComponentObject::dependentKeys(const QString &)
{
    return {};
}

// This runs before the new type is stored, so afterValueSet() finds the new type together with
// setting 0 and builds the radiator from that pair.
void LoudspeakerComponentObject::beforeValueSet(const QString &key, const QVariant &)
{
    // A new type starts with its first filter setting.
    if (key == QLatin1String("component_type"))
        setValue(QStringLiteral("filter_setting"), 0);
}

void LoudspeakerComponentObject::afterValueSet(const QString &key, const QVariant &)
{
    if (key == QLatin1String("component_type")) {
        if (m_owner)
            m_owner->onComponentTypeChanged(this);
        rebuildRadiator();
    } else if (key == QLatin1String("mount_angle")) {
        if (m_owner)
            m_owner->onMountAngleChanged();
    }
}

QVariant LoudspeakerComponentObject::calcValue(const QString &name)
{
    // The display name comes from the geometry, so a type without one reads as an empty string.
    if (name == QLatin1String("component_type_string")) {
        const std::optional<ComponentGeometry> found = geometry();
        return found ? found->name() : QString();
    }
    return QVariant();
}

} // namespace Pxl
