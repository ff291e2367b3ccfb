/*
 * Builds cluster elements from JSON objects, checking the geometry against the common limits on
 * the way. The list reader runs the single reader on each object in turn, and faults leave both as
 * exceptions, so callers get complete elements or none.
 */
#include "pxl/geometry/clustersetupelement.h"

#include "pxa/core/exception.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/geometry/geometrylimits.h"
#include "pxl/geometry/localid.h"

namespace Pxl {

ClusterSetupElement readClusterSetupElement(const Pxa::JsonPathObject &object, const ComponentNameLookup &componentName,
                                            const QString &definitionId)
{
    const QVector<double> direction = object.requireDoubleVector(QStringLiteral("direction"));
    // Guards the three index accesses below. Numbers after the third are accepted and ignored.
    if (direction.size() < 3)
        throw Pxa::ConfigurationError(QStringLiteral("direction"), QStringLiteral("needs three elements (phi, theta, psi)"));

    ClusterSetupElement element;
    // The id has to be expanded before the name look-up, which expects a global id.
    element.componentId = expandLocalId(object.requireString(QStringLiteral("component_id")), definitionId);
    // Calling an empty std::function would throw, so a caller without a look-up gets an empty
    // default name instead.
    const QString defaultName = componentName ? componentName(element.componentId) : QString();
    element.elementName = object.stringOr(QStringLiteral("element_name"), defaultName);
    element.position = GeometryLimits::checked(object.requireVector3(QStringLiteral("position")),
                                               object.path().child(QStringLiteral("position")).toString());
    // The path goes along so that an error names this element's "direction" in the definition.
    element.direction = GeometryLimits::checkedAngles({direction[0], direction[1], direction[2]},
                                                      object.path().child(QStringLiteral("direction")).toString());
    return element;
}

QVector<ClusterSetupElement> readClusterSetupElements(const QVector<Pxa::JsonPathObject> &objects,
                                                      const ComponentNameLookup &componentName,
                                                      const QString &definitionId)
{
    QVector<ClusterSetupElement> elements;
    elements.reserve(objects.size());
    for (const Pxa::JsonPathObject &object : objects)
        elements.append(readClusterSetupElement(object, componentName, definitionId));
    return elements;
}

} // namespace Pxl
