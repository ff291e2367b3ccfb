#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

#include <array>
#include <functional>

namespace Pxa {
class JsonPathObject;
}

namespace Pxl {

// One element of a cluster setup of a speaker definition: which speaker
// component forms it, its display name, where it sits in the cluster and how
// it is turned. A default element has no component and the name "?", which is
// also what a defaulting look-up past the end of an element list yields.
struct ClusterSetupElement
{
    // Global id of the speaker component (a local id is expanded).
    QString componentId;
    QString elementName = QStringLiteral("?");
    // x, y, z in metres.
    std::array<double, 3> position{};
    // phi, theta, psi in degrees.
    std::array<double, 3> direction{};

    friend bool operator==(const ClusterSetupElement &a, const ClusterSetupElement &b)
    {
        return a.componentId == b.componentId && a.elementName == b.elementName && a.position == b.position
            && a.direction == b.direction;
    }
    friend bool operator!=(const ClusterSetupElement &a, const ClusterSetupElement &b) { return !(a == b); }
};

// The display name of the speaker component with a global id, empty when the
// speaker library being read has none (frames are not searched).
using ComponentNameLookup = std::function<QString(const QString &componentId)>;

// Reads one element object: "direction" (at least three numbers: phi, theta,
// psi), "component_id" (expanded with definitionId), "element_name" (the
// component's name when missing or not a string) and "position" (three
// coordinates), in this order. Throws Pxa::ConfigurationError for fewer than
// three directions and Pxa::ConfigurationErrorJP for every other fault.
ClusterSetupElement readClusterSetupElement(const Pxa::JsonPathObject &object, const ComponentNameLookup &componentName,
                                            const QString &definitionId);

// One element per object, in order; the first object that fails decides the
// exception and nothing is returned.
QVector<ClusterSetupElement> readClusterSetupElements(const QVector<Pxa::JsonPathObject> &objects,
                                                      const ComponentNameLookup &componentName,
                                                      const QString &definitionId);

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::ClusterSetupElement)
