/*
 * Reads a loudspeaker system object into the plain structures that the geometry and port name
 * functions take, then hands over to their overloads of the same name. Components are visited
 * through short-lived proxies, and what is needed from them is copied out. A null system gives an
 * empty result or zero length, and a component without a geometry still keeps its place, so
 * positions in the lists match component indices.
 */
#include "pxl/scenario/systemgeometry.h"

#include "pxl/scenario/riggabledeviceobject.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

namespace {

Pxa::Point systemGeometryPoint(const ComponentGeometry::Vector3 &v)
{
    return {v[0], v[1], v[2]};
}

// The pose of a geometry; an empty one without.
ComponentPose systemGeometryPose(const std::optional<ComponentGeometry> &geometry)
{
    ComponentPose pose;
    if (!geometry)
        return pose;
    pose.groundPosition = systemGeometryPoint(geometry->groundPosition());
    pose.move = systemGeometryPoint(geometry->move());
    // The geometry keeps "rotate" reversed; the pose takes it as written
    // (about z, about y, about x).
    const ComponentGeometry::Vector3 &r = geometry->rotation();
    // A stored rotation of (10, 20, 30) becomes (30, 20, 10).
    pose.rotate = {r[2], r[1], r[0]};
    pose.turnedOnGround = geometry->turnedOnGround();
    return pose;
}

} // namespace

SystemOutlineInput systemOutlineInput(RiggableDeviceObject *system)
{
    SystemOutlineInput input;
    if (!system)
        return input;
    ScenarioSpeakerLibrary *library = system->speakerLibrary();
    input.category = system->systemCategory();
    input.name = system->name();
    input.upward = system->isFirstComponentKnown();
    const int count = system->componentCount();
    // Types and geometries are collected first, because the pivot offsets below need the type of
    // the following component, which is not known during the first pass.
    QStringList types;
    QVector<std::optional<ComponentGeometry>> geometries;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<RiggableDeviceObject::ComponentProxy> proxy = system->componentProxy(i);
        types << proxy->componentType();
        geometries << proxy->geometry();
        ChainComponent component;
        component.pose = systemGeometryPose(geometries.last());
        component.mountAngle = proxy->value(QStringLiteral("mount_angle")).toDouble();
        input.components.append(component);
    }
    // Asking by value gives an empty string for a system without components, where direct indexing
    // would fail.
    const QString frame = types.value(0);
    // Each offset leads from one component to the next, so with three components only the first
    // two get one. The last, and any without a geometry, keep the default offset.
    for (int i = 0; i + 1 < count; ++i) {
        if (geometries[i])
            input.components[i].pivotOffset = systemGeometryPoint(geometries[i]->nextPivotFor(types[i + 1], frame));
    }
    if (input.category == 1 || input.category == 4) {
        const QString prefix = system->systemKeyPrefix();
        const QString setup = system->value(prefix + QStringLiteral("ls.cluster_setup")).toString();
        // Without a library the list is empty, and the setup id below then stays empty too.
        input.clusterElements = library ? library->clusterSetupElements(system->speakerSystemType(), setup)
                                        : QVector<ClusterSetupElement>();
        // A setup the definition does not hold cannot be identified.
        input.clusterSetupId = input.clusterElements.isEmpty() ? QString() : setup;
        // The function keeps the bare library pointer and looks up poses only when called, so the
        // input must not be used after the library is gone. Without a library it returns an empty
        // pose.
        input.componentPose = [library](const QString &componentId) {
            return systemGeometryPose(library ? library->componentGeometry(componentId) : std::nullopt);
        };
    }
    return input;
}

QVector<Pxa::Placement> systemOutlines(RiggableDeviceObject *system)
{
    if (!system)
        return {};
    // Picks the overload for the plain input, so this is no recursion.
    return systemOutlines(systemOutlineInput(system));
}

double systemTotalLength(RiggableDeviceObject *system)
{
    if (!system)
        return 0.0;
    const double posZ = system->value(system->systemKeyPrefix() + QStringLiteral("ls.pos_z")).toDouble();
    const bool upward = system->isFirstComponentKnown();
    QVector<Pxa::Point> pivots;
    // The component lengths count only when the first component is known; otherwise the plain form
    // receives an empty list.
    if (upward) {
        for (int i = 0; i < system->componentCount(); ++i) {
            const std::optional<ComponentGeometry> geometry = system->componentProxy(i)->geometry();
            // A missing geometry adds a default point, keeping one entry per component. This uses
            // the general next pivot, whereas the outlines ask for the pivot that fits the next
            // component's type.
            pivots << (geometry ? systemGeometryPoint(geometry->nextPivot()) : Pxa::Point());
        }
    }
    return systemTotalLength(posZ, upward, pivots);
}

SystemOutputNaming systemOutputNaming(RiggableDeviceObject *system)
{
    SystemOutputNaming naming;
    if (!system)
        return naming;
    naming.category = system->systemCategory();
    naming.deviceName = system->name();
    for (int i = 0; i < system->componentCount(); ++i) {
        std::unique_ptr<RiggableDeviceObject::ComponentProxy> proxy = system->componentProxy(i);
        const std::optional<ComponentGeometry> geometry = proxy->geometry();
        // Appended even without a geometry, with empty texts, so that a component index still
        // finds its own entry.
        naming.components.append({geometry ? geometry->id() : QString(), geometry ? geometry->name() : QString()});
    }
    // Element names are read for category 1 only, while systemOutlineInput reads the cluster setup
    // for category 4 as well.
    if (naming.category == 1) {
        ScenarioSpeakerLibrary *library = system->speakerLibrary();
        const QString setup = system->value(system->systemKeyPrefix() + QStringLiteral("ls.cluster_setup")).toString();
        if (library) {
            for (const ClusterSetupElement &element : library->clusterSetupElements(system->speakerSystemType(), setup))
                naming.clusterElementNames << element.elementName;
        }
    }
    return naming;
}

QString componentOutputName(RiggableDeviceObject *system, int componentIndex)
{
    // Gathers the whole system anew on every call; for many names it is cheaper to fetch the
    // naming once and use the plain form.
    return componentOutputName(systemOutputNaming(system), componentIndex);
}

} // namespace Pxl
