// The rigging of a loudspeaker system: mount angles that the links allow,
// the component below replaced when it may not hang there, weight, centre of
// gravity, pin points and their warnings, and the rigging summary.
#include "pxl/scenario/loudspeakersystemobject.h"

#include "pxa/acoustics/placement.h"
#include "pxl/core/logcategories.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/systemgeometry.h"

#include <QLineF>
#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace Pxl {

namespace {

// Takes a point in a component's own coordinates to system coordinates. The arithmetic stays in
// double and is narrowed to float only for the returned vector.
QVector3D riggingPlaced(const Pxa::Placement &outline, const std::array<double, 3> &point)
{
    const Pxa::Point placed = outline.toParent({point[0], point[1], point[2]});
    return QVector3D(float(placed.x), float(placed.y), float(placed.z));
}

QVector3D riggingVector(const ComponentGeometry::Vector3 &v)
{
    return QVector3D(float(v[0]), float(v[1]), float(v[2]));
}

} // namespace

ScenarioSpeakerLibrary::SystemInfo LoudspeakerSystemObject::speakerSystemDescription()
{
    ScenarioSpeakerLibrary *library = speakerLibrary();
    return library ? library->systemInfo(systemType()) : ScenarioSpeakerLibrary::SystemInfo();
}

// The count is checked before systemOutlines() so that an empty tail costs no placement: with 2
// components, start 2 answers the origin at once. A negative start passes this check and is caught
// in centreOfGravityWith().
QVector3D LoudspeakerSystemObject::centreOfGravity(int start)
{
    if (componentCount() < start + 1)
        return QVector3D();
    return centreOfGravityWith(systemOutlines(this), start);
}

// The weighted mean of the placed centres of gravity. Weights 10 and 30 at z -1 and -3 give (-10 -
// 90) / 40 = -2.5. The outlines come from the caller so that overloadedLinks() can place the
// components once and reuse them for each link.
QVector3D LoudspeakerSystemObject::centreOfGravityWith(const QVector<Pxa::Placement> &outlines, int start)
{
    const QVector<LoudspeakerComponentObject *> &list = components();
    if (list.size() < start + 1 || start < 0)
        return QVector3D();
    QVector3D sum;
    double total = 0.0;
    for (int i = start; i < list.size(); ++i) {
        // A component without geometry counts neither in the sum nor in the total, so it does not
        // pull the mean anywhere.
        const std::optional<ComponentGeometry> geometry = list[i]->geometry();
        if (!geometry)
            continue;
        total += geometry->weight();
        // A component without its outline cannot be placed: it adds its
        // weight only.
        if (i < outlines.size())
            sum += riggingPlaced(outlines[i], geometry->gravityCentre()) * float(geometry->weight());
    }
    // Nothing that weighs: the frame's origin rather than a division by 0.
    if (total == 0.0)
        return outlines.isEmpty() ? QVector3D() : riggingPlaced(outlines[0], {0.0, 0.0, 0.0});
    return sum / float(total);
}

// Component 0 is counted under its own type as well. The keys are the type ids that warnings()
// looks up in the frame's number limits.
QMap<QString, int> LoudspeakerSystemObject::componentTypeCounts()
{
    QMap<QString, int> counts;
    for (LoudspeakerComponentObject *component : components())
        ++counts[component->componentType()];
    return counts;
}

// Each setting is read through the component's proxy, a temporary that lives until the append is
// done. The order is that of the array, and applyRiggingSummary() relies on it to match settings
// to components by index.
QVector<ComponentSetting> LoudspeakerSystemObject::componentSettings()
{
    QVector<ComponentSetting> settings;
    const int count = componentCount();
    settings.reserve(count);
    for (int i = 0; i < count; ++i)
        settings.append(componentSettingOf(*componentProxy(i)));
    return settings;
}

// One distance for each point, in the order given, so an index here is also the pin point's index.
// Height is left out: a placed point (0.3, 0.4, 1) and a reference (0, 0, -2) are 0.5 apart.
QVector<float> LoudspeakerSystemObject::pinDistances(const QVector<std::array<double, 3>> &points,
                                                     const QVector3D &reference)
{
    const QVector<Pxa::Placement> outlines = systemOutlines(this);
    const Pxa::Placement frame = outlines.isEmpty() ? Pxa::Placement() : outlines[0];
    QVector<float> distances;
    distances.reserve(points.size());
    for (const std::array<double, 3> &point : points) {
        const QVector3D placed = riggingPlaced(frame, point);
        distances.append(float(std::hypot(double(placed.x() - reference.x()), double(placed.y() - reference.y()))));
    }
    return distances;
}

// A linear search with a strict comparison, so the lower index wins a tie: distances 0.2, 0.05,
// 0.05 answer index 1. If the first distance is not a number, no other compares as smaller; it is
// returned and reaches the range check in warnings().
QPair<int, double> LoudspeakerSystemObject::nearestPinpoint()
{
    if (componentCount() == 0)
        return {-1, 0.0};
    const QVector<std::array<double, 3>> pins = firstComponentDescription().pinPoints;
    if (pins.isEmpty())
        return {-1, 0.0};
    const QVector<float> distances = pinDistances(pins, centreOfGravity(0));
    int best = 0;
    for (int i = 1; i < distances.size(); ++i) {
        if (distances[i] < distances[best])
            best = i;
    }
    return {best, double(distances[best])};
}

// Answers the system origin when the stored index names no pin point, such as the -1 that
// chooseNearestPinpoint() stores for a frame without any. Callers that must tell this from a real
// position check the index first, as pinpointDelta() does.
QVector3D LoudspeakerSystemObject::pinpointPosition()
{
    const QVector<std::array<double, 3>> pins =
        componentCount() > 0 ? firstComponentDescription().pinPoints : QVector<std::array<double, 3>>();
    const int index = pinpoint();
    if (index < 0 || index >= pins.size())
        return QVector3D();
    const QVector<Pxa::Placement> outlines = systemOutlines(this);
    return riggingPlaced(outlines.isEmpty() ? Pxa::Placement() : outlines[0], pins[index]);
}

double LoudspeakerSystemObject::pinpointDelta()
{
    const int pins = componentCount() > 0 ? firstComponentDescription().pinPoints.size() : 0;
    const int index = pinpoint();
    if (index < 0 || index >= pins) {
        qCWarning(lcScenario).noquote()
            << QStringLiteral("Pinpoint %1 of %2 is not a pin point of its frame").arg(index).arg(name());
        return 0.0;
    }
    const QVector3D centre = centreOfGravity(0);
    const QVector3D pin = pinpointPosition();
    // QLineF measures from its first axis, so z is passed as x and x as y to make the vertical the
    // zero direction. A pin at (0, 0) over a centre at x 0.1, z -1 gives about 5.7 degrees. With
    // the centre at x -0.1 QLineF answers about 354.3, which the next line turns into -5.7.
    const double angle = QLineF(double(centre.z()), double(centre.x()), double(pin.z()), double(pin.x())).angle();
    return angle > 180.0 ? angle - 360.0 : angle;
}

// Only component 0 is changed; the rest of the array follows it. Nothing is announced here, so
// callers emit "calc.delta" themselves after the turn. The method needs a component 0, hence the
// count checks in updatePinpoint() and afterValueSet().
void LoudspeakerSystemObject::applyManualPinpoint()
{
    LoudspeakerComponentObject *frame = componentAt(0);
    // The delta is the angle of the line from the centre of gravity to the
    // pin point, counter-clockwise from the vertical (x to the right, z up);
    // turning the whole stack clockwise by it brings the centre straight
    // below the pin point. A growing first mount angle turns a stack below a
    // flying frame clockwise, and one whose parts are turned over (a frame
    // of another category) counter-clockwise.
    const double delta = pinpointDelta();
    // The correction is added to the present angle, not set in its place. With a mount angle of 2
    // and a delta of 5.7 the result is -3.7 when isFirstComponentKnown() holds and 7.7 otherwise.
    frame->setMountAngleQuietly(frame->mountAngle() + (isFirstComponentKnown() ? -delta : delta));
}

// The distance is stored before the signals go out, so a listener that asks for pinpointDistance()
// or warnings() gets the value that belongs to the new pin point. Without pin points this stores
// index -1 and distance 0.
void LoudspeakerSystemObject::chooseNearestPinpoint()
{
    const QPair<int, double> nearest = nearestPinpoint();
    m_pinpointDistance = float(nearest.second);
    for (const QString &key : setStoredValue(QStringLiteral("ls.pinpoint"), nearest.first))
        emit somethingChanged(key);
}

// A frame without pin points keeps its stored index and distance untouched here, while
// selectAutomaticPinpoint() would store -1 and 0 for it. In manual mode the stack is turned to
// suit the pin point; in automatic mode the pin point is chosen to suit the stack.
void LoudspeakerSystemObject::updatePinpoint()
{
    if (componentCount() == 0 || firstComponentDescription().pinPoints.isEmpty())
        return;
    if (isManualPinpoint())
        applyManualPinpoint();
    else
        chooseNearestPinpoint();
}

void LoudspeakerSystemObject::selectAutomaticPinpoint()
{
    if (!isManualPinpoint())
        chooseNearestPinpoint();
}

// Adds the stack vectors of components 1 to index, then half the vector of the component itself.
// Component 0 adds nothing to those below it. With isFirstComponentKnown() the half is taken back
// upwards: at z -0.3 for each component, index 2 gives -0.6 + 0.15 = -0.45, the middle of the
// second one. A component without geometry adds a zero vector.
QVector3D LoudspeakerSystemObject::componentCentreOffset(int index)
{
    if (index < 0 || index >= componentCount())
        throw std::out_of_range("component index past the end");
    const QString frame = componentAt(0)->componentType();
    // Along the stack: the pivot to the next component of the same type.
    const auto stackVector = [this, &frame](int i) {
        const std::optional<ComponentGeometry> geometry = componentAt(i)->geometry();
        if (!geometry)
            return QVector3D();
        // The connection is asked for the component's own type on both sides, so the vector does
        // not depend on which type really hangs below.
        return riggingVector(geometry->nextPivot()) + riggingVector(geometry->connection(geometry->id(), frame).shift);
    };
    QVector3D offset;
    for (int j = 0; j < index; ++j)
        offset += stackVector(j + 1);
    QVector3D half = stackVector(index);
    if (isFirstComponentKnown())
        half.setZ(-half.z());
    return offset + half / 2.0f;
}

RiggingSummary LoudspeakerSystemObject::riggingSummary()
{
    refreshComponents();
    RiggingSummary summary;
    summary.system = speakerSystemDescription();
    summary.isManualPinpoint = isManualPinpoint();
    summary.pinpoint = pinpoint();
    summary.components = componentSettings();
    return summary;
}

// The order matters: pin point settings, then the number of components, then types and angles from
// the top down, and the pin point last. Any turn of component 0 caused by the first settings is
// overwritten by the summary's angle, and updatePinpoint() then works on the finished array.
void LoudspeakerSystemObject::applyRiggingSummary(const RiggingSummary &summary)
{
    refreshComponents();
    QStringList changed{QStringLiteral("calc.base_setup"), QStringLiteral("calc.weight")};
    const int category = summary.system.category;
    if (category == 0 || category == 3) {
        setValue(QStringLiteral("ls.is_manual_pinpoint"), summary.isManualPinpoint);
        // An automatic pin point is not copied, because updatePinpoint() chooses it anew from the
        // resulting centre of gravity.
        if (summary.isManualPinpoint)
            setValue(QStringLiteral("ls.pinpoint"), summary.pinpoint);
    }
    if (componentCount() != summary.components.size()) {
        changed << QStringLiteral("calc.n_components_wo_baseframe");
        resizeComponents(summary.components.size());
    }
    // resizeComponents() may stop early when the rigging rules allow no further type. The smaller
    // count keeps the loop inside both lists: a summary of 8 on an array that stopped at 5 applies
    // the first 5 settings.
    const int count = std::min(componentCount(), int(summary.components.size()));
    if (count != summary.components.size() || count != componentCount())
        qCWarning(lcScenario).noquote() << QStringLiteral("Rigging of %1 takes %2 of %3 components of the summary")
                                               .arg(name(), QString::number(count),
                                                    QString::number(summary.components.size()));
    // Going down the array is essential. A type change can replace the type and angle of the
    // component below through onComponentTypeChanged(), and the next pass then puts the summary's
    // values there.
    for (int i = 0; i < count; ++i) {
        const ComponentSetting &setting = summary.components[i];
        LoudspeakerComponentObject *component = componentAt(i);
        if (setting.kind != ComponentSetting::Kind::None && component->componentType() != setting.typeId())
            component->setValue(QStringLiteral("component_type"), setting.typeId());
        // The angle comes after the type, since a type change snaps the angle to one the new link
        // allows and would otherwise undo it.
        component->setMountAngleQuietly(setting.mountAngle);
        if (category != 3 && category != 4 && setting.isSpeakerComponent()) {
            component->setValue(QStringLiteral("gain"), setting.gain);
            component->setValue(QStringLiteral("filter_setting"), setting.filterSetting);
        }
    }
    updatePinpoint();
    for (const QString &key : qAsConst(changed))
        emit somethingChanged(key);
}

// Repairs the links on both sides of the changed component, then its routing, then the pin point.
// Giving the component below a new type brings it through this same method, so the change runs
// down the array until a link fits, no type is allowed or the end is reached.
void LoudspeakerSystemObject::onComponentTypeChanged(LoudspeakerComponentObject *component)
{
    const int k = componentIndex(component);
    if (k < 0)
        return;
    // Makes onMountAngleChanged() return early for the angle changes below; the pin point and the
    // signals are dealt with once at the end instead.
    m_riggingUpdate = true;
    // Passing the present angle back in snaps it to the new link: with 0, 2 and 4 allowed, 2.7
    // becomes 2. Component 0 has no link above it and keeps its angle.
    if (k > 0)
        setComponentMountAngle(component->mountAngle(), k);
    if (k < componentCount() - 1) {
        const QString frame = componentAt(0)->componentType();
        LoudspeakerComponentObject *lower = componentAt(k + 1);
        const std::optional<ComponentGeometry> upper = component->geometry();
        // A link counts as usable only if it names at least one allowed angle. A component without
        // geometry has no usable link.
        const bool linked =
            upper && !upper->connection(lower->componentType(), frame).allowedAngles.empty();
        if (linked) {
            setComponentMountAngle(lower->mountAngle(), k + 1);
        } else {
            ScenarioSpeakerLibrary *library = speakerLibrary();
            const QStringList below =
                library ? library->componentTypesBelow(systemType(), frame, component->componentType())
                        : QStringList();
            if (below.isEmpty())
                qCWarning(lcScenario).noquote() << QStringLiteral("No component type may hang below %1 in %2; "
                                                                  "component %3 kept")
                                                       .arg(component->componentType(), name(), QString::number(k + 1));
            else
                lower->setValue(QStringLiteral("component_type"), below.first());
        }
    }
    DevicesModel *devices = devicesModel();
    const bool routed = !isSystemCategory3Or4();
    // Old and new routing rows are exchanged in one transaction, so the component is not left
    // without routing halfway. Systems of category 3 or 4 lose the old rows and get no new ones.
    // The routing model is reloaded only afterwards, when the rows are complete.
    saveInTransaction([&]() {
        if (!devices)
            return;
        devices->removeComponentRouting(this, k);
        if (routed) {
            for (const QString &port : component->portIds(k))
                devices->insertVmRouting(id(), port);
        }
    });
    reloadRouting();
    updatePinpoint();
    emit somethingChanged(QStringLiteral("calc.weight"));
    emit somethingChanged(QStringLiteral("calc.delta"));
    emit somethingChanged(QStringLiteral("calc.warnings"));
    m_riggingUpdate = false;
}

void LoudspeakerSystemObject::onMountAngleChanged()
{
    if (m_riggingUpdate)
        return;
    updatePinpoint();
    emit somethingChanged(QStringLiteral("calc.delta"));
    emit somethingChanged(QStringLiteral("calc.warnings"));
}

void LoudspeakerSystemObject::afterValueSet(const QString &key, const QVariant &value)
{
    RiggableDeviceObject::afterValueSet(key, value);
    if (key != QLatin1String("ls.is_manual_pinpoint") && key != QLatin1String("ls.pinpoint"))
        return;
    // In automatic mode a stored pin point must not turn the stack, as it was chosen to fit the
    // stack as it hangs. Without components there is no component 0 to turn.
    if (!isManualPinpoint() || componentCount() == 0)
        return;
    applyManualPinpoint();
    emit somethingChanged(QStringLiteral("calc.delta"));
    emit somethingChanged(QStringLiteral("calc.warnings"));
}

// Link i joins component i to i + 1 and carries everything from i + 1 down. The two pin forces are
// worked out from that weight and its centre of gravity, and each is compared with the limit by
// size alone: at a limit of 500, -520 overloads the link as 520 does.
QVector<int> LoudspeakerSystemObject::overloadedLinks()
{
    QVector<int> overloaded;
    const int count = componentCount();
    if (count < 2)
        return overloaded;
    const QVector<Pxa::Placement> outlines = systemOutlines(this);
    const QString frame = componentAt(0)->componentType();
    for (int i = 0; i + 1 < count && i + 1 < outlines.size(); ++i) {
        const std::optional<ComponentGeometry> upper = componentAt(i)->geometry();
        const std::optional<ComponentGeometry> lower = componentAt(i + 1)->geometry();
        if (!upper || !lower)
            continue;
        const ComponentGeometry::Connection link = upper->connection(lower->id(), frame);
        if (!link.loadLimit)
            continue;
        // The front pin is the lower component's origin, so a rear anchor at zero x and z would
        // coincide with it in the vertical plane and leave no lever arm to divide the load over.
        if (link.rearAnchor[0] == 0.0 && link.rearAnchor[2] == 0.0) {
            qCWarning(lcScenario).noquote() << "WLL calculation fail: rear_anchor undefined (or 0) for"
                                            << upper->name() + QStringLiteral("->") + lower->name();
            continue;
        }
        const double weight = totalWeight(i + 1);
        const QVector3D centre = centreOfGravityWith(outlines, i + 1);
        const QVector3D front = riggingPlaced(outlines[i + 1], {0.0, 0.0, 0.0});
        const QVector3D rear = riggingPlaced(outlines[i + 1], link.rearAnchor);
        const PinForces forces = pinForces(weight, centre, front, rear);
        if (std::abs(forces.front) > *link.loadLimit || std::abs(forces.rear) > *link.loadLimit)
            overloaded.append(i);
    }
    return overloaded;
}

// The signal, consistency and placement checks apply to every category; the rigging checks after
// them need category 0 or 3 and a component 0 to supply the limits. The pin point distance is the
// one last stored by chooseNearestPinpoint(), so it is judged in automatic mode only.
QList<DeviceObject::Warning> LoudspeakerSystemObject::warnings() const
{
    QList<Warning> found;
    if (m_signalConflict)
        found.append({2, tr("Speaker System gets signal from source<br/>readily associated with another "
                            "Subsystem.<br/>Simulation will fail.")});
    // The checks read the components, which are loaded on demand.
    auto *self = const_cast<LoudspeakerSystemObject *>(this);
    if (!self->isConsistent())
        found.append({2, tr("The stored Speaker System does not fit its speaker definition.<br/>Remove it and add "
                            "it again.")});
    if (!placementRepairs().isEmpty()) {
        QStringList repairs;
        // Escaped one by one before joining, so that the line breaks added between them remain
        // markup.
        for (const QString &repair : placementRepairs())
            repairs << repair.toHtmlEscaped();
        found.append({1, tr("Position or direction out of range:<br/>%1").arg(repairs.join(QStringLiteral("<br/>")))});
    }
    const int category = self->systemCategory();
    if ((category != 0 && category != 3) || self->componentCount() == 0)
        return found;
    ScenarioSpeakerLibrary *library = self->speakerLibrary();
    const ScenarioSpeakerLibrary::FrameInfo frame = self->firstComponentDescription();
    const auto geometryName = [library](const QString &type) {
        const std::optional<ComponentGeometry> geometry = library ? library->componentGeometry(type) : std::nullopt;
        // The names come from speaker definitions and go into rich text.
        return geometry ? geometry->name().toHtmlEscaped() : QString();
    };
    const QString frameName = geometryName(self->componentAt(0)->componentType());
    const auto total = frame.numberLimits.constFind(QStringLiteral("total"));
    // The frame itself is not counted: a total of 24 allows 25 components with the frame, and the
    // 26th brings the warning.
    if (total != frame.numberLimits.constEnd() && *total < self->componentCount() - 1)
        found.append({2, tr("Total number of components allowed for <b>%1</b> exceeded").arg(frameName)});
    const QMap<QString, int> counts = self->componentTypeCounts();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        const auto limit = frame.numberLimits.constFind(it.key());
        if (limit != frame.numberLimits.constEnd() && *limit < it.value())
            found.append({2, tr("Number of <b>%1</b>s allowed for <b>%2</b> exceeded")
                                 .arg(geometryName(it.key()), frameName)});
    }
    const QVector<int> overloaded = self->overloadedLinks();
    if (!overloaded.isEmpty()) {
        QStringList numbers;
        // Link 0 is shown as 1, which is the index of its lower component with the frame as 0.
        for (int link : overloaded)
            numbers << QLocale().toString(link + 1);
        found.append({1, tr("Working load per pin exceeded at component %1.<br/>Additional rigging hardware required")
                             .arg(numbers.join(QStringLiteral(", ")))});
    }
    // A distance that is not a number (a centre of gravity that cannot be
    // placed) is out of range too.
    if (!frame.pinPoints.isEmpty() && !self->isManualPinpoint() && !(m_pinpointDistance <= 0.1f))
        found.append({1, tr("Gravity centre out of pinpoint range<br/>Additional flying hardware required")});
    return found;
}

} // namespace Pxl
